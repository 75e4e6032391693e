// brimholt-server: the games server that copies of Brimholt meet through.
//   brimholt-server [--address ADDRESS] [--port PORT] [--max-relay BYTES] [--max-waiting BYTES]
//                   [--max-relay-rate BYTES] [--max-stranger-relay BYTES] [--stranger-rate BYTES]
//                   [--stranger-budget BYTES] [--min-read-rate BYTES] [--max-output BYTES]
//                   [--max-total-output BYTES] [--max-total-input BYTES] [--max-connections N]
//                   [--max-connections-per-address N] [--max-anonymous N] [--log-in-deadline MS]
//                   [--log-ins-per-minute N] [--log-summary MS]
// It listens on every address, port 1844, unless told otherwise, prints
// "listening on ADDRESS port PORT" and logs one line per connection event,
// a few MB an hour at most, with a summary of the lines it left out.
// SIGTERM or SIGINT stops it: it logs "stopping on SIGTERM", then the
// summary of the lines still left out, and exits 0.
#include "GamesServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <new>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Memory the system's bytes for a connection cannot be taken into is found
// missing inside Qt's own handling of the connection, beyond the reach of the
// server's code: it is caught here, where every event passes.
class ServerApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    GamesServer* server = nullptr;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            if (server) server->noMemoryFor(receiver);
            return false;
        }
    }
};

#ifdef Q_OS_UNIX
// A signal to stop reaches the event loop through a pipe: the handler only
// writes the signal's number, the one thing safe to do there, and the loop
// reads it as any other event and quits, so the log is written whole.
int stopPipe[2] = {-1, -1};

void askToStop(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &number, 1);
    errno = saved;
}

// Quits the application when SIGTERM or SIGINT comes, logging which; false
// if the system gave no pipe.
bool stopOnSignals(QCoreApplication& app) {
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        unsigned char number = 0;
        if (::read(stopPipe[0], &number, 1) != 1) return;
        QTextStream(stderr) << "stopping on " << (number == SIGINT ? "SIGINT" : "SIGTERM") << Qt::endl;
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    // The same signal again, should the stop itself hang, ends the process
    // at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
    return true;
}
#endif

} // namespace

int main(int argc, char** argv) {
    // The server needs nothing of GLib's main loop, and Qt's own turns faster:
    // every relayed message passes through it twice.
    qputenv("QT_NO_GLIB", "1");
#ifdef __GLIBC__
    // Large messages take their memory from the heap, which keeps what was
    // freed for the next one. Memory mapped afresh for each large message
    // is filled page by page at a cost many times that of the copy, and
    // would hold up every other connection while it is.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    ServerApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brimholt-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The games server for Brimholt."));
    parser.addHelpOption();
    // The numeric settings, each with its help, its default and the range it
    // takes; the default shown is the one the server uses.
    struct NumberOption {
        QCommandLineOption option;
        qlonglong least, most;
        std::function<void(ServerSettings&, qlonglong)> set;
    };
    const ServerSettings defaults;
    const auto numberOption = [&](const char* name, const char* help, const char* unit, qlonglong least, qlonglong most,
                                  auto ServerSettings::*field) {
        using Field = std::remove_reference_t<decltype(defaults.*field)>;
        return NumberOption{QCommandLineOption(QLatin1String(name), QString::fromLatin1(help).arg(qlonglong(defaults.*field)), QLatin1String(unit)),
                            least, most, [field](ServerSettings& s, qlonglong value) { s.*field = static_cast<Field>(value); }};
    };
    constexpr qlonglong manyBytes = qlonglong(1) << 40;
    const NumberOption numbers[] = {
        numberOption("port", "The TCP port (%1; 0 any free one).", "port", 0, 65535, &ServerSettings::port),
        numberOption("max-relay", "The longest relay taken, in bytes of its frame (%1); a client that sends a longer one is closed.", "bytes",
                     1024, Wire::maxFrameLength, &ServerSettings::maxRelay),
        numberOption("max-waiting",
                     "Bytes of one sender's relays waiting for their recipients or under way before it is read no more; 0 for two of the longest "
                     "relays and 64 KiB (%1).",
                     "bytes", 0, manyBytes, &ServerSettings::maxWaiting),
        numberOption("max-relay-rate", "Bytes one sender may relay a second, beyond a burst of its waiting budget (%1).", "bytes", 1024, manyBytes,
                     &ServerSettings::maxRelayRate),
        numberOption("max-stranger-relay",
                     "The longest relay taken, in bytes of its frame, for a user in a game from one not in it (%1); a longer one is dropped.",
                     "bytes", 64, Wire::maxFrameLength, &ServerSettings::maxStrangerRelay),
        numberOption("stranger-rate", "Bytes a second of the relays to a user in a game from all those not in it together (%1).", "bytes",
                     256, manyBytes, &ServerSettings::strangerRate),
        numberOption("stranger-budget",
                     "Bytes of the relays to a user in a game from those not in it that may wait for it, beyond which one is dropped; 0 for "
                     "two of the longest they may send (%1).",
                     "bytes", 0, manyBytes, &ServerSettings::strangerBudget),
        numberOption("min-read-rate",
                     "Bytes a second a client with relays waiting for it must take to count as reading them; below it, what waits for it "
                     "counts against it, and past --max-output it is dropped (%1).",
                     "bytes", 1, manyBytes, &ServerSettings::minReadRate),
        numberOption("max-output",
                     "Bytes waiting for one client that count against it (the server's own messages, the answers it asked for, and all while "
                     "it reads too slowly) before it is dropped (%1).",
                     "bytes", 1024, manyBytes, &ServerSettings::maxOutput),
        numberOption("max-total-output", "Bytes of the server's own messages waiting for all clients before the one with the most is dropped (%1).",
                     "bytes", 1024, manyBytes, &ServerSettings::maxTotalOutput),
        numberOption("max-total-input",
                     "Bytes of memory held for what clients send (unfinished messages, relays waiting or under way), of all clients, before the one "
                     "holding most is dropped (%1).",
                     "bytes", 1024, manyBytes, &ServerSettings::maxTotalInput),
        numberOption("max-connections", "Connections at once (%1).", "count", 1, 1'000'000, &ServerSettings::maxConnections),
        numberOption("max-connections-per-address", "Connections at once from one address (%1).", "count", 1, 1'000'000,
                     &ServerSettings::maxConnectionsPerAddress),
        numberOption("max-anonymous", "Connections not yet logged in at once; 0 for half of --max-connections (%1).", "count", 0,
                     1'000'000, &ServerSettings::maxAnonymous),
        numberOption("log-in-deadline", "Milliseconds a new connection has to log in (%1).", "ms", 1, 3'600'000,
                     &ServerSettings::logInDeadlineMs),
        numberOption("log-ins-per-minute",
                     "Log-ins from one address a minute, beyond a burst of --max-connections-per-address; one past them waits (%1).", "count",
                     1, 1'000'000'000, &ServerSettings::logInsPerMinute),
        numberOption("log-summary", "Milliseconds after a line is left out of the log until the lines left out are summed (%1).", "ms", 100,
                     3'600'000, &ServerSettings::logSummaryMs),
    };
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("The address to listen on (all)."),
                                     QStringLiteral("address"));
    parser.addOption(address);
    for (const NumberOption& n : numbers) parser.addOption(n.option);
    parser.process(app);

    QTextStream err(stderr);
    ServerSettings settings;
    if (parser.isSet(address) && !settings.address.setAddress(parser.value(address))) {
        err << "brimholt-server: not an address: " << parser.value(address) << Qt::endl;
        return 2;
    }
    for (const NumberOption& n : numbers) {
        if (!parser.isSet(n.option)) continue;
        bool ok = false;
        const qlonglong value = parser.value(n.option).toLongLong(&ok);
        if (!ok || value < n.least || value > n.most) {
            err << "brimholt-server: --" << n.option.names().first() << " takes a whole number from " << n.least << " to "
                << n.most << ", not " << parser.value(n.option) << Qt::endl;
            return 2;
        }
        n.set(settings, value);
    }
#ifdef Q_OS_UNIX
    // Every connection holds a descriptor; the server keeps a few for itself,
    // so a full server still accepts, and closes, the next connection.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const int room = int(std::min<rlim_t>(files.rlim_cur, 1'000'000)) - 24;
        if (settings.maxConnections > room) {
            settings.maxConnections = std::max(1, room);
            err << "brimholt-server: at most " << settings.maxConnections
                << " connections, as the process may open only " << files.rlim_cur << " files" << Qt::endl;
        }
    }
#endif
#ifdef Q_OS_UNIX
    if (!stopOnSignals(app)) err << "brimholt-server: SIGTERM and SIGINT will stop it without its log's summary" << Qt::endl;
#endif
    GamesServer server(settings);
    app.server = &server;
    if (!server.listen()) {
        err << "brimholt-server: cannot listen: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "listening on " << settings.address.toString() << " port " << server.port() << Qt::endl;
    return app.exec();
}
