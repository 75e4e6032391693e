// Load test of the games server: 500 clients in 50 games of 10 exchange
// acknowledged messages for a minute (BRIMHOLT_LOAD_SECONDS to change it).
// Every message carries its sender's sequence number for that recipient; the
// receiver checks that none is lost or out of order and acknowledges it at
// once. Reports the messages per second and the slowest round trip.
#include "NetworkBenchSupport.h"

#include "core/GameMessages.h"

#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace NetBench;

namespace {

constexpr int clientCount = 500;
constexpr int gameSize = 10;
constexpr int sendEveryMs = 200;

struct LoadClient {
    std::unique_ptr<Client> link;
    int game = 0;
    std::map<QByteArray, uint32_t> nextFrom;   // sequence expected from each sender
    std::map<QByteArray, uint32_t> nextTo;     // sequence to send to each recipient
    std::map<QByteArray, std::vector<qint64>> sentAt; // per recipient, by sequence: when it left
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("BRIMHOLT_LOAD_SECONDS") ? qEnvironmentVariableIntValue("BRIMHOLT_LOAD_SECONDS") : 60;
    Server server;
    if (!server.port) {
        std::fprintf(stderr, "server_load: the games server did not start\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<LoadClient> clients(clientCount);
    long long sent = 0, received = 0, acknowledged = 0, lost = 0, outOfOrder = 0;
    qint64 slowestNs = 0;
    for (int i = 0; i < clientCount; ++i) {
        clients[i].link = std::make_unique<Client>(server.port);
        clients[i].game = i / gameSize;
        clients[i].link->logIn("Load " + QByteArray::number(i));
    }
    for (int i = 0; i < clientCount; ++i) {
        LoadClient& c = clients[i];
        c.link->onFrame = [&, i](const Wire::Frame& f) {
            LoadClient& me = clients[i];
            if (f.kind != SM::relay) return;
            const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(f.body);
            if (e.kind == GM::ack) {
                // The acknowledged sequence travels back in the ack's iteration.
                auto& times = me.sentAt[e.sender];
                const uint32_t seq = *Wire::decodeAckBody(e.body).iteration;
                if (seq < times.size()) slowestNs = std::max(slowestNs, clock.nsecsElapsed() - times[seq]);
                ++acknowledged;
                return;
            }
            ++received;
            const uint32_t seq = *e.iteration;
            uint32_t& expected = me.nextFrom[e.sender];
            if (seq != (expected & 0xFFFF)) {
                if (seq > (expected & 0xFFFF)) lost += seq - (expected & 0xFFFF);
                else ++outOfOrder;
            }
            expected = seq + 1;
            me.link->send(SM::relay, Wire::encodeRelayEnvelope(
                                         {e.sender, me.link->serverID, GM::ack, std::nullopt, Wire::encodeAckBody({e.kind, e.iteration})}));
        };
    }
    std::printf("server_load: %d clients logged in in %lld ms\n", clientCount, clock.elapsed());
    QTimer tick;
    int turn = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A tenth of the clients each 20 ms, so each sends every 200 ms.
        const int slice = clientCount / (sendEveryMs / 20);
        for (int k = 0; k < slice; ++k) {
            LoadClient& c = clients[(turn * slice + k) % clientCount];
            const int peer = c.game * gameSize + int(QRandomGenerator::global()->bounded(gameSize));
            LoadClient& to = clients[peer];
            if (&to == &c) continue;
            uint32_t& seq = c.nextTo[to.link->serverID];
            auto& times = c.sentAt[to.link->serverID];
            times.push_back(clock.nsecsElapsed());
            c.link->send(SM::relay, Wire::encodeRelayEnvelope({to.link->serverID, c.link->serverID, GM::pieceMove,
                                                               uint16_t(seq & 0xFFFF), QByteArray(100, 'm')}));
            ++seq;
            ++sent;
        }
        ++turn;
    });
    const qint64 start = clock.elapsed();
    tick.start(20);
    spin([&] { return clock.elapsed() - start >= seconds * 1000LL; }, seconds * 1000 + 1000);
    tick.stop();
    spin([&] { return received >= sent && acknowledged >= sent; }, 10000);
    const double elapsed = (clock.elapsed() - start) / 1000.0;
    std::printf("server_load: %lld messages sent, %lld received, %lld acknowledged in %.1f s\n", sent, received,
                acknowledged, elapsed);
    std::printf("server_load: %.0f relayed messages per second (acknowledgements included: %.0f)\n",
                received / elapsed, (received + acknowledged) / elapsed);
    std::printf("server_load: lost %lld, out of order %lld, missing at the end %lld\n", lost, outOfOrder,
                sent - received);
    std::printf("server_load: slowest round trip %.1f ms\n", slowestNs / 1e6);
    return lost == 0 && outOfOrder == 0 && received == sent ? 0 : 1;
}
