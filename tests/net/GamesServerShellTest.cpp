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
        {"TCP_USER_TIMEOUT", IPPROTO_TCP, TCP_USER_TIMEOUT, GamesServer::peerSilenceMs},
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
