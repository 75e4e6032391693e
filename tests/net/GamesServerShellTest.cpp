// The games server's shell around its rules: what it asks of the system for
// every connection, how it stops, and that a newcomer whose log-in has come
// is read before it could be taken for one that only waits.
#include "GamesServer.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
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
    // of the one that has waited longest, thousands a second. They are
    // eight times the anonymous places (990 at the server's own settings,
    // with BRIMHOLT_SERVER_LOAD), so that more wait to be accepted than the
    // server accepts in one turn, and it takes a newcomer's place in the
    // very turn it accepts it. A newcomer sends its log-in as it connects,
    // from an address that sorts first, among them, or last: the server
    // reads a log-in that has come before it judges the connection, so the
    // newcomer is let in, and stays, however soon it would be the oldest.
    const int anonymousPlaces = fullScale() ? ServerSettings().anonymousCap() : 20;
    const int slow = fullScale() ? 990 : 8 * anonymousPlaces;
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
