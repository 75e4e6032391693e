// The game's network side without a network: who plays what here, sending to
// the other players, joinable and launchable games, players who left, the
// game-info block, and the event queue's order.
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "core/StandardGlobals.h"
#include "game/ChatText.h"
#include "game/DropLog.h"
#include "game/EventMgmtTimer.h"
#include "game/GameInfoBlock.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "game/GamerProfile.h"
#include "game/MessageFreshness.h"
#include "game/NetworkingGlobals.h"
#include "game/StrangerShare.h"
#include "support/TestSupport.h"
#include "wire/RelayEnvelope.h"

#include <QSet>
#include <QThread>
#include <functional>

#include <gtest/gtest.h>

namespace {

using Profile = std::shared_ptr<GamerProfile>;

struct NetUi : GameUi {
    QStringList sent;        // "serverID kind body"
    QStringList dispatched;  // "kind body"
    QStringList shown;       // alerts and hidden windows, in order
    QSet<QString> unreachable;
    bool modal = false;
    bool blocker = false;
    int stackPref = AutoStack::ifOverlapping;

    bool sendToGamer(const Profile& to, int kind, const QByteArray& body) override {
        sent << QStringLiteral("%1 %2 %3").arg(to->serverID).arg(kind).arg(QString::fromUtf8(body));
        return !unreachable.contains(to->serverID);
    }
    bool frontWindowIsMovableModal() override { return modal; }
    bool inputBlockerInFront() override { return blocker; }
    void hideFrontWindow() override {
        shown << "hide";
        modal = false;
    }
    void gameAlertNotify(const QString& m, const QString& e, int icon) override { shown << m; }
    int autoStackPref() override { return stackPref; }
};

Profile profile(const QString& id, const QString& name, QVector<int> powers = {}) {
    auto p = std::make_shared<GamerProfile>();
    p->serverID = id;
    p->userName = name;
    p->appID = 2;
    p->countries = std::move(powers);
    return p;
}

class NetworkGame : public ::testing::Test {
protected:
    void SetUp() override {
        BrimholtGlobals::registerUi(&ui);
        NetworkingGlobals::user = profile("1", "Ann");
        NetworkingGlobals::profiles.clear();
        game = std::make_shared<GameInstance>(true);
        BrimholtGlobals::game = game;
    }
    void TearDown() override {
        BrimholtGlobals::game.reset();
        NetworkingGlobals::user.reset();
        NetworkingGlobals::profiles.clear();
        BrimholtGlobals::registerUi(nullptr);
    }
    Profile online(const QString& id, const QString& name, QVector<int> powers = {}) {
        auto p = profile(id, name, std::move(powers));
        NetworkingGlobals::profiles.append(p);
        return p;
    }
    NetUi ui;
    std::shared_ptr<GameInstance> game;
};

} // namespace

TEST(NetworkingGlobals, ClassifiersFollowTheTableOfKinds) {
    using namespace NetworkingGlobals;
    for (int kind : {0, 9, 48, 99, -1}) {
        EXPECT_FALSE(requiresAcknowledgement(kind)) << kind;
        EXPECT_FALSE(isGameSpecific(kind)) << kind;
        EXPECT_FALSE(isGameActionMsg(kind)) << kind;
    }
    for (int kind : {11, 16, 18, 19, 40, 45, 46, 47}) EXPECT_FALSE(requiresAcknowledgement(kind)) << kind;
    for (int kind = GM::first; kind <= GM::last; ++kind) {
        if (isGameActionMsg(kind)) {
            EXPECT_TRUE(isGameSpecific(kind)) << kind;
        }
        EXPECT_EQ(isGameSpecific(kind), kind >= 12 && kind <= 45) << kind;
        EXPECT_EQ(isGameActionMsg(kind), (kind >= 21 && kind <= 39) || kind == 41 || kind == 42) << kind;
    }
}

TEST(NetworkingGlobals, TheServerSettingNamesAHostAndAPortOrNoPortAtAll) {
    struct Case {
        const char* setting;
        const char* host;
        uint16_t port; // 0: no server is looked for
    } const cases[] = {
        {"", "127.0.0.1", 1844},
        {"  games.example.org ", "games.example.org", 1844},
        {"games.example.org:1850", "games.example.org", 1850},
        {":1850", "127.0.0.1", 1850},
        {"::1", "::1", 1844},
        {"[::1]", "::1", 1844},
        {"[::1]:1850", "::1", 1850},
        {"[fe80::1%eth0]:65535", "fe80::1%eth0", 65535},
        // A port mistyped is no reason to reach whatever listens on 1844.
        {"games.example.org:99999", "games.example.org", 0},
        {"games.example.org:0", "games.example.org", 0},
        {"games.example.org:18a4", "games.example.org", 0},
        {"games.example.org:", "games.example.org", 0},
        {"[::1]1850", "::1", 0},
        {"[::1", "", 0},
    };
    for (const Case& c : cases) {
        const NetworkingGlobals::ServerAddress a = NetworkingGlobals::serverAddress(QString::fromUtf8(c.setting));
        EXPECT_EQ(a.host, QString::fromUtf8(c.host)) << c.setting;
        EXPECT_EQ(a.port, c.port) << c.setting;
    }
}

TEST_F(NetworkGame, ProfilesAreFoundByServerIdOnly) {
    auto bob = online("2", "Bob");
    EXPECT_EQ(NetworkingGlobals::getProfile("1"), NetworkingGlobals::user);
    EXPECT_EQ(NetworkingGlobals::getProfile("2"), bob);
    EXPECT_EQ(NetworkingGlobals::getProfile("Bob"), nullptr);
    EXPECT_EQ(NetworkingGlobals::getProfile("3"), nullptr);
    bob->destroySelf();
    EXPECT_EQ(NetworkingGlobals::getProfile("2"), nullptr);
    NetworkingGlobals::user->destroySelf(); // not listed: nothing to remove
    EXPECT_EQ(NetworkingGlobals::getProfile("1"), NetworkingGlobals::user);
}

TEST_F(NetworkGame, DestroyingAProfileTellsItsChatWindow) {
    struct Window : ChatWindowLink {
        int left = 0, fronted = 0;
        void partnerLeft() override { ++left; }
        void bringToFront() override { ++fronted; }
    } window;
    auto bob = online("2", "Bob");
    bob->msgWin = &window;
    bob->showMessageWindow();
    EXPECT_EQ(window.fronted, 1);
    bob->destroySelf();
    EXPECT_EQ(window.left, 1);
    EXPECT_EQ(bob->msgWin, nullptr);
}

TEST_F(NetworkGame, HotSeatGamesPlayEveryPowerHereAndSendNothing) {
    GameInstance local(false);
    for (int p = 0; p < 5; ++p) {
        EXPECT_TRUE(local.locallyControlled(p));
        EXPECT_EQ(local.controllerOf(p), nullptr);
    }
    EXPECT_TRUE(local.sendToAllPlayers(GM::phaseButton, "1"));
    EXPECT_TRUE(ui.sent.isEmpty());
}

TEST_F(NetworkGame, SendsGoToEveryOtherPlayerLastJoinedFirst) {
    auto bob = online("2", "Bob"), cat = online("3", "Cat");
    game->players = {bob, NetworkingGlobals::user, cat}; // Bob hosts; this is Ann's machine
    EXPECT_TRUE(game->sendToAllPlayers(GM::phaseButton, "2"));
    EXPECT_EQ(ui.sent, QStringList({"3 21 2", "2 21 2"}));
}

TEST_F(NetworkGame, AnUnacknowledgedSendIsReportedAsFailed) {
    auto bob = online("2", "Bob"), cat = online("3", "Cat");
    game->players = {NetworkingGlobals::user, bob, cat};
    ui.unreachable = {"3"};
    EXPECT_FALSE(game->sendToAllPlayers(GM::pieceMove, "x"));
    EXPECT_EQ(ui.sent.size(), 2); // Bob is still told
}

TEST_F(NetworkGame, ASendFailsWhenTheGameIsDroppedMeanwhile) {
    struct DroppingUi : NetUi {
        bool sendToGamer(const Profile& to, int kind, const QByteArray& body) override {
            NetUi::sendToGamer(to, kind, body);
            BrimholtGlobals::game.reset();
            return true;
        }
    } dropping;
    BrimholtGlobals::registerUi(&dropping);
    auto bob = online("2", "Bob"), cat = online("3", "Cat");
    game->players = {NetworkingGlobals::user, bob, cat};
    EXPECT_FALSE(game->sendToAllPlayers(GM::phaseButton, "1"));
    EXPECT_EQ(dropping.sent.size(), 2);
    // A game no longer under way sends nothing.
    EXPECT_FALSE(game->sendToAllPlayers(GM::phaseButton, "2"));
    EXPECT_EQ(dropping.sent.size(), 2);
}

TEST_F(NetworkGame, JoinableAndLaunchable) {
    struct Case {
        const char* what;
        bool hosting;
        QVector<QVector<int>> powers; // per player, the host first
        bool joinable, launchable;
    };
    const Case cases[] = {
        {"four players, four powers", true, {{0}, {1}, {2}, {3}}, true, false},
        {"five players", true, {{0}, {1}, {2}, {3}, {}}, false, false},
        {"fewer players holding all five", true, {{0, 1, 2}, {3, 4}}, false, true},
        {"five taken, one player holding none", true, {{0, 1, 2, 3, 4}, {}}, false, false},
        {"the host alone holding all five", true, {{0, 1, 2, 3, 4}}, false, true},
        {"not hosting", false, {{0}, {1}}, false, false},
    };
    for (const Case& c : cases) {
        game->players.clear();
        NetworkingGlobals::user->isHosting = c.hosting;
        NetworkingGlobals::user->countries = c.powers[0];
        game->players.append(NetworkingGlobals::user);
        for (qsizetype i = 1; i < c.powers.size(); ++i)
            game->players.append(online(QString::number(i + 1), "P", c.powers[i]));
        EXPECT_EQ(game->isJoinable(), c.joinable) << c.what;
        EXPECT_EQ(game->isLaunchable(), c.launchable) << c.what;
    }
}

TEST_F(NetworkGame, ControlAndStackingFollowThePlayers) {
    NetworkingGlobals::user->countries = {1};
    auto bob = online("2", "Bob", {0, 3});
    bob->autoStackPref = AutoStack::territoryWide;
    game->players = {NetworkingGlobals::user, bob};
    EXPECT_TRUE(game->locallyControlled(1));
    EXPECT_FALSE(game->locallyControlled(0));
    EXPECT_EQ(game->controllerOf(3), bob);
    EXPECT_EQ(game->controllerOf(4), nullptr);
    EXPECT_EQ(game->autoStackPrefOf(0), AutoStack::territoryWide);
    EXPECT_EQ(game->autoStackPrefOf(1), ui.stackPref);
    game->whoseTurn = 0;
    EXPECT_FALSE(game->turnIsLocal());
    EXPECT_TRUE(game->sendToPlayerOf(3, GM::selectFighter, "9"));
    EXPECT_TRUE(game->sendToPlayerOf(1, GM::selectFighter, "9")); // this machine's own power: nothing sent
    EXPECT_EQ(ui.sent, QStringList({"2 38 9"}));
}

TEST_F(NetworkGame, LostPlayersAreNeverTheLocalUserAndNotAfterTheEnd) {
    // The local user is never among the users online, and never lost.
    auto bob = online("2", "Bob"), cat = online("3", "Cat");
    const QVector<Profile> all{NetworkingGlobals::user, bob, cat};
    game->players = all;
    cat->destroySelf();
    game->status = GS::gameOver;
    game->checkForLostPlayers();
    EXPECT_EQ(game->players, all) << "a game over loses no one";
    game->status = GS::inProgress;
    game->aborting = true;
    game->checkForLostPlayers();
    EXPECT_EQ(game->players, all) << "an aborting game loses no one";
    game->status = GS::notStarted;
    game->aborting = false;
    game->checkForLostPlayers();
    EXPECT_EQ(game->players, QVector<Profile>({NetworkingGlobals::user, bob})) << "in the set-up, Cat leaves it";
}

TEST_F(NetworkGame, GameInfoBlockBytesAsTheJoinerReadsThem) {
    NetworkingGlobals::user->serverID = "17";
    NetworkingGlobals::user->countries = {1, 3};
    NetworkingGlobals::user->autoStackPref = AutoStack::never; // the host's current preference wins
    game->players = {NetworkingGlobals::user};
    game->title = "T";
    NiceMemoryBlock block;
    game->flattenGameInfo(block);
    EXPECT_EQ(block.allData(), bytes({1, 'T', 0, 0, 2, '1', '7', 0, 1, 0, 1, 0, 3, 0, 1}));

    auto noPowers = online("5", "Eve");
    game->players.append(noPowers);
    NiceMemoryBlock two;
    game->flattenGameInfo(two);
    EXPECT_EQ(two.allData().right(6), bytes({1, '5', 0xFF, 0xFF, 0, 0}));
}

TEST_F(NetworkGame, AJoinerReadsTheGameInfoBlockWholeOrChangesNothing) {
    auto host = online("17", "Hal");
    auto other = online("18", "Ozzie", {4});
    NiceMemoryBlock good;
    writeGameInfo(good, {"Hal's Game", true, false, {{"17", {1, 3}, 2}, {"18", {0}, 1}}});
    GameInstance joined(true);
    NiceMemoryBlock in(good.allData());
    ASSERT_TRUE(joined.populateGameInfo(in));
    EXPECT_EQ(joined.title, "Hal's Game");
    EXPECT_TRUE(joined.dontLimitComplexes);
    EXPECT_EQ(joined.players, QVector<Profile>({host, other}));
    EXPECT_TRUE(host->isHosting);
    EXPECT_FALSE(other->isHosting);
    EXPECT_EQ(other->countries, QVector<int>({0}));
    EXPECT_EQ(host->autoStackPref, 2);

    // The second player has left: the first is not touched either.
    host->countries.clear();
    host->isHosting = false;
    NiceMemoryBlock gone;
    writeGameInfo(gone, {"G", false, false, {{"17", {2}, 0}, {"99", {0}, 0}}});
    GameInstance notJoined(true);
    NiceMemoryBlock in2(gone.allData());
    EXPECT_FALSE(notJoined.populateGameInfo(in2));
    EXPECT_TRUE(host->countries.isEmpty());
    EXPECT_FALSE(host->isHosting);
    EXPECT_TRUE(notJoined.players.isEmpty());
    EXPECT_TRUE(notJoined.title.isEmpty());
}

TEST(GameInfoBlock, BlocksNoHostWritesAreRefused) {
    const QByteArray head = bytes({1, 'T', 0, 0});
    const std::pair<QByteArray, const char*> cases[] = {
        {bytes({1, 'T', 0}), "cut before the rules"},
        {head, "no players"},
        {head + bytes({2, '1', '7', 0}), "cut inside a record"},
        {head + bytes({2, '1', '7', 0, 0, 0, 1}), "cut before the stacking"},
        {head + bytes({2, '1', '7', 0, 0, 0, 7, 0, 0}), "power 7"},
        {head + bytes({2, '1', '7', 0, 5}), "six powers"},
        {head + bytes({2, '1', '7', 0xFF, 0xFE, 0, 0}), "bound -2"},
        {head + bytes({2, '1', '7', 0xFF, 0xFF, 0, 3}), "stacking 3"},
        {head + bytes({2, 'x', '7', 0xFF, 0xFF, 0, 0}), "server id not digits"},
        {head + bytes({1, '1', 0, 0, 0, 2, 0, 0, 1, '2', 0, 0, 0, 2, 0, 0}), "one power, two players"},
        {head + bytes({1, '1', 0xFF, 0xFF, 0, 0, 1, '1', 0xFF, 0xFF, 0, 0}), "one player twice"},
        {bytes({1, 'T', 2, 0, 1, '1', 0xFF, 0xFF, 0, 0}), "a flag of 2"},
        {bytes({2, 'T', 0x0A, 0, 0, 1, '1', 0xFF, 0xFF, 0, 0}), "a line end in the title"},
        {bytes({4, 0xE2, 0x80, 0xAE, 'T', 0, 0, 1, '1', 0xFF, 0xFF, 0, 0}), "a right-to-left override in the title"},
        {bytes({2, 'T', ',', 0, 0, 1, '1', 0xFF, 0xFF, 0, 0}), "a comma in the title"},
    };
    for (const auto& [body, why] : cases) {
        NiceMemoryBlock in(body);
        EXPECT_THROW(readGameInfo(in), ReadError) << why;
    }
}

// --- The event queue.

class EventQueue : public NetworkGame {
protected:
    void SetUp() override {
        NetworkGame::SetUp();
        // Each test starts with the log's whole budget.
        DropLog::forget();
        game->status = GS::inProgress;
        queue.apply = [this](const Profile&, int kind, const QByteArray& body) {
            ui.dispatched << QStringLiteral("%1 %2").arg(kind).arg(QString::fromUtf8(body));
        };
    }
    EventMgmtTimer queue;
};

TEST_F(EventQueue, AMessageIsAppliedAtOnceWhenNothingIsInTheWay) {
    queue.queueGamerMsg(nullptr, GM::phaseButton, "1");
    EXPECT_EQ(ui.dispatched, QStringList({"21 1"}));
    EXPECT_FALSE(queue.isActive());
}

TEST_F(EventQueue, MessagesWaitBehindTheBlockerAndKeepTheirOrder) {
    ui.blocker = true;
    queue.queueGamerMsg(nullptr, GM::phaseButton, "1");
    queue.Event_Action();
    EXPECT_TRUE(ui.dispatched.isEmpty());
    ui.blocker = false;
    queue.queueGamerMsg(nullptr, GM::phaseButton, "2"); // behind the first, though nothing is in the way now
    EXPECT_TRUE(ui.dispatched.isEmpty());
    queue.Event_Action();
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"21 1", "21 2"}));
    EXPECT_FALSE(queue.isActive());
}

TEST_F(EventQueue, MessagesWaitUntilTheLocalActionIsDone) {
    queue.beginLocalAction();
    queue.queueGamerMsg(nullptr, GM::pieceMove, "m");
    queue.Event_Action();
    EXPECT_TRUE(ui.dispatched.isEmpty());
    queue.endLocalAction();
    EXPECT_TRUE(queue.isActive());
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"26 m"}));
}

TEST_F(EventQueue, ARocketAttackPutsTheAlertAsideAndDropsWaitingAlerts) {
    queue.notify("one", "", -1);
    ui.modal = true; // the alert on the screen
    queue.queueGamerMsg(nullptr, GM::rocketAttack, "r");
    EXPECT_TRUE(queue.alertQueue.isEmpty());
    EXPECT_EQ(ui.shown, QStringList({"hide"}));
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"30 r"}));
}

TEST_F(EventQueue, ARevertDropsEverythingWaitingAndInterruptsTheGame) {
    ui.blocker = true;
    queue.queueGamerMsg(nullptr, GM::phaseButton, "1");
    queue.queueGamerMsg(nullptr, GM::phaseButton, "2");
    queue.notify("a", "", -1);
    ui.blocker = false;
    queue.queueGamerMsg(nullptr, GM::revert, "file");
    EXPECT_EQ(game->status, GS::interrupted);
    EXPECT_TRUE(queue.alertQueue.isEmpty());
    EXPECT_EQ(ui.dispatched, QStringList({"44 file"}));
}

TEST_F(EventQueue, ARevertThatWaitsKeepsTheLaunchBeforeItAndTheHostsNextActionAfterIt) {
    // A copy still taking in the set-up when the host launches and reverts.
    game->status = GS::notStarted;
    game->iteration = 0;
    queue.apply = [this](const Profile&, int kind, const QByteArray& body) {
        ui.dispatched << QStringLiteral("%1 %2").arg(kind).arg(QString::fromUtf8(body));
        // The launch and the revert each start the game afresh.
        if (kind == GM::launch || kind == GM::revert) {
            game->status = GS::inProgress;
            ++game->iteration;
        }
    };
    ui.blocker = true;
    queue.queueGamerMsg(nullptr, GM::countryChoice, "1,4,True");
    EXPECT_FALSE(queue.gameMayChangeFirst());
    queue.queueGamerMsg(nullptr, GM::launch, "");
    // The link leaves what comes in now to the queue.
    EXPECT_TRUE(queue.gameMayChangeFirst());
    queue.queueGamerMsg(nullptr, GM::chat, "hello");
    queue.queueGamerMsg(nullptr, GM::revert, "file");
    EXPECT_EQ(game->status, GS::notStarted) << "not interrupted before its launch";
    // Sent by the host once the revert was in: launch and revert behind it.
    queue.queueGamerMsg(nullptr, GM::phaseButton, "1", Wire::wireIteration(2));
    // Sent for the position before the revert: out of date when its turn comes.
    queue.queueGamerMsg(nullptr, GM::phaseButton, "2", Wire::wireIteration(1));
    ui.blocker = false;
    for (int tick = 0; tick < 6; ++tick) queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"14 1,4,True", "19 ", "46 hello", "44 file", "21 1"}));
    EXPECT_FALSE(queue.isActive());
    EXPECT_FALSE(queue.gameMayChangeFirst());

    // Under way, a revert interrupts the game at once; what comes in before
    // the revert is in is judged when its turn comes.
    ui.dispatched.clear();
    ui.blocker = true;
    queue.queueGamerMsg(nullptr, GM::phaseButton, "3", Wire::wireIteration(2));
    queue.queueGamerMsg(nullptr, GM::revert, "again");
    EXPECT_EQ(game->status, GS::interrupted);
    EXPECT_TRUE(queue.gameMayChangeFirst());
    queue.queueGamerMsg(nullptr, GM::alertDismissed, "");
    queue.queueGamerMsg(nullptr, GM::phaseButton, "4", Wire::wireIteration(3));
    ui.blocker = false;
    for (int tick = 0; tick < 4; ++tick) queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"44 again", "40 ", "21 4"}));
}

TEST_F(EventQueue, TheHostsUnsavedGameKeepsItsDialogOnAQuit) {
    NetworkingGlobals::user->isHosting = true;
    game->changed = true;
    ui.modal = true;
    queue.queueGamerMsg(nullptr, GM::quit, "Bob");
    EXPECT_TRUE(game->aborting);
    EXPECT_FALSE(ui.shown.contains("hide"));
    queue.Event_Action();
    EXPECT_TRUE(ui.dispatched.isEmpty());
    ui.modal = false;
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"45 Bob"}));
}

TEST_F(EventQueue, OrdinaryMessagesGoOnUnderAModalWindowButAlertsWait) {
    ui.modal = true;
    ui.blocker = true;
    queue.queueGamerMsg(nullptr, GM::phaseButton, "3");
    ui.blocker = false;
    queue.notify("first", "", -1);
    queue.notify("second", "", -1);
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"21 3"}));
    queue.Event_Action();
    EXPECT_TRUE(ui.shown.isEmpty());
    ui.modal = false;
    queue.Event_Action();
    queue.Event_Action();
    EXPECT_EQ(ui.shown, QStringList({"first", "second"}));
    EXPECT_FALSE(queue.isActive());
}

// --- One freshness rule, as a message arrives and at its turn.

namespace {
// The lines the program logs while it lives.
class LogLines {
public:
    LogLines() { previous = qInstallMessageHandler(&LogLines::keep); }
    ~LogLines() {
        qInstallMessageHandler(previous);
        lines().clear();
    }
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; }
    QtMessageHandler previous;
};
} // namespace

TEST_F(EventQueue, OneRuleJudgesWhetherAMessageFitsTheGameAsItArrivesAndAtItsTurn) {
    using MessageFreshness::Moment;
    using MessageFreshness::Verdict;
    auto bob = online("2", "Bob", {Powers::soviet});
    auto dana = online("4", "Dana");
    game->players = {NetworkingGlobals::user, bob};
    game->iteration = 5;
    const uint16_t now = Wire::wireIteration(5), before = Wire::wireIteration(4);
    enum State { underWay, interrupted, ending, noGame };
    struct Case {
        const char* what;
        State state;
        Profile sender;
        int kind;
        std::optional<uint16_t> iteration;
        Verdict arriving, atItsTurn;
    };
    const Case cases[] = {
        {"chat from anyone", noGame, dana, GM::chat, std::nullopt, Verdict::fresh, Verdict::fresh},
        {"an action of this position", underWay, bob, GM::phaseButton, now, Verdict::fresh, Verdict::fresh},
        {"made on this machine", underWay, nullptr, GM::phaseButton, now, Verdict::fresh, Verdict::fresh},
        {"an action of the position before", underWay, bob, GM::phaseButton, before, Verdict::otherIteration,
         Verdict::otherIteration},
        {"from a user who does not play", underWay, dana, GM::phaseButton, now, Verdict::notAPlayer, Verdict::notAPlayer},
        {"for no game", noGame, bob, GM::phaseButton, now, Verdict::noGame, Verdict::noGame},
        {"an action in an interrupted game", interrupted, bob, GM::phaseButton, now, Verdict::interrupted,
         Verdict::interrupted},
        {"a revert in an interrupted game", interrupted, bob, GM::revert, std::nullopt, Verdict::fresh, Verdict::fresh},
        {"a quit in an interrupted game", interrupted, bob, GM::quit, std::nullopt, Verdict::fresh, Verdict::fresh},
        {"a quit in a game ending", ending, bob, GM::quit, std::nullopt, Verdict::gameEnding, Verdict::fresh},
        {"a dismissal in a game ending", ending, bob, GM::alertDismissed, std::nullopt, Verdict::gameEnding,
         Verdict::gameEnding},
    };
    for (const Case& c : cases) {
        game->status = c.state == underWay ? GS::inProgress : GS::interrupted;
        game->aborting = c.state == ending;
        const GameInstance* here = c.state == noGame ? nullptr : game.get();
        EXPECT_EQ(MessageFreshness::judge(here, c.sender, c.kind, c.iteration, Moment::arriving), c.arriving) << c.what;
        EXPECT_EQ(MessageFreshness::judge(here, c.sender, c.kind, c.iteration, Moment::atItsTurn), c.atItsTurn) << c.what;
    }
}

TEST_F(EventQueue, AMessageDroppedAsItArrivesOrAtItsTurnWritesOneLineWithItsKindAndSender) {
    auto bob = online("2", "Bob", {Powers::soviet});
    game->players = {NetworkingGlobals::user, bob};
    game->iteration = 5;
    LogLines log;
    // As it arrives: sent before the undo this copy has taken.
    EXPECT_FALSE(queue.takesIn(bob, GM::phaseButton, Wire::wireIteration(4)));
    EXPECT_EQ(LogLines::lines(),
              QStringList({"a phaseButton message from Bob was dropped: it was sent for another position of the game"}));
    EXPECT_TRUE(queue.takesIn(bob, GM::phaseButton, Wire::wireIteration(5)));
    // At its turn: taken in behind the dice, and an undo came first.
    LogLines::lines().clear();
    ui.blocker = true;
    queue.queueGamerMsg(bob, GM::phaseButton, "1", Wire::wireIteration(5));
    game->iteration = 6;
    ui.blocker = false;
    queue.Event_Action();
    EXPECT_TRUE(ui.dispatched.isEmpty());
    EXPECT_EQ(LogLines::lines(),
              QStringList({"a phaseButton message from Bob was dropped: it was sent for another position of the game"}));
    // One a revert waiting ahead may yet make fit is taken in without a word.
    LogLines::lines().clear();
    ui.blocker = true;
    queue.queueGamerMsg(bob, GM::revert, "file");
    EXPECT_TRUE(queue.takesIn(bob, GM::phaseButton, Wire::wireIteration(7)));
    EXPECT_TRUE(LogLines::lines().isEmpty());
}

// --- The one answer to a message that cannot be applied.

TEST_F(EventQueue, ARefusedMessageIsLoggedOnOneLineWithWhatCameEscaped) {
    auto bob = online("2", "Bob", {Powers::soviet});
    game->players = {NetworkingGlobals::user, bob};
    LogLines log;
    // A body that would end the line, clear a terminal and is no UTF-8.
    GameMessageApply::receive(bob, GM::autoStackPref, "\r\n\x1B[2J\xFF\\");
    ASSERT_EQ(LogLines::lines().size(), 1);
    EXPECT_EQ(LogLines::lines()[0], "a autoStackPref message from Bob was refused: A stacking choice from another "
                                    "player holds \"\\r\\n\\x1B[2J\\xFF\\\\\" for a number.");
}

TEST_F(EventQueue, ARefusedMessageEndsAGameUnderWayOnlyWhenAPlayerSentWhatEveryCopyMustApply) {
    auto bob = online("2", "Bob", {Powers::soviet});
    auto carl = online("3", "Carl", {Powers::germany});
    auto dana = online("4", "Dana"); // online, and plays no part in the game
    game->players = {NetworkingGlobals::user, bob, carl};
    game->whoseTurn = Powers::soviet;
    EventMgmtTimer* const before = std::exchange(NetworkingGlobals::eventManager, &queue);
    const QByteArray notUtf8("\xFF", 1), tooLong(ChatText::maxChars * 4 + 1, 'x');
    // A body that would end a log line and is no UTF-8, where a codec quotes it.
    const QByteArray raw("\r\n\xFF");
    struct Case {
        const char* what;
        Profile sender;
        int kind;
        QByteArray body;
        bool ends;
    };
    const Case cases[] = {
        // What every copy must apply, from a player: the copies part.
        {"a player's action the kind's rule refuses", carl, GM::phaseButton, "1", true},
        {"a player's action its codec refuses", bob, GM::phaseButton, "9", true},
        {"a player's battle step with no battle on the board", bob, GM::diceResults, "1", true},
        {"a player's purchase that does not fit", bob, GM::buyUnit, "x", true},
        {"a player's damaged stacking preference", bob, GM::autoStackPref, raw, true},
        {"a player's answer to an alert with a body", carl, GM::alertDismissed, "x", true},
        // Chat and the set-up leave the game as it was on every copy.
        {"a player's chat that is not UTF-8", bob, GM::chat, notUtf8, false},
        {"a player's chat longer than any sender writes", bob, GM::chat, tooLong, false},
        {"a player's farewell with a body", bob, GM::leaving, "x", false},
        {"a player's title change the kind's rule refuses", bob, GM::titleChanged, "Title", false},
        // A user who does not play reaches no other copy's game.
        {"a stranger's chat that is not UTF-8", dana, GM::chat, notUtf8, false},
        {"a stranger's chat longer than any sender writes", dana, GM::chat, tooLong, false},
        {"a stranger's damaged join request", dana, GM::joinRequest, raw, false},
        {"a stranger's game action", dana, GM::phaseButton, "1", false},
        {"a stranger's stacking preference", dana, GM::autoStackPref, "1", false},
    };
    for (const Case& c : cases) {
        for (const int status : {GS::inProgress, GS::notStarted}) {
            ui.dispatched.clear();
            game->status = status;
            // Each case with the log's whole budget: it is the line asked here.
            DropLog::forget();
            LogLines log;
            GameMessageApply::receive(c.sender, c.kind, c.body);
            // One line, whatever follows, with what came escaped.
            ASSERT_EQ(LogLines::lines().size(), 1) << c.what << ": " << LogLines::lines().join(" / ").toStdString();
            const QString line = LogLines::lines()[0];
            EXPECT_TRUE(line.startsWith(QStringLiteral("a %1 message from %2 was refused: ")
                                            .arg(QLatin1String(messageKind(c.kind)->name), c.sender->userName)))
                << c.what << ": " << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')) ||
                         line.contains(QChar(QChar::ReplacementCharacter)))
                << c.what << ": " << line.toStdString();
            if (!c.ends || status == GS::notStarted) {
                EXPECT_TRUE(ui.dispatched.isEmpty()) << c.what << (c.ends ? ": logged only before the launch" : ": only logged");
                continue;
            }
            ASSERT_EQ(ui.dispatched.size(), 1) << c.what;
            EXPECT_TRUE(ui.dispatched[0].startsWith(QStringLiteral("45 A message from \"%1\" could not be applied")
                                                        .arg(c.sender->userName)))
                << c.what << ": " << ui.dispatched[0].toStdString();
        }
    }
    NetworkingGlobals::eventManager = before;
}

TEST_F(EventQueue, ARevertOrRestartThisCopyCannotFollowEndsTheGame) {
    auto bob = online("2", "Bob", {Powers::soviet});
    game->players = {bob, NetworkingGlobals::user};
    EventMgmtTimer* const before = std::exchange(NetworkingGlobals::eventManager, &queue);
    // The queue has marked the game interrupted as it took the message in.
    for (const int kind : {GM::revert, GM::restart}) {
        ui.dispatched.clear();
        game->status = GS::interrupted;
        game->aborting = false;
        GameMessageApply::refuse(bob, kind, "the game could not be read");
        ASSERT_EQ(ui.dispatched.size(), 1) << kind;
        EXPECT_TRUE(ui.dispatched[0].startsWith(QStringLiteral("45 A message from \"Bob\" could not be applied")))
            << ui.dispatched[0].toStdString();
    }
    // A quit already on its way is not followed by another.
    ui.dispatched.clear();
    GameMessageApply::refuse(bob, GM::revert, "again");
    EXPECT_TRUE(ui.dispatched.isEmpty());
    NetworkingGlobals::eventManager = before;
}

// --- What users who play no part in the game may cost it.

TEST_F(EventQueue, AStrangersMessagesNeverWaitAheadOfThePlayers) {
    auto bob = online("2", "Bob", {Powers::soviet});
    auto dana = online("4", "Dana"); // online, and plays no part in the game
    game->players = {NetworkingGlobals::user, bob};
    ui.blocker = true; // dice roll here
    queue.queueGamerMsg(bob, GM::phaseButton, "1");
    queue.queueGamerMsg(dana, GM::chat, "hello");
    // A request this copy can only refuse is answered at once, dice or not.
    queue.queueGamerMsg(dana, GM::joinRequest, "1");
    EXPECT_EQ(ui.dispatched, QStringList({"10 1"}));
    queue.queueGamerMsg(bob, GM::phaseButton, "2");
    EXPECT_EQ(queue.gameMsgQueue.size(), 2);
    EXPECT_EQ(queue.strangersQueue.size(), 1);
    // Once nothing is in the way, every game message waiting is applied on
    // one tick; the stranger's chat comes after them all.
    ui.blocker = false;
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"10 1", "21 1", "21 2"}));
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"10 1", "21 1", "21 2", "46 hello"}));
    EXPECT_FALSE(queue.isActive());
    // With nothing waiting, the stranger's chat is shown as it comes.
    queue.queueGamerMsg(dana, GM::chat, "again");
    EXPECT_EQ(ui.dispatched.last(), "46 again");
}

TEST_F(EventQueue, AJoinRequestIsTakenOnceARequesterInAFewSecondsAndRepeatsCostTheLogAFewLines) {
    auto dana = online("4", "Dana");
    game->players = {NetworkingGlobals::user};
    // A gap no busy machine can outlast in the flood below; the time on is
    // made by shortening it.
    EventMgmtTimer::joinAnswerGapMs = 60'000;
    struct Restore {
        ~Restore() { EventMgmtTimer::joinAnswerGapMs = EventMgmtTimer::joinAnswerGapDefaultMs; }
    } restore;
    LogLines log;
    ASSERT_TRUE(queue.takesIn(dana, GM::joinRequest, std::nullopt));
    queue.queueGamerMsg(dana, GM::joinRequest, "1");
    EXPECT_EQ(ui.dispatched, QStringList({"10 1"}));
    EXPECT_TRUE(LogLines::lines().isEmpty());
    // A flood of repeats: none acknowledged, past the stranger's share none
    // even looked at, and the log takes its sender's few lines, not one a
    // request.
    for (int i = 0; i < 10000; ++i) ASSERT_FALSE(queue.takesIn(dana, GM::joinRequest, std::nullopt));
    ASSERT_FALSE(LogLines::lines().isEmpty());
    EXPECT_EQ(LogLines::lines()[0], "a joinRequest message from Dana was dropped: its sender asked a moment ago");
    EXPECT_EQ(LogLines::lines().last(),
              "a joinRequest message from Dana was dropped: its sender plays no part in the game and sent more than its share");
    EXPECT_LE(LogLines::lines().size(), DropLog::senderBurstLines);
    // Another requester is answered all the same.
    auto erin = online("5", "Erin");
    EXPECT_TRUE(queue.takesIn(erin, GM::joinRequest, std::nullopt));
    // Some time on, with the share given back and the gap passed, Dana may
    // ask again, and a repeat then is dropped again.
    QThread::msleep(StrangerShare::msPerMessage + 100);
    EventMgmtTimer::joinAnswerGapMs = 0;
    ASSERT_TRUE(queue.takesIn(dana, GM::joinRequest, std::nullopt));
    queue.queueGamerMsg(dana, GM::joinRequest, "1");
    EventMgmtTimer::joinAnswerGapMs = 60'000;
    ASSERT_FALSE(queue.takesIn(dana, GM::joinRequest, std::nullopt));

    // A set-up hosted here that can take a player: the request waits its
    // turn with the set-up's messages, and one from the same user waiting is enough.
    game->status = GS::notStarted;
    NetworkingGlobals::user->isHosting = true;
    auto fay = online("6", "Fay");
    ui.dispatched.clear();
    ui.blocker = true;
    ASSERT_TRUE(queue.takesIn(fay, GM::joinRequest, std::nullopt));
    queue.queueGamerMsg(fay, GM::joinRequest, "2");
    EXPECT_TRUE(ui.dispatched.isEmpty());
    EXPECT_FALSE(queue.takesIn(fay, GM::joinRequest, std::nullopt));
    ui.blocker = false;
    queue.Event_Action();
    EXPECT_EQ(ui.dispatched, QStringList({"10 2"}));
}

// Asked again a moment after a refusal, a request the set-up can now take
// is answered: only one that would be refused again is dropped.
TEST_F(EventQueue, AJoinAskedAgainAfterASeatFreedIsAnswered) {
    auto dana = online("4", "Dana");
    game->players = {NetworkingGlobals::user};
    game->status = GS::notStarted;
    NetworkingGlobals::user->isHosting = true;
    NetworkingGlobals::user->countries = {0, 1, 2, 3, 4};
    ASSERT_TRUE(queue.takesIn(dana, GM::joinRequest, std::nullopt));
    queue.queueGamerMsg(dana, GM::joinRequest, "1");
    EXPECT_EQ(ui.dispatched, QStringList({"10 1"})) << "refused as it came";
    EXPECT_FALSE(queue.takesIn(dana, GM::joinRequest, std::nullopt)) << "it would be refused again";
    NetworkingGlobals::user->countries = {0, 1};
    EXPECT_TRUE(queue.takesIn(dana, GM::joinRequest, std::nullopt)) << "a seat has freed";
}

TEST_F(EventQueue, WhatOneUserMayHaveWaitingIsCappedAndAPlayerPastTheCapEndsTheGame) {
    auto bob = online("2", "Bob", {Powers::soviet});
    auto dana = online("4", "Dana");
    game->players = {NetworkingGlobals::user, bob};
    EventMgmtTimer* const before = std::exchange(NetworkingGlobals::eventManager, &queue);
    LogLines log;
    ui.blocker = true;
    // A stranger's chats wait up to its share, long before the cap; past it
    // they are refused, and what waits stays the same however many come.
    for (int i = 0; i < 10000; ++i)
        if (queue.takesIn(dana, GM::chat, std::nullopt, 5)) queue.queueGamerMsg(dana, GM::chat, "hello");
    EXPECT_EQ(queue.strangersQueue.size(), StrangerShare::burst);
    ASSERT_FALSE(LogLines::lines().isEmpty());
    EXPECT_EQ(LogLines::lines()[0],
              "a chat message from Dana was dropped: its sender plays no part in the game and sent more than its share");
    EXPECT_LE(LogLines::lines().size(), DropLog::senderBurstLines);
    // A player's messages wait beside them, to the player's own cap.
    for (int i = 0; i < EventMgmtTimer::mostWaitingPerUser; ++i) {
        ASSERT_TRUE(queue.takesIn(bob, GM::phaseButton, std::nullopt, 1)) << i;
        queue.queueGamerMsg(bob, GM::phaseButton, "1");
    }
    EXPECT_EQ(game->status, GS::inProgress);
    // Past it, the copies can no longer agree: the game ends here.
    EXPECT_FALSE(queue.takesIn(bob, GM::phaseButton, std::nullopt, 1));
    EXPECT_EQ(game->status, GS::interrupted);
    EXPECT_TRUE(game->aborting);
    ui.blocker = false;
    queue.Event_Action();
    ASSERT_FALSE(ui.dispatched.isEmpty());
    EXPECT_TRUE(ui.dispatched[0].startsWith(QStringLiteral("45 A message from \"Bob\" could not be applied")))
        << ui.dispatched[0].toStdString();

    // Bytes count too: one message fits however large, none beside it then.
    game->status = GS::inProgress;
    game->aborting = false;
    queue.gameMsgQueue.clear();
    queue.strangersQueue.clear();
    ui.blocker = true;
    const QByteArray large(EventMgmtTimer::mostWaitingBytesPerUser, 'x');
    auto erin = online("5", "Erin");
    ASSERT_TRUE(queue.takesIn(erin, GM::chat, std::nullopt, large.size()));
    queue.queueGamerMsg(erin, GM::chat, large);
    EXPECT_FALSE(queue.takesIn(erin, GM::chat, std::nullopt, 1));
    NetworkingGlobals::eventManager = before;
}
