// The games server as a real process on loopback, with bare clients that
// speak the wire protocol and the program's own connection (ServerLink).
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/EventMgmtTimer.h"
#include "game/GameInstance.h"
#include "game/GameSetup.h"
#include "game/GameMessageApply.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "GamesServer.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"
#include "net/ServerLink.h"
#include "support/HiddenCharacterNames.h"
#include "support/TestSupport.h"
#include "wire/RelayEnvelope.h"
#include "wire/UserName.h"

#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <random>
#include <tuple>
#include <gtest/gtest.h>

using namespace Wire;

namespace {

QByteArray binaryBody() {
    QByteArray body("a,b,,");
    for (int b = 0; b < 256; ++b) body.append(char(b));
    return body + "Grüße, ok";
}

QByteArray relayed(const QByteArray& to, const QByteArray& from, int kind, const QByteArray& body,
                   std::optional<uint16_t> iteration = std::nullopt) {
    return encodeRelayEnvelope({to, from, kind, iteration, body});
}

// The longest relay frame the server takes.
const qint64 largestRelay = ServerSettings().maxRelay;

// The server taking frames as long as the wire allows, for tests of what
// memory such frames take.
const QStringList longestFrames{QStringLiteral("--max-relay"), QString::number(maxFrameLength)};

class GamesServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }
    LoopbackServer server;
};

} // namespace

TEST_F(GamesServerTest, EveryoneSeesTheUserListAfterEachLogInAndLeaving) {
    BareClient ann(server.port), bob(server.port);
    const QByteArray a = ann.logIn("Ann");
    EXPECT_EQ(ann.userListOf(1), QList<ListedUser>({{2, a, "Ann", ""}}));
    const QByteArray b = bob.logIn("Jürgen Bob", 5);
    const QList<ListedUser> both{{2, a, "Ann", ""}, {5, b, "Jürgen Bob", ""}};
    EXPECT_EQ(ann.userListOf(2), both);
    EXPECT_EQ(bob.userListOf(2), both);
    bob.sendFrame(SM::gameStatus, "Bob's Game");
    EXPECT_TRUE(waitFor([&] { return ann.listedUsers().value(1).title == "Bob's Game"; }));
    bob.socket.disconnectFromHost();
    EXPECT_EQ(ann.userListOf(1).first().serverID, a);
}

TEST_F(GamesServerTest, AListWaitsWhileTheUsersChangeButNoLongerThanItsBound) {
    // Titles changed every few milliseconds for three seconds never leave the
    // list still for the moment it waits for: it goes at the bound, two
    // seconds after the first change, rather than after each change or never.
    // (A busy machine may hold the titles back long enough for a list or two
    // more.)
    BareClient host(server.port);
    ASSERT_FALSE(host.logIn("Host").isEmpty());
    ASSERT_EQ(host.userListOf(1).size(), 1);
    host.frames.clear();
    host.socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); // each title goes at once
    QElapsedTimer clock;
    clock.start();
    int lists = 0;
    for (int n = 0; clock.elapsed() < 3000; ++n) {
        host.sendFrame(SM::gameStatus, "Title " + QByteArray::number(n));
        waitFor([&] { return false; }, 5);
        while (host.take(SM::userList, 0) || host.take(SM::userChanges, 0)) ++lists;
    }
    EXPECT_GE(lists, 1) << "no list while the titles kept changing";
    EXPECT_LE(lists, 10) << "a list for each change or so";
}

TEST_F(GamesServerTest, RelaysArriveUnchangedAndInOrderAndPingsAreAnswered) {
    BareClient ann(server.port), bob(server.port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob");
    QList<QByteArray> sent;
    for (int i = 0; i < 50; ++i) {
        sent.append(relayed(b, a, GM::pieceMove, binaryBody() + QByteArray::number(i), uint16_t(i)));
        ann.sendFrame(SM::relay, sent.last());
    }
    for (int i = 0; i < 50; ++i) {
        const auto frame = bob.take(SM::relay);
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->body, sent[i]) << i;
    }
    ann.sendFrame(SM::ping, QByteArray());
    EXPECT_TRUE(ann.take(SM::pingReply));
}

TEST_F(GamesServerTest, AUserHearsANewcomerOnlyAfterAListThatNamesIt) {
    BareClient ann(server.port), bob(server.port);
    const QByteArray a = ann.logIn("Ann");
    ann.userListOf(1);
    // Bob logs in and speaks at once, in one write (a fresh server numbers
    // its connections from 1, so he knows the id he will get).
    const QByteArray b = QByteArray::number(a.toInt() + 1);
    bob.take(SM::hello);
    bob.sendRaw(encodeFrame(SM::logIn, encodeLogIn({applicationID, "Bob"})) +
                encodeFrame(SM::relay, relayed(a, b, GM::chat, "at once")));
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(ann.frames.begin(), ann.frames.end(), [](const Frame& f) { return f.kind == SM::relay; });
    }));
    QList<ListedUser> users;
    for (const Frame& f : ann.frames) {
        if (f.kind == SM::relay) break;
        BareClient::follow(users, f);
    }
    EXPECT_EQ(users.size(), 2);
}

TEST_F(GamesServerTest, FramesSplitAtEveryByteOrCoalescedAreRead) {
    BareClient ann(server.port), bob(server.port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob");
    const QByteArray one = encodeFrame(SM::relay, relayed(b, a, GM::chat, "first, split"));
    for (char c : one) {
        ann.sendRaw(QByteArray(1, c));
        QCoreApplication::processEvents();
    }
    const QByteArray two = encodeFrame(SM::relay, relayed(b, a, GM::chat, "second")) +
                           encodeFrame(SM::ping, QByteArray()) + encodeFrame(SM::relay, relayed(b, a, GM::chat, "third"));
    ann.sendRaw(two);
    for (const char* want : {"first, split", "second", "third"}) {
        const auto frame = bob.take(SM::relay);
        ASSERT_TRUE(frame) << want;
        EXPECT_EQ(decodeRelayEnvelope(frame->body).body, want);
    }
    EXPECT_TRUE(ann.take(SM::pingReply));
}

TEST_F(GamesServerTest, NoOneSpeaksForAnotherAndAnUnknownRecipientIsDropped) {
    BareClient ann(server.port), bob(server.port), cat(server.port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob"), c = cat.logIn("Cat");
    ann.sendFrame(SM::relay, relayed("999", a, GM::chat, "to nobody"));
    // The sender who is not himself is dropped, and Bob hears nothing from "Cat".
    bob.sendFrame(SM::relay, relayed(a, c, GM::chat, "I am Cat"));
    EXPECT_TRUE(bob.closedByServer());
    EXPECT_EQ(ann.userListOf(2).size(), 2);
    EXPECT_FALSE(ann.take(SM::relay, 200));
    ann.sendFrame(SM::ping, QByteArray());
    EXPECT_TRUE(ann.take(SM::pingReply)); // the unknown recipient cost Ann nothing
}

TEST_F(GamesServerTest, ConnectionsThatBreakTheProtocolAreClosed) {
    const auto frameOf = [](int32_t n, const QByteArray& rest) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i) out[i] = char((n >> (24 - 8 * i)) & 0xFF);
        return out + rest;
    };
    struct Case {
        const char* what;
        bool logInFirst;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"negative length", false, frameOf(-5, "80")},
        {"length below the kind", false, frameOf(1, "8")},
        {"oversized", false, frameOf(int32_t(maxFrameLength + 1), "70")},
        {"a frame longer than a log-in or a title, before the log-in", false, frameOf(kindBytes + maxBodyBeforeLogIn + 1, "20")},
        {"kind not digits", false, frameOf(2, "x0")},
        {"relay before log-in", false, encodeFrame(SM::relay, "1,2,46hi")},
        {"empty name", false, encodeFrame(SM::logIn, "2,")},
        {"name with a comma", false, encodeFrame(SM::logIn, "2,A,B")},
        {"name with a line end", false, encodeFrame(SM::logIn, "2,A\nB")},
        {"name with a control character", false, encodeFrame(SM::logIn, "2,A\x01")},
        {"name with a next-line character", false, encodeFrame(SM::logIn, "2,A\xC2\x85" "B")},
        {"name of 65 bytes", false, encodeFrame(SM::logIn, "2," + QByteArray(65, 'n'))},
        {"a kind no client sends", true, encodeFrame(SM::userList, "")},
        {"a second log-in", true, encodeFrame(SM::logIn, "2,Again")},
        {"a malformed relay", true, encodeFrame(SM::relay, "no commas")},
        {"a relay longer than the server takes", true, frameOf(int32_t(largestRelay + 1), "70")},
        {"a game of nine other players", true, encodeFrame(SM::gamePlayers, "1,2,3,4,5,6,7,8,9")},
        {"a game's player named twice", true, encodeFrame(SM::gamePlayers, "1,2,1")},
        {"a game's player that is no server id", true, encodeFrame(SM::gamePlayers, "1,02")},
    };
    for (const Case& c : cases) {
        BareClient client(server.port);
        if (c.logInFirst) {
            ASSERT_FALSE(client.logIn("Tester").isEmpty()) << c.what;
        }
        client.sendRaw(c.bytes);
        EXPECT_TRUE(client.closedByServer()) << c.what;
    }
    // The server itself carries on.
    BareClient after(server.port);
    EXPECT_FALSE(after.logIn("After").isEmpty());
}

TEST(GamePlayers, TheListOfAGamesOtherPlayersIsReadOnlyAsACopyWritesIt) {
    const QList<QByteArray> eight{"1", "22", "333", "4444", "55555", "666666", "7777777", "4294967295"};
    EXPECT_EQ(encodeGamePlayers(eight), "1,22,333,4444,55555,666666,7777777,4294967295");
    EXPECT_EQ(decodeGamePlayers(encodeGamePlayers(eight)), eight);
    EXPECT_EQ(decodeGamePlayers(QByteArray()), QList<QByteArray>()); // in no game
    const char* refused[] = {"1,2,3,4,5,6,7,8,9", "1,1", "01", "1,,2", "1,", ",1", "12345678901", "-1", "1 ", "a"};
    for (const char* body : refused) EXPECT_EQ(decodeGamePlayers(body), std::nullopt) << body;
}

TEST_F(GamesServerTest, StrangersToAUserInAGameAreRelayedOnlySmallMessagesInTheirOrder) {
    // Ann names Bob as the other player of her game: Cat, not in it, is
    // relayed only messages as short as a chat or a join request, and Ann
    // hears from everyone in the order they sent; the long one is dropped
    // and costs Cat nothing more. Back in the lobby Ann hears Cat's long ones.
    BareClient ann(server.port), bob(server.port), cat(server.port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob"), c = cat.logIn("Cat");
    const QByteArray longer(ServerSettings().maxStrangerRelay, 'l'), chat(6000, 'c');
    ann.sendFrame(SM::gamePlayers, encodeGamePlayers({b}));
    ann.sendFrame(SM::ping, QByteArray());
    ASSERT_TRUE(ann.take(SM::pingReply));
    cat.sendFrame(SM::relay, relayed(a, c, GM::chat, "1"));
    cat.sendFrame(SM::relay, relayed(a, c, GM::chat, longer));
    cat.sendFrame(SM::relay, relayed(a, c, GM::chat, chat));
    bob.sendFrame(SM::relay, relayed(a, b, GM::chat, QByteArray(largestRelay / 2, 'b')));
    QList<QByteArray> heard;
    for (int i = 0; i < 3; ++i) {
        const auto frame = ann.take(SM::relay);
        ASSERT_TRUE(frame) << i;
        const RelayEnvelope e = decodeRelayEnvelope(frame->body);
        heard << e.sender + ":" + QByteArray::number(e.body.size());
    }
    EXPECT_TRUE(heard.indexOf(c + ":1") < heard.indexOf(c + ":6000")) << heard.join(' ').constData();
    EXPECT_TRUE(heard.contains(b + ":" + QByteArray::number(largestRelay / 2))) << heard.join(' ').constData();
    EXPECT_FALSE(ann.take(SM::relay, 300));
    cat.sendFrame(SM::ping, QByteArray());
    EXPECT_TRUE(cat.take(SM::pingReply));
    // The game over: the lobby's way again.
    ann.sendFrame(SM::gamePlayers, QByteArray());
    ann.sendFrame(SM::ping, QByteArray());
    ASSERT_TRUE(ann.take(SM::pingReply));
    cat.sendFrame(SM::relay, relayed(a, c, GM::chat, longer));
    const auto frame = ann.take(SM::relay);
    ASSERT_TRUE(frame);
    EXPECT_EQ(decodeRelayEnvelope(frame->body).body, longer);
}

TEST_F(GamesServerTest, TitlesAreListedAsTheUserListCanCarryThem) {
    BareClient host(server.port);
    host.sendFrame(SM::gameStatus, QByteArray(maxTitleBytes, 'e')); // before the log-in: ignored
    ASSERT_FALSE(host.logIn("Host").isEmpty());
    QByteArray latest;
    const auto listedTitle = [&] {
        latest = host.listedLine(host.serverID);
        // The title is all after the third comma.
        return latest.mid(latest.indexOf(',', latest.indexOf(',', latest.indexOf(',') + 1) + 1) + 1);
    };
    ASSERT_TRUE(waitFor([&] {
        listedTitle();
        return !latest.isEmpty();
    }));
    EXPECT_EQ(listedTitle(), ""); // the title sent too early was not kept
    struct Case {
        QByteArray sent, listed;
    };
    const Case cases[] = {
        {"War, and Peace", "War, and Peace"},
        {"Two\r\nlines\x01\x7F", "Two  lines  "},
        {QByteArray(300, 't'), QByteArray(maxTitleBytes, 't')},
        {QString(200, QChar(0x00FC)).toUtf8(), QString(127, QChar(0x00FC)).toUtf8()},
        {"bad \xFF", QStringLiteral("bad \uFFFD").toUtf8()},
        {"", ""},
    };
    for (const Case& c : cases) {
        host.sendFrame(SM::gameStatus, c.sent);
        EXPECT_TRUE(waitFor([&] { return listedTitle() == c.listed; })) << c.sent.left(20).constData() << " listed as " << listedTitle().constData();
    }
    EXPECT_TRUE(host.connected());
}

TEST_F(GamesServerTest, ALogInUnderANameOnlineInAnyCaseIsToldSoAndClosed) {
    BareClient boris(server.port), jurgen(server.port), watcher(server.port);
    boris.logIn("Boris");
    jurgen.logIn("Jürgen");
    watcher.logIn("Watcher");
    for (const QByteArray name : {"Boris", "BORIS", "boris", "JÜRGEN"}) {
        BareClient again(server.port);
        again.take(SM::hello);
        again.sendFrame(SM::logIn, encodeLogIn({applicationID, name}));
        const auto refused = again.take(SM::logInRefused);
        ASSERT_TRUE(refused) << name.constData();
        EXPECT_EQ(decodeLogInRefused(refused->body), name);
        EXPECT_TRUE(again.closedByServer()) << name.constData();
        EXPECT_FALSE(again.take(SM::logInConfirmed, 0)) << name.constData();
    }
    EXPECT_EQ(watcher.userListOf(3).size(), 3);
    // Once Boris has gone, the name is free, in any case.
    boris.socket.disconnectFromHost();
    EXPECT_EQ(watcher.userListOf(2).size(), 2);
    BareClient later(server.port);
    EXPECT_FALSE(later.logIn("BoRiS").isEmpty());
    EXPECT_TRUE(jurgen.connected());
}

TEST_F(GamesServerTest, ALogInUnderANameThatCouldShowAsAnothersIsClosedUnconfirmedAndNeverListed) {
    BareClient host(server.port);
    const QByteArray h = host.logIn("Host");
    for (const auto& [name, what] : HiddenCharacterNames::refused()) {
        BareClient stranger(server.port);
        stranger.sendFrame(SM::logIn, encodeLogIn({applicationID, name.toUtf8()}));
        EXPECT_TRUE(stranger.closedByServer()) << what;
        EXPECT_FALSE(stranger.take(SM::logInConfirmed, 0)) << what;
        EXPECT_FALSE(stranger.take(SM::logInRefused, 0)) << what << ": the name is not online, it is not taken";
    }
    // The names of every script still log in, and no list ever names one of
    // those refused.
    for (const QString& name : HiddenCharacterNames::taken()) {
        BareClient user(server.port);
        EXPECT_FALSE(user.logIn(name.toUtf8()).isEmpty()) << name.toStdString();
        user.socket.disconnectFromHost();
    }
    QList<ListedUser> latest;
    int named = 0;
    EXPECT_TRUE(waitFor([&] {
        // The users after every list and every change, in the order they came.
        while (!host.frames.isEmpty())
            if (BareClient::follow(latest, host.frames.takeFirst()))
                for (const ListedUser& u : latest) named += UserName::holdsHidden(QString::fromUtf8(u.userName));
        return latest == QList<ListedUser>({{applicationID, h, "Host", ""}});
    }));
    EXPECT_EQ(named, 0);
}

TEST_F(GamesServerTest, ALogInUnderANameThatShowsLikeOneOnlineIsRefusedAndNamesOfTheirOwnLogIn) {
    BareClient host(server.port), watcher(server.port);
    const QByteArray h = host.logIn("Host");
    watcher.logIn("Watcher");
    // Names the server takes, which show as "Host": told the name is in use.
    const std::pair<QString, const char*> alike[] = {
        {QStringLiteral("\u041d\u043est"), "Cyrillic capital En and small O"},
        {QStringLiteral("\u0397ost"), "a Greek capital Eta"},
        {QStringLiteral("\uff28\uff4f\uff53\uff54"), "fullwidth letters"},
        {QStringLiteral("\u041d\u039f\uff33T"), "Cyrillic, Greek and fullwidth capitals"},
    };
    for (const auto& [name, what] : alike) {
        BareClient again(server.port);
        again.sendFrame(SM::logIn, encodeLogIn({applicationID, name.toUtf8()}));
        const auto refused = again.take(SM::logInRefused);
        ASSERT_TRUE(refused) << what;
        EXPECT_EQ(decodeLogInRefused(refused->body), name.toUtf8()) << what;
        EXPECT_TRUE(again.closedByServer()) << what;
        EXPECT_FALSE(again.take(SM::logInConfirmed, 0)) << what;
    }
    // Names with a character that shows as nothing or as a blank are no names.
    const std::pair<QString, const char*> hiding[] = {
        {QStringLiteral("Host\u00A0"), "a no-break space after"},
        {QStringLiteral("\u3164Host"), "a Hangul filler in front"},
    };
    for (const auto& [name, what] : hiding) {
        BareClient again(server.port);
        again.sendFrame(SM::logIn, encodeLogIn({applicationID, name.toUtf8()}));
        EXPECT_TRUE(again.closedByServer()) << what;
        EXPECT_FALSE(again.take(SM::logInConfirmed, 0)) << what;
    }
    // Names of their own log in beside Host, and stay, all at once.
    const QString own[] = {QStringLiteral("H\u00f6st"), QStringLiteral("\u0425\u043e\u0441\u0442"),
                           QStringLiteral("\u4e3b\u4eba"), QStringLiteral("\u0645\u0636\u064a\u0641"),
                           QStringLiteral("Ho st")};
    std::vector<std::unique_ptr<BareClient>> users;
    for (const QString& name : own) {
        users.push_back(std::make_unique<BareClient>(server.port));
        EXPECT_FALSE(users.back()->logIn(name.toUtf8()).isEmpty()) << name.toStdString();
    }
    const QList<ListedUser> listed = watcher.userListOf(2 + int(std::size(own)));
    ASSERT_EQ(listed.size(), 2 + int(std::size(own)));
    EXPECT_EQ(listed.first(), (ListedUser{applicationID, h, "Host", ""}));
    EXPECT_TRUE(host.connected());
}

TEST_F(GamesServerTest, PingsWorkBeforeLogInAndNamesUpTo64BytesAreTaken) {
    BareClient client(server.port);
    client.sendFrame(SM::ping, QByteArray());
    EXPECT_TRUE(client.take(SM::pingReply));
    EXPECT_FALSE(client.logIn(QByteArray(64, 'n'), 999'999'999).isEmpty()); // the longest log-in
}

TEST(GamesServerOutput, AClientThatStopsReadingIsDropped) {
    // Ann relays sixteen times a cap of 1 MiB to Slow, who reads nothing:
    // Ann is held back short of the cap, and Slow, taking nothing, is
    // dropped a few seconds later.
    struct Case {
        const char* what;
        QStringList settings;
    };
    const Case cases[] = {
        {"its own cap", {QStringLiteral("--max-output"), QStringLiteral("1048576")}},
        {"the server's cap", {QStringLiteral("--max-output"), QStringLiteral("67108864"), QStringLiteral("--max-total-output"),
                              QStringLiteral("1048576")}},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.settings);
        ASSERT_TRUE(server.running()) << c.what;
        BareClient ann(server.port);
        PacedUser slow(server.port, "Slow", PacedUser::neverReads);
        const QByteArray a = ann.logIn("Ann"), s = slow.serverID();
        ASSERT_FALSE(s.isEmpty()) << c.what;
        const QByteArray big(64 * 1024, 'x');
        for (int i = 0; i < 256; ++i) ann.sendFrame(SM::relay, relayed(s, a, GM::chat, big));
        EXPECT_EQ(ann.userListOf(1, 30000).size(), 1) << c.what; // and Ann, who reads, stays
        EXPECT_TRUE(ann.connected()) << c.what;
    }
}

TEST(GamesServerOutput, AStrangersLargeRelaysDropOnlyAPlayerWhoDoesNotRead) {
    // A stranger relays to a player eight of the longest messages, four
    // times what may wait for it, as fast as the server takes them. The
    // server holds the stranger back: a player who reads at 16 MiB/s (a copy
    // on a busy machine, an ordinary line) takes them all and stays, and so
    // does the stranger; a player who never reads is dropped. Others are
    // served meanwhile.
    struct Case {
        const char* what;
        qint64 bytesPerSecond;
    };
    const Case cases[] = {
        {"a player who reads at 16 MiB/s", 16LL * 1024 * 1024},
        {"a player who never reads", PacedUser::neverReads},
    };
    constexpr int count = 8;
    for (const Case& c : cases) {
        LoopbackServer server;
        ASSERT_TRUE(server.running()) << c.what;
        BareClient watcher(server.port);
        ASSERT_FALSE(watcher.logIn("Watcher").isEmpty()) << c.what;
        PacedUser player(server.port, "Player", c.bytesPerSecond);
        PacedUser stranger(server.port, "Stranger", PacedUser::asFastAsItCan);
        ASSERT_FALSE(player.serverID().isEmpty()) << c.what;
        ASSERT_FALSE(stranger.serverID().isEmpty()) << c.what;
        stranger.relay(player.serverID(), count, BlockingUser::bodyFilling(largestRelay));
        const auto listed = [&] {
            QList<QByteArray> names;
            for (const ListedUser& u : watcher.userListOf(0, 0)) names << u.userName;
            return names;
        };
        if (c.bytesPerSecond != PacedUser::neverReads) {
            ASSERT_TRUE(waitWhileMoving([&] { return player.relaysReceived() >= 1 || player.closed(); },
                                        [&] { return player.bytesReceived(); }))
                << c.what;
            watcher.sendFrame(SM::ping, QByteArray());
            EXPECT_TRUE(watcher.take(SM::pingReply)) << c.what;
            waitWhileMoving([&] { return player.relaysReceived() == count || player.closed(); },
                            [&] { return player.bytesReceived(); });
            EXPECT_EQ(player.relaysReceived(), count) << c.what;
            EXPECT_FALSE(player.closed()) << c.what;
            EXPECT_FALSE(stranger.closed()) << c.what;
        } else {
            QList<QByteArray> names;
            EXPECT_TRUE(waitFor([&] {
                if (const QList<QByteArray> now = listed(); !now.isEmpty()) names = now;
                return names == QList<QByteArray>{"Watcher", "Stranger"};
            }, 60000)) << c.what << ": " << names.join(' ').constData();
            // The stranger, held back for the player, is read again once the
            // player has gone: its last relays are dropped, and it is served.
            EXPECT_TRUE(waitFor([&] { return stranger.relaysSent() == count; }, 30000)) << c.what;
            watcher.sendFrame(SM::ping, QByteArray());
            EXPECT_TRUE(watcher.take(SM::pingReply)) << c.what;
        }
    }
}

TEST(GamesServerOutput, TwoPlayersWhoRelayToEachOtherMoreThanTheyTakeAtOnceAreBothServed) {
    // Each relays eight of the longest messages to the other, who reads at
    // 16 MiB/s: each is its sender's own, never an answer to the other's,
    // so each sender is held back for its own bytes in turn, none is
    // dropped, and neither is stuck for good.
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    constexpr int count = 8;
    constexpr qint64 rate = 16LL * 1024 * 1024;
    PacedUser ann(server.port, "Ann", rate), bob(server.port, "Bob", rate);
    ASSERT_FALSE(ann.serverID().isEmpty());
    ASSERT_FALSE(bob.serverID().isEmpty());
    ann.relay(bob.serverID(), count, BlockingUser::bodyFilling(largestRelay));
    bob.relay(ann.serverID(), count, BlockingUser::bodyFilling(largestRelay));
    waitWhileMoving([&] { return (ann.relaysReceived() == count && bob.relaysReceived() == count) || ann.closed() || bob.closed(); },
                    [&] { return ann.bytesReceived() + bob.bytesReceived(); });
    EXPECT_EQ(ann.relaysReceived(), count);
    EXPECT_EQ(bob.relaysReceived(), count);
    EXPECT_FALSE(ann.closed());
    EXPECT_FALSE(bob.closed());
}

TEST(GamesServerOutput, AStrangerDroppedForItsOutputAsItIsRefusedANameLeavesTheServerServing) {
    // The answers to a burst of pings fill its output to just under its cap,
    // and the refusal of a name online passes the cap.
    LoopbackServer server({QStringLiteral("--max-output"), QStringLiteral("1024")});
    ASSERT_TRUE(server.running());
    BareClient bob(server.port), stranger(server.port);
    ASSERT_FALSE(bob.logIn("Bob").isEmpty());
    ASSERT_TRUE(stranger.take(SM::hello));
    const QByteArray ping = encodeFrame(SM::ping, QByteArray());
    stranger.sendRaw(ping.repeated(1020 / ping.size()) + encodeFrame(SM::logIn, encodeLogIn({applicationID, "Bob"})));
    EXPECT_TRUE(stranger.closedByServer());
    bob.sendFrame(SM::ping, QByteArray());
    EXPECT_TRUE(bob.take(SM::pingReply));
    EXPECT_EQ(server.process.state(), QProcess::Running);
}

TEST(GamesServerOutput, AUserIsReadWhateverItsBudgetBesideItsRate) {
    // The server reads a user again once its rate allows a good part of a
    // chunk: never more than its budget, which is all the allowance grows
    // to, or a budget that small would never be read after the log-in.
    for (const char* budget : {"16384", "1024"}) {
        LoopbackServer server({QStringLiteral("--max-waiting"), QString::fromLatin1(budget)});
        ASSERT_TRUE(server.running()) << budget;
        BareClient bob(server.port);
        ASSERT_FALSE(bob.logIn("Bob").isEmpty()) << budget;
        for (int i = 0; i < 10; ++i) {
            bob.sendFrame(SM::ping, QByteArray());
            EXPECT_TRUE(bob.take(SM::pingReply)) << budget << ": ping " << i;
        }
    }
}

TEST(GamesServerOutput, AListToEveryoneAtOnceDropsNoOneWhoReads) {
    // Twenty users of the longest names and titles: the list goes to all of
    // them at once, twice the server's cap on output waiting in all, and each
    // of them reads it.
    LoopbackServer server({QStringLiteral("--max-total-output"), QStringLiteral("65536"),
                           QStringLiteral("--max-connections-per-address"), QStringLiteral("100")});
    ASSERT_TRUE(server.running());
    constexpr int count = 20;
    std::vector<std::unique_ptr<BareClient>> users;
    for (int i = 0; i < count; ++i) {
        users.push_back(std::make_unique<BareClient>(server.port));
        ASSERT_FALSE(users.back()->logIn(QByteArray::number(i).leftJustified(maxUserNameBytes, 'n')).isEmpty()) << i;
        users.back()->sendFrame(SM::gameStatus, QByteArray(maxTitleBytes, 't'));
    }
    for (const auto& user : users) {
        QList<ListedUser> list;
        waitFor([&] {
            if (const QList<ListedUser> newer = user->userListOf(count, 0); !newer.isEmpty()) list = newer;
            return !user->connected() || (list.size() == count && list.back().title.size() == maxTitleBytes);
        });
        EXPECT_TRUE(user->connected()) << user->serverID.constData();
        EXPECT_EQ(list.size(), count) << user->serverID.constData();
    }
}

TEST(GamesServerOutput, TheLargestMessageReachesAClientThatReads) {
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    BareClient ann(server.port), bob(server.port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob");
    const qsizetype head = relayed(b, a, GM::chat, QByteArray()).size();
    const QByteArray largest = relayed(b, a, GM::chat, QByteArray(largestRelay - kindBytes - head, 's'));
    ann.sendFrame(SM::relay, largest);
    // However slowly a busy machine moves it, it is waited for as long as
    // its bytes keep moving: out of Ann's socket, then into Bob's.
    std::optional<Frame> frame;
    waitWhileMoving([&] { return (frame = bob.take(SM::relay, 0)).has_value(); },
                    [&] { return bob.bytesRead - ann.socket.bytesToWrite(); });
    ASSERT_TRUE(frame) << bob.bytesRead << " bytes came of " << largest.size() + lengthBytes + kindBytes;
    EXPECT_TRUE(frame->body == largest);
}

TEST(GamesServerStrangers, AConnectionThatDoesNotLogInInTimeIsClosed) {
    const int deadlineMs = 1000; // long enough for a prompt log-in on a busy machine
    LoopbackServer server({QStringLiteral("--log-in-deadline"), QString::number(deadlineMs)});
    ASSERT_TRUE(server.running());
    BareClient silent(server.port), pinging(server.port), prompt(server.port);
    ASSERT_FALSE(prompt.logIn("Prompt").isEmpty());
    EXPECT_TRUE(waitFor([&] {
        if (!silent.connected() && !pinging.connected()) return true;
        pinging.sendFrame(SM::ping, QByteArray()); // answered, but no reason to stay
        return false;
    }));
    EXPECT_TRUE(pinging.take(SM::pingReply, 0));
    waitFor([] { return false; }, deadlineMs); // well past its own deadline
    prompt.sendFrame(SM::ping, QByteArray());
    EXPECT_TRUE(prompt.take(SM::pingReply));
}

TEST(GamesServerStrangers, UnfinishedMessagesAreCappedInAll) {
    LoopbackServer server({QStringLiteral("--max-total-input"), QStringLiteral("1048576")});
    ASSERT_TRUE(server.running());
    BareClient ann(server.port), bob(server.port), hoarder(server.port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob");
    ASSERT_FALSE(hoarder.logIn("Hoarder").isEmpty());
    // Begins the largest message and never finishes it.
    hoarder.sendRaw(frameHead(SM::relay, largestRelay - kindBytes) + QByteArray(2 * 1024 * 1024, 'h'));
    EXPECT_TRUE(hoarder.closedByServer());
    // A message under the cap still passes whole.
    const QByteArray large = relayed(b, a, GM::chat, QByteArray(768 * 1024, 'm'));
    ann.sendFrame(SM::relay, large);
    const auto frame = bob.take(SM::relay);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->body == large);
}

TEST(GamesServerStrangers, ConnectionsAreCappedInAllAndPerAddress) {
    LoopbackServer server({QStringLiteral("--max-connections"), QStringLiteral("3"),
                           QStringLiteral("--max-connections-per-address"), QStringLiteral("2")});
    ASSERT_TRUE(server.running());
    const QString other = QStringLiteral("127.0.0.2");
    // Players, logged in one after another (one place is kept for
    // strangers): no newcomer takes their places.
    BareClient first(server.port);
    ASSERT_FALSE(first.logIn("First").isEmpty());
    BareClient second(server.port);
    ASSERT_FALSE(second.logIn("Second").isEmpty());
    BareClient third(server.port);
    EXPECT_TRUE(third.closedByServer()); // a third from one address
    BareClient elsewhere(server.port, other);
    ASSERT_FALSE(elsewhere.logIn("Elsewhere").isEmpty());
    BareClient fourth(server.port, other);
    EXPECT_TRUE(fourth.closedByServer()); // a fourth in all
    EXPECT_FALSE(fourth.take(SM::hello, 0));
    // A place given up is taken again.
    first.socket.disconnectFromHost();
    EXPECT_TRUE(waitFor([&] {
        BareClient again(server.port, other);
        return again.take(SM::hello, 200).has_value();
    }));
    EXPECT_TRUE(second.connected());
    EXPECT_TRUE(elsewhere.connected());
}

TEST(GamesServerStrangers, ConnectionsThatDoNotLogInNeverLockOutAPlayer) {
    // Room for 12 connections, 6 of them not logged in, 4 from one address.
    // Strangers from four addresses hold all they may, and more keep coming;
    // players still get in, from a fresh address and from a crowded one, and
    // again after leaving.
    LoopbackServer server({QStringLiteral("--max-connections"), QStringLiteral("12"),
                           QStringLiteral("--max-connections-per-address"), QStringLiteral("4")});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<BareClient>> strangers;
    const auto strangersArrive = [&] {
        for (int round = 0; round < 2; ++round)
            for (int a = 2; a <= 5; ++a)
                for (int i = 0; i < 4; ++i)
                    strangers.push_back(std::make_unique<BareClient>(server.port, QStringLiteral("127.0.0.%1").arg(a)));
        waitFor([] { return false; }, 200);
    };
    strangersArrive();
    int holding = 0;
    for (const auto& s : strangers) holding += s->connected();
    EXPECT_LE(holding, 6) << "strangers beyond their budget";
    std::vector<std::unique_ptr<BareClient>> players;
    for (const QString& from : {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")}) {
        players.push_back(std::make_unique<BareClient>(server.port, from));
        EXPECT_FALSE(players.back()->logIn("Player " + QByteArray::number(int(players.size()))).isEmpty())
            << from.toStdString();
        strangersArrive();
    }
    // One leaves and comes back while the strangers keep coming.
    players.front()->socket.disconnectFromHost();
    players.front() = std::make_unique<BareClient>(server.port);
    EXPECT_FALSE(players.front()->logIn("Player 1").isEmpty());
    for (const auto& p : players) EXPECT_TRUE(p->connected());
    holding = 0;
    for (const auto& s : strangers) holding += s->connected();
    EXPECT_LE(holding, 6);
}

TEST(GamesServerStrangers, ANewcomerIsServedWhileLargeRelaysPass) {
    // Two senders push the longest relays without end to two users who read as
    // fast as they can; newcomers are greeted and confirmed while the relays
    // pass, and the relays go on after them.
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<PacedUser>> readers;
    QList<QByteArray> recipients;
    for (int i = 0; i < 2; ++i) {
        readers.push_back(std::make_unique<PacedUser>(server.port, "Reader " + QByteArray::number(i), PacedUser::asFastAsItCan));
        recipients << readers.back()->serverID();
        ASSERT_FALSE(recipients.last().isEmpty());
    }
    const auto relaysTaken = [&] {
        int least = std::numeric_limits<int>::max();
        for (const auto& r : readers) least = std::min(least, r->relaysReceived());
        return least;
    };
    const auto bytesTaken = [&] {
        qint64 bytes = 0;
        for (const auto& r : readers) bytes += r->bytesReceived();
        return bytes;
    };
    LargeRelays relays(server.port, recipients, BlockingUser::bodyFilling(largestRelay));
    ASSERT_TRUE(waitWhileMoving([&] { return relaysTaken() >= 1; }, bytesTaken)) << "the relays never passed";
    for (int i = 0; i < 3; ++i) {
        BareClient newcomer(server.port);
        EXPECT_FALSE(newcomer.logIn("Newcomer " + QByteArray::number(i)).isEmpty()) << i;
    }
    const int before = relaysTaken();
    EXPECT_TRUE(waitWhileMoving([&] { return relaysTaken() > before; }, bytesTaken)) << "the relays stopped";
    for (const auto& r : readers) EXPECT_FALSE(r->closed());
}

namespace {

// What the server takes of address space at rest, from a server started for
// the purpose; 0 where it cannot be limited usefully (a sanitizer's shadow
// memory alone is terabytes).
qint64 serverAddressSpaceAtRest() {
    LoopbackServer probe;
    const qint64 kib = probe.running() ? probe.addressSpaceKiB() : 0;
    return kib < 16LL * 1024 * 1024 ? kib : 0;
}

// A relay from one user to another passes whole.
void expectRelayPasses(uint16_t port, qsizetype bodyBytes) {
    BareClient ann(port), bob(port);
    const QByteArray a = ann.logIn("Ann"), b = bob.logIn("Bob");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const QByteArray sent = relayed(b, a, GM::chat, QByteArray(bodyBytes, 'm'));
    ann.sendFrame(SM::relay, sent);
    const auto frame = bob.take(SM::relay, 10000);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->body == sent);
}

} // namespace

TEST(GamesServerMemory, HeadsThatClaimTheLargestFrameReserveNothing) {
    // Under a limit of what it takes at rest and 256 MiB more, the server is
    // sent by each of forty users the seven bytes that begin a frame of the
    // largest length (48 MiB), and no more. A head alone reserves nothing:
    // the server keeps them all and still serves a log-in and a relay.
    const qint64 atRest = serverAddressSpaceAtRest();
    if (atRest == 0) GTEST_SKIP() << "the server's address space cannot be limited here";
    LoopbackServer server(QStringList{QStringLiteral("--max-connections-per-address"), QStringLiteral("100")} + longestFrames,
                          atRest + 256 * 1024);
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<BareClient>> claimants;
    for (int i = 0; i < 40; ++i) {
        claimants.push_back(std::make_unique<BareClient>(server.port));
        ASSERT_FALSE(claimants.back()->logIn("Claimant " + QByteArray::number(i)).isEmpty()) << i;
        claimants.back()->sendRaw(frameHead(SM::relay, maxFrameLength - kindBytes) + "1");
    }
    expectRelayPasses(server.port, 8 * 1024 * 1024);
    EXPECT_EQ(server.process.state(), QProcess::Running);
    int kept = 0;
    for (const auto& c : claimants) kept += c->connected();
    EXPECT_EQ(kept, 40);
}

TEST(GamesServerMemory, AUserWhoseMessageFindsNoMemoryIsDroppedAlone) {
    // Under a limit of what the server takes at rest and some more, a user
    // sends the body of a frame of the largest length, or a part of it. That
    // user is dropped; the server lives on and serves the others.
    struct Case {
        const char* what;
        qint64 moreKiB;
        qint64 bodyBytes;
    };
    const Case cases[] = {
        {"the half that came and the frame's room do not both fit", 48 * 1024, maxFrameLength - kindBytes},
        {"less than half, kept as it came, is more than fits", 16 * 1024, 20 * 1024 * 1024},
    };
    const qint64 atRest = serverAddressSpaceAtRest();
    if (atRest == 0) GTEST_SKIP() << "the server's address space cannot be limited here";
    for (const Case& c : cases) {
        LoopbackServer server(longestFrames, atRest + c.moreKiB);
        ASSERT_TRUE(server.running()) << c.what;
        BareClient large(server.port);
        ASSERT_FALSE(large.logIn("Large").isEmpty()) << c.what;
        large.sendRaw(frameHead(SM::relay, maxFrameLength - kindBytes) + QByteArray(c.bodyBytes, 'l'));
        EXPECT_TRUE(waitFor([&] { return !large.connected(); }, 20000)) << c.what;
        EXPECT_EQ(server.process.state(), QProcess::Running) << c.what;
        expectRelayPasses(server.port, 1024);
    }
}

TEST(GamesServerStrangers, AddressesAreCountedByTheSubscriberTheyBelongTo) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"}, // an IPv4 peer of a server listening on both
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
    };
    for (const auto& [address, group] : cases)
        EXPECT_EQ(GamesServer::addressGroup(QHostAddress(QString::fromLatin1(address))).toStdString(), group) << address;
}

// --- The program's own connection.

namespace {

struct RecordingUi : GameUi {
    QStringList dispatched;
    // The game's sends go through this link when one is given.
    ServerLink* link = nullptr;
    // Dice roll on the screen: messages wait in the event queue.
    bool blocker = false;
    bool inputBlockerInFront() override { return blocker; }
    bool sendToGamer(const std::shared_ptr<GamerProfile>& to, int kind, const QByteArray& body) override {
        return link && link->sendToGamer(to, kind, body);
    }
    bool sendToGamers(const QVector<std::shared_ptr<GamerProfile>>& to, int kind, const QByteArray& body) override {
        return link && link->sendToGamers(to, kind, body);
    }
    void record(const std::shared_ptr<GamerProfile>& from, int kind, const QByteArray& body) {
        dispatched << QStringLiteral("%1 %2 %3").arg(from ? from->userName : QString()).arg(kind).arg(QString::fromUtf8(body));
    }
};

class ProgramLink : public GamesServerTest {
protected:
    void SetUp() override {
        GamesServerTest::SetUp();
        before = &BrimholtGlobals::ui();
        BrimholtGlobals::registerUi(&ui);
        if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
        queue().gameMsgQueue.clear();
        queue().alertQueue.clear();
        queue().apply = [this](const std::shared_ptr<GamerProfile>& from, int kind, const QByteArray& body) {
            ui.record(from, kind, body);
        };
        qputenv("BRIMHOLT_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(server.port));
        NetworkingGlobals::user = std::make_shared<GamerProfile>();
        NetworkingGlobals::user->appID = applicationID;
        NetworkingGlobals::user->userName = QStringLiteral("Ann");
        NetworkingGlobals::profiles.clear();
        ServerCommunicationSocket::responseWaitMs = 1000;
        link = std::make_unique<ServerLink>();
        link->connectionTimer.setInterval(50);
        link->connectToServer();
        ASSERT_TRUE(waitFor([] { return NetworkingGlobals::loggedIn(); }));
    }
    void TearDown() override {
        link.reset();
        BrimholtGlobals::game.reset();
        NetworkingGlobals::user.reset();
        NetworkingGlobals::profiles.clear();
        queue().gameMsgQueue.clear();
        queue().alertQueue.clear();
        queue().stop();
        queue().apply = GameMessageApply::receive;
        qunsetenv("BRIMHOLT_SERVER");
        ServerCommunicationSocket::responseWaitMs = ServerCommunicationSocket::responseWaitDefaultMs;
        BrimholtGlobals::registerUi(before);
    }
    static EventMgmtTimer& queue() { return *NetworkingGlobals::eventManager; }
    std::shared_ptr<GamerProfile> profileOf(const QByteArray& id) {
        return NetworkingGlobals::getProfile(QString::fromLatin1(id));
    }
    RecordingUi ui;
    GameUi* before = nullptr;
    std::unique_ptr<ServerLink> link;
};

} // namespace

TEST_F(ProgramLink, TheProgramLogsInAndKeepsTheUsersOnline) {
    EXPECT_EQ(link->serverSock.socketOption(QAbstractSocket::LowDelayOption).toInt(), 1); // small messages go at once
    BareClient bob(server.port), cat(server.port);
    const QByteArray b = bob.logIn("Bob"), c = cat.logIn("Cat");
    ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 2; }));
    EXPECT_EQ(profileOf(b)->userName, "Bob");
    EXPECT_EQ(profileOf(c)->userName, "Cat");
    EXPECT_FALSE(NetworkingGlobals::profiles.contains(NetworkingGlobals::user));
    const auto catProfile = profileOf(c);
    cat.socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 1; }));
    EXPECT_EQ(profileOf(c), nullptr);
    EXPECT_EQ(profileOf(b)->userName, "Bob");
}

TEST_F(ProgramLink, EveryUsersListStaysRightThroughLogInsLeavingsAndTitleChanges) {
    // Users come, go and change their titles in a random order, quickly
    // enough that changes meet on their way; each bare user follows the
    // lists as a copy does, and the program keeps its records from them.
    std::mt19937 random(66);
    struct User {
        std::unique_ptr<BareClient> client;
        QByteArray name, title;
    };
    std::vector<User> online;
    int made = 0;
    const auto logIn = [&] {
        User u{std::make_unique<BareClient>(server.port), "User " + QByteArray::number(made++), ""};
        ASSERT_FALSE(u.client->logIn(u.name).isEmpty());
        online.push_back(std::move(u));
    };
    for (int i = 0; i < 6; ++i) logIn();
    const QByteArray titles[] = {"", "War", "War, and Peace", "Bob's Game", "Ünïcode"};
    for (int step = 0; step < 150; ++step) {
        const int what = int(random() % 4);
        if (what == 0 && online.size() < 12) {
            logIn();
        } else if (what == 1 && online.size() > 2) {
            online.erase(online.begin() + qsizetype(random() % online.size()));
        } else {
            User& u = online[random() % online.size()];
            u.title = titles[random() % std::size(titles)];
            u.client->sendFrame(SM::gameStatus, u.title);
        }
        waitFor([] { return false; }, int(random() % 15));
    }
    // The users as the server lists them, in the order they logged in; the
    // program reads a title up to its first comma.
    QList<ListedUser> truth{{applicationID, NetworkingGlobals::user->serverID.toLatin1(), "Ann", ""}};
    for (const User& u : online) truth.append({applicationID, u.client->serverID, u.name, u.title.left(u.title.indexOf(',') < 0 ? u.title.size() : u.title.indexOf(','))});
    const auto profilesRight = [&] {
        if (NetworkingGlobals::profiles.size() != truth.size() - 1) return false;
        for (qsizetype i = 1; i < truth.size(); ++i) {
            const auto& p = NetworkingGlobals::profiles[i - 1];
            if (p->serverID.toLatin1() != truth[i].serverID || p->userName.toUtf8() != truth[i].userName || p->joinable.toUtf8() != truth[i].title)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitFor([&] {
        return profilesRight() && std::all_of(online.begin(), online.end(), [&](const User& u) { return u.client->listedUsers() == truth; });
    }, 10000));
    for (const User& u : online) EXPECT_EQ(u.client->listedUsers(), truth) << u.name.constData();
}

TEST_F(ProgramLink, AHostedTitleIsListedWithItsCommasAndReadUpToTheFirst) {
    BareClient bob(server.port);
    bob.logIn("Bob");
    auto game = std::make_shared<GameInstance>(true);
    game->title = QStringLiteral("War, and\nPeace"); // as a hosted saved game may hold it
    game->players = {NetworkingGlobals::user};
    NetworkingGlobals::user->isHosting = true;
    BrimholtGlobals::game = game;
    link->updateGameStatus();
    const QByteArray a = NetworkingGlobals::user->serverID.toLatin1();
    ASSERT_TRUE(waitFor([&] { return bob.listedLine(a).contains("Peace"); })) << bob.listedLine(a).constData();
    EXPECT_EQ(bob.listedLine(a), "2," + a + ",Ann,War, and Peace");
    bool listed = false;
    for (const ListedUser& u : bob.userListOf(2))
        if (u.serverID == a) listed = u.title == "War";
    EXPECT_TRUE(listed);
}

TEST_F(ProgramLink, ChatTravelsBothWaysUnacknowledged) {
    BareClient bob(server.port);
    const QByteArray b = bob.logIn("Bob");
    ASSERT_TRUE(waitFor([&] { return profileOf(b) != nullptr; }));
    EXPECT_TRUE(link->sendToGamer(profileOf(b), GM::chat, QStringLiteral("Grüße, ok").toUtf8()));
    const auto frame = bob.take(SM::relay);
    ASSERT_TRUE(frame);
    const RelayEnvelope e = decodeRelayEnvelope(frame->body);
    EXPECT_EQ(e.sender, NetworkingGlobals::user->serverID.toLatin1());
    EXPECT_EQ(e.body, QStringLiteral("Grüße, ok").toUtf8());
    bob.sendFrame(SM::relay, relayed(e.sender, b, GM::chat, QStringLiteral("Grüße, ok").toUtf8()));
    ASSERT_TRUE(waitFor([&] { return !ui.dispatched.isEmpty(); }));
    EXPECT_EQ(ui.dispatched, QStringList({QStringLiteral("Bob 46 Grüße, ok")}));
    EXPECT_TRUE(bob.take(SM::relay, 200) == std::nullopt); // no acknowledgement of a chat
}

TEST_F(ProgramLink, ACopyTellsTheServerWhoPlaysItsLaunchedGameAndStrangersLongMessagesStayAway) {
    BareClient bob(server.port), cat(server.port);
    const QByteArray b = bob.logIn("Bob"), c = cat.logIn("Cat");
    ASSERT_TRUE(waitFor([&] { return profileOf(b) && profileOf(c); }));
    const QByteArray a = NetworkingGlobals::user->serverID.toLatin1();
    auto game = std::make_shared<GameInstance>(true);
    game->players = {NetworkingGlobals::user, profileOf(b)};
    BrimholtGlobals::game = game;
    // A set-up and a launched game name their players; once over, none.
    const std::pair<int, QList<QByteArray>> cases[] = {
        {GS::notStarted, {a, b}}, {GS::inProgress, {a, b}}, {GS::interrupted, {a, b}}, {GS::gameOver, {}}, {GS::terminated, {}}};
    for (const auto& [status, players] : cases) {
        game->status = status;
        EXPECT_EQ(game->namedPlayers(), players) << status;
    }
    const QByteArray longChat(ServerSettings().maxStrangerRelay, 'x');
    const auto chatsHeard = [&] {
        // A chat from the copy after its players reaches Cat once the server has them.
        link->sendToGamer(profileOf(c), GM::chat, "now");
        EXPECT_TRUE(cat.take(SM::relay));
        cat.sendFrame(SM::relay, relayed(a, c, GM::chat, longChat));
        bob.sendFrame(SM::relay, relayed(a, b, GM::chat, "after"));
        waitFor([&] { return ui.dispatched.size() >= 2; }, 1000);
        QStringList heard = std::exchange(ui.dispatched, {});
        heard.sort();
        return heard;
    };
    game->status = GS::inProgress;
    link->updateGamePlayers();
    EXPECT_EQ(chatsHeard(), QStringList({"Bob 46 after"}));
    // At the game's end the copy is back in the lobby, to the server too.
    game->status = GS::gameOver;
    link->updateGamePlayers();
    EXPECT_EQ(chatsHeard(), QStringList({"Bob 46 after", "Cat 46 " + QString::fromLatin1(longChat)}));
}

TEST_F(ProgramLink, AnAcknowledgementCountsOnlyForTheMessageItAnswers) {
    BareClient bob(server.port), cat(server.port);
    const QByteArray b = bob.logIn("Bob"), c = cat.logIn("Cat");
    ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 2; }));
    const QByteArray a = NetworkingGlobals::user->serverID.toLatin1();
    bob.autoAck = true;
    EXPECT_TRUE(link->sendToGamer(profileOf(b), GM::joinRequest, "1"));

    // Acknowledgements of other messages, or of no message waited for, do not count.
    cat.sendFrame(SM::relay, relayed(a, c, GM::ack, encodeAckBody({GM::joinRequest, std::nullopt})));
    waitFor([] { return false; }, 200);
    cat.autoAck = true;
    cat.ackKind = GM::titleChanged;
    EXPECT_FALSE(link->serverSock.sendGamerMsg(profileOf(c), GM::joinRequest, "1"));
    cat.ackKind = 0;
    EXPECT_TRUE(link->serverSock.sendGamerMsg(profileOf(c), GM::joinRequest, "1"));
    // A ping's answer is not an acknowledgement.
    cat.autoAck = false;
    link->serverSock.sendServerMsg(SM::ping, QByteArray());
    EXPECT_FALSE(link->serverSock.sendGamerMsg(profileOf(c), GM::joinRequest, "1"));
}

TEST_F(ProgramLink, AGameMessageIsAcknowledgedOnlyWhenItsIterationAndSenderFit) {
    BareClient bob(server.port);
    const QByteArray b = bob.logIn("Bob");
    ASSERT_TRUE(waitFor([&] { return profileOf(b) != nullptr; }));
    const QByteArray a = NetworkingGlobals::user->serverID.toLatin1();
    auto game = std::make_shared<GameInstance>(true);
    game->iteration = 65536 + 3; // travels as 3
    game->status = GS::inProgress;
    game->players = {NetworkingGlobals::user, profileOf(b)};
    BrimholtGlobals::game = game;
    bob.sendFrame(SM::relay, relayed(a, b, GM::phaseButton, "2", uint16_t(2)));     // stale: dropped
    bob.sendFrame(SM::relay, relayed(a, b, GM::phaseButton, "3", uint16_t(3)));     // applied
    bob.sendFrame(SM::relay, QByteArray(a + "," + b + ",21"));                      // no iteration: refused
    const auto ack = bob.take(SM::relay);
    ASSERT_TRUE(ack);
    const RelayEnvelope e = decodeRelayEnvelope(ack->body);
    EXPECT_EQ(e.kind, GM::ack);
    EXPECT_EQ(decodeAckBody(e.body), (AckBody{GM::phaseButton, uint16_t(3)}));
    EXPECT_FALSE(bob.take(SM::relay, 300));
    EXPECT_EQ(ui.dispatched, QStringList({"Bob 21 3"}));
}

TEST_F(ProgramLink, AnUnacknowledgedMessageIsAFailureAndALostRecipientIsDropped) {
    BareClient bob(server.port);
    const QByteArray b = bob.logIn("Bob");
    ASSERT_TRUE(waitFor([&] { return profileOf(b) != nullptr; }));
    const auto bobProfile = profileOf(b);
    EXPECT_FALSE(link->sendToGamer(bobProfile, GM::joinRequest, "1")); // Bob never answers
    // The server answered the ping, so Bob is the one gone.
    EXPECT_EQ(profileOf(b), nullptr);
    EXPECT_TRUE(NetworkingGlobals::loggedIn());
    EXPECT_TRUE(link->serverSock.getPingResponse());
}

TEST_F(ProgramLink, AnAnswerThatCameWhileTheSenderWasHeldCounts) {
    // Bob answers soon, but this copy is held meanwhile (a long paint during
    // the wait) for longer than the whole wait: his answer is there when it
    // is free again, and he is not taken for gone.
    BareClient bob(server.port);
    const QByteArray b = bob.logIn("Bob");
    ASSERT_TRUE(waitFor([&] { return profileOf(b) != nullptr; }));
    const QByteArray a = NetworkingGlobals::user->serverID.toLatin1();
    const auto bobHasIt = [&] {
        return std::any_of(bob.frames.begin(), bob.frames.end(), [](const Frame& f) { return f.kind == SM::relay; });
    };
    bool held = false;
    QTimer hold;
    hold.setSingleShot(true);
    QObject::connect(&hold, &QTimer::timeout, [&] {
        while (!bobHasIt() && bob.socket.waitForReadyRead(5000)) {
        }
        bob.sendFrame(SM::relay, relayed(a, b, GM::ack, encodeAckBody({GM::joinRequest, std::nullopt})));
        held = bobHasIt();
        QThread::msleep(ServerCommunicationSocket::responseWaitMs + 500);
    });
    hold.start(ServerCommunicationSocket::responseWaitMs / 4);
    EXPECT_TRUE(link->sendToGamer(profileOf(b), GM::joinRequest, "1"));
    EXPECT_TRUE(held);
    EXPECT_NE(profileOf(b), nullptr);
}

TEST_F(ProgramLink, AnAnswerNeverReachesAPlayerAheadOfTheMessageItAnswers) {
    // Ann's game message goes to Cat and Bob. Cat, addressed first, answers
    // it to Bob at once, before she acknowledges it: Bob must still have
    // Ann's message first, or his copy would refuse the answer.
    BareClient bob(server.port), cat(server.port);
    const QByteArray b = bob.logIn("Bob"), c = cat.logIn("Cat");
    ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 2; }));
    const QByteArray a = NetworkingGlobals::user->serverID.toLatin1();
    auto game = std::make_shared<GameInstance>(true);
    game->status = GS::inProgress;
    game->players = {NetworkingGlobals::user, profileOf(b), profileOf(c)};
    BrimholtGlobals::game = game;
    ui.link = link.get();
    bob.autoAck = true;
    QTimer catAnswers;
    QObject::connect(&catAnswers, &QTimer::timeout, [&] {
        for (const Frame& frame : std::exchange(cat.frames, {})) {
            if (frame.kind != SM::relay) continue;
            const RelayEnvelope e = decodeRelayEnvelope(frame.body);
            // Bob's acknowledgement of the answer comes here too: it is not answered.
            if (e.kind != GM::diceResults) continue;
            cat.sendFrame(SM::relay, relayed(b, c, GM::casualtyChoice, "answer", e.iteration));
            cat.sendFrame(SM::relay, relayed(a, c, GM::ack, encodeAckBody({e.kind, e.iteration})));
        }
    });
    catAnswers.start(1);
    EXPECT_TRUE(game->sendToAllPlayers(GM::diceResults, "message"));
    QByteArrayList heard;
    for (int i = 0; i < 2; ++i)
        if (const auto frame = bob.take(SM::relay)) heard << decodeRelayEnvelope(frame->body).body;
    EXPECT_EQ(heard.join(" then ").toStdString(), "message then answer");
}

TEST_F(ProgramLink, TheNextPlayersArrivalIsHeardWhileTheAnswerToOurJoinStillWaits) {
    // This copy asked Bob to join his game; his answer still waits here (a
    // wait for an acknowledgement, a dice roll) when he announces the next
    // player. That announcement is for a game not made here yet: it is
    // acknowledged and taken up once the answer has made the game. Cat's,
    // from no player of it, is dropped then.
    BareClient bob(server.port), cat(server.port);
    const QByteArray b = bob.logIn("Bob"), c = cat.logIn("Cat");
    ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 2; }));
    const QByteArray a = NetworkingGlobals::user->serverID.toLatin1();
    queue().apply = [&](const std::shared_ptr<GamerProfile>& from, int kind, const QByteArray& body) {
        ui.record(from, kind, body);
        if (kind != GM::joinReply) return;
        auto game = std::make_shared<GameInstance>(true);
        game->players = {from, NetworkingGlobals::user};
        BrimholtGlobals::game = game;
    };
    ui.link = link.get();
    bob.autoAck = true;
    GameSetup::askToJoin(profileOf(b));
    ASSERT_TRUE(bob.take(SM::relay)) << "the request";
    bob.autoAck = false;
    ui.blocker = true;
    bob.sendFrame(SM::relay, relayed(a, b, GM::joinReply, "block"));
    bob.sendFrame(SM::relay, relayed(a, b, GM::playerJoined, c + ",1"));
    const auto ack = bob.take(SM::relay);
    ASSERT_TRUE(ack) << "Bob's announcement was not acknowledged";
    EXPECT_EQ(decodeAckBody(decodeRelayEnvelope(ack->body).body), (AckBody{GM::playerJoined, std::nullopt}));
    cat.sendFrame(SM::relay, relayed(a, c, GM::playerJoined, c + ",1"));
    ASSERT_TRUE(cat.take(SM::relay)); // it too waits its turn
    EXPECT_EQ(queue().gameMsgQueue.size(), 3);
    ui.blocker = false;
    for (int tick = 0; tick < 3; ++tick) queue().Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"Bob 11 block", "Bob 12 " + QString::fromLatin1(c) + ",1"}));
    EXPECT_TRUE(queue().gameMsgQueue.isEmpty());
}

TEST_F(ProgramLink, PlayersWhoAllFailToAcknowledgeAreLostTogether) {
    // Neither Bob nor Cat answers a move, though the server does: the game
    // hears of both at once, so its one notice names them together.
    BareClient bob(server.port), cat(server.port);
    const QByteArray b = bob.logIn("Bob"), c = cat.logIn("Cat");
    ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 2; }));
    auto game = std::make_shared<GameInstance>(true);
    game->status = GS::inProgress;
    game->players = {NetworkingGlobals::user, profileOf(b), profileOf(c)};
    BrimholtGlobals::game = game;
    ui.link = link.get();
    EXPECT_FALSE(game->sendToAllPlayers(GM::pieceMove, "move"));
    QStringList notices = ui.dispatched;
    for (const GMRecord& waiting : queue().gameMsgQueue)
        notices << QStringLiteral(" %1 %2").arg(waiting.ID).arg(QString::fromUtf8(waiting.msg));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(" 45 Communication with other players has been interrupted.\r")) << notices[0].toStdString();
    EXPECT_TRUE(NetworkingGlobals::profiles.isEmpty());
    EXPECT_TRUE(NetworkingGlobals::loggedIn());
}

TEST_F(ProgramLink, TheServerKilledMidSessionTellsThePlayer) {
    BareClient bob(server.port);
    bob.logIn("Bob");
    ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 1; }));
    server.kill();
    ASSERT_TRUE(waitFor([] { return !NetworkingGlobals::loggedIn(); }));
    EXPECT_TRUE(NetworkingGlobals::profiles.isEmpty());
    ASSERT_EQ(queue().alertQueue.size(), 1);
    EXPECT_EQ(queue().alertQueue.first().msg, ServerLink::failureTexts(ServerLink::lost).first);
    EXPECT_EQ(queue().alertQueue.first().msg, "Communication with the Quillon Software Games Server has been interrupted.");
}

TEST_F(ProgramLink, ALogInUnderANameOnlineTellsThePlayerToChooseAnother) {
    link->disconnectFromServer();
    BareClient watcher(server.port), other(server.port);
    watcher.logIn("Watcher");
    other.logIn("ANN"); // the same name as "Ann", told apart only by its case
    link->connectToServer();
    ASSERT_TRUE(waitFor([&] { return !queue().alertQueue.isEmpty(); }));
    EXPECT_FALSE(NetworkingGlobals::loggedIn());
    EXPECT_FALSE(link->tryingToConnect());
    ASSERT_EQ(queue().alertQueue.size(), 1);
    EXPECT_EQ(queue().alertQueue.first().msg, "The name \"Ann\" is already in use on the games server.");
    EXPECT_EQ(queue().alertQueue.first().explanation, "Choose another name on the start window and connect again.");
    // Once the name is free, connecting again logs in.
    other.socket.disconnectFromHost();
    queue().alertQueue.clear();
    ASSERT_EQ(watcher.userListOf(1).size(), 1);
    link->connectToServer();
    EXPECT_TRUE(waitFor([] { return NetworkingGlobals::loggedIn(); }));
    EXPECT_TRUE(queue().alertQueue.isEmpty());
}

// The server keeps its name in every message.
TEST(ProgramLinkFailures, EachFailureIsToldInItsOwnWords) {
    const QString again = "You can try connecting again later by clicking on the \"Connect\" button.";
    const std::tuple<int, QString, QString> cases[] = {
        {ServerLink::notMade, "Unable to connect to the Quillon Software Games Server.",
         "The most likely explanation for this is that you do not have an active internet connection.  " + again},
        {ServerLink::notResolved, "The Quillon Software Games Server appears to be down temporarily.", again},
        {ServerLink::noLogIn, "Unable to connect to the Quillon Software Games Server.  There may be a problem with the server.",
         again},
        {ServerLink::lost, "Communication with the Quillon Software Games Server has been interrupted.",
         "You may have lost your internet connection, or the server may be experiencing a problem.  To attempt to "
         "re-establish your connection, click on the \"Connect\" button."},
        {ServerLink::nameInUse, "The name \"Bob\" is already in use on the games server.",
         "Choose another name on the start window and connect again."},
    };
    for (const auto& [type, message, explanation] : cases) {
        EXPECT_EQ(ServerLink::failureTexts(type, "Bob").first, message) << type;
        EXPECT_EQ(ServerLink::failureTexts(type, "Bob").second, explanation) << type;
    }
}

TEST(ProgramLinkFailures, AServerSettingWithABadPortFailsAtOnceWithoutConnecting) {
    if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
    NetworkingGlobals::eventManager->alertQueue.clear();
    qputenv("BRIMHOLT_SERVER", "127.0.0.1:99999");
    NetworkingGlobals::user = std::make_shared<GamerProfile>();
    NetworkingGlobals::user->userName = "Ann";
    NetworkingGlobals::user->appID = applicationID;
    ServerLink link;
    link.connectionTimer.setInterval(50);
    int failed = 0;
    QObject::connect(&link, &ServerLink::failed, [&](int type) { failed = type; });
    link.connectToServer();
    EXPECT_TRUE(waitFor([&] { return failed != 0; }));
    EXPECT_EQ(failed, ServerLink::notMade);
    EXPECT_EQ(NetworkingGlobals::eventManager->alertQueue.size(), 1);
    EXPECT_FALSE(link.tryingToConnect());
    EXPECT_FALSE(link.connectionTimer.isActive());
    NetworkingGlobals::eventManager->alertQueue.clear();
    NetworkingGlobals::eventManager->stop();
    NetworkingGlobals::user.reset();
    qunsetenv("BRIMHOLT_SERVER");
}

TEST(ProgramLinkFailures, AServerThatBreaksTheProtocolOrNeverConfirmsEndsTheAttempt) {
    struct Case {
        const char* what;
        QByteArray sent;
        int failure;
    };
    const Case cases[] = {
        {"a frame of length 1", bytes({0, 0, 0, 1, '5'}), ServerLink::lost},
        {"a kind that is not digits", bytes({0, 0, 0, 2, 'h', 'i'}), ServerLink::lost},
        {"a kind the server never sends", encodeFrame(SM::ping, QByteArray()), ServerLink::lost},
        {"silence", QByteArray(), ServerLink::noLogIn},
    };
    if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
    for (const Case& c : cases) {
        QTcpServer fake;
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost));
        QObject::connect(&fake, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = fake.nextPendingConnection();
            s->write(c.sent);
        });
        qputenv("BRIMHOLT_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(fake.serverPort()));
        NetworkingGlobals::user = std::make_shared<GamerProfile>();
        NetworkingGlobals::user->userName = "Ann";
        NetworkingGlobals::user->appID = applicationID;
        NetworkingGlobals::eventManager->alertQueue.clear();
        ServerLink link;
        link.connectionTimer.setInterval(50);
        int failed = 0;
        QObject::connect(&link, &ServerLink::failed, [&](int type) { failed = type; });
        link.connectToServer();
        EXPECT_TRUE(waitFor([&] { return failed != 0; })) << c.what;
        EXPECT_EQ(failed, c.failure) << c.what;
        EXPECT_EQ(NetworkingGlobals::eventManager->alertQueue.size(), 1) << c.what;
        EXPECT_FALSE(link.tryingToConnect()) << c.what;
    }
    NetworkingGlobals::eventManager->alertQueue.clear();
    NetworkingGlobals::eventManager->stop();
    NetworkingGlobals::user.reset();
    qunsetenv("BRIMHOLT_SERVER");
}
