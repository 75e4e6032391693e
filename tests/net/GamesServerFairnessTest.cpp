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
#include <functional>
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

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

// Moves sent to a watching user four times a second, as a partner sends
// them, each numbered in its body: how many came, whether every one came in
// the order sent, and of those the longest wait, and the most bytes the
// user read between a move's sending and its coming (what was ahead of it
// at the server and in the system's buffers, which no busy machine
// stretches). A move lost counts as late as the last look for it.
struct MovesTaken {
    size_t arrived = 0;
    bool allInOrder = false;
    qint64 worstMs = 0;
    qint64 worstBytesAhead = 0;
};
MovesTaken sendMoves(int moves, const std::function<void(const QByteArray& body)>& sendOne, qint64 bodyBytes, const PacedUser& to,
                     const std::function<bool()>& ended) {
    std::vector<Clock::time_point> sent;
    std::vector<qint64> readAtSending;
    for (int i = 0; i < moves; ++i) {
        readAtSending.push_back(to.bytesReceived());
        sendOne(BlockingUser::numbered(i, bodyBytes));
        sent.push_back(Clock::now());
        waitFor([] { return false; }, 250);
    }
    waitWhileMoving([&] { return int(to.arrivals().size()) == moves || ended(); }, [&] { return to.bytesReceived(); });
    const auto arrived = to.arrivals();
    const auto readAt = to.bytesAtArrivals();
    const auto numbers = to.numbersOfArrivals();
    MovesTaken taken;
    taken.arrived = arrived.size();
    taken.allInOrder = int(numbers.size()) == moves;
    for (size_t i = 0; i < numbers.size(); ++i) {
        taken.allInOrder = taken.allInOrder && numbers[i] == int(i);
        if (numbers[i] < 0 || numbers[i] >= moves) continue;
        taken.worstMs = std::max(taken.worstMs, msBetween(sent[numbers[i]], arrived[i]));
        taken.worstBytesAhead = std::max(taken.worstBytesAhead, readAt[i] - readAtSending[numbers[i]]);
    }
    if (!taken.allInOrder) taken.worstMs = std::max(taken.worstMs, msBetween(sent.front(), Clock::now()));
    return taken;
}

} // namespace

TEST(RelayLanes, EachSenderIsServedInItsOwnOrderAndASmallRelayPassesLargeOnes) {
    RelayLanes lanes;
    const QByteArray large(1000, 'L');
    lanes.push('a', "a1" + large);
    lanes.push('a', "a2" + large);
    lanes.push('a', "a3" + large);
    lanes.push('b', "b1");
    lanes.push('c', "c1" + large);
    lanes.push('c', "c2");
    EXPECT_EQ(lanes.costBySender().at('a').own, 3 * RelayLanes::costOf("a1" + large));
    // A small relay costs far more than its bytes: its upkeep.
    EXPECT_GT(RelayLanes::costOf("b1"), 4 * RelayLanes::bytesOf("b1"));
    QByteArrayList served;
    const auto pop = [&] { served << lanes.pop().envelope.left(2); };
    // The small relay goes first; then the first relays of a and c, begun
    // alike, in the order they came; then c's small one passes a's second.
    for (int i = 0; i < 4; ++i) pop();
    EXPECT_EQ(served, QByteArrayList({"b1", "a1", "c1", "c2"}));
    // A lane that begins anew starts where serving stands: its small relays
    // pass the large one of the lane that has had more.
    lanes.push('b', "b2");
    lanes.push('b', "b3");
    pop();
    pop();
    EXPECT_EQ(served.mid(4), QByteArrayList({"b2", "b3"}));
    // A lane goes with its sender.
    lanes.push('c', "c3");
    EXPECT_EQ(lanes.drop('c').own, RelayLanes::costOf("c3"));
    while (!lanes.empty()) pop();
    EXPECT_EQ(served.mid(6), QByteArrayList({"a2", "a3"}));
    EXPECT_TRUE(lanes.costBySender().empty());
}

TEST(RelayLanes, ASmallRelayWaitsAboutItsOwnShareHoweverLanesComeAndGo) {
    // Fifty senders keep the longest relays waiting, some going and others
    // coming all the while, and a mover sends a move every two of them
    // served, well within its share. A move goes out once the bytes served
    // since it came are at most a longest relay (one whose tag came first)
    // and about a move's length from each lane: its own share.
    constexpr int64_t longest = 1024 * 1024;
    const QByteArray large(longest - 6, 'L'), move(9 * 1024, 'm');
    struct Case {
        const char* what;
        int lanes;
        bool churn; // a lane goes and another comes at every relay served
    };
    const Case cases[] = {{"fifty lanes", 50, false}, {"fifty lanes coming and going", 50, true}, {"three lanes", 3, false}};
    for (const Case& c : cases) {
        RelayLanes lanes;
        int next = 1;
        std::vector<int> senders;
        for (int i = 0; i < c.lanes; ++i) {
            senders.push_back(next++);
            lanes.push(senders.back(), large);
            lanes.push(senders.back(), large);
        }
        const int mover = 100000;
        int64_t worst = 0;
        for (int round = 0; round < 200; ++round) {
            // Every lane keeps relays waiting.
            for (int s : senders)
                if (!lanes.costBySender().contains(s) || lanes.costBySender().at(s).own < 2 * longest) lanes.push(s, large);
            lanes.push(mover, move);
            int64_t before = 0;
            int afterMove = 0;
            for (bool moved = false; afterMove < 2;) {
                RelayLanes::Served out = lanes.pop();
                if (out.sender == mover) moved = true;
                else if (moved) ++afterMove;
                else before += RelayLanes::bytesOf(out.envelope);
                if (c.churn) {
                    lanes.drop(senders.front());
                    senders.erase(senders.begin());
                    senders.push_back(next++);
                    lanes.push(senders.back(), large);
                    lanes.push(senders.back(), large);
                }
            }
            worst = std::max(worst, before);
        }
        EXPECT_LE(worst, longest + (c.lanes + 1) * RelayLanes::bytesOf(move)) << c.what;
    }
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
    // Strangers send a player frames without pause while its partner sends
    // it a move four times a second. The moves pass the strangers' frames:
    // none is lost, each within the wait of the partner's copy for an
    // acknowledgement, with no more ahead of it than a relay under way, its
    // share of each lane, what the server writes ahead and what the system
    // holds: of the server's send buffer only what it keeps unsent, and the
    // player's receive buffer. The player is never dropped. Strangers who
    // come back whenever dropped, their lanes coming and going, push no
    // move back.
    struct Case {
        const char* what;
        qint64 bytesPerSecond;
        qint64 frameBody;
        int strangers = 2;
        // From an address of their own, back under a new name whenever the
        // server drops them, which it does often under the cap given on what
        // it holds for all (in MiB).
        bool comeBack = false;
        int maxTotalInputMiB = 0;
        int receiveBuffer = 256 * 1024;
    };
    const Case cases[] = {
        {"8 MiB/s, frames of 512 KiB", 8LL * 1024 * 1024, 512 * 1024},
        {"8 MiB/s, the longest frames", 8LL * 1024 * 1024, longestBody()},
        {"2.5 MiB/s, the longest frames", 5LL * 512 * 1024, longestBody()},
        {"2.5 MiB/s, fifty strangers of the longest frames", 5LL * 512 * 1024, longestBody(), 50},
        {"8 MiB/s, twenty strangers from one address who come back", 8LL * 1024 * 1024, longestBody(), 20, true, 16},
        // A slow line flooded with small frames (the moves within their
        // sender's third of it): what the server's system would queue in
        // the order written dwarfs all else.
        {"128 KiB/s, frames of 8 KiB", 128 * 1024, 8 * 1024, 2, false, 0, 64 * 1024},
    };
    constexpr int moves = 20;
    // What the system keeps unsent for a connection: about what the server
    // writes ahead, and the segment it is filling.
    constexpr qint64 unsentBySystem = RelayPolicy::servedAhead + 64 * 1024;
    for (const Case& c : cases) {
        // The player's system holds twice the receive buffer asked for, and
        // advertises a window as large: as much again may be on its way,
        // unacknowledged. The player reads a step at a time.
        const qint64 buffers = unsentBySystem + 4 * qint64(c.receiveBuffer) + PacedUser::Reading().step;
        QStringList settings{QStringLiteral("--max-connections-per-address"), QStringLiteral("100")};
        if (c.maxTotalInputMiB > 0) settings << QStringLiteral("--max-total-input") << QString::number(c.maxTotalInputMiB * 1024 * 1024);
        LoopbackServer server(settings);
        ASSERT_TRUE(server.running()) << c.what;
        // Its line, not its program, sets the pace: the system holds for
        // it about what such a line holds in flight.
        PacedUser player(server.port, "Player", c.bytesPerSecond, c.receiveBuffer);
        BareClient partner(server.port);
        const QByteArray p = player.serverID(), q = partner.logIn("Partner");
        ASSERT_FALSE(p.isEmpty()) << c.what;
        player.watch(q);
        LargeRelays flood(server.port, QList<QByteArray>(c.strangers, p), c.frameBody, {c.comeBack, c.comeBack ? "127.0.0.3" : nullptr});
        ASSERT_TRUE(waitFor([&] { return player.relaysReceived() >= 2; }, 20000)) << c.what;
        const MovesTaken taken = sendMoves(
            moves, [&](const QByteArray& body) { partner.sendFrame(SM::relay, relayed(p, q, body)); }, move.size(), player,
            [&] { return player.closed(); });
        ASSERT_EQ(taken.arrived, size_t(moves)) << c.what << (player.closed() ? ": the player was dropped" : "");
        EXPECT_TRUE(taken.allInOrder) << c.what;
        std::cout << c.what << ": the slowest move took " << taken.worstMs << " ms, " << taken.worstBytesAhead / 1024 << " KiB ahead of it";
        if (c.comeBack) std::cout << ", the strangers came back " << flood.cameBack() << " times";
        std::cout << "\n";
        EXPECT_LT(taken.worstMs, ServerCommunicationSocket::responseWaitDefaultMs) << c.what;
        // Strangers who come back keep the server busy with their log-ins:
        // what goes out meanwhile is ahead of a move not yet read.
        if (!c.comeBack) {
            const qint64 longest = RelayLanes::bytesOf(QByteArray(c.frameBody, 'x'));
            EXPECT_LE(taken.worstBytesAhead, longest + (c.strangers + 1) * RelayLanes::bytesOf(move) + RelayPolicy::servedAhead + buffers)
                << c.what;
        }
        EXPECT_FALSE(player.closed()) << c.what;
        // Lanes came and went all the while.
        if (c.comeBack) {
            EXPECT_GT(flood.cameBack(), 0) << c.what;
        }
    }
}

TEST(GamesServerFairness, StrangersFloodingAPlayerInAGameTakeOneSmallShareOfItsLine) {
    // A player names its partner as the other player of its game and reads
    // at a slow line's pace, 256 KiB a step as a copy does, the system's
    // buffers as they come; fifty strangers flood it as fast as the server
    // takes them, with the longest relays (dropped: longer than a stranger
    // may send), tiny ones, or leaving and coming back from many addresses.
    // The partner's moves, four a second, all arrive in order, none lost,
    // each within 5 s, and the player is never dropped. The full table runs
    // with BRIMHOLT_SERVER_LOAD; a few of its rows otherwise.
    struct Case {
        qint64 readsKiBPerSecond;
        qint64 strangerBody;
        int leaveAfter;
        qint64 moveBody;
    };
    constexpr qint64 realMove = 40; // with its frame's and envelope's heads, 53 bytes as a real move
    std::vector<Case> cases;
    if (fullScale()) {
        for (qint64 kib : {32, 64, 128, 256})
            for (const auto& [body, leave] : {std::pair<qint64, int>{longestBody(), 0}, {1, 0}, {longestBody(), 20}, {1, 20}})
                for (qint64 moveBody : {realMove, qint64(move.size())})
                    if (moveBody == realMove || kib >= 64) cases.push_back({kib, body, leave, moveBody});
    } else {
        cases = {{32, 1, 0, realMove}, {32, longestBody(), 0, realMove}, {64, 1, 20, qint64(move.size())}};
    }
    const int strangers = fullScale() ? 50 : 20;
    const int moves = fullScale() ? 40 : 12;
    for (const Case& c : cases) {
        const QString what = QStringLiteral("%1 KiB/s, strangers of %2-byte relays%3, moves of %4 bytes")
                                 .arg(c.readsKiBPerSecond).arg(c.strangerBody).arg(c.leaveAfter ? QStringLiteral(" coming and going") : QString())
                                 .arg(c.moveBody);
        LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("100")});
        ASSERT_TRUE(server.running()) << qPrintable(what);
        BareClient partner(server.port);
        const QByteArray q = partner.logIn("Partner");
        PacedUser player(server.port, "Player", c.readsKiBPerSecond * 1024, PacedUser::Reading{0, nullptr, 256 * 1024, {q}});
        const QByteArray p = player.serverID();
        ASSERT_FALSE(p.isEmpty()) << qPrintable(what);
        player.watch(q);
        FloodOptions options;
        options.comeBack = true;
        options.leaveAfter = c.leaveAfter;
        options.addresses = c.leaveAfter ? 200 : 0;
        LargeRelays flood(server.port, QList<QByteArray>(strangers, p), c.strangerBody, options);
        ASSERT_TRUE(waitFor([&] { return flood.begun() >= strangers; }, 20000)) << qPrintable(what);
        waitFor([] { return false; }, 1000);
        const MovesTaken taken = sendMoves(
            moves, [&](const QByteArray& body) { partner.sendFrame(SM::relay, relayed(p, q, body)); }, c.moveBody, player,
            [&] { return player.closed(); });
        std::cout << qPrintable(what) << ": the slowest move took " << taken.worstMs << " ms, " << taken.worstBytesAhead / 1024
                  << " KiB ahead of it, the strangers came back " << flood.cameBack() << " times\n";
        EXPECT_EQ(taken.arrived, size_t(moves)) << qPrintable(what) << (player.closed() ? ": the player was dropped" : "");
        EXPECT_TRUE(taken.allInOrder) << qPrintable(what);
        EXPECT_LT(taken.worstMs, 5000) << qPrintable(what);
        EXPECT_FALSE(player.closed()) << qPrintable(what);
        if (c.leaveAfter) {
            EXPECT_GT(flood.cameBack(), 0) << qPrintable(what);
        }
    }
}

TEST(GamesServerFairness, AReaderThatKeepsTheFloorIsNeverJudgedSlowHoweverTCPAcknowledges) {
    // A user in the lobby reads a little above the floor (32 KiB/s) while
    // strangers flood it: in 256 KiB steps with the system's buffers, or a
    // chunk at a time with a receive buffer of 128 KiB, whose window TCP
    // closes and opens in bursts. Its reading is never judged slow, and it
    // stays. The cases run at once, each on a server of its own, for 12 s
    // (a minute with BRIMHOLT_SERVER_LOAD): a reader is judged slow once it
    // owes 8 s of the floor, so a shorter run could never judge one; in
    // 12 s one that reads a chunk at a time at a quarter of the floor is.
    struct Case {
        const char* what;
        qint64 bytesPerSecond;
        PacedUser::Reading reading;
        qint64 strangerBody;
    };
    const Case cases[] = {
        {"36 KiB/s, the system's buffers, the longest relays", 36 * 1024, {0, nullptr, 64 * 1024, {}}, longestBody()},
        {"36 KiB/s, a buffer of 128 KiB, relays of one byte", 36 * 1024, {128 * 1024, nullptr, 64 * 1024, {}}, 1},
        {"40 KiB/s in 256 KiB steps, the system's buffers, relays of one byte", 40 * 1024, {0, nullptr, 256 * 1024, {}}, 1},
    };
    struct Run {
        QTemporaryDir dir;
        QString logFile = dir.filePath(QStringLiteral("server.log"));
        std::unique_ptr<LoopbackServer> server;
        std::unique_ptr<PacedUser> reader;
        std::unique_ptr<LargeRelays> flood;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case& c : cases) {
        auto& run = *runs.emplace_back(std::make_unique<Run>());
        run.server = std::make_unique<LoopbackServer>(QStringList(), 0, run.logFile);
        ASSERT_TRUE(run.server->running()) << c.what;
        run.reader = std::make_unique<PacedUser>(run.server->port, "Reader", c.bytesPerSecond, c.reading);
        ASSERT_FALSE(run.reader->serverID().isEmpty()) << c.what;
        run.flood = std::make_unique<LargeRelays>(run.server->port, QList<QByteArray>(2, run.reader->serverID()), c.strangerBody);
    }
    waitFor([] { return false; }, fullScale() ? 60'000 : 12'000);
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = *runs[i];
        const char* what = cases[i].what;
        run.flood.reset();
        QFile file(run.logFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << what;
        const QByteArray log = file.readAll();
        EXPECT_FALSE(log.contains("reads too slowly")) << what;
        EXPECT_FALSE(run.reader->closed()) << what;
        std::cout << what << ": read " << run.reader->bytesReceived() / 1024 << " KiB\n";
    }
}

TEST(GamesServerFairness, AReaderWhoseSystemGrewItsReceiveBufferIsNeverClosedWhileItKeepsTheFloor) {
    // A user in the lobby reads all it is sent for a few seconds while two
    // strangers flood it with the longest relays, so that the system grows
    // its receive buffer to many MiB, and then reads a little above the
    // floor. Its window reopens only once half of that buffer is free: it
    // acknowledges nothing for far longer than a reader is given to take
    // anything, a silence its own buffer explains by what it took ahead of
    // the floor. It is never closed, nor judged slow, and reads on.
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    LoopbackServer server(QStringList(), 0, logFile);
    ASSERT_TRUE(server.running());
    PacedUser::Reading reading;
    reading.fastFirstMs = 3000;
    PacedUser reader(server.port, "Reader", 40 * 1024, reading);
    ASSERT_FALSE(reader.serverID().isEmpty());
    LargeRelays flood(server.port, QList<QByteArray>(2, reader.serverID()), longestBody());
    const int playMs = fullScale() ? 300'000 : 45'000;
    QElapsedTimer played;
    played.start();
    qint64 readAtThree = -1;
    waitFor([&] {
        if (readAtThree < 0 && played.elapsed() >= 3500) readAtThree = reader.bytesReceived();
        return reader.closed();
    }, playMs);
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    std::cout << "read " << readAtThree / 1024 << " KiB in its first 3.5 s, " << reader.bytesReceived() / 1024 << " KiB in all, "
              << (reader.closed() ? "closed" : "stayed") << "\n";
    const QByteArray mine = "connection " + reader.serverID() + ": ";
    EXPECT_FALSE(reader.closed());
    EXPECT_FALSE(log.contains(mine + "reads too slowly"));
    EXPECT_FALSE(log.contains(mine + "closed"));
}

TEST(GamesServerFairness, APlayersAnswersToAStrangerHoldUpNoneOfItsMoves) {
    // A stranger sends a player in a game join requests, which the
    // player's copy answers at once, with the longest reply a copy writes,
    // and reads the answers a trickle at a time, or all of them while it
    // asks at 1.5 MB/s. The answers count against the stranger, who asked
    // for them: the player's moves to its partner, four a second, all
    // arrive in order within 2 s, with nothing ahead of them at the partner
    // but what the server has under way to it, and the player stays.
    struct Case {
        const char* what;
        qint64 readsPerSecond;
        int receiveBuffer;
        qint64 requestsPerSecond;
        qint64 answerBody;
    };
    const Case cases[] = {
        {"a stranger reading a trickle", 16 * 1024, 16 * 1024, 10 * 1000, PlayingCopy::largestJoinReply().size()},
        // Repeated requests are refused, with an empty answer.
        {"a stranger reading everything, asking at 1.5 MB/s", PacedUser::asFastAsItCan, 0, 1500 * 1000, 0},
    };
    constexpr int moves = 20;
    // Far within the partner's wait for an acknowledgement: the moves are
    // never held back behind the answers.
    constexpr qint64 boundMs = 2000;
    for (const Case& c : cases) {
        LoopbackServer server;
        ASSERT_TRUE(server.running()) << c.what;
        PacedUser partner(server.port, "Partner", PacedUser::asFastAsItCan);
        Answering player(server.port, "Player", GM::joinRequest, GM::joinReply, c.answerBody, nullptr, {partner.serverID()});
        PacedUser stranger(server.port, "Stranger", c.readsPerSecond, c.receiveBuffer);
        const QByteArray p = player.serverID(), q = partner.serverID();
        ASSERT_FALSE(p.isEmpty() || q.isEmpty() || stranger.serverID().isEmpty()) << c.what;
        partner.watch(p);
        stranger.request(p, GM::joinRequest, 1, c.requestsPerSecond);
        ASSERT_TRUE(waitFor([&] { return player.answers() >= 1000; }, 20000)) << c.what;
        const MovesTaken taken = sendMoves(
            moves, [&](const QByteArray& body) { player.send(encodeFrame(SM::relay, relayed(q, p, body))); }, move.size(), partner,
            [&] { return player.closed(); });
        ASSERT_EQ(taken.arrived, size_t(moves)) << c.what << (player.closed() ? ": the player was dropped" : "");
        std::cout << c.what << ": " << player.answers() << " answers, the slowest move took " << taken.worstMs << " ms, "
                  << taken.worstBytesAhead / 1024 << " KiB ahead of it\n";
        EXPECT_TRUE(taken.allInOrder) << c.what;
        EXPECT_LT(taken.worstMs, boundMs) << c.what;
        EXPECT_LE(taken.worstBytesAhead, RelayPolicy::servedAhead) << c.what;
        EXPECT_FALSE(player.closed()) << c.what;
    }
}

TEST(GamesServerFairness, RelaysWhoseSendersLeftDropNoReader) {
    // A hundred sinks that have stopped reading each hold a longest relay
    // whose sender left while it was under way, more than the server's cap
    // on its own output; then a stranger sends a player one and leaves. The
    // player, who reads, takes it and stays; the sinks are dropped, as
    // clients that do not read.
    constexpr int sinks = 100;
    LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("1000"), QStringLiteral("--max-total-output"),
                           QString::number(32 * 1024 * 1024)});
    ASSERT_TRUE(server.running());
    const auto sendAndLeave = [&](const QByteArray& to, const QByteArray& name) {
        BareClient sender(server.port);
        const QByteArray s = sender.logIn(name);
        sender.sendFrame(SM::relay, relayed(to, s, QByteArray(longestBody(), 'o')));
        // Once the server has read it all (it answers the ping after it), away.
        sender.sendFrame(SM::ping, QByteArray());
        const bool read = sender.take(SM::pingReply, 20000).has_value();
        sender.socket.abort();
        return read;
    };
    std::vector<std::unique_ptr<PacedUser>> held;
    for (int i = 0; i < sinks; ++i) {
        held.push_back(std::make_unique<PacedUser>(server.port, "Sink " + QByteArray::number(i), PacedUser::neverReads));
        ASSERT_FALSE(held.back()->serverID().isEmpty()) << i;
        ASSERT_TRUE(sendAndLeave(held.back()->serverID(), "Sender " + QByteArray::number(i))) << i;
    }
    PacedUser player(server.port, "Player", 8LL * 1024 * 1024, 256 * 1024);
    ASSERT_FALSE(player.serverID().isEmpty());
    ASSERT_TRUE(sendAndLeave(player.serverID(), "Stranger"));
    EXPECT_TRUE(waitWhileMoving([&] { return player.relaysReceived() == 1 || player.closed(); }, [&] { return player.bytesReceived(); }));
    // Well past the time the sinks are given to read.
    BareClient watcher(server.port);
    ASSERT_FALSE(watcher.logIn("Watcher").isEmpty());
    EXPECT_EQ(watcher.userListOf(2, 30000).size(), 2);
    EXPECT_EQ(player.relaysReceived(), 1);
    EXPECT_FALSE(player.closed());
}

TEST(GamesServerFairness, APlayerHeldByItsRelaysToAUserWhoLeavesIsReadAgainAtOnce) {
    // A user who reads nothing has its line filled by one sender; a player
    // then sends it more than its budget (2 MiB), all of it waiting in the
    // server behind the filler's, and a chat to a friend behind that: the
    // player is read no more, and the chat waits. The user leaves long
    // before it could be judged (13 s): the relays waiting for it are
    // dropped, and the player is read again at once, so the chat arrives
    // in moments, with nothing more sent.
    constexpr qint64 budget = 2 * 1024 * 1024;
    LoopbackServer server({QStringLiteral("--max-waiting"), QString::number(budget)});
    ASSERT_TRUE(server.running());
    auto leaver = std::make_unique<PacedUser>(server.port, "Leaver", PacedUser::neverReads);
    BareClient filler(server.port), player(server.port), friendly(server.port);
    const QByteArray l = leaver->serverID(), f = filler.logIn("Filler"), p = player.logIn("Player"), r = friendly.logIn("Friend");
    ASSERT_FALSE(l.isEmpty() || f.isEmpty() || p.isEmpty() || r.isEmpty());
    // Sends relays of the bytes given in all to the leaver, and a ping: true
    // once the server has read them all (it answers the ping after them).
    const auto sendToLeaver = [&](BareClient& from, const QByteArray& id, qint64 bytes) {
        const QByteArray piece(64 * 1024, 'w');
        for (qint64 sent = 0; sent < bytes; sent += piece.size()) from.sendFrame(SM::relay, relayed(l, id, piece));
        from.sendFrame(SM::ping, QByteArray());
        return from.take(SM::pingReply, 20000).has_value();
    };
    // Far more than the systems between the server and the leaver hold
    // (some 600 KiB), and within the filler's budget.
    ASSERT_TRUE(sendToLeaver(filler, f, 3 * budget / 4));
    ASSERT_TRUE(sendToLeaver(player, p, 3 * budget / 4));
    // A relay that takes the player past its budget, and the chat.
    player.sendFrame(SM::relay, relayed(l, p, QByteArray(longestBody(), 'p')));
    player.sendFrame(SM::relay, relayed(r, p, "behind"));
    ASSERT_FALSE(friendly.take(SM::relay, 1000)) << "the player was read past its budget";
    QElapsedTimer clock;
    clock.start();
    leaver.reset();
    const auto chat = friendly.take(SM::relay, 5000);
    std::cout << "a player held by relays to a user who left was read again within " << clock.elapsed() << " ms\n";
    ASSERT_TRUE(chat) << "the player was never read again";
    EXPECT_EQ(decodeRelayEnvelope(chat->body).body, "behind");
    EXPECT_TRUE(player.connected());
}

TEST(GamesServerFairness, MemoryForTinyRelaysIsCountedAsUsed) {
    // Forty strangers flood a slow reader with relays of one byte each, as
    // many to a send as fit, their budgets together far past the cap on
    // what the server holds for all. It counts each relay's upkeep: its
    // memory grows by at most one and a half times the cap. Scaled down
    // (a cap of 128 MiB, budgets of 8 MiB, 6 s); with BRIMHOLT_SERVER_LOAD
    // the server's own settings for 30 s.
    const qint64 capMiB = fullScale() ? ServerSettings().maxTotalInput / (1024 * 1024) : 128;
    QStringList settings{QStringLiteral("--max-connections-per-address"), QStringLiteral("100")};
    if (!fullScale())
        settings << QStringLiteral("--max-total-input") << QString::number(capMiB * 1024 * 1024) << QStringLiteral("--max-waiting")
                 << QString::number(8 * 1024 * 1024);
    LoopbackServer server(settings);
    ASSERT_TRUE(server.running());
    PacedUser reader(server.port, "Reader", 100 * 1000, 64 * 1024);
    ASSERT_FALSE(reader.serverID().isEmpty());
    const qint64 beforeKiB = server.statusKiB("VmRSS:");
    ASSERT_GT(beforeKiB, 0);
    {
        LargeRelays flood(server.port, QList<QByteArray>(40, reader.serverID()), 1);
        ASSERT_TRUE(waitFor([&] { return flood.loggedIn() == 40; }, 20000));
        waitFor([] { return false; }, fullScale() ? 30000 : 6000);
    }
    const qint64 grewKiB = server.statusKiB("VmHWM:") - beforeKiB;
    std::cout << "forty floods of tiny relays: the server grew by " << grewKiB / 1024 << " MiB under a cap of " << capMiB << " MiB\n";
    EXPECT_LE(grewKiB, capMiB * 1024 * 3 / 2);
    EXPECT_FALSE(reader.closed());
}

TEST(GamesServerFairness, ASenderOfTinyRelaysHeldByItsRateHoldsNoMoreThanItsBudget) {
    // One sender relays one byte at a time, as many to a send as fit, to a
    // reader that takes a steady 1 MiB a second, far above the floor and far
    // below what the sender sends: its budget holds it back, and the server
    // holds no more of its relays than its budget, however often one of them
    // goes on and lets it be read again.
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    PacedUser reader(server.port, "Reader", 1024 * 1024);
    ASSERT_FALSE(reader.serverID().isEmpty());
    const qint64 beforeKiB = server.statusKiB("VmRSS:");
    ASSERT_GT(beforeKiB, 0);
    {
        LargeRelays flood(server.port, {reader.serverID()}, 1);
        ASSERT_TRUE(waitFor([&] { return flood.loggedIn() == 1; }));
        waitFor([] { return false; }, 5000);
    }
    const qint64 grewKiB = server.statusKiB("VmHWM:") - beforeKiB;
    const qint64 budgetKiB = ServerSettings().waitingBudget() / 1024;
    std::cout << "a sender of tiny relays held by its rate: the server grew by " << grewKiB << " KiB, its budget " << budgetKiB
              << " KiB; " << reader.relaysReceived() << " relays\n";
    EXPECT_LE(grewKiB, budgetKiB * 3 / 2);
    EXPECT_FALSE(reader.closed());
}

TEST(GamesServerFairness, ASenderPastItsRateIsReadNoFurther) {
    // A sender relays to a reader as fast as it can, past a rate of 1 MiB/s,
    // under a cap on all the server holds of two relays: what it sends past
    // its rate waits in the system, not in the server, so it is never the
    // one holding too much, and the reader gets no more than the rate allows.
    constexpr qint64 rate = 1024 * 1024;
    LoopbackServer server({QStringLiteral("--max-relay-rate"), QString::number(rate), QStringLiteral("--max-total-input"),
                           QString::number(3 * 1024 * 1024 / 2), QStringLiteral("--max-waiting"), QString::number(512 * 1024)});
    ASSERT_TRUE(server.running());
    PacedUser reader(server.port, "Reader", PacedUser::asFastAsItCan);
    PacedUser sender(server.port, "Sender", PacedUser::asFastAsItCan);
    ASSERT_FALSE(reader.serverID().isEmpty() || sender.serverID().isEmpty());
    const auto start = Clock::now();
    sender.relay(reader.serverID(), 10000, 64 * 1024);
    waitFor([] { return false; }, 3000);
    const qint64 ms = msBetween(start, Clock::now());
    const qint64 received = reader.bytesReceived();
    std::cout << "past its rate: " << received * 1000 / std::max<qint64>(1, ms) / 1024 << " KiB/s relayed\n";
    // The rate, and a burst of the budget, and a chunk.
    EXPECT_LE(received, rate * ms / 1000 + 512 * 1024 + 64 * 1024 + 64 * 1024);
    EXPECT_GT(received, 0);
    EXPECT_FALSE(sender.closed());
}

TEST(GamesServerFairness, WhenMemoryRunsShortTheSenderHoldingMostGoesAndNotItsReader) {
    // Three strangers each fill their budget with relays to a slow reader of
    // their own, more than the server holds in all: a stranger goes, and the
    // readers and everyone else stay.
    LoopbackServer server({QStringLiteral("--max-total-input"), QString::number(ServerSettings().waitingBudget() * 5 / 2)});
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
    // A user from elsewhere who comes after the flood still has its lines
    // written (one from the flooder's address shares its share).
    BareClient quiet(server.port, QStringLiteral("127.0.0.2"));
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
