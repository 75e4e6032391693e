// Round trips and throughput through the games server on loopback, each
// beside a bare TCP echo of the same size measured in the same run.
#include "NetworkBenchSupport.h"

#include "core/GameMessages.h"
#include "game/EventMgmtTimer.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "GamesServer.h"
#include "net/LargeRelays.h"
#include "net/ServerLink.h"

#include <QTcpServer>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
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
    client.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
    client.waitForConnected();
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
    // The user list that follows the log-in may come behind a reply in one
    // read: it must not unmark the reply.
    client.onFrame = [&](const Wire::Frame& f) { answered = answered || f.kind == SM::pingReply; };
    for (auto _ : state) {
        answered = false;
        client.send(SM::ping, QByteArray());
        spin([&] { return answered; });
    }
}
BENCHMARK(PingRoundTrip)->UseRealTime();

// The floor of an acknowledged game message: it crosses the server twice,
// there and back, as two pings do one after the other.
void TwoPingRoundTrips(benchmark::State& state) {
    Server server;
    Client client(server.port);
    client.logIn("Pinger");
    int answers = 0;
    client.onFrame = [&](const Wire::Frame& f) { answers += f.kind == SM::pingReply; };
    for (auto _ : state) {
        for (int ping = 0; ping < 2; ++ping) {
            answers = 0;
            client.send(SM::ping, QByteArray());
            spin([&] { return answers > 0; });
        }
    }
}
BENCHMARK(TwoPingRoundTrips)->UseRealTime();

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
    Server server(Server::unlimited());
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

// --- Large relays: a whole saved game (launch, revert, undo) passing on.

constexpr qint64 largeRelayBytes = 40LL * 1024 * 1024;

// The yardstick of a large relay: its bytes forwarded by a bare TCP relay on
// a thread of its own, read and written on in chunks of the server's size
// with no frames, to a reader that only counts them.
void BareTcpForward(benchmark::State& state) {
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost);
    QTcpSocket sender, receiver;
    const auto accepted = [&](QTcpSocket& socket) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        socket.waitForConnected();
        listener.waitForNewConnection(5000);
        QTcpSocket* end = listener.nextPendingConnection();
        const int fd = dup(int(end->socketDescriptor()));
        end->abort();
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    };
    const int in = accepted(sender), out = accepted(receiver);
    std::thread forward([in, out] {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const ssize_t w = ::write(out, buffer.data() + at, size_t(n - at));
                if (w <= 0) return;
                at += w;
            }
        }
    });
    const QByteArray payload(largeRelayBytes + 6, 'r');
    qint64 got = 0;
    QObject::connect(&receiver, &QTcpSocket::readyRead, [&] { got += receiver.readAll().size(); });
    for (auto _ : state) {
        got = 0;
        sender.write(payload);
        if (!spin([&] { return got >= payload.size(); }, 30000)) {
            state.SkipWithError("the bytes did not all arrive");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
    sender.abort();
    ::shutdown(in, SHUT_RDWR);
    forward.join();
    ::close(in);
    ::close(out);
    receiver.abort();
}
BENCHMARK(BareTcpForward)->UseRealTime()->Unit(benchmark::kMillisecond);

// One relay of 40 MiB from a user to another who reads it, through the
// games server: beside BareTcpForward.
void LargeRelay(benchmark::State& state) {
    Server server(Server::unlimited());
    Client from(server.port), to(server.port);
    from.logIn("From");
    to.logIn("To");
    int relayed = 0;
    to.onFrame = [&](const Wire::Frame& f) { relayed += f.kind == SM::relay; };
    const QByteArray envelope =
        Wire::encodeRelayEnvelope({to.serverID, from.serverID, GM::chat, std::nullopt, QByteArray(largeRelayBytes, 'r')});
    for (auto _ : state) {
        relayed = 0;
        // The body is written after its head, as the program writes it.
        from.socket.write(Wire::frameHead(SM::relay, envelope.size()));
        from.socket.write(envelope);
        if (!spin([&] { return relayed == 1; }, 30000)) {
            state.SkipWithError("the relay did not arrive");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * envelope.size());
}
BENCHMARK(LargeRelay)->UseRealTime()->Unit(benchmark::kMillisecond);

// A frame of 40 MiB read whole by the frame reader from pieces of the size
// the server's reads hand over (64 KiB) or the program's might (4 MiB), each
// round beside one plain copy of the frame into fresh memory made just
// before it: a reader that copies each byte once takes about as long as the
// copy (x_copy near 1).
void LargeFrameRead(benchmark::State& state) {
    const qsizetype piece = state.range(0);
    const QByteArray frame = Wire::encodeFrame(SM::relay, QByteArray(largeRelayBytes, 'r'));
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < frame.size(); at += piece) pieces << frame.mid(at, piece);
    const auto msSince = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> read, copied;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        {
            QByteArray copy(frame.constData(), frame.size());
            benchmark::DoNotOptimize(copy.constData());
        }
        copied.push_back(msSince(start));
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        Wire::FrameReader reader;
        std::optional<Wire::Frame> whole;
        for (const QByteArray& p : pieces) {
            reader.append(p);
            if (auto f = reader.next()) whole = std::move(f);
        }
        if (!whole || whole->body.size() != frame.size() - 6) {
            state.SkipWithError("the frame was not read whole");
            break;
        }
        benchmark::DoNotOptimize(whole->body.constData());
        whole.reset();
        read.push_back(msSince(start));
    }
    if (read.empty()) return;
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["copy_ms"] = median(copied);
    state.counters["read_ms"] = median(read);
    state.counters["x_copy"] = median(read) / median(copied);
}
BENCHMARK(LargeFrameRead)->ArgName("piece")->Arg(64 * 1024)->Arg(4 * 1024 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- A crowd: 500 clients that connect at once.

constexpr int crowdSize = 500;

// The crowd is raw non-blocking sockets driven by one epoll loop, so that
// what is timed is the server: a client costs the crowd a few system calls
// per message. Driven by Qt sockets on one event loop instead, the crowd
// scanned all 500 of them on every turn and took most of the machine, and
// the figures were the crowd's own.
class Crowd {
public:
    enum Mode { greeted, loggedIn };
    enum Names { shortNames, longNames };
    // "Crowd 7", or the same filled up to the longest name.
    static QByteArray name(int i, Names names) {
        const QByteArray plain = "Crowd " + QByteArray::number(i);
        return names == shortNames ? plain : plain.leftJustified(Wire::maxUserNameBytes, '.');
    }
    // Starts every connection; run takes the crowd on from there.
    Crowd(uint16_t port, Mode mode, Names names = shortNames) : mode(mode), names(names), members(crowdSize) {
        poller = epoll_create1(EPOLL_CLOEXEC);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < crowdSize; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            members[i].fd = fd;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)
                failed = true;
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u32 = uint32_t(i);
            epoll_ctl(poller, EPOLL_CTL_ADD, fd, &e);
        }
    }
    ~Crowd() {
        for (const Member& m : members) ::close(m.fd);
        ::close(poller);
    }
    // Reads and answers until done, for at most ms milliseconds; false when
    // the time ran out or a connection broke first.
    bool run(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        epoll_event events[256];
        while (!failed && !done()) {
            const qint64 left = ms - clock.elapsed();
            if (left <= 0) return false;
            const int n = epoll_wait(poller, events, 256, int(std::min<qint64>(left, 100)));
            for (int e = 0; e < n; ++e) readFrom(int(events[e].data.u32));
        }
        return !failed;
    }
    int greetedCount = 0, confirmedCount = 0;
    bool failed = false; // a connection broke
    bool allListEveryone() const { return listingEveryone == crowdSize; }
    double receivedMB() const { return received / 1e6; }
    // The least the crowd can be sent: each client its greeting, its
    // confirmation and the list of everyone, once.
    double floorMB() const {
        qint64 bytes = 0;
        for (const Member& m : members)
            bytes += m.greeting + m.confirmation + Wire::encodeFrame(SM::userList, Wire::encodeUserList(m.users)).size();
        return bytes / 1e6;
    }

private:
    struct Member {
        int fd = -1;
        Wire::FrameReader reader;
        qint64 greeting = 0, confirmation = 0; // the latest of each, in bytes
        QList<Wire::ListedUser> users; // as the lists and changes give them
    };
    void readFrom(int i) {
        Member& m = members[i];
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EAGAIN) break;
            if (n <= 0) {
                failed = true;
                return;
            }
            received += n;
            m.reader.append(QByteArray(buffer, qsizetype(n)));
        }
        while (auto f = m.reader.next()) take(i, *f);
    }
    void take(int i, const Wire::Frame& f) {
        Member& m = members[i];
        const qint64 frameBytes = Wire::lengthBytes + Wire::kindBytes + f.body.size();
        if (f.kind == SM::hello) {
            ++greetedCount;
            m.greeting = frameBytes;
            if (mode == greeted) return;
            const QByteArray logIn = Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, name(i, names)}));
            // Far shorter than any send buffer: written whole at once.
            if (::write(m.fd, logIn.constData(), size_t(logIn.size())) != logIn.size()) failed = true;
        } else if (f.kind == SM::logInConfirmed) {
            ++confirmedCount;
            m.confirmation = frameBytes;
        } else if (f.kind == SM::userList || f.kind == SM::userChanges) {
            const bool everyone = m.users.size() == crowdSize;
            if (f.kind == SM::userList) m.users = Wire::decodeUserList(f.body);
            else Wire::applyUserChanges(m.users, Wire::decodeUserChanges(f.body));
            listingEveryone += (m.users.size() == crowdSize) - everyone;
        }
    }
    Mode mode;
    Names names;
    std::vector<Member> members;
    int poller = -1;
    qint64 received = 0;
    int listingEveryone = 0;
};

// The yardstick of the crowd: 500 clients connect at once and are greeted.
void CrowdConnects(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<Server>();
        state.ResumeTiming();
        {
            Crowd crowd(server->port, Crowd::greeted);
            if (!crowd.run([&] { return crowd.greetedCount == crowdSize; }, 30000)) {
                state.SkipWithError("not every client was greeted");
                break;
            }
            state.PauseTiming();
        }
        server.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(CrowdConnects)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A crowd connects to the server, is greeted and goes: the time until every
// client was greeted, and the server's time on a processor until then.
struct Greeting {
    bool everyone = false;
    double seconds = 0, serverCpuSeconds = 0;
};
Greeting greetCrowd(const Server& server) {
    Greeting g;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSecondsOf(server.process.processId());
    {
        Crowd strangers(server.port, Crowd::greeted);
        g.everyone = strangers.run([&] { return strangers.greetedCount == crowdSize; }, 30000);
        g.seconds = clock.nsecsElapsed() / 1e9;
        g.serverCpuSeconds = cpuSecondsOf(server.process.processId()) - cpuBefore;
    }
    spin([] { return false; }, 200); // the server lets the strangers go
    return g;
}

// 500 clients connect and log in at once, with short names or with the
// longest (64 bytes): the time until every log-in is confirmed beside the
// time the same server takes just to greet as many, measured just before,
// and the bytes the crowd receives until every client holds the list of all
// 500 (the benchmark's time) beside the least it could be sent. The server's
// own time on a processor for each crowd is given as well: it shows where a
// difference comes from when the machine is busy.
//
// Both crowds meet a server in the same state, a new one (served_before:0, a
// crowd after the server has started) or one that has served a crowd that
// came and went (served_before:1). The first crowd a new process meets pays
// also for the process's first use of its memory, and a greeting timed there
// beside log-ins timed later would flatter them.
void CrowdLogsIn(benchmark::State& state) {
    const Crowd::Names names = state.range(0) ? Crowd::longNames : Crowd::shortNames;
    const bool servedBefore = state.range(1) != 0;
    double greetedS = 0, confirmedS = 0, receivedMB = 0, floorMB = 0, greetingCpuS = 0, logInCpuS = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<Server>();
        if (servedBefore && !greetCrowd(*server).everyone) {
            state.SkipWithError("not every client was greeted");
            break;
        }
        const Greeting greeting = greetCrowd(*server);
        if (!greeting.everyone) {
            state.SkipWithError("not every client was greeted");
            break;
        }
        greetedS += greeting.seconds;
        greetingCpuS += greeting.serverCpuSeconds;
        if (!servedBefore) {
            server.reset();
            server = std::make_unique<Server>();
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const qint64 pid = server->process.processId();
        const double cpuBefore = cpuSecondsOf(pid);
        auto crowd = std::make_unique<Crowd>(server->port, Crowd::loggedIn, names);
        if (!crowd->run([&] { return crowd->confirmedCount == crowdSize; }, 30000)) {
            state.SkipWithError("not every log-in was confirmed");
            break;
        }
        confirmedS += clock.nsecsElapsed() / 1e9;
        logInCpuS += cpuSecondsOf(pid) - cpuBefore;
        if (!crowd->run([&] { return crowd->allListEveryone(); }, 30000)) {
            state.SkipWithError("not every client got the whole list");
            break;
        }
        state.PauseTiming();
        crowd->run([] { return false; }, 200); // any list still on its way
        receivedMB += crowd->receivedMB();
        floorMB += crowd->floorMB();
        crowd.reset();
        server.reset();
        state.ResumeTiming();
    }
    const double rounds = double(state.iterations());
    state.counters["greeted_s"] = greetedS / rounds;
    state.counters["all_confirmed_s"] = confirmedS / rounds;
    state.counters["confirmed_per_greeted"] = confirmedS / greetedS;
    state.counters["server_cpu_greeting_s"] = greetingCpuS / rounds;
    state.counters["server_cpu_logging_in_s"] = logInCpuS / rounds;
    state.counters["received_MB"] = receivedMB / rounds;
    state.counters["floor_MB"] = floorMB / rounds;
    state.counters["received_per_floor"] = receivedMB / floorMB;
}
BENCHMARK(CrowdLogsIn)->ArgNames({"longest_names", "served_before"})->ArgsProduct({{0, 1}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A newcomer connects and logs in: the time to its greeting and to its
// confirmation, on a quiet server (the yardstick, large_relays:0) and while
// eight senders push the longest relays the server takes to eight users who
// read slowly, 1.8 MiB a second each (large_relays:1).
void NewcomerServed(benchmark::State& state) {
    const bool loaded = state.range(0) != 0;
    Server server;
    std::vector<std::unique_ptr<PacedUser>> slow;
    QList<QByteArray> recipients;
    std::unique_ptr<LargeRelays> relays;
    if (loaded) {
        for (int i = 0; i < 8; ++i) {
            slow.push_back(std::make_unique<PacedUser>(server.port, "Slow " + QByteArray::number(i), 1800 * 1024));
            recipients << slow.back()->serverID();
        }
        relays = std::make_unique<LargeRelays>(server.port, recipients, BlockingUser::bodyFilling(ServerSettings().maxRelay));
        // Under way: every sender in the middle of its relays.
        spin([&] { return relays->loggedIn() == 8 && relays->begun() >= 16; }, 30000);
    }
    double helloMs = 0, slowestMs = 0;
    int number = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Client newcomer(server.port, false);
        if (!spin([&] { return newcomer.helloSeen; }, 30000)) {
            state.SkipWithError("the newcomer was not greeted");
            break;
        }
        helloMs += clock.nsecsElapsed() / 1e6;
        bool confirmed = false;
        newcomer.onFrame = [&](const Wire::Frame& f) { confirmed = confirmed || f.kind == SM::logInConfirmed; };
        newcomer.send(SM::logIn, Wire::encodeLogIn({Wire::applicationID, "Newcomer " + QByteArray::number(number++)}));
        if (!spin([&] { return confirmed; }, 30000)) {
            state.SkipWithError("the newcomer's log-in was not confirmed");
            break;
        }
        slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
    }
    state.counters["hello_ms"] = helloMs / double(state.iterations());
    state.counters["slowest_confirmed_ms"] = slowestMs;
    if (relays) state.counters["relays_begun"] = relays->begun();
}
BENCHMARK(NewcomerServed)->ArgName("large_relays")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Under each attack on the server, as the player of a game meets it: the
// time a newcomer takes to be confirmed, and a 9 KB move from the player's
// partner to the player, each round one of each, beside the same on a quiet
// server (attack:0), with the server's peak memory. The attacks:
//   1  a stranger that reads 100 KB a second, fed frames of 256 KiB without
//      pause by another, which the player has answered;
//   2  eight strangers that send the longest relays without pause to eight
//      slow readers of their own (1.8 MiB a second each);
//   3  two strangers that send the player the longest relays without pause,
//      the player reading 8 MiB a second;
//   4  the same, the player reading 2.5 MiB a second;
// and with the player in a game, having named its partner (SM::gamePlayers),
// so that the server relays to it from anyone else only a small share:
//   5  eight strangers that send the player chats of 1000 bytes without
//      pause, most of which find no room in that share and are dropped;
//   6  eight strangers that send the player the longest relays without
//      pause, each dropped as longer than a stranger may send.
void ServedUnderAttack(benchmark::State& state) {
    const int attack = int(state.range(0));
    const bool inGame = attack >= 5;
    Server server;
    const qint64 longest = BlockingUser::bodyFilling(ServerSettings().maxRelay);
    const qint64 rate = attack == 3 ? 8LL * 1024 * 1024 : attack == 4 ? 5LL * 512 * 1024 : PacedUser::asFastAsItCan;
    Client partner(server.port);
    partner.logIn("Partner");
    // The player's line, not its program, sets the pace: the system holds for
    // it what such a line holds in flight.
    PacedUser::Reading line;
    line.receiveBuffer = 256 * 1024;
    if (inGame) line.gamePlayers = {partner.serverID};
    PacedUser player(server.port, "Player", rate, line);
    player.watch(partner.serverID);
    std::vector<std::unique_ptr<PacedUser>> readers;
    QList<QByteArray> flooded;
    qint64 frame = longest;
    if (attack == 1) {
        readers.push_back(std::make_unique<PacedUser>(server.port, "Slow", 100 * 1000, 64 * 1024));
        player.relay(readers.back()->serverID(), 1, 2048);
        flooded << readers.back()->serverID();
        frame = 256 * 1024;
    } else if (attack == 2) {
        for (int i = 0; i < 8; ++i) {
            readers.push_back(std::make_unique<PacedUser>(server.port, "Reader " + QByteArray::number(i), 1800 * 1024));
            flooded << readers.back()->serverID();
        }
    } else if (attack == 3 || attack == 4) {
        flooded << player.serverID() << player.serverID();
    } else if (inGame) {
        for (int i = 0; i < 8; ++i) flooded << player.serverID();
        if (attack == 5) frame = 1000;
    }
    std::unique_ptr<LargeRelays> flood;
    if (!flooded.isEmpty()) {
        flood = std::make_unique<LargeRelays>(server.port, flooded, frame);
        spin([&] { return flood->begun() >= 2 * flooded.size(); }, 30000);
        // The strangers' share of the player's line long past its burst.
        if (inGame) spin([] { return false; }, 1000);
    }
    const QByteArray move = Wire::encodeRelayEnvelope({player.serverID(), partner.serverID, GM::chat, std::nullopt, QByteArray(9 * 1024, 'm')});
    double newcomerMs = 0, slowestNewcomerMs = 0, moveMs = 0, slowestMoveMs = 0;
    int number = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Client newcomer(server.port, false);
        newcomer.logIn("Newcomer " + QByteArray::number(number++));
        const double ms = clock.nsecsElapsed() / 1e6;
        if (newcomer.serverID.isEmpty()) {
            state.SkipWithError("the newcomer's log-in was not confirmed");
            break;
        }
        newcomerMs += ms;
        slowestNewcomerMs = std::max(slowestNewcomerMs, ms);
        const size_t before = player.arrivals().size();
        const auto sent = std::chrono::steady_clock::now();
        partner.send(SM::relay, move);
        if (!spin([&] { return player.arrivals().size() > before; }, 30000)) {
            state.SkipWithError("the move did not arrive");
            break;
        }
        const double took = std::chrono::duration<double, std::milli>(player.arrivals()[before] - sent).count();
        moveMs += took;
        slowestMoveMs = std::max(slowestMoveMs, took);
    }
    const double rounds = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["newcomer_ms"] = newcomerMs / rounds;
    state.counters["slowest_newcomer_ms"] = slowestNewcomerMs;
    state.counters["move_ms"] = moveMs / rounds;
    state.counters["slowest_move_ms"] = slowestMoveMs;
    state.counters["server_peak_MB"] = memoryOf(server.process.processId()).peakMB;
    state.counters["player_dropped"] = player.closed();
    if (flood) state.counters["flood_relays_begun"] = flood->begun();
    // Beside the moves, what the player was relayed: in a game, the
    // strangers' share that reached it.
    if (inGame) state.counters["strangers_relayed"] = player.relaysReceived() - double(player.arrivals().size());
}
BENCHMARK(ServedUnderAttack)->ArgName("attack")->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The server's memory a second after 500 users with names of the longest
// (64 bytes) have logged in: beside a crowd that logs in at once and reads
// (the yardstick, slow:0), a crowd that logs in one after another, each
// arrival sending the list to everyone, each of whom stops reading as soon as
// its log-in is confirmed (slow:1).
void CrowdServerMemory(benchmark::State& state) {
    const bool slow = state.range(0) != 0;
    Memory memory;
    for (auto _ : state) {
        Server server;
        if (!slow) {
            Crowd crowd(server.port, Crowd::loggedIn, Crowd::longNames);
            if (!crowd.run([&] { return crowd.allListEveryone(); }, 30000)) {
                state.SkipWithError("not every client got the whole list");
                return;
            }
            spin([] { return false; }, 1000);
            memory = memoryOf(server.process.processId());
            continue;
        }
        std::vector<std::unique_ptr<Client>> crowd;
        for (int i = 0; i < crowdSize; ++i) {
            crowd.push_back(std::make_unique<Client>(server.port));
            crowd.back()->logIn(Crowd::name(i, Crowd::longNames));
            if (crowd.back()->serverID.isEmpty()) {
                state.SkipWithError("a log-in was not confirmed");
                return;
            }
            crowd.back()->stopReading();
        }
        spin([] { return false; }, 1000);
        memory = memoryOf(server.process.processId());
        // Dropping the slow would be a cheap way to save memory: a late
        // user's list shows whom the server kept.
        Client late(server.port);
        int listed = 0;
        late.logIn("Late");
        late.onFrame = [&](const Wire::Frame& f) {
            if (f.kind == SM::userList) listed = int(f.body.count('\n')) + 1;
        };
        late.send(SM::gameStatus, "Counting"); // a change, so a list comes now
        spin([&] { return listed > 0; });
        state.counters["slow_kept"] = listed - 1;
    }
    state.counters["server_MB"] = memory.residentMB;
    state.counters["server_peak_MB"] = memory.peakMB;
}
BENCHMARK(CrowdServerMemory)->ArgName("slow")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
