// The set-up of a network game with no window and no network: the rules of
// joining, of the powers (one power one player, at most four each), of the
// launch and of players lost, applied through the same door a received
// message takes (GameMessageApply::receive) and the operations the lobby's
// buttons call.
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/EventMgmtTimer.h"
#include "game/GameInfoBlock.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "game/GameSetup.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/SetupMessages.h"
#include "support/WorldFixture.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using Profile = std::shared_ptr<GamerProfile>;

// What the set-up sends and shows, in order.
struct SetupUi : GameUi {
    QStringList sent;  // "serverID kind body"
    QList<QByteArray> bodies; // each body sent, as its bytes
    QStringList shown; // what the lobby would show
    // Called for each message sent; answers whether it was delivered.
    std::function<bool(const Profile&, int)> deliver;

    bool sendToGamer(const Profile& to, int kind, const QByteArray& body) override {
        sent << QStringLiteral("%1 %2 %3").arg(to->serverID).arg(kind).arg(QString::fromUtf8(body));
        bodies << body;
        return !deliver || deliver(to, kind);
    }
    void setupOpened() override { shown << "opened"; }
    void setupChanged() override { shown << "changed"; }
    void setupTitleChanged(const QString& title) override { shown << "title " + title; }
    void setupLocked(bool locked) override { shown << (locked ? "locked" : "unlocked"); }
    void lobbyShown(bool on) override { shown << (on ? "lobby shown" : "lobby hidden"); }
    void openMapWindow() override { shown << "map window"; }
    void displayGame(bool) override { shown << "map window"; }
    void networkWindowClearSetupDisplay() override { shown << "cleared"; }
    void announceGameStatus() override { shown << "announced"; }
    void connectionLost() override { shown << "connection lost"; }
    void gameAlertNotify(const QString& message, const QString&, int) override { shown << "alert " + message; }
    int autoStackPref() override { return AutoStack::ifOverlapping; }
    // The players the server would be told of at each word that they may
    // have changed, " later" when not at once.
    QStringList named;
    void gamePlayersChanged(bool atOnce) override {
        const auto& g = BrimholtGlobals::game;
        named << QString::fromLatin1(g ? g->namedPlayers().join(',') : QByteArray()) + (atOnce ? "" : " later");
    }
};

class GameSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        BrimholtGlobals::registerUi(&ui);
        before = std::exchange(NetworkingGlobals::eventManager, &queue);
        queue.apply = [this](const Profile&, int kind, const QByteArray& body) {
            applied << QStringLiteral("%1 %2").arg(kind).arg(QString::fromUtf8(body));
        };
        NetworkingGlobals::user = profile("1", "Ann");
        NetworkingGlobals::profiles.clear();
        for (const auto& [id, name] : {std::pair{"2", "Bob"}, {"3", "Cat"}, {"4", "Dan"}, {"5", "Eve"}, {"6", "Fay"}}) {
            NetworkingGlobals::profiles.append(profile(id, name));
        }
    }
    void TearDown() override {
        BrimholtGlobals::game.reset();
        NetworkingGlobals::user.reset();
        NetworkingGlobals::profiles.clear();
        queue.stop();
        NetworkingGlobals::eventManager = before;
        BrimholtGlobals::registerUi(nullptr);
    }
    static Profile profile(const char* id, const char* name) {
        auto p = std::make_shared<GamerProfile>();
        p->serverID = QString::fromLatin1(id);
        p->userName = QString::fromLatin1(name);
        return p;
    }
    static Profile user() { return NetworkingGlobals::user; }
    static Profile online(const char* id) { return NetworkingGlobals::getProfile(QString::fromLatin1(id)); }
    static GameInstance& game() { return *BrimholtGlobals::game; }
    // A message from another copy, through the dispatcher's door.
    static void from(const Profile& sender, int kind, const QByteArray& body) {
        GameMessageApply::receive(sender, kind, body);
    }
    static QByteArray choice(const char* id, int power, bool take) {
        return SetupMessages::encodeCountryChoice({QString::fromLatin1(id), power, take});
    }
    // Ann hosts a new game, and the users with these ids join it in turn.
    void hostWith(std::initializer_list<const char*> joiners) {
        ASSERT_TRUE(GameSetup::hostNewGame());
        for (const char* id : joiners) from(online(id), GM::joinRequest, "1");
        ui.sent.clear();
        ui.shown.clear();
    }
    // Ann asks Bob to join his game, which Bob hosts with these players.
    void joinBobsGame(const QVector<GameInfoPlayer>& players) {
        GameSetup::askToJoin(online("2"));
        NiceMemoryBlock block;
        writeGameInfo(block, {"Bob's Game", false, false, players});
        from(online("2"), GM::joinReply, block.allData());
        ASSERT_TRUE(BrimholtGlobals::game);
        ui.sent.clear();
        ui.shown.clear();
    }
    QStringList alerts() const {
        QStringList out;
        for (const AlertRecord& a : queue.alertQueue) out << a.msg;
        return out;
    }

    SetupUi ui;
    EventMgmtTimer queue;
    EventMgmtTimer* before = nullptr;
    QStringList applied; // messages the queue handed on: "kind body"
};

} // namespace

TEST_F(GameSetupTest, AHostTakesJoinersInOrderAndTellsThePlayersAlreadyThere) {
    ASSERT_TRUE(GameSetup::hostNewGame());
    EXPECT_EQ(game().title, "Ann's Game");
    EXPECT_TRUE(user()->isHosting);
    EXPECT_EQ(ui.shown, QStringList({"opened", "announced"}));
    from(online("2"), GM::joinRequest, "2");
    from(online("3"), GM::joinRequest, "1");
    EXPECT_EQ(game().players, QVector<Profile>({user(), online("2"), online("3")}));
    EXPECT_EQ(online("2")->autoStackPref, 2);
    // Bob's answer lists Ann alone; Cat's lists Ann and Bob, after Bob has
    // heard of Cat.
    ASSERT_EQ(ui.sent.size(), 3);
    EXPECT_TRUE(ui.sent[0].startsWith("2 11 "));
    EXPECT_EQ(ui.sent[1], "2 12 3,1");
    EXPECT_TRUE(ui.sent[2].startsWith("3 11 "));
    NiceMemoryBlock block(ui.bodies[2]);
    const GameInfoBlock info = readGameInfo(block);
    ASSERT_EQ(info.players.size(), 2);
    EXPECT_EQ(info.players[0].serverID, "1");
    EXPECT_EQ(info.players[1].serverID, "2");
}

TEST_F(GameSetupTest, AJoinIsRefusedWhenTheGameCannotTakeThePlayer) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* joiner;
    };
    const Case cases[] = {
        {"no game here", [] {}, "2"},
        {"a player already in it", [this] { hostWith({"2"}); }, "2"},
        {"five players", [this] { hostWith({"2", "3", "4", "5"}); }, "6"},
        {"every power held",
         [this] {
             hostWith({"2"});
             for (int p = 0; p < 4; ++p) GameSetup::choosePower(p, true);
             from(online("2"), GM::countryChoice, choice("2", 4, true));
             ui.sent.clear();
         },
         "3"},
        {"a game this copy joined", [this] { joinBobsGame({{"2", {}, 0}}); }, "3"},
    };
    for (const Case& c : cases) {
        c.arrange();
        const qsizetype players = BrimholtGlobals::game ? game().players.size() : 0;
        from(online(c.joiner), GM::joinRequest, "1");
        EXPECT_EQ(ui.sent, QStringList({QStringLiteral("%1 11 ").arg(c.joiner)})) << c.what;
        EXPECT_EQ(BrimholtGlobals::game ? game().players.size() : 0, players) << c.what;
        BrimholtGlobals::game.reset();
        ui.sent.clear();
        user()->countries.clear();
    }
}

TEST_F(GameSetupTest, OnePowerHasOnePlayerAndAPlayerAtMostFour) {
    hostWith({"2"});
    for (int p = 0; p < 4; ++p) GameSetup::choosePower(p, true);
    EXPECT_EQ(user()->countries, QVector<int>({0, 1, 2, 3}));
    EXPECT_FALSE(GameSetup::mayChoosePower(game(), user(), 4)) << "a fifth power";
    GameSetup::choosePower(4, true);
    EXPECT_EQ(user()->countries.size(), 4);
    EXPECT_FALSE(GameSetup::mayChoosePower(game(), online("2"), 4)) << "only the local player's own boxes";
    // Bob asks for a power Ann holds: refused, and nobody hears of it.
    ui.sent.clear();
    from(online("2"), GM::countryChoice, choice("2", 0, true));
    EXPECT_TRUE(online("2")->countries.isEmpty());
    EXPECT_TRUE(ui.sent.isEmpty());
    // The free one is granted, recorded here and passed on as it came.
    from(online("2"), GM::countryChoice, choice("2", 4, true));
    EXPECT_EQ(online("2")->countries, QVector<int>({4}));
    EXPECT_EQ(ui.sent, QStringList({"2 14 " + QString::fromLatin1(choice("2", 4, true))}));
    EXPECT_TRUE(game().isLaunchable());
    // A choice made for another player changes nothing.
    from(online("2"), GM::countryChoice, choice("1", 4, false));
    EXPECT_EQ(online("2")->countries, QVector<int>({4}));
}

TEST_F(GameSetupTest, AJoinedPlayerAsksTheHostAndTakesOnlyWhatItGrants) {
    joinBobsGame({{"2", {0}, 0}, {"3", {}, 1}});
    EXPECT_EQ(game().players, QVector<Profile>({online("2"), online("3"), user()}));
    EXPECT_TRUE(online("2")->isHosting);
    EXPECT_FALSE(user()->isHosting);
    GameSetup::choosePower(1, true);
    EXPECT_EQ(ui.sent, QStringList({"2 14 " + QString::fromLatin1(choice("1", 1, true))})) << "to the host alone";
    EXPECT_TRUE(user()->countries.isEmpty()) << "not before the grant";
    GameSetup::choosePower(0, true);
    EXPECT_EQ(ui.sent.size(), 1) << "Bob's power is no choice";
    from(online("3"), GM::countryChoice, choice("3", 2, true));
    EXPECT_TRUE(online("3")->countries.isEmpty()) << "a take without the host's grant";
    from(online("2"), GM::countryChoice, choice("1", 1, true));
    EXPECT_EQ(user()->countries, QVector<int>({1}));
}

TEST_F(GameSetupTest, AReleaseGoesToEveryOtherPlayerAndIsNotPassedOn) {
    hostWith({"2", "3"});
    GameSetup::choosePower(1, true);
    from(online("2"), GM::countryChoice, choice("2", 0, true));
    ui.sent.clear();
    GameSetup::choosePower(1, false);
    const QString release = QString::fromLatin1(choice("1", 1, false));
    EXPECT_EQ(ui.sent, QStringList({"3 14 " + release, "2 14 " + release}));
    EXPECT_TRUE(user()->countries.isEmpty());
    ui.sent.clear();
    from(online("2"), GM::countryChoice, choice("2", 0, false));
    EXPECT_TRUE(online("2")->countries.isEmpty());
    EXPECT_TRUE(ui.sent.isEmpty());
    EXPECT_EQ(game().controllerOf(0), nullptr);
}

TEST_F(GameSetupTest, TheJoinReplyIsTakenOnlyFromTheHostAsked) {
    struct Case {
        const char* what;
        const char* from;
        QByteArray reply;
        bool joined;
        QString shown;
    };
    NiceMemoryBlock good, stranger;
    writeGameInfo(good, {"Bob's Game", true, false, {{"2", {}, 0}}});
    writeGameInfo(stranger, {"Bob's Game", true, false, {{"2", {}, 0}, {"9", {}, 0}}});
    const Case cases[] = {
        {"a reply from a user not asked", "3", good.allData(), false, ""},
        {"a refusal", "2", QByteArray(), false, ""},
        {"a game naming a user not online", "2", stranger.allData(), false, "connection lost"},
        {"the game", "2", good.allData(), true, "opened"},
    };
    for (const Case& c : cases) {
        queue.alertQueue.clear();
        ui.shown.clear();
        GameSetup::askToJoin(online("2"));
        EXPECT_EQ(ui.sent.takeLast(), "2 10 1") << c.what;
        from(online(c.from), GM::joinReply, c.reply);
        EXPECT_EQ(bool(BrimholtGlobals::game), c.joined) << c.what;
        EXPECT_EQ(ui.shown.join(","), c.shown) << c.what;
        if (c.reply.isEmpty()) {
            EXPECT_EQ(alerts(), QStringList({"The selected game is no longer available."})) << c.what;
        }
        BrimholtGlobals::game.reset();
    }
    // A host who has gone is not waited for: its late answer is no answer.
    ui.deliver = [](const Profile&, int) { return false; };
    GameSetup::askToJoin(online("2"));
    from(online("2"), GM::joinReply, good.allData());
    EXPECT_FALSE(BrimholtGlobals::game);
}

TEST_F(GameSetupTest, AJoinReplyNotAskedForSendsNothingAndShowsNothing) {
    // A welcome naming its sender as host and four players: taken as one to
    // decline, it would send each a farewell, five relays for one forgery.
    const auto forgedBy = [](const char* host) {
        QVector<GameInfoPlayer> players{{QString::fromLatin1(host), {}, 0}};
        for (const char* id : {"2", "3", "4", "6"})
            if (qstrcmp(id, host) != 0) players.append({QString::fromLatin1(id), {}, 0});
        NiceMemoryBlock block;
        writeGameInfo(block, {"Free Game", false, false, players});
        return block.allData();
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* forger;
    };
    const Case cases[] = {
        {"in the lobby, having asked no one", [] {}, "5"},
        {"hosting a set-up", [this] { hostWith({"2", "3"}); }, "5"},
        {"in a set-up joined", [this] { joinBobsGame({{"2", {}, 0}, {"3", {}, 0}}); }, "5"},
        {"a second reply from the host that answered", [this] { joinBobsGame({{"2", {}, 0}}); }, "2"},
        {"in the lobby, awaiting another host", [] { GameSetup::askToJoin(online("3")); }, "5"},
    };
    for (const Case& c : cases) {
        c.arrange();
        ui.sent.clear();
        ui.shown.clear();
        queue.alertQueue.clear();
        const auto before = BrimholtGlobals::game;
        const QVector<Profile> players = before ? before->players : QVector<Profile>();
        for (const QByteArray& reply : {forgedBy(c.forger), QByteArray()}) {
            EXPECT_FALSE(queue.takesIn(online(c.forger), GM::joinReply, std::nullopt, reply.size())) << c.what;
            from(online(c.forger), GM::joinReply, reply);
        }
        EXPECT_TRUE(ui.sent.isEmpty()) << c.what << ": " << ui.sent.join(" | ").toStdString();
        EXPECT_TRUE(ui.shown.isEmpty()) << c.what << ": " << ui.shown.join(",").toStdString();
        EXPECT_TRUE(alerts().isEmpty()) << c.what;
        EXPECT_EQ(BrimholtGlobals::game, before) << c.what;
        if (before) {
            EXPECT_EQ(before->players, players) << c.what;
        }
        BrimholtGlobals::game.reset();
        GameSetup::clear();
    }
}

TEST_F(GameSetupTest, AWelcomeFromAHostAskedBeforeAnotherIsAnsweredWithAFarewellOnce) {
    // Ann asks Bob, then Cat before Bob answers; Cat's welcome comes first.
    GameSetup::askToJoin(online("2"));
    GameSetup::askToJoin(online("3"));
    EXPECT_TRUE(queue.takesIn(online("2"), GM::joinReply, std::nullopt));
    EXPECT_TRUE(queue.takesIn(online("3"), GM::joinReply, std::nullopt));
    NiceMemoryBlock cats, bobs;
    writeGameInfo(cats, {"Cat's Game", false, false, {{"3", {}, 0}}});
    writeGameInfo(bobs, {"Bob's Game", false, false, {{"2", {}, 0}, {"4", {}, 0}}});
    from(online("3"), GM::joinReply, cats.allData());
    ASSERT_TRUE(BrimholtGlobals::game);
    ui.sent.clear();
    // Bob and his player counted Ann in, and are told she went elsewhere.
    from(online("2"), GM::joinReply, bobs.allData());
    EXPECT_EQ(ui.sent, QStringList({"2 16 ", "4 16 "}));
    EXPECT_EQ(game().players, QVector<Profile>({online("3"), user()}));
    // That request is answered: the same welcome again is no one's to decline.
    ui.sent.clear();
    EXPECT_FALSE(queue.takesIn(online("2"), GM::joinReply, std::nullopt));
    from(online("2"), GM::joinReply, bobs.allData());
    EXPECT_TRUE(ui.sent.isEmpty());
}

TEST_F(GameSetupTest, SetUpMessagesAreAppliedWithNoLobbyWindow) {
    joinBobsGame({{"2", {0}, 0}, {"3", {}, 0}});
    from(online("2"), GM::titleChanged, "Grand Game");
    from(online("2"), GM::optionalRules, "True,False");
    from(online("2"), GM::playerJoined, "4,2");
    from(online("2"), GM::prepareLaunch, QByteArray());
    from(online("2"), GM::launchAborted, QByteArray());
    from(online("3"), GM::leaving, QByteArray());
    EXPECT_EQ(game().title, "Grand Game");
    EXPECT_TRUE(game().dontLimitComplexes);
    EXPECT_FALSE(game().noEconVictory);
    EXPECT_EQ(game().players, QVector<Profile>({online("2"), user(), online("4")}));
    EXPECT_EQ(online("4")->autoStackPref, 2);
    EXPECT_EQ(ui.shown, QStringList({"title Grand Game", "changed", "locked", "unlocked", "changed"}));
    EXPECT_TRUE(ui.sent.isEmpty()) << "a player who does not host passes nothing on";
    // Messages no host writes change nothing.
    from(online("3"), GM::titleChanged, "Cat's now");
    from(online("2"), GM::titleChanged, "a,b");
    from(online("2"), GM::titleChanged, QStringLiteral("\u202Eemag s'tsoH").toUtf8()); // shows as "Host's Game"
    from(online("2"), GM::titleChanged, QStringLiteral("Two\u2028lines").toUtf8());
    from(online("2"), GM::playerJoined, "4,1");
    EXPECT_EQ(game().title, "Grand Game");
    EXPECT_EQ(game().players.size(), 3);
    // The host leaves: the set-up is gone, and Ann is told why.
    from(online("2"), GM::leaving, QByteArray());
    EXPECT_FALSE(BrimholtGlobals::game);
    EXPECT_EQ(alerts(), QStringList({"The game \"Grand Game\" has been canceled by its host."}));
}

TEST_F(GameSetupTest, ANewTitleCountsOnlyOnceThePlayersHaveIt) {
    hostWith({"2"});
    EXPECT_EQ(GameSetup::retitle("grand Game"), "Grand Game");
    EXPECT_EQ(ui.sent, QStringList({"2 13 Grand Game"}));
    EXPECT_EQ(game().title, "Grand Game");
    EXPECT_EQ(ui.shown, QStringList({"announced"}));
    // The set-up ends while the players are told: the title is not taken.
    const auto kept = BrimholtGlobals::game;
    ui.shown.clear();
    ui.deliver = [](const Profile&, int) {
        BrimholtGlobals::game.reset();
        return false;
    };
    EXPECT_EQ(GameSetup::retitle("Other Game"), "Grand Game");
    EXPECT_EQ(kept->title, "Grand Game");
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join(",").toStdString();
}

TEST_F(GameSetupTest, TheHostLaunchesOnlyWhatIsStillLaunchable) {
    hostWith({"2"});
    for (int p = 0; p < 4; ++p) GameSetup::choosePower(p, true);
    from(online("2"), GM::countryChoice, choice("2", 4, true));
    // Bob does not take the announcement: the link takes him out, his power
    // is free, and the launch is called off.
    ui.sent.clear();
    ui.deliver = [](const Profile& to, int kind) {
        if (kind != GM::prepareLaunch) return true;
        GameSetup::losePlayers({to});
        return false;
    };
    GameSetup::launch();
    EXPECT_EQ(ui.sent, QStringList({"2 17 "})) << "Bob is no longer a player to call it off for";
    EXPECT_EQ(game().players, QVector<Profile>({user()}));
    EXPECT_NE(game().status, GS::inProgress);

    // A hosted saved game that can no longer be read at the launch.
    from(online("3"), GM::joinRequest, "1");
    from(online("3"), GM::countryChoice, choice("3", 4, true));
    ASSERT_TRUE(game().isLaunchable());
    game().myFile = QStringLiteral("/no/such/saved/game");
    ui.deliver = nullptr;
    ui.sent.clear();
    ui.shown.clear();
    GameSetup::launch();
    EXPECT_EQ(ui.sent, QStringList({"3 17 ", "3 18 "}));
    ASSERT_FALSE(ui.shown.isEmpty());
    EXPECT_TRUE(ui.shown[0].startsWith("alert ")) << ui.shown[0].toStdString();
    EXPECT_FALSE(ui.shown.contains("lobby hidden"));
}

TEST_F(GameSetupTest, AJoinedCopyHidesTheLobbyOnlyOnceTheHostsGameStands) {
    // A saved game of the fixture world for the host to send.
    WorldFixture::startFreshGame();
    const QByteArray saved = game().savedGameBytes();
    BrimholtGlobals::game.reset();
    joinBobsGame({{"2", {0, 1, 2, 3}, 0}});
    from(online("2"), GM::countryChoice, choice("1", 4, true));
    from(online("2"), GM::prepareLaunch, QByteArray());
    ASSERT_EQ(game().status, GS::notStarted);
    ui.shown.clear();

    // What cannot be read is told, and the lobby stays where it is.
    from(online("2"), GM::launch, saved.left(saved.size() / 2));
    EXPECT_EQ(alerts(), QStringList({"The game sent by its host could not be read."}));
    EXPECT_FALSE(ui.shown.contains("lobby hidden")) << ui.shown.join(",").toStdString();
    EXPECT_EQ(game().status, GS::notStarted);

    // A sound game is put in play, its map window opened, before the lobby goes.
    ui.shown.clear();
    from(online("2"), GM::launch, saved);
    EXPECT_EQ(ui.shown, QStringList({"map window", "lobby hidden"}));
    EXPECT_EQ(game().turnCount, 1);
    BrimholtGlobals::game->terminate(true);
    BrimholtGlobals::turnTaker.reset();
}

TEST_F(GameSetupTest, LostPlayersLeaveTheSetUpOrEndTheGame) {
    struct Case {
        const char* what;
        bool hosting;
        const char* lost;
        bool loggedIn;
        int status;
        QStringList players;
        QString alert;
        QString notice; // the quit this copy queues for itself
    };
    const Case cases[] = {
        {"a player, on the host", true, "3", true, GS::notStarted, {"Ann", "Bob"}, "", ""},
        {"a player, on a joined copy", false, "3", true, GS::notStarted, {"Bob", "Ann"}, "", ""},
        {"the host", false, "2", true, GS::notStarted, {}, "Communication with the user \"Bob\" has been interrupted.", ""},
        {"the host, with this copy logged out", false, "2", false, GS::notStarted, {}, "", ""},
        {"a player after the launch", true, "3", true, GS::inProgress, {"Ann", "Bob", "Cat"}, "",
         "45 Communication with the player \"Cat\" has been interrupted."},
    };
    for (const Case& c : cases) {
        auto g = std::make_shared<GameInstance>(true);
        const Profile bob = online("2"), cat = online("3");
        g->players = c.hosting ? QVector<Profile>{user(), bob, cat} : QVector<Profile>{bob, user(), cat};
        g->status = c.status;
        user()->isHosting = c.hosting;
        bob->isHosting = !c.hosting;
        BrimholtGlobals::game = g;
        user()->serverID = c.loggedIn ? QStringLiteral("1") : QString();
        queue.alertQueue.clear();
        applied.clear();
        GameSetup::losePlayers({online(c.lost)});
        QStringList names;
        if (BrimholtGlobals::game)
            for (const auto& p : game().players) names << p->userName;
        EXPECT_EQ(names, c.players) << c.what;
        EXPECT_EQ(alerts(), c.alert.isEmpty() ? QStringList() : QStringList({c.alert})) << c.what;
        EXPECT_EQ(applied.size(), c.notice.isEmpty() ? 0 : 1) << c.what;
        if (!c.notice.isEmpty() && !applied.isEmpty()) {
            EXPECT_TRUE(applied[0].startsWith(c.notice)) << c.what;
        }
        BrimholtGlobals::game.reset();
    }
}

TEST_F(GameSetupTest, TheServerIsToldTheSetUpsMembersAtOnceWheneverOneJoinsOrLeaves) {
    // From then on anyone else is a stranger to the local user at the
    // server: a crowd has only the strangers' small share of its line. The
    // local user is named first (Ann, 1), alone too: a host no one has
    // joined yet is guarded as well.
    struct Step {
        const char* what;
        std::function<void()> act;
        QString named;
    };
    const Step steps[] = {
        {"Ann hosts alone", [] { GameSetup::hostNewGame(); }, "1"},
        {"Bob let in", [] { from(online("2"), GM::joinRequest, "1"); }, "1,2"},
        {"Cat let in", [] { from(online("3"), GM::joinRequest, "1"); }, "1,2,3"},
        {"a refused joiner", [] { from(online("3"), GM::joinRequest, "1"); }, "1,2,3"},
        {"Bob leaves", [] { from(online("2"), GM::leaving, ""); }, "1,3"},
        {"Dan let in", [] { from(online("4"), GM::joinRequest, "1"); }, "1,3,4"},
        {"Cat lost", [] { GameSetup::losePlayers({online("3")}); }, "1,4"},
        {"Ann leaves", [] { GameSetup::leave(); }, ""},
        {"Ann welcomed by Bob with Cat", [this] { joinBobsGame({{"2", {}, 0}, {"3", {}, 0}}); }, "1,2,3"},
        {"Dan joins Bob's", [] { from(online("2"), GM::playerJoined, SetupMessages::encodePlayerJoined({"4", 1})); }, "1,2,3,4"},
        {"Cat leaves Bob's", [] { from(online("3"), GM::leaving, ""); }, "1,2,4"},
        {"Bob, the host, leaves", [] { from(online("2"), GM::leaving, ""); }, ""},
    };
    QString told; // what the server was last told
    for (const Step& step : steps) {
        ui.named.clear();
        step.act();
        if (!ui.named.isEmpty()) told = ui.named.last();
        EXPECT_EQ(told, step.named) << step.what;
    }
}

TEST_F(GameSetupTest, AHostNamesAJoinerToTheServerBeforeItsWelcomeGoes) {
    // The joiner's acknowledgement and first choice then come as a
    // member's, not within a share a crowd may fill. A welcome not delivered
    // takes the joiner out of the names again.
    for (const bool delivered : {true, false}) {
        hostWith({"3"});
        QString namedAtWelcome = "none";
        ui.deliver = [&](const Profile&, int kind) {
            if (kind == GM::joinReply) namedAtWelcome = ui.named.isEmpty() ? "none" : ui.named.last();
            return kind != GM::joinReply || delivered;
        };
        ui.named.clear();
        from(online("2"), GM::joinRequest, "1");
        EXPECT_EQ(namedAtWelcome, "1,3,2") << delivered;
        EXPECT_EQ(ui.named.last(), delivered ? "1,3,2" : "1,3") << delivered;
        EXPECT_EQ(game().players.contains(online("2")), delivered);
        ui.deliver = nullptr;
        BrimholtGlobals::game.reset();
    }
}
