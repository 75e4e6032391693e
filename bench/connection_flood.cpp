// Players, a user who pings and newcomers served while connections from 200
// addresses come as fast as loopback takes them, beside the same on a quiet
// server: the games server's event loop must stay short however many
// connections it accepts and lets go. The slowest ping's round trip bounds
// the server's longest turn from above (a ping waits for the turn it arrives
// in).
//
// BRIMHOLT_FLOOD_SECONDS sets how long each case runs (5 s), for a longer
// run beside a profile of the server.
#include "NetworkBenchSupport.h"

#include "ServerSettings.h"
#include "core/GameMessages.h"
#include "net/ServerLink.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <benchmark/benchmark.h>

using namespace NetBench;

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The seconds a process's main thread has waited for a processor while it
// was ready to run, from /proc: on a busy machine, time the server's turns
// took on the clock without any work of its own.
double waitingSecondsOf(qint64 pid) {
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly)) return 0;
    return schedstat.readAll().split(' ').value(1).toDouble() / 1e9;
}

// Connection attempts from 127.0.1.1 and the addresses after it, each
// address keeping a number of them under way: half close as soon as they
// are connected, half stay without a word until the server closes them, and
// each is made again at once. Raw non-blocking sockets on one epoll loop of
// a thread of their own, so the attempts come as fast as the system
// completes them and the players' event loop is not theirs.
class ConnectionFlood {
public:
    ConnectionFlood(uint16_t port, int addresses, int perAddress)
        : perAddress(perAddress), slots(size_t(addresses * perAddress)) {
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        poller = epoll_create1(EPOLL_CLOEXEC);
        loop = std::thread([this] { run(); });
    }
    ~ConnectionFlood() {
        stopping = true;
        loop.join();
        for (const Slot& s : slots)
            if (s.fd >= 0) ::close(s.fd);
        ::close(poller);
    }
    // Connections begun, made, and closed by the server (idle ones, whose
    // places newcomers took).
    std::atomic<int64_t> attempts{0}, connected{0}, closedByServer{0};

private:
    struct Slot {
        int fd = -1;
        uint32_t generation = 0;
        bool connected = false;
    };
    bool closer(size_t i) const { return i % 2 == 1; }
    in_addr_t sourceOf(size_t i) const {
        const int address = int(i) / perAddress;
        return htonl((127u << 24) | (1u << 8) | uint32_t(address + 1));
    }
    void run() {
        std::vector<size_t> empty(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) empty[i] = i;
        epoll_event events[512];
        while (!stopping) {
            // A slot the system had no socket for waits for the next pass.
            std::vector<size_t> again;
            for (const size_t i : empty)
                if (!open(i)) again.push_back(i);
            empty.swap(again);
            const int n = epoll_wait(poller, events, 512, 20);
            for (int e = 0; e < n; ++e) {
                const size_t i = size_t(events[e].data.u64 & 0xFFFFFFFFu);
                if (slots[i].fd < 0 || slots[i].generation != uint32_t(events[e].data.u64 >> 32)) continue;
                if (!handle(i, events[e].events)) {
                    ::close(slots[i].fd);
                    slots[i].fd = -1;
                    empty.push_back(i);
                }
            }
        }
    }
    bool open(size_t i) {
        Slot& s = slots[i];
        s.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s.fd < 0) return false;
        // The port is chosen at the connect, by the whole address pair: an
        // address has as many as the system gives it.
        int one = 1;
        setsockopt(s.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = sourceOf(i);
        s.connected = false;
        ++s.generation;
        ++attempts;
        if (bind(s.fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
            (::connect(s.fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
            ::close(s.fd);
            s.fd = -1;
            return false;
        }
        epoll_event e{};
        e.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        e.data.u64 = (uint64_t(s.generation) << 32) | i;
        epoll_ctl(poller, EPOLL_CTL_ADD, s.fd, &e);
        return true;
    }
    // False when the attempt is over and its slot is to be made again.
    bool handle(size_t i, uint32_t events) {
        Slot& s = slots[i];
        if (!s.connected) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0 || (events & (EPOLLERR | EPOLLHUP) && !(events & EPOLLIN))) return false;
            if (!(events & EPOLLOUT)) return true;
            s.connected = true;
            ++connected;
            if (closer(i)) return false;
            epoll_event e{};
            e.events = EPOLLIN | EPOLLRDHUP;
            e.data.u64 = (uint64_t(s.generation) << 32) | i;
            epoll_ctl(poller, EPOLL_CTL_MOD, s.fd, &e);
        }
        if (!(events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) return true;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
            if (n > 0) continue;
            if (n < 0 && errno == EAGAIN) return true;
            ++closedByServer;
            return false;
        }
    }

    sockaddr_in server{};
    const int perAddress;
    std::vector<Slot> slots;
    int poller = -1;
    std::atomic<bool> stopping{false};
    std::thread loop;
};

constexpr int floodAddresses = 200;
// Past the server's cap for one address, so an address's own newcomers take
// its places too.
constexpr int attemptsPerAddress = 24;
constexpr int pingEveryMs = 10;
constexpr int moveEveryMs = 50;

int floodSeconds() {
    return qEnvironmentVariableIsSet("BRIMHOLT_FLOOD_SECONDS") ? qEnvironmentVariableIntValue("BRIMHOLT_FLOOD_SECONDS") : 5;
}

// One user pings the server every 10 ms, and two players take turns to send
// a move, each acknowledged by the other, the next one 50 ms after the
// acknowledgement; newcomers log in one after another and go. On a quiet
// server (flood:0), and while connections come from 200 addresses as fast as
// loopback takes them (flood:1). Reported: the slowest ping's round trip (it
// bounds the server's longest turn) and the median one; the slowest move to
// its partner and back with its acknowledgement; a newcomer's slowest
// connection and log-in, the connections made later than the program waits
// for them, and the newcomers closed before their log-in; the server's share
// of a processor and the share of the time it waited for one (a busy
// machine's); and with the flood, the connections begun, made by the system,
// opened by the server and closed by it, a second.
void PlayersUnderConnectionFlood(benchmark::State& state) {
    const bool flooded = state.range(0) != 0;
    const int seconds = floodSeconds();
    // The server's own limits for one address: the benchmarks' servers
    // otherwise take every connection from one.
    Server server({QStringLiteral("--max-connections-per-address"), QString::number(ServerSettings().maxConnectionsPerAddress)});
    if (!server.port) {
        state.SkipWithError("the games server did not start");
        return;
    }
    Client pinger(server.port), first(server.port), second(server.port);
    pinger.logIn("Pinger");
    first.logIn("First");
    second.logIn("Second");
    if (pinger.serverID.isEmpty() || first.serverID.isEmpty() || second.serverID.isEmpty()) {
        state.SkipWithError("a log-in was not confirmed");
        return;
    }

    std::deque<Clock::time_point> pingsOut;
    std::vector<double> pings;
    pinger.onFrame = [&](const Wire::Frame& f) {
        if (f.kind != SM::pingReply || pingsOut.empty()) return;
        pings.push_back(msBetween(pingsOut.front(), Clock::now()));
        pingsOut.pop_front();
    };
    QTimer pingTimer;
    pingTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pingTimer, &QTimer::timeout, [&] {
        pingsOut.push_back(Clock::now());
        pinger.send(SM::ping, QByteArray());
    });

    // The move under way: who sent it, when, and whether it has arrived.
    Client* players[2] = {&first, &second};
    int mover = 0, moves = 0;
    uint16_t iteration = 0;
    bool underWay = false, moving = true;
    Clock::time_point sentAt;
    double slowestArrivalMs = 0, slowestAckedMs = 0;
    const QByteArray moveBody(200, 'm');
    const auto sendMove = [&] {
        if (!moving) return;
        Client& from = *players[mover];
        Client& to = *players[1 - mover];
        ++iteration;
        underWay = true;
        sentAt = Clock::now();
        from.send(SM::relay, Wire::encodeRelayEnvelope({to.serverID, from.serverID, GM::pieceMove, iteration, moveBody}));
    };
    for (int p = 0; p < 2; ++p) {
        players[p]->onFrame = [&, p](const Wire::Frame& f) {
            if (f.kind != SM::relay) return;
            Client& me = *players[p];
            const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(f.body);
            if (e.kind == GM::pieceMove) {
                slowestArrivalMs = std::max(slowestArrivalMs, msBetween(sentAt, Clock::now()));
                me.send(SM::relay, Wire::encodeRelayEnvelope({e.sender, me.serverID, GM::ack, std::nullopt,
                                                              Wire::encodeAckBody({e.kind, e.iteration})}));
            } else if (e.kind == GM::ack && underWay && Wire::decodeAckBody(e.body).iteration == iteration) {
                slowestAckedMs = std::max(slowestAckedMs, msBetween(sentAt, Clock::now()));
                underWay = false;
                ++moves;
                mover = 1 - mover;
                QTimer::singleShot(moveEveryMs, &pingTimer, sendMove);
            }
        };
    }

    // Newcomers come one after another, four a second, each from an address
    // of its own, log in and go: the connections of the flood, never logged
    // in, give way to them. The program gives up on a connection the system
    // has not made by its usual wait for the log-in.
    constexpr double copyConnectWaitMs = ServerLink::usualLogInTicks * ServerLink::watchdogMs;
    std::unique_ptr<Client> newcomer;
    Clock::time_point newcomerAt;
    bool newcomerConnected = false;
    int newcomers = 0, newcomersIn = 0, turnedAway = 0, pastCopyWait = 0;
    double slowestConnectMs = 0;
    std::vector<double> logIns;
    QTimer newcomerTimer;
    // Not within its own handler: after it, and no longer heard.
    const auto newcomerGone = [&] {
        QTimer::singleShot(0, &newcomerTimer, [&] {
            if (newcomer) QObject::disconnect(&newcomer->socket, nullptr, &newcomerTimer, nullptr);
            newcomer.reset();
        });
    };
    const auto madeAfter = [&](Clock::time_point at) {
        const double ms = msBetween(newcomerAt, at);
        slowestConnectMs = std::max(slowestConnectMs, ms);
        pastCopyWait += ms > copyConnectWaitMs;
    };
    QObject::connect(&newcomerTimer, &QTimer::timeout, [&] {
        if (newcomer) return; // still on its way in
        newcomerAt = Clock::now();
        newcomerConnected = false;
        const QHostAddress from((127u << 24) | (2u << 8) | quint32(1 + newcomers % 250));
        newcomer = std::make_unique<Client>(server.port, false, from);
        Client& c = *newcomer;
        const QByteArray name = "Newcomer " + QByteArray::number(newcomers++);
        c.onFrame = [&c, &logIns, &newcomerAt, &newcomersIn, newcomerGone, name](const Wire::Frame& f) {
            if (f.kind == SM::hello) c.send(SM::logIn, Wire::encodeLogIn({Wire::applicationID, name}));
            if (f.kind != SM::logInConfirmed) return;
            logIns.push_back(msBetween(newcomerAt, Clock::now()));
            ++newcomersIn;
            newcomerGone();
        };
        QObject::connect(&c.socket, &QTcpSocket::connected, &newcomerTimer, [&] {
            newcomerConnected = true;
            madeAfter(Clock::now());
        });
        QObject::connect(&c.socket, &QTcpSocket::disconnected, &newcomerTimer, [&] {
            ++turnedAway;
            newcomerGone();
        });
    });

    const qint64 pid = server.process.processId();
    int64_t accepted = 0, attempts = 0, connected = 0, closedByServer = 0;
    double serverCpuS = 0, serverWaitingS = 0, wallS = 0, openingS = 0;
    for (auto _ : state) {
        std::unique_ptr<ConnectionFlood> flood;
        if (flooded) flood = std::make_unique<ConnectionFlood>(server.port, floodAddresses, attemptsPerAddress);
        const double cpuBefore = cpuSecondsOf(pid), waitingBefore = waitingSecondsOf(pid);
        const auto start = Clock::now();
        pingTimer.start(pingEveryMs);
        newcomerTimer.start(250);
        sendMove();
        // Waiting for events, not spinning: the processor is left to the
        // server and the flood.
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        pingTimer.stop();
        newcomerTimer.stop();
        moving = false;
        const auto end = Clock::now();
        wallS = msBetween(start, end) / 1000;
        serverCpuS = cpuSecondsOf(pid) - cpuBefore;
        serverWaitingS = waitingSecondsOf(pid) - waitingBefore;
        // What is still under way counts for as long as it has waited, and
        // a ping or a move for as long as it takes once the flood stops.
        if (!pingsOut.empty()) pings.push_back(msBetween(pingsOut.front(), end));
        if (underWay) slowestAckedMs = std::max(slowestAckedMs, msBetween(sentAt, end));
        if (newcomer) {
            if (!newcomerConnected) madeAfter(end);
            logIns.push_back(msBetween(newcomerAt, end));
            QObject::disconnect(&newcomer->socket, nullptr, &newcomerTimer, nullptr);
            newcomer.reset();
        }
        if (flood) {
            attempts = flood->attempts;
            connected = flood->connected;
            closedByServer = flood->closedByServer;
            flood.reset();
        }
        spin([&] { return pingsOut.empty() && !underWay; }, 30000);
        // The server numbers its connections in the order it opens them: a
        // newcomer's number, less the players', counts what it opened, all of
        // it by the time the newcomer is in.
        Client probe(server.port);
        probe.logIn("Probe");
        accepted = probe.serverID.toLongLong() - second.serverID.toLongLong() - 1;
        openingS = msBetween(start, Clock::now()) / 1000;
    }
    std::sort(pings.begin(), pings.end());
    state.counters["slowest_ping_ms"] = pings.empty() ? 0 : pings.back();
    state.counters["median_ping_ms"] = pings.empty() ? 0 : pings[pings.size() / 2];
    state.counters["pings"] = double(pings.size());
    state.counters["slowest_move_ms"] = slowestArrivalMs;
    state.counters["slowest_acked_move_ms"] = slowestAckedMs;
    state.counters["moves"] = moves;
    state.counters["slowest_connect_ms"] = slowestConnectMs;
    state.counters["connects_past_copy_wait"] = pastCopyWait;
    std::sort(logIns.begin(), logIns.end());
    state.counters["slowest_log_in_ms"] = logIns.empty() ? 0 : logIns.back();
    state.counters["median_log_in_ms"] = logIns.empty() ? 0 : logIns[logIns.size() / 2];
    state.counters["log_ins_past_1s"] = double(logIns.end() - std::upper_bound(logIns.begin(), logIns.end(), 1000.0));
    state.counters["newcomers"] = newcomers;
    state.counters["newcomers_in"] = newcomersIn;
    state.counters["newcomers_turned_away"] = turnedAway;
    state.counters["server_cpu_share"] = wallS > 0 ? serverCpuS / wallS : 0;
    state.counters["server_waiting_share"] = wallS > 0 ? serverWaitingS / wallS : 0;
    state.counters["accepted_per_s"] = openingS > 0 ? double(accepted) / openingS : 0;
    state.counters["attempts_per_s"] = wallS > 0 ? double(attempts) / wallS : 0;
    state.counters["connected_per_s"] = wallS > 0 ? double(connected) / wallS : 0;
    state.counters["closed_by_server_per_s"] = wallS > 0 ? double(closedByServer) / wallS : 0;
}
BENCHMARK(PlayersUnderConnectionFlood)->ArgName("flood")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
