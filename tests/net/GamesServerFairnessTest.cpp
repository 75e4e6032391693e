// The games server under attack: strangers who flood, read slowly or fill
// the log. Each client pays for its own traffic: a player's moves go on
// whatever strangers send or however they read.
#include "GamesServer.h"
#include "RelayLanes.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"
#include "net/ServerCommunicationSocket.h"
#include "wire/RelayEnvelope.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

using namespace Wire;

namespace {

using Clock = std::chrono::steady_clock;

QByteArray relayed(const QByteArray& to, const QByteArray& from, const QByteArray& body) {
    return encodeRelayEnvelope({to, from, GM::chat, std::nullopt, body});
}

// A move as large as a game's moves come (a move with its dice and the
// pieces it takes along).
const QByteArray move(9 * 1024, 'm');

// The body of a relay that fills the longest frame the server takes.
qint64 longestBody() { return BlockingUser::bodyFilling(ServerSettings().maxRelay); }

// Sends a frame from one user, and waits a second at most for another to
// take the frame of the kind given: the milliseconds that took, or -1.
qint64 msToPass(BareClient& from, int kind, const QByteArray& body, BareClient& to, int taken = SM::relay) {
    QElapsedTimer clock;
    clock.start();
    from.sendFrame(kind, body);
    return to.take(taken, 1000) ? clock.elapsed() : -1;
}

qint64 msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

} // namespace

TEST(RelayLanes, EachSenderIsServedInItsOwnOrderAndBySharesOfBytes) {
    RelayLanes lanes;
    const QByteArray large(1000, 'L');
    const auto pushed = [&](int sender, const QByteArray& relay) { lanes.push(sender, relay); };
    pushed('a', "a1" + large);
    pushed('a', "a2" + large);
    pushed('a', "a3" + large);
    pushed('b', "b1");
    pushed('c', "c1" + large);
    pushed('c', "c2");
    EXPECT_EQ(lanes.bytesBySender().at('a'), 3 * RelayLanes::bytesOf("a1" + large));
    QByteArrayList served;
    const auto pop = [&] { served << lanes.pop().second.left(2); };
    // Of lanes that have had alike, the shortest relay goes first, then the
    // lane that began first.
    for (int i = 0; i < 3; ++i) pop();
    EXPECT_EQ(served, QByteArrayList({"b1", "a1", "c1"}));
    // b's lane, begun afresh, starts where serving stands: its small relays
    // pass the large ones of the lanes that have had more.
    pushed('b', "b2");
    pushed('b', "b3");
    pop();
    pop();
    EXPECT_EQ(served.mid(3), QByteArrayList({"b2", "b3"}));
    // A lane goes with its sender.
    EXPECT_EQ(lanes.drop('c'), RelayLanes::bytesOf("c2"));
    while (!lanes.empty()) pop();
    EXPECT_EQ(served.mid(5), QByteArrayList({"a2", "a3"}));
    EXPECT_TRUE(lanes.bytesBySender().empty());
}

TEST(GamesServerFairness, AStrangerThatReadsSlowlyHoldsUpNoPlayer) {
    // A stranger reads at 100 KB/s while another feeds it frames without
    // pause. A player answers its request to join; the answer waits its turn
    // at the stranger, and the player's moves to its partner go on at once.
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    BareClient player(server.port), partner(server.port);
    const QByteArray p = player.logIn("Player"), q = partner.logIn("Partner");
    PacedUser slow(server.port, "Slow", 100 * 1000, 64 * 1024);
    ASSERT_FALSE(slow.serverID().isEmpty());
    LargeRelays feed(server.port, {slow.serverID()}, 256 * 1024);
    ASSERT_TRUE(waitFor([&] { return feed.begun() >= 4; }));
    slow.watch(p);
    player.sendFrame(SM::relay, encodeRelayEnvelope({slow.serverID(), p, GM::joinReply, std::nullopt, QByteArray(2048, 'j')}));
    qint64 worstMs = 0;
    for (int i = 0; i < 20; ++i) {
        const qint64 ms = msToPass(player, SM::relay, relayed(q, p, move), partner);
        ASSERT_GE(ms, 0) << "move " << i;
        worstMs = std::max(worstMs, ms);
        waitFor([] { return false; }, 100);
    }
    std::cout << "moves beside a slow stranger: the slowest took " << worstMs << " ms\n";
    // The answer reaches the stranger in its turn, however slowly it reads.
    EXPECT_TRUE(waitWhileMoving([&] { return slow.arrivals().size() == 1; }, [&] { return slow.bytesReceived(); }));
    EXPECT_TRUE(player.connected());
    EXPECT_FALSE(slow.closed());
}

TEST(GamesServerFairness, StrangersFloodingSlowReadersHoldUpNoOneElse) {
    // Eight strangers send the longest relays without pause to eight slow
    // readers of their own (1.8 MiB/s each), the server in 2 GiB of address
    // space. Two other users' moves, answers and pings each go through
    // within a second.
    LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("100")}, 2LL * 1024 * 1024);
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<PacedUser>> readers;
    QList<QByteArray> flooded;
    for (int i = 0; i < 8; ++i) {
        readers.push_back(std::make_unique<PacedUser>(server.port, "Reader " + QByteArray::number(i), 1800 * 1024));
        flooded << readers.back()->serverID();
        ASSERT_FALSE(flooded.last().isEmpty());
    }
    LargeRelays flood(server.port, flooded, longestBody());
    ASSERT_TRUE(waitFor([&] { return flood.begun() >= 16; }, 20000));
    BareClient ann(server.port), bob(server.port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob");
    qint64 worstMs = 0;
    for (int i = 0; i < 20; ++i) {
        const qint64 moved = msToPass(ann, SM::relay, relayed(b, a, move), bob);
        const qint64 answered = msToPass(bob, SM::relay, relayed(a, b, "ack"), ann);
        const qint64 pinged = msToPass(ann, SM::ping, QByteArray(), ann, SM::pingReply);
        ASSERT_TRUE(moved >= 0 && answered >= 0 && pinged >= 0) << i << ": " << moved << ", " << answered << ", " << pinged;
        worstMs = std::max({worstMs, moved, answered, pinged});
        waitFor([] { return false; }, 100);
    }
    std::cout << "others beside eight floods: the slowest message took " << worstMs << " ms\n";
    for (const auto& r : readers) EXPECT_FALSE(r->closed());
    EXPECT_EQ(server.process.state(), QProcess::Running);
}

TEST(GamesServerFairness, AFloodedPlayersMovesArriveInTime) {
    // Two strangers send a player frames without pause while its partner
    // sends it a move four times a second. The moves pass the strangers'
    // frames: they arrive within 2 s at 8 MiB/s, and on a slow line within
    // the wait of the partner's copy for an acknowledgement; the player is
    // never dropped.
    struct Case {
        const char* what;
        qint64 bytesPerSecond;
        qint64 frameBody;
        qint64 boundMs;
    };
    const Case cases[] = {
        {"8 MiB/s, frames of 1 MiB", 8LL * 1024 * 1024, 1024 * 1024, 2000},
        {"8 MiB/s, the longest frames", 8LL * 1024 * 1024, longestBody(), 2000},
        {"2.5 MiB/s, the longest frames", 5LL * 512 * 1024, longestBody(), ServerCommunicationSocket::responseWaitDefaultMs},
    };
    constexpr int moves = 20;
    for (const Case& c : cases) {
        LoopbackServer server;
        ASSERT_TRUE(server.running()) << c.what;
        // Its line, not its program, sets the pace: the system holds for
        // it about what such a line holds in flight.
        PacedUser player(server.port, "Player", c.bytesPerSecond, 256 * 1024);
        BareClient partner(server.port);
        const QByteArray p = player.serverID(), q = partner.logIn("Partner");
        ASSERT_FALSE(p.isEmpty()) << c.what;
        player.watch(q);
        LargeRelays flood(server.port, {p, p}, c.frameBody);
        ASSERT_TRUE(waitFor([&] { return player.relaysReceived() >= 2; }, 20000)) << c.what;
        std::vector<Clock::time_point> sent;
        for (int i = 0; i < moves; ++i) {
            partner.sendFrame(SM::relay, relayed(p, q, move));
            sent.push_back(Clock::now());
            waitFor([] { return false; }, 250);
        }
        waitWhileMoving([&] { return player.arrivals().size() == moves || player.closed(); }, [&] { return player.bytesReceived(); });
        const auto arrived = player.arrivals();
        ASSERT_EQ(arrived.size(), moves) << c.what;
        qint64 worstMs = 0;
        for (int i = 0; i < moves; ++i) worstMs = std::max(worstMs, msBetween(sent[i], arrived[i]));
        std::cout << c.what << ": the slowest move took " << worstMs << " ms\n";
        EXPECT_LT(worstMs, c.boundMs) << c.what;
        EXPECT_FALSE(player.closed()) << c.what;
    }
}

TEST(GamesServerFairness, WhenMemoryRunsShortTheSenderHoldingMostGoesAndNotItsReader) {
    // Three strangers each fill their budget with relays to a slow reader of
    // their own, more than the server holds in all: a stranger goes, and the
    // readers and everyone else stay.
    LoopbackServer server({QStringLiteral("--max-total-input"), QString::number(20 * 1024 * 1024)});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<PacedUser>> readers, strangers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(std::make_unique<PacedUser>(server.port, "Reader " + QByteArray::number(i), 100 * 1000, 64 * 1024));
        strangers.push_back(std::make_unique<PacedUser>(server.port, "Stranger " + QByteArray::number(i), PacedUser::asFastAsItCan));
        ASSERT_FALSE(readers.back()->serverID().isEmpty());
        strangers.back()->relay(readers.back()->serverID(), 100, longestBody());
    }
    EXPECT_TRUE(waitFor([&] { return std::any_of(strangers.begin(), strangers.end(), [](const auto& s) { return s->closed(); }); }, 20000));
    BareClient watcher(server.port);
    EXPECT_FALSE(watcher.logIn("Watcher").isEmpty());
    for (const auto& r : readers) EXPECT_FALSE(r->closed());
}

TEST(GamesServerFairness, ANoisyClientTakesOnlyItsShareOfTheLogAndEveryLineLeftOutIsSummed) {
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    LoopbackServer server({QStringLiteral("--log-summary"), QStringLiteral("200")}, 0, logFile);
    ASSERT_TRUE(server.running());
    BareClient flooder(server.port);
    const QByteArray f = flooder.logIn("Flooder");
    QElapsedTimer clock;
    clock.start();
    constexpr int relays = 20000;
    const QByteArray nowhere = encodeFrame(SM::relay, relayed("999999", f, QByteArray()));
    flooder.sendRaw(nowhere.repeated(relays));
    flooder.sendFrame(SM::ping, QByteArray());
    ASSERT_TRUE(flooder.take(SM::pingReply, 10000));
    // A user who comes after the flood still has its lines written.
    BareClient quiet(server.port);
    const QByteArray q = quiet.logIn("Quiet");
    flooder.socket.disconnectFromHost();
    QByteArray log;
    int written = 0, summed = 0;
    const QRegularExpression summary(QStringLiteral("^… and \\d+ more lines left out: .*\\b(\\d+) relays dropped"));
    ASSERT_TRUE(waitFor([&] {
        QFile file(logFile);
        if (file.open(QIODevice::ReadOnly)) log = file.readAll();
        written = summed = 0;
        for (const QByteArray& line : log.split('\n')) {
            written += line.startsWith("connection " + f + ": relay to 999999 dropped");
            if (const auto m = summary.match(QString::fromUtf8(line)); m.hasMatch()) summed += m.captured(1).toInt();
        }
        return log.contains("connection " + f + ": gone") && written + summed == relays;
    })) << log.right(2000).constData();
    EXPECT_TRUE(log.contains("connection " + q + ": logged in as Quiet")) << log.constData();
    EXPECT_LE(written, LogBudget::sourceBurstLines + 1 + int(clock.elapsed() / LogBudget::sourceMsPerLine));
}
