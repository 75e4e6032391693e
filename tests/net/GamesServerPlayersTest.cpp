// A game between two players goes on whatever others around them do: ask
// to join and never read the answers, read the answers slowly, or flood a
// player before it names its game's players. Each player's moves reach its
// partner in order, none lost, within a bound, and no player is dropped.
#include "ServerSettings.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"
#include "wire/RelayEnvelope.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/sockios.h>
#include <memory>
#include <sys/ioctl.h>
#include <vector>

using namespace Wire;

namespace {

using Clock = std::chrono::steady_clock;

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

qint64 msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

QByteArray joinRequest(const QByteArray& to, const QByteArray& from) {
    return encodeFrame(SM::relay, encodeRelayEnvelope({to, from, GM::joinRequest, std::nullopt, "1"}));
}

// One copy's moves as its partner took them: how many went, the numbers of
// those that came in the order they came, the longest any took, and the
// acknowledgements that came back.
struct MovesTaken {
    size_t sent = 0;
    std::vector<int> numbers;
    qint64 worstMs = 0;
    int acknowledged = 0;
    bool allInOrder() const {
        if (numbers.size() != sent) return false;
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != int(i)) return false;
        return true;
    }
};

// Once both have stopped moving, waits for the last moves to arrive (a move
// later than the bound given fails anyway) and reads what came.
MovesTaken movesTaken(const PlayingCopy& from, const PlayingCopy& to, qint64 boundMs) {
    const auto all = [&] {
        return to.movesReceived().size() >= from.movesSent().size() && from.movesAcknowledged() >= int(from.movesSent().size());
    };
    waitFor([&] { return all() || from.closed() || to.closed(); }, int(boundMs) + 1000);
    MovesTaken taken;
    const auto sent = from.movesSent();
    taken.sent = sent.size();
    for (const PlayingCopy::Arrival& a : to.movesReceived()) {
        taken.numbers.push_back(a.number);
        if (a.number >= 0 && size_t(a.number) < sent.size()) taken.worstMs = std::max(taken.worstMs, msBetween(sent[a.number], a.at));
    }
    // One still on its way past the bound is as late as it is.
    if (taken.numbers.size() < sent.size())
        taken.worstMs = std::max(taken.worstMs, msBetween(sent[taken.numbers.size()], Clock::now()));
    taken.acknowledged = from.movesAcknowledged();
    return taken;
}

std::string numbersOf(const MovesTaken& t) {
    std::string s;
    for (int n : t.numbers) s += std::to_string(n) + " ";
    return s + "of " + std::to_string(t.sent);
}

QByteArray readLog(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(GamesServerPlayers, AJoinRequestFromOneWhoDoesNotReadEndsNoGame) {
    // Ann and Quinn play, a move every 100 to 250 ms each, each move
    // acknowledged. Xavier, in a game of his own, has pinged the server a few
    // hundred thousand times and reads nothing: what the server writes him
    // backs up, and nothing more reaches him. His strangers' lane is then
    // filled: by two strangers who relay him 40 messages of 1 KiB each, or
    // by the answers of twenty users he asks to join with Ann every round.
    // He asks Ann to join; her copy acknowledges and refuses, into his full
    // lane, where her answers take the place of those holding more, or are
    // dropped once she holds as much. Her moves reach Quinn in order,
    // none lost, each within 2 s, and neither she nor anyone but Xavier is
    // held or dropped. (Were a stranger held at a full lane, Ann's first
    // answer would hold her, and her moves would stop for good.)
    struct Case {
        const char* what;
        int strangersFillingTheLane;
        int othersAsked;
    };
    const Case cases[] = {
        {"two strangers fill his lane", 2, 0},
        {"twenty others' answers fill his lane", 0, 20},
    };
    // What a move may take on its way: far within a copy's wait for its
    // acknowledgement.
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 3000;
    // A copy asks again after about three seconds.
    const int roundMs = fullScale() ? 3000 : 500;
    constexpr int pings = 300'000;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("server.log"));
        LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("100")}, 0, logFile);
        ASSERT_TRUE(server.running()) << c.what;
        // Ann from an address of her own, whose lines the log keeps.
        PlayingCopy::Setup ownAddress;
        ownAddress.from = "127.0.0.2";
        PlayingCopy ann(server.port, "Ann", ownAddress);
        PlayingCopy quinn(server.port, "Quinn");
        PacedUser host(server.port, "Host", PacedUser::asFastAsItCan);
        const QByteArray a = ann.serverID(), q = quinn.serverID();
        ASSERT_FALSE(a.isEmpty() || q.isEmpty() || host.serverID().isEmpty()) << c.what;
        ann.partnerWith(q);
        quinn.partnerWith(a);
        ASSERT_TRUE(ann.namePlayers({q}) && quinn.namePlayers({a})) << c.what;

        // Xavier: a receive buffer of 4 KiB, which he never reads.
        const int xavier = BlockingUser::connectTo(server.port, 4096);
        ASSERT_GE(xavier, 0) << c.what;
        Wire::FrameReader unread;
        const QByteArray x = BlockingUser::logIn(xavier, "Xavier", unread);
        ASSERT_FALSE(x.isEmpty()) << c.what;
        ASSERT_TRUE(BlockingUser::sendAll(xavier, encodeFrame(SM::gamePlayers, encodeGamePlayers({host.serverID()})))) << c.what;
        ASSERT_TRUE(BlockingUser::sendAll(xavier, encodeFrame(SM::ping, QByteArray()).repeated(pings))) << c.what;
        // The server has read them all, and its answers wait.
        int unsent = 1;
        ASSERT_TRUE(waitFor([&] { return ioctl(xavier, SIOCOUTQ, &unsent) == 0 && unsent == 0; }, 10000)) << c.what;
        waitFor([] { return false; }, 300);

        std::vector<std::unique_ptr<BareClient>> fillers;
        for (int i = 0; i < c.strangersFillingTheLane; ++i) {
            fillers.push_back(std::make_unique<BareClient>(server.port, QStringLiteral("127.0.0.%1").arg(3 + i)));
            BareClient& y = *fillers.back();
            const QByteArray yid = y.logIn("Filler " + QByteArray::number(i));
            ASSERT_FALSE(yid.isEmpty()) << c.what;
            for (int n = 0; n < 40; ++n) y.sendFrame(SM::relay, encodeRelayEnvelope({x, yid, GM::chat, std::nullopt, QByteArray(1024, 'y')}));
            // Read on past the full lane: its relays there are dropped, and it is never held.
            y.sendFrame(SM::ping, QByteArray());
            EXPECT_TRUE(y.take(SM::pingReply, 2000)) << c.what << ": filler " << i << " was held";
        }
        std::vector<std::unique_ptr<PlayingCopy>> others;
        QList<QByteArray> asked{a};
        PlayingCopy::Setup hosting;
        hosting.joinReply = PlayingCopy::largestJoinReply();
        for (int i = 0; i < c.othersAsked; ++i) {
            others.push_back(std::make_unique<PlayingCopy>(server.port, "Other " + QByteArray::number(i), hosting));
            asked << others.back()->serverID();
            ASSERT_FALSE(asked.last().isEmpty()) << c.what;
        }

        ann.startMoving();
        quinn.startMoving();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < playMs) {
            QByteArray requests;
            for (const QByteArray& to : asked) requests += joinRequest(to, x);
            EXPECT_TRUE(BlockingUser::sendAll(xavier, requests)) << c.what;
            waitFor([] { return false; }, roundMs);
        }
        ann.stopMoving();
        quinn.stopMoving();
        const MovesTaken taken = movesTaken(ann, quinn, boundMs);
        const MovesTaken back = movesTaken(quinn, ann, boundMs);
        std::cout << c.what << ": " << taken.sent << " moves, the slowest took " << taken.worstMs << " ms; Ann answered "
                  << ann.answers() << " requests\n";
        EXPECT_TRUE(taken.allInOrder()) << c.what << ": " << numbersOf(taken);
        EXPECT_LT(taken.worstMs, boundMs) << c.what;
        EXPECT_EQ(taken.acknowledged, int(taken.sent)) << c.what;
        EXPECT_TRUE(back.allInOrder()) << c.what << ": " << numbersOf(back);
        EXPECT_LT(back.worstMs, boundMs) << c.what;
        EXPECT_GT(ann.answers(), 0) << c.what;
        EXPECT_FALSE(ann.closed()) << c.what;
        EXPECT_FALSE(quinn.closed()) << c.what;
        for (const auto& y : fillers) EXPECT_TRUE(y->connected()) << c.what;
        for (const auto& o : others) EXPECT_FALSE(o->closed()) << c.what;
        // Her answers met Xavier's lane full, as the case means.
        EXPECT_TRUE(readLog(logFile).contains(": relay to " + x + " dropped: no room")) << c.what;
        ::close(xavier);
    }
}

TEST(GamesServerPlayers, AnsweringAStrangerWhoReadsSlowlyHoldsUpNoMove) {
    // Sam asks Pat to join, 10 KB of requests a second, and reads what he
    // is sent 64 KiB every 4 s, half the floor. Pat's copy acknowledges and
    // answers every request: in the lobby as a host, with the longest set-up
    // a copy writes; in a game (Pat named Quinn), with a refusal. Pat's
    // moves and Quinn's, a move every 100 to 250 ms each, reach the other in
    // order, none lost, each within 2 s: the answers count against Sam, who
    // asked for them, never against Pat.
    struct Case {
        const char* what;
        bool inAGame;
        QByteArray reply;
    };
    const Case cases[] = {
        {"Pat in the lobby, hosting", false, PlayingCopy::largestJoinReply()},
        {"Pat in a game, refusing", true, QByteArray()},
    };
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 3000;
    for (const Case& c : cases) {
        LoopbackServer server;
        ASSERT_TRUE(server.running()) << c.what;
        PlayingCopy quinn(server.port, "Quinn");
        PlayingCopy::Setup answering;
        answering.joinReply = c.reply;
        if (c.inAGame) answering.gamePlayers = {quinn.serverID()};
        PlayingCopy pat(server.port, "Pat", answering);
        PacedUser::Reading halfTheFloor;
        halfTheFloor.receiveBuffer = 64 * 1024;
        halfTheFloor.step = 64 * 1024;
        PacedUser sam(server.port, "Sam", 16 * 1024, halfTheFloor);
        const QByteArray p = pat.serverID(), q = quinn.serverID();
        ASSERT_FALSE(p.isEmpty() || q.isEmpty() || sam.serverID().isEmpty()) << c.what;
        pat.partnerWith(q);
        quinn.partnerWith(p);
        if (c.inAGame) {
            ASSERT_TRUE(quinn.namePlayers({p})) << c.what;
        }
        sam.request(p, GM::joinRequest, 1, 10 * 1000);
        // Well past what Sam reads.
        ASSERT_TRUE(waitFor([&] { return pat.answers() >= 1000; }, 20000)) << c.what;
        pat.startMoving();
        quinn.startMoving();
        waitFor([] { return false; }, playMs);
        pat.stopMoving();
        quinn.stopMoving();
        const MovesTaken taken = movesTaken(pat, quinn, boundMs);
        const MovesTaken back = movesTaken(quinn, pat, boundMs);
        std::cout << c.what << ": " << pat.answers() << " answers; the slowest of " << taken.sent << " moves took " << taken.worstMs
                  << " ms, of Quinn's " << back.worstMs << " ms\n";
        EXPECT_TRUE(taken.allInOrder()) << c.what << ": " << numbersOf(taken);
        EXPECT_LT(taken.worstMs, boundMs) << c.what;
        EXPECT_EQ(taken.acknowledged, int(taken.sent)) << c.what;
        EXPECT_TRUE(back.allInOrder()) << c.what << ": " << numbersOf(back);
        EXPECT_LT(back.worstMs, boundMs) << c.what;
        EXPECT_FALSE(pat.closed()) << c.what;
        EXPECT_FALSE(quinn.closed()) << c.what;
    }
}

TEST(GamesServerPlayers, AStrangerFloodingBeforeThePlayersAreNamedHasOnlyTheStrangersShareFromThen) {
    // A stranger floods Pat, in the lobby, with the longest relays it may
    // send, as fast as the server takes them, and Pat reads 1 MiB a second:
    // a lane of them waits for Pat. Pat then names Quinn as its game's
    // other player. From the naming on, the stranger's relays reach Pat at
    // no more than the strangers' share (its burst and its rate), those
    // waiting included; and Quinn's moves, from the naming on, all reach
    // Pat in order, each within 5 s.
    struct Case {
        const char* what;
        qint64 body;
    };
    const ServerSettings defaults;
    const Case cases[] = {
        {"the longest relays a stranger may send a player in a game", BlockingUser::bodyFilling(defaults.maxStrangerRelay)},
        // Dropped, every one, from the naming on.
        {"the longest relays of all", BlockingUser::bodyFilling(defaults.maxRelay)},
    };
    constexpr qint64 boundMs = 5000;
    const int playMs = fullScale() ? 30'000 : 3000;
    for (const Case& c : cases) {
        LoopbackServer server;
        ASSERT_TRUE(server.running()) << c.what;
        PlayingCopy quinn(server.port, "Quinn");
        PlayingCopy::Setup slowLine;
        slowLine.bytesPerSecond = 1024 * 1024;
        slowLine.step = 256 * 1024;
        slowLine.receiveBuffer = 256 * 1024;
        PlayingCopy pat(server.port, "Pat", slowLine);
        const QByteArray p = pat.serverID(), q = quinn.serverID();
        ASSERT_FALSE(p.isEmpty() || q.isEmpty()) << c.what;
        pat.partnerWith(q);
        quinn.partnerWith(p);
        ASSERT_TRUE(quinn.namePlayers({p})) << c.what;
        LargeRelays flood(server.port, {p}, c.body);
        // Its relays come, and more wait behind them at the server.
        ASSERT_TRUE(waitFor([&] { return pat.bytesFromOthers() >= 2 * c.body; }, 20000)) << c.what;
        waitFor([] { return false; }, 500);

        const auto named = Clock::now();
        ASSERT_TRUE(pat.namePlayers({q}) && pat.ping()) << c.what;
        quinn.startMoving();
        pat.startMoving();
        waitFor([] { return false; }, playMs);
        quinn.stopMoving();
        pat.stopMoving();
        const MovesTaken taken = movesTaken(quinn, pat, boundMs);
        // What was written before the naming, and under way then, is ahead
        // of the ping's answer; all after it is the strangers' share.
        ASSERT_TRUE(waitFor([&] { return !pat.bytesFromOthersAtPingReplies().empty(); }, 10000)) << c.what;
        const qint64 atReply = pat.bytesFromOthersAtPingReplies().front();
        // Read no later than written, and written within the share.
        const qint64 strangerBytes = pat.bytesFromOthers();
        const qint64 sinceNamingMs = msBetween(named, Clock::now());
        const qint64 share = std::max(defaults.strangerLaneBudget(), Wire::lengthBytes + defaults.maxStrangerRelay) +
                             defaults.strangerRate * sinceNamingMs / 1000;
        std::cout << c.what << ": " << (strangerBytes - atReply) / 1024 << " KiB from the stranger in " << sinceNamingMs
                  << " ms from the naming on (its share " << share / 1024 << " KiB); the slowest of " << taken.sent << " moves took "
                  << taken.worstMs << " ms\n";
        EXPECT_LE(strangerBytes - atReply, share) << c.what;
        EXPECT_GT(flood.begun(), 0) << c.what;
        EXPECT_TRUE(taken.allInOrder()) << c.what << ": " << numbersOf(taken);
        EXPECT_LT(taken.worstMs, boundMs) << c.what;
        EXPECT_FALSE(pat.closed()) << c.what;
    }
}

TEST(GamesServerPlayers, StrangersLongRelaysToASetUpsMemberHoldUpNoMessageBetweenItsMembers) {
    // Ann hosts a set-up and reads 32 KiB a second; Bob joins it. Two
    // strangers send Ann relays as fast as the server takes them: the
    // longest acknowledgements (1 MiB), which she never asked for, or the
    // longest chats a stranger may send a player. Each names the set-up as
    // a copy does: Ann herself alone while no one has joined, then Ann and
    // Bob; Bob, once welcomed, Bob and Ann. Their messages both ways reach
    // each other in order, each within 2 s, and no one is dropped. (In the
    // lobby's way, every one of them with a fair lane of its own, Bob's
    // waited behind the acknowledgements for 35.6 s at the median.)
    struct Case {
        const char* what;
        int kind;
        qint64 body;
    };
    const ServerSettings defaults;
    const Case cases[] = {
        {"the longest acknowledgements, unasked", GM::ack, BlockingUser::bodyFilling(defaults.maxRelay)},
        {"the longest chats a stranger may send a player", GM::chat, BlockingUser::bodyFilling(defaults.maxStrangerRelay)},
    };
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 5000;
    for (const Case& c : cases) {
        LoopbackServer server;
        ASSERT_TRUE(server.running()) << c.what;
        PlayingCopy::Setup slowLine;
        slowLine.bytesPerSecond = 32 * 1024;
        slowLine.step = 4 * 1024;
        slowLine.receiveBuffer = 64 * 1024;
        PlayingCopy ann(server.port, "Ann", slowLine);
        const QByteArray a = ann.serverID();
        ASSERT_FALSE(a.isEmpty()) << c.what;
        ASSERT_TRUE(ann.namePlayers({a})) << c.what;
        FloodOptions strangers;
        strangers.kind = c.kind;
        LargeRelays flood(server.port, {a, a}, c.body, strangers);
        ASSERT_TRUE(waitFor([&] { return flood.begun() >= 2; }, 10000)) << c.what;
        waitFor([] { return false; }, 1000);

        PlayingCopy bob(server.port, "Bob");
        const QByteArray b = bob.serverID();
        ASSERT_FALSE(b.isEmpty()) << c.what;
        ASSERT_TRUE(ann.namePlayers({a, b}) && bob.namePlayers({b, a})) << c.what;
        ann.partnerWith(b);
        bob.partnerWith(a);
        bob.startMoving();
        ann.startMoving();
        waitFor([] { return false; }, playMs);
        bob.stopMoving();
        ann.stopMoving();
        const MovesTaken toAnn = movesTaken(bob, ann, boundMs), toBob = movesTaken(ann, bob, boundMs);
        std::cout << c.what << ": the slowest of " << toAnn.sent << " messages to Ann took " << toAnn.worstMs << " ms, of " << toBob.sent
                  << " to Bob " << toBob.worstMs << " ms; " << ann.bytesFromOthers() / 1024 << " KiB from the strangers reached Ann\n";
        EXPECT_TRUE(toAnn.allInOrder()) << c.what << ": " << numbersOf(toAnn);
        EXPECT_TRUE(toBob.allInOrder()) << c.what << ": " << numbersOf(toBob);
        EXPECT_LT(toAnn.worstMs, boundMs) << c.what;
        EXPECT_LT(toBob.worstMs, boundMs) << c.what;
        EXPECT_GT(flood.begun(), 2) << c.what;
        EXPECT_FALSE(ann.closed() || bob.closed()) << c.what;
    }
}

TEST(GamesServerPlayers, ANewcomersJoinRequestFindsRoomInTheStrangersShareACrowdKeepsFull) {
    // Ann hosts a set-up, alone, and names it. A crowd of strangers sends
    // her the longest chats a stranger may send, as fast as the server
    // takes them: her strangers' share is always full. Newcomers ask her to
    // join, one after another, each once, as a copy does: each request
    // reaches Ann, within a few seconds (the share's burst, at its rate).
    const ServerSettings defaults;
    const int crowdSize = fullScale() ? 200 : 20, newcomers = fullScale() ? 20 : 5;
    const qint64 boundMs = 2 * 1000 * (defaults.strangerLaneBudget() + defaults.maxStrangerRelay) / defaults.strangerRate;
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    PlayingCopy::Setup hosting;
    hosting.joinReply = PlayingCopy::largestJoinReply();
    PlayingCopy ann(server.port, "Ann", hosting);
    const QByteArray a = ann.serverID();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_TRUE(ann.namePlayers({a}));
    FloodOptions crowd;
    crowd.addresses = (crowdSize + 19) / 20;
    LargeRelays flood(server.port, QList<QByteArray>(crowdSize, a), BlockingUser::bodyFilling(defaults.maxStrangerRelay), crowd);
    ASSERT_TRUE(waitFor([&] { return flood.loggedIn() >= crowdSize; }, 60000));
    waitFor([] { return false; }, 1000);
    qint64 worstMs = 0;
    for (int i = 0; i < newcomers; ++i) {
        PlayingCopy::Setup elsewhere;
        elsewhere.from = "127.0.0.9";
        PlayingCopy newcomer(server.port, "Newcomer " + QByteArray::number(i), elsewhere);
        ASSERT_FALSE(newcomer.serverID().isEmpty()) << i;
        const auto asked = Clock::now();
        ASSERT_TRUE(newcomer.send(joinRequest(a, newcomer.serverID()))) << i;
        const bool answered = waitFor([&] { return ann.answers() > i; }, int(boundMs) + 5000);
        worstMs = std::max(worstMs, msBetween(asked, Clock::now()));
        EXPECT_TRUE(answered) << "newcomer " << i << "'s request never reached Ann";
    }
    std::cout << crowdSize << " strangers keeping Ann's share full: the slowest of " << newcomers << " join requests took " << worstMs
              << " ms to reach her\n";
    EXPECT_LT(worstMs, boundMs);
    EXPECT_FALSE(ann.closed());
}
