// brimholt-server: the games server that copies of Brimholt meet through.
//   brimholt-server [--address ADDRESS] [--port PORT] [--max-output BYTES]
//                   [--max-total-output BYTES] [--max-total-input BYTES] [--max-connections N]
//                   [--max-connections-per-address N] [--log-in-deadline MS]
// It listens on every address, port 1844, unless told otherwise, prints
// "listening on ADDRESS port PORT" and logs one line per connection event.
#include "GamesServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

int main(int argc, char** argv) {
    // The server needs nothing of GLib's main loop, and Qt's own turns faster:
    // every relayed message passes through it twice.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brimholt-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The games server for Brimholt."));
    parser.addHelpOption();
    const ServerSettings defaults;
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("The address to listen on (all)."),
                                     QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The TCP port (1844; 0 any free one)."),
                                  QStringLiteral("port"));
    const QCommandLineOption maxOutput(QStringLiteral("max-output"),
                                       QStringLiteral("Bytes waiting for one client before it is dropped (%1).").arg(defaults.maxOutput),
                                       QStringLiteral("bytes"));
    const QCommandLineOption maxTotalOutput(
        QStringLiteral("max-total-output"),
        QStringLiteral("Bytes waiting for all clients before the one with the most is dropped (%1).").arg(defaults.maxTotalOutput),
        QStringLiteral("bytes"));
    const QCommandLineOption maxTotalInput(
        QStringLiteral("max-total-input"),
        QStringLiteral("Bytes of unfinished messages held for all clients before the one with the most is dropped (%1).")
            .arg(defaults.maxTotalInput),
        QStringLiteral("bytes"));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
                                            QStringLiteral("Connections at once (%1).").arg(defaults.maxConnections),
                                            QStringLiteral("count"));
    const QCommandLineOption maxPerAddress(
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Connections at once from one address (%1).").arg(defaults.maxConnectionsPerAddress),
        QStringLiteral("count"));
    const QCommandLineOption logInDeadline(
        QStringLiteral("log-in-deadline"),
        QStringLiteral("Milliseconds a new connection has to log in (%1).").arg(defaults.logInDeadlineMs),
        QStringLiteral("ms"));
    parser.addOptions({address, port, maxOutput, maxTotalOutput, maxTotalInput, maxConnections, maxPerAddress, logInDeadline});
    parser.process(app);

    QTextStream err(stderr);
    ServerSettings settings;
    if (parser.isSet(address) && !settings.address.setAddress(parser.value(address))) {
        err << "brimholt-server: not an address: " << parser.value(address) << Qt::endl;
        return 2;
    }
    // A whole number from least to most, or false after saying why not.
    const auto number = [&](const QCommandLineOption& option, qlonglong least, qlonglong most, auto& into) {
        if (!parser.isSet(option)) return true;
        bool ok = false;
        const qlonglong value = parser.value(option).toLongLong(&ok);
        if (!ok || value < least || value > most) {
            err << "brimholt-server: --" << option.names().first() << " takes a whole number from " << least << " to "
                << most << ", not " << parser.value(option) << Qt::endl;
            return false;
        }
        into = static_cast<std::remove_reference_t<decltype(into)>>(value);
        return true;
    };
    constexpr qlonglong manyBytes = qlonglong(1) << 40;
    if (!number(port, 0, 65535, settings.port) || !number(maxOutput, 1024, manyBytes, settings.maxOutput) ||
        !number(maxTotalOutput, 1024, manyBytes, settings.maxTotalOutput) ||
        !number(maxTotalInput, 1024, manyBytes, settings.maxTotalInput) ||
        !number(maxConnections, 1, 1'000'000, settings.maxConnections) ||
        !number(maxPerAddress, 1, 1'000'000, settings.maxConnectionsPerAddress) ||
        !number(logInDeadline, 1, 3'600'000, settings.logInDeadlineMs))
        return 2;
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
    GamesServer server(settings);
    if (!server.listen()) {
        err << "brimholt-server: cannot listen: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "listening on " << settings.address.toString() << " port " << server.port() << Qt::endl;
    return app.exec();
}
