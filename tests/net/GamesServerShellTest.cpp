// The games server's shell around its rules: what it asks of the system for
// every connection, that it passes the system more of a slow reader's bytes
// only while the system holds little unsent, how it stops, that a newcomer
// whose log-in has come is read before it could be taken for one that only
// waits, that a connection it does not read is still seen to close, and
// that its one timer comes when the rules want it, not only at their sweep.
#include "GamesServer.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Wire;

namespace {

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

uint16_t portOf(const sockaddr_in& a) { return ntohs(a.sin_port); }

// The descriptor of this process's socket that the server on serverPort
// accepted from the peer on peerPort, or -1.
int acceptedSocket(uint16_t serverPort, uint16_t peerPort) {
    for (int fd = 0; fd < 65536; ++fd) {
        sockaddr_in here{}, there{};
        socklen_t hereSize = sizeof here, thereSize = sizeof there;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&here), &hereSize) != 0 || here.sin_family != AF_INET) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&there), &thereSize) != 0) continue;
        if (portOf(here) == serverPort && portOf(there) == peerPort) return fd;
    }
    return -1;
}

// Waits up to the time given for the condition, looking every 20 ms.
bool within(int ms, const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

// Anonymous connections from addresses of their own (127.4.0.1 on, one
// each), each sending all of a log-in but its last byte and then nothing,
// and coming back at once whenever the server closes it: the server full of
// them takes, for every newcomer, the place of the one that has waited
// longest. Raw non-blocking sockets on one epoll loop of a thread of their
// own, so they come back as fast as the system lets them.
class SlowLogIns {
public:
    SlowLogIns(uint16_t port, int count) : slots(size_t(count)) {
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray logIn = encodeFrame(SM::logIn, encodeLogIn({applicationID, "Slow"}));
        begun = logIn.left(logIn.size() - 1);
        poller = epoll_create1(EPOLL_CLOEXEC);
        loop = std::thread([this] { run(); });
    }
    ~SlowLogIns() {
        stopping = true;
        loop.join();
        for (const Slot& s : slots)
            if (s.fd >= 0) ::close(s.fd);
        ::close(poller);
    }
    // Connections made that the server closed.
    std::atomic<int64_t> closedByServer{0};

private:
    struct Slot {
        int fd = -1;
        bool sent = false;
    };
    void run() {
        std::vector<size_t> empty(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) empty[i] = i;
        epoll_event events[256];
        while (!stopping) {
            std::vector<size_t> again;
            for (const size_t i : empty)
                if (!open(i)) again.push_back(i);
            empty.swap(again);
            const int n = epoll_wait(poller, events, 256, 10);
            for (int e = 0; e < n; ++e) {
                const size_t i = size_t(events[e].data.u64);
                if (slots[i].fd >= 0 && !handle(slots[i], events[e].events)) {
                    ::close(slots[i].fd);
                    slots[i] = Slot();
                    empty.push_back(i);
                }
            }
        }
    }
    bool open(size_t i) {
        Slot& s = slots[i];
        s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s.fd < 0) return false;
        int one = 1;
        setsockopt(s.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl((127u << 24) | (4u << 16) | uint32_t(i / 250 << 8) | uint32_t(1 + i % 250));
        epoll_event ev{EPOLLIN | EPOLLOUT | EPOLLRDHUP, {}};
        ev.data.u64 = i;
        if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
            (::connect(s.fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS) ||
            epoll_ctl(poller, EPOLL_CTL_ADD, s.fd, &ev) != 0) {
            ::close(s.fd);
            s.fd = -1;
            return false;
        }
        return true;
    }
    // Whether the connection stays.
    bool handle(Slot& s, uint32_t events) {
        if (events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) {
            if (s.sent) ++closedByServer;
            return false;
        }
        if ((events & EPOLLOUT) && !s.sent) {
            s.sent = true;
            if (::send(s.fd, begun.constData(), size_t(begun.size()), MSG_NOSIGNAL) != begun.size()) return false;
            epoll_event ev{EPOLLIN | EPOLLRDHUP, {}};
            ev.data.u64 = size_t(&s - slots.data());
            epoll_ctl(poller, EPOLL_CTL_MOD, s.fd, &ev);
        }
        if (events & EPOLLIN) {
            char buffer[512];
            const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ++closedByServer;
                return false;
            }
        }
        return true;
    }

    sockaddr_in server{};
    QByteArray begun;
    std::vector<Slot> slots;
    int poller = -1;
    std::atomic<bool> stopping{false};
    std::thread loop;
};

// The whole lines of the server's log so far.
QList<QByteArray> logLines(const QString& logFile) {
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray log = file.readAll();
    log.truncate(log.lastIndexOf('\n') + 1);
    return log.split('\n');
}

// The number the server's log gives the connection from the loopback
// address and port given, once it has logged its opening; 0 before.
int connectionNumber(const QString& logFile, const QByteArray& from, uint16_t port) {
    const QRegularExpression opened(QStringLiteral("^connection (\\d+): opened from %1 port %2$")
                                        .arg(QRegularExpression::escape(QString::fromLatin1(from)))
                                        .arg(port));
    for (const QByteArray& line : logLines(logFile))
        if (const auto m = opened.match(QString::fromUtf8(line)); m.hasMatch()) return m.captured(1).toInt();
    return 0;
}

uint16_t localPort(int fd) {
    sockaddr_in here{};
    socklen_t size = sizeof here;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&here), &size) == 0 ? portOf(here) : 0;
}

} // namespace

TEST(GamesServerShell, AcceptedConnectionsAreGivenUpByTheSystemWellWithinAMinuteOfTheirPeerFallingSilent) {
    // The server in this process, so that its side of a connection can be
    // asked of the system: a peer whose host vanished is closed by the
    // system, bytes waiting for it or not, and its place freed.
    ServerSettings settings;
    settings.address = QHostAddress::LocalHost;
    settings.port = 0;
    GamesServer server(settings);
    ASSERT_TRUE(server.listen());
    BareClient client(server.port());
    ASSERT_TRUE(client.take(SM::hello)) << "not accepted";
    const int fd = acceptedSocket(server.port(), client.socket.localPort());
    ASSERT_GE(fd, 0);
    struct Option {
        const char* name;
        int level, option, want;
    };
    const Option options[] = {
        {"SO_KEEPALIVE", SOL_SOCKET, SO_KEEPALIVE, 1},
        {"TCP_KEEPIDLE", IPPROTO_TCP, TCP_KEEPIDLE, GamesServer::keepAliveIdleS},
        {"TCP_KEEPINTVL", IPPROTO_TCP, TCP_KEEPINTVL, GamesServer::keepAliveIntervalS},
        {"TCP_KEEPCNT", IPPROTO_TCP, TCP_KEEPCNT, GamesServer::keepAliveProbes},
    };
    for (const Option& o : options) {
        int value = -1;
        socklen_t size = sizeof value;
        ASSERT_EQ(getsockopt(fd, o.level, o.option, &value, &size), 0) << o.name;
        EXPECT_EQ(value, o.want) << o.name;
    }
}

TEST(GamesServerShell, WhatItReadsOfALineFollowsWhatThePeerTakesAndAnswers) {
    // A loopback connection written more than its peer's small receive
    // buffer holds: a peer that reads nothing leaves the bytes its buffer
    // could not take unacknowledged (all the rest its system acknowledged)
    // and shuts its window, and still answers the probes of it; one that
    // reads everything leaves nothing unacknowledged and its window open.
    for (const bool peerReads : {false, true}) {
        const char* const peer = peerReads ? "a peer that reads" : "a peer that reads nothing";
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        const int smallBuffer = 16 * 1024;
        setsockopt(client, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
        ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const int server = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(server, 0);
        ::close(listener);
        fcntl(server, F_SETFL, fcntl(server, F_GETFL) | O_NONBLOCK);
        fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
        const QByteArray chunk(64 * 1024, 'x');
        int64_t written = 0, read = 0;
        std::vector<char> into(64 * 1024);
        const auto pump = [&] {
            for (ssize_t n; (n = ::send(server, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL)) > 0;) written += n;
            if (peerReads)
                for (ssize_t n; (n = ::recv(client, into.data(), into.size(), 0)) > 0;) read += n;
        };
        const auto queuedAtPeer = [&] {
            int queued = 0;
            ioctl(client, FIONREAD, &queued);
            return int64_t(queued);
        };
        if (!peerReads) {
            // Until its window is shut and what waits is what its buffer
            // could not take.
            ASSERT_TRUE(within(10'000, [&] {
                pump();
                const RelayPolicy::Line line = GamesServer::lineOfSocket(server);
                return line.window == 0 && line.unacknowledged > 0 && line.unacknowledged == written - queuedAtPeer();
            })) << peer << ": written " << written << ", at the peer " << queuedAtPeer() << ", unacknowledged "
                << GamesServer::lineOfSocket(server).unacknowledged << ", window " << GamesServer::lineOfSocket(server).window;
            EXPECT_GT(written, 2 * queuedAtPeer()) << peer;
            // The system probes the shut window, 0.2 s on and backing off,
            // and the peer answers: its silence begins anew with each answer.
            QElapsedTimer shut;
            shut.start();
            EXPECT_TRUE(within(10'000, [&] { return shut.elapsed() > 1000 && GamesServer::lineOfSocket(server).quietMs < shut.elapsed() - 500; }))
                << peer << ": silent " << GamesServer::lineOfSocket(server).quietMs << " ms";
        } else {
            ASSERT_TRUE(within(10'000, [&] {
                pump();
                const RelayPolicy::Line line = GamesServer::lineOfSocket(server);
                return written > 1024 * 1024 && line.unacknowledged == 0 && line.window > 0 && read == written;
            })) << peer << ": written " << written << ", read " << read << ", unacknowledged " << GamesServer::lineOfSocket(server).unacknowledged;
            EXPECT_LT(GamesServer::lineOfSocket(server).quietMs, 5000) << peer;
        }
        ::close(client);
        ::close(server);
    }
}

TEST(GamesServerShell, SignalsToStopEndTheServerCleanlyWithTheSummaryOfItsLog) {
    const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    for (const auto& [signal, name] : signals) {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("server.log"));
        // Lines left out are summed only an hour on: the summary written at
        // the stop is the stop's own.
        LoopbackServer server({QStringLiteral("--log-summary"), QStringLiteral("3600000")}, 0, logFile);
        ASSERT_TRUE(server.running()) << name;
        {
            // More connections from one address than its share of the log
            // has lines for.
            std::vector<std::unique_ptr<BareClient>> clients;
            for (int i = 0; i < 2 * LogBudget::sourceBurstLines; ++i) {
                clients.push_back(std::make_unique<BareClient>(server.port));
                ASSERT_TRUE(clients.back()->take(SM::hello)) << name << " " << i;
            }
        }
        ASSERT_EQ(::kill(pid_t(server.process.processId()), signal), 0) << name;
        ASSERT_TRUE(server.process.waitForFinished(10'000)) << name << " did not stop the server";
        EXPECT_EQ(server.process.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(server.process.exitCode(), 0) << name;
        QFile log(logFile);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << name;
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        EXPECT_TRUE(lines.contains(QByteArray("stopping on ") + name)) << name;
        EXPECT_TRUE(lines.back().startsWith("… and ") && lines.back().contains("opened")) << name << ": " << lines.back().toStdString();
    }
}

TEST(GamesServerShell, ANewcomerWhoseLogInHasComeIsLetInWhateverItsAddressWhileSlowLogInsFillTheServer) {
    // Slow log-ins, each from an address of its own, come back as soon as
    // they are closed: every connection the server accepts takes the place
    // of the one that has waited longest, thousands a second. They are 160
    // (990, at the server's own settings, with BRIMHOLT_SERVER_LOAD), more
    // than twice what the server accepts in one turn, for a few anonymous
    // places (4): a newcomer is the oldest a few connections after it is
    // accepted, in the very same turn. A newcomer sends its log-in as it
    // connects, from an address that sorts first, among them, or last: the
    // server reads a log-in that has come before it judges the connection,
    // so the newcomer is let in, and stays, however soon it would be the
    // oldest.
    const int anonymousPlaces = fullScale() ? ServerSettings().anonymousCap() : 4;
    const int slow = fullScale() ? 990 : 160;
    const QStringList settings = fullScale() ? QStringList()
                                             : QStringList{QStringLiteral("--max-connections"), QString::number(2 * anonymousPlaces),
                                                           QStringLiteral("--max-anonymous"), QString::number(anonymousPlaces)};
    LoopbackServer server(settings);
    ASSERT_TRUE(server.running());
    SlowLogIns crowd(server.port, slow);
    QElapsedTimer clock;
    clock.start();
    while (crowd.closedByServer < 4 * slow && clock.elapsed() < 20'000) QThread::msleep(10);
    ASSERT_GE(crowd.closedByServer, 4 * slow) << "the slow log-ins never filled the server";

    const char* addresses[] = {"127.0.0.2", "127.4.0.100", "127.99.99.99"};
    std::vector<int> newcomers;
    for (const char* from : addresses) {
        const int64_t closedBefore = crowd.closedByServer;
        const int fd = BlockingUser::connectTo(server.port, 0, from);
        ASSERT_GE(fd, 0) << from;
        newcomers.push_back(fd);
        clock.restart();
        // A generous bound: a log-in stuck behind the crowd would be closed.
        const timeval wait{30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        FrameReader reader;
        const QByteArray id = BlockingUser::logIn(fd, "Newcomer from " + QByteArray(from), reader);
        const qint64 ms = clock.elapsed();
        EXPECT_FALSE(id.isEmpty()) << "a newcomer from " << from << " was not let in";
        std::cout << "a newcomer from " << from << (id.isEmpty() ? " was closed after " : " logged in within ") << ms << " ms, while the server closed "
                  << crowd.closedByServer - closedBefore << " slow log-ins\n";
    }
    // Let in, they are no longer the ones to give way.
    const int64_t closedBefore = crowd.closedByServer;
    clock.restart();
    while (crowd.closedByServer < closedBefore + 4 * slow && clock.elapsed() < 20'000) QThread::msleep(10);
    for (size_t i = 0; i < newcomers.size(); ++i) {
        pollfd p{newcomers[i], POLLRDHUP, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << "the newcomer from " << addresses[i] << " was closed";
        ::close(newcomers[i]);
    }
}

TEST(GamesServerShell, AConnectionTheServerDoesNotReadIsLetGoAsSoonAsItsPeerCloses) {
    // The server reads nothing of a connection whose log-in waits for its
    // address's turn, and of a user past its rate only what the rate allows:
    // what either sends beyond a chunk fills its socket's buffer, and Qt,
    // reading no further, does not see it close. The shell looks at such
    // sockets every quarter of a second, so the place is freed within
    // moments of the peer's close, not once the turn comes (a minute on) or
    // the rate has read its way to the close (a minute at 1 KiB a second).
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("1"), QStringLiteral("--log-ins-per-minute"),
                           QStringLiteral("1"), QStringLiteral("--log-in-deadline"), QStringLiteral("600000"), QStringLiteral("--max-relay-rate"),
                           QStringLiteral("1024"), QStringLiteral("--max-waiting"), QStringLiteral("16384")},
                          0, logFile);
    ASSERT_TRUE(server.running());
    const auto gone = [&](int number) { return logLines(logFile).contains("connection " + QByteArray::number(number) + ": gone"); };
    // Each connects and logs in, its log-in taken or waiting; -1 if it
    // could not.
    struct Case {
        const char* what;
        const char* from;
        std::function<int()> open;
    };
    const Case cases[] = {
        {"a log-in waiting for its address's turn", "127.0.0.5",
         [&] {
             // The address's burst of log-ins (one) went to a connection that
             // has left.
             const int first = BlockingUser::connectTo(server.port, 0, "127.0.0.5");
             FrameReader reader;
             if (first < 0 || BlockingUser::logIn(first, "First", reader).isEmpty()) return -1;
             const int number = connectionNumber(logFile, "127.0.0.5", localPort(first));
             ::close(first);
             if (number == 0 || !waitFor([&] { return gone(number); })) return -1;
             const int fd = BlockingUser::connectTo(server.port, 0, "127.0.0.5");
             if (fd >= 0) BlockingUser::sendAll(fd, encodeFrame(SM::logIn, encodeLogIn({applicationID, "Waiting"})));
             return fd;
         }},
        {"a user past its rate", "127.0.0.6",
         [&] {
             const int fd = BlockingUser::connectTo(server.port, 0, "127.0.0.6");
             FrameReader reader;
             if (fd < 0 || !BlockingUser::logIn(fd, "Held", reader).isEmpty()) return fd;
             ::close(fd);
             return -1;
         }},
    };
    for (const Case& c : cases) {
        const int fd = c.open();
        ASSERT_GE(fd, 0) << c.what;
        int number = 0;
        ASSERT_TRUE(waitFor([&] { return (number = connectionNumber(logFile, c.from, localPort(fd))) > 0; })) << c.what;
        // Past what the server reads of it (nothing, or its burst of 16 KiB),
        // a chunk the socket holds, and more the system holds: pings, which
        // the server answers as it reads them.
        const QByteArray ping = encodeFrame(SM::ping, QByteArray());
        ASSERT_TRUE(BlockingUser::sendAll(fd, ping.repeated(100 * 1024 / ping.size()))) << c.what;
        // It sends no more, and reads on.
        ::shutdown(fd, SHUT_WR);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(waitFor([&] { return gone(number); }, 5000)) << c.what << " still holds its place " << clock.elapsed() << " ms after it closed";
        std::cout << c.what << ": let go within " << clock.elapsed() << " ms of its close\n";
        ::close(fd);
    }
}

TEST(GamesServerShell, ATitleChangedAgainAndAgainReachesTheOthersWithinMomentsEachTime) {
    // A change of the user list goes out once the list has been still for a
    // moment (20 ms after a change on its own), not at the rules' next sweep
    // (every half second): the change brings the shell's one timer forward.
    // A host retitles its game as soon as the other user has seen its last
    // title, twenty times; however busy the machine, most of the titles
    // reach the other well within a sweep.
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    BareClient host(server.port), other(server.port);
    const QByteArray h = host.logIn("Host");
    ASSERT_FALSE(h.isEmpty() || other.logIn("Other").isEmpty());
    ASSERT_EQ(other.userListOf(2).size(), 2);
    host.socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); // each title goes at once
    std::vector<qint64> waits;
    QElapsedTimer clock;
    for (int n = 0; n < 20; ++n) {
        const QByteArray title = "Title " + QByteArray::number(n);
        clock.start();
        host.sendFrame(SM::gameStatus, title);
        ASSERT_TRUE(waitFor([&] { return other.listedLine(h).endsWith("," + title); }, 10'000)) << title.constData() << " never came";
        waits.push_back(clock.elapsed());
    }
    std::sort(waits.begin(), waits.end());
    const qint64 median = waits[waits.size() / 2];
    std::cout << "a new title reached the other within " << median << " ms (median), " << waits.back() << " ms at most\n";
    EXPECT_LT(median, RelayPolicy::sweepMs / 2);
}

TEST(GamesServerShell, WhatWaitsForAReaderThatStopsStaysInItsLanesNotInTheSystemsQueue) {
    // Eight users flood a user with small relays; it reads 64 KiB a second,
    // 16 KiB at a time, and then stops until its window is shut. What the
    // server has passed its system ahead of a partner's move sent then,
    // beyond what the user's buffer holds, is no more than the system keeps
    // unsent (TCP_NOTSENT_LOWAT, the server's write-ahead) with what the
    // socket held when passed on, what the socket holds, and the flood's
    // turn in the fair lanes: the rest of the flood waits in the lanes,
    // where the move overtakes it. Pushed in whatever the system holds, the
    // segment the system is filling grows by what its peer's window allows.
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    FrameReader readerFrames, partnerFrames;
    const int reader = BlockingUser::connectTo(server.port, 64 * 1024, "127.0.0.2");
    const int partner = BlockingUser::connectTo(server.port, 0, "127.0.0.3");
    ASSERT_GE(reader, 0);
    ASSERT_GE(partner, 0);
    const QByteArray r = BlockingUser::logIn(reader, "Reader", readerFrames);
    const QByteArray p = BlockingUser::logIn(partner, "Partner", partnerFrames);
    ASSERT_FALSE(r.isEmpty() || p.isEmpty());
    qint64 received = 0;
    constexpr int step = 16 * 1024, stepMs = 250;
    char buffer[step];
    // Reads a step every stepMs (at once with none) for the time given, or
    // until a frame read is the one looked for.
    const auto readFor = [&](int ms, int pauseMs, const std::function<bool(const Frame&)>& found) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QThread::msleep(pauseMs);
            for (qint64 left = step; left > 0;) {
                if (pollfd in{reader, POLLIN, 0}; ::poll(&in, 1, pauseMs > 0 ? 0 : 20) <= 0) break;
                const ssize_t n = ::recv(reader, buffer, size_t(left), 0);
                if (n <= 0) return false;
                received += n;
                left -= n;
                readerFrames.append(QByteArray(buffer, int(n)));
                while (const auto frame = readerFrames.next())
                    if (found(*frame)) return true;
            }
        }
        return false;
    };
    const auto none = [](const Frame&) { return false; };
    readFor(500, stepMs, none);
    constexpr qint64 floodBody = 64;
    constexpr int senders = 8;
    LargeRelays flood(server.port, QList<QByteArray>(senders, r), floodBody);
    readFor(2000, stepMs, none);
    const auto atReader = [&] {
        int n = 0;
        ioctl(reader, FIONREAD, &n);
        return qint64(n);
    };
    // Shut: what waits at the reader stops growing.
    ASSERT_TRUE(within(10'000, [&] {
        const qint64 before = atReader();
        QThread::msleep(300);
        return before > 0 && atReader() == before;
    }));
    const qint64 queued = atReader(), streamAtMove = received + queued;
    const QByteArray move = Wire::encodeFrame(SM::relay, encodeRelayEnvelope({r, p, GM::chat, std::nullopt, "the partner's move"}));
    ASSERT_TRUE(BlockingUser::sendAll(partner, move));
    QThread::msleep(500);
    ASSERT_TRUE(readFor(10'000, 0, [&](const Frame& frame) {
        return frame.kind == SM::relay && frame.body.size() + Wire::frameHead(SM::relay, 0).size() == move.size() &&
               decodeRelayEnvelope(frame.body).sender == p;
    })) << "the move never came";
    const qint64 ahead = received - readerFrames.pending() - move.size() - streamAtMove;
    const qint64 floodFrame = BlockingUser::relayHead(r, "1000", floodBody).size() + floodBody;
    std::cout << ahead / 1024 << " KiB the system had been passed ahead of the move beyond the " << queued / 1024 << " KiB at the reader\n";
    // Unsent in the system, what the socket passed on to it, and the
    // socket's own: each up to the write-ahead and a frame; a frame of each
    // lane besides.
    EXPECT_LE(ahead, 3 * (RelayPolicy::servedAhead + floodFrame) + senders * floodFrame);
    ::close(reader);
    ::close(partner);
}
