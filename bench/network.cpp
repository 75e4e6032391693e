// Round trips and throughput through the games server on loopback, each
// beside a bare TCP echo of the same size measured in the same run.
#include "NetworkBenchSupport.h"

#include "core/GameMessages.h"
#include "game/EventMgmtTimer.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "net/ServerLink.h"

#include <QTcpServer>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <benchmark/benchmark.h>

using namespace NetBench;

namespace {

constexpr int messageBytes = 100;

// The baseline: one TCP echo of a frame's size through a bare echo peer on a
// thread of its own (blocking reads and writes, nothing else), so the trip
// wakes another thread as a trip through the games server wakes its process.
void BareTcpEcho(benchmark::State& state) {
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost);
    QTcpSocket client;
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
    client.waitForConnected();
    listener.waitForNewConnection(5000);
    QTcpSocket* accepted = listener.nextPendingConnection();
    const int fd = dup(int(accepted->socketDescriptor()));
    accepted->abort();
    std::thread echo([fd] {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            if (::write(fd, buffer, size_t(n)) != n) break;
        }
        ::close(fd);
    });
    const QByteArray payload(messageBytes + 6, 'x');
    qint64 got = 0;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { got += client.readAll().size(); });
    for (auto _ : state) {
        got = 0;
        client.write(payload);
        client.flush();
        spin([&] { return got >= payload.size(); });
    }
    client.abort();
    echo.join();
}
BENCHMARK(BareTcpEcho)->UseRealTime();

// A ping answered by the games server.
void PingRoundTrip(benchmark::State& state) {
    Server server;
    Client client(server.port);
    client.logIn("Pinger");
    bool answered = false;
    client.onFrame = [&](const Wire::Frame& f) { answered = f.kind == SM::pingReply; };
    for (auto _ : state) {
        answered = false;
        client.send(SM::ping, QByteArray());
        spin([&] { return answered; });
    }
}
BENCHMARK(PingRoundTrip)->UseRealTime();

// A game message sent by the program's own link and acknowledged by a peer,
// through the server: the whole wait of sendGamerMsg.
void AcknowledgedGameMessage(benchmark::State& state) {
    Server server;
    qputenv("BRIMHOLT_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(server.port));
    if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
    NetworkingGlobals::user = std::make_shared<GamerProfile>();
    NetworkingGlobals::user->userName = QStringLiteral("Sender");
    NetworkingGlobals::user->appID = Wire::applicationID;
    ServerLink link;
    link.connectionTimer.setInterval(10);
    link.connectToServer();
    spin([] { return NetworkingGlobals::loggedIn(); });
    Client peer(server.port);
    peer.logIn("Peer");
    peer.onFrame = [&](const Wire::Frame& f) {
        if (f.kind != SM::relay) return;
        const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(f.body);
        peer.send(SM::relay, Wire::encodeRelayEnvelope(
                                 {e.sender, peer.serverID, GM::ack, std::nullopt, Wire::encodeAckBody({e.kind, e.iteration})}));
    };
    spin([&] { return NetworkingGlobals::getProfile(QString::fromLatin1(peer.serverID)) != nullptr; });
    const auto recipient = NetworkingGlobals::getProfile(QString::fromLatin1(peer.serverID));
    const QByteArray body(messageBytes - 8, 'x');
    int failures = 0;
    for (auto _ : state)
        if (!link.serverSock.sendGamerMsg(recipient, GM::joinRequest, body)) ++failures;
    state.counters["unacknowledged"] = failures;
    link.disconnectFromServer();
    NetworkingGlobals::profiles.clear();
    NetworkingGlobals::user.reset();
}
BENCHMARK(AcknowledgedGameMessage)->UseRealTime();

// Messages relayed per second from one client to another, all in flight.
void RelayedMessages(benchmark::State& state) {
    Server server;
    Client from(server.port), to(server.port);
    from.logIn("From");
    to.logIn("To");
    int received = 0;
    to.onFrame = [&](const Wire::Frame& f) { received += f.kind == SM::relay; };
    const QByteArray envelope =
        Wire::encodeRelayEnvelope({to.serverID, from.serverID, GM::chat, std::nullopt, QByteArray(messageBytes, 'x')});
    const int batch = 1000;
    for (auto _ : state) {
        received = 0;
        for (int i = 0; i < batch; ++i) from.socket.write(Wire::encodeFrame(SM::relay, envelope));
        from.socket.flush();
        if (!spin([&] { return received >= batch; })) state.SkipWithError(qPrintable(QStringLiteral("%1 of %2 arrived, server %3").arg(received).arg(batch).arg(from.socket.state())));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(RelayedMessages)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
