// The lobby with the real games server on loopback: this program's user
// (Ann) hosts or joins; bare clients (Bob, Cat) speak the wire protocol as
// other copies would, and forge what a hostile copy might.
#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include <QAction>
#include "app/cheapTrickWindow.h"
#include "app/gameAlert.h"
#include "frontend/chooseRulesWindow.h"
#include "frontend/mainMenu.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/StandardLabel.h"
#include <QEvent>
#include <QFile>
#include <QProcess>
#include "mapwindow/mapWindow.h"
#include "net/CopyWait.h"
#include "support/TestSupport.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QApplication>
#include "app/WindowUi.h"
#include "core/GameMessages.h"
#include "core/NiceMemoryBlock.h"
#include "game/EventMgmtTimer.h"
#include "game/GameGlobals.h"
#include "game/GameInfoBlock.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "pieces/Unit.h"
#include "game/GameInstance.h"
#include "game/GameSetup.h"
#include "game/MessageSender.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/SetupMessages.h"
#include "net/LobbySession.h"
#include "net/LoopbackServer.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/DottedLabel.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardListbox.h"
#include "widgets/StandardTextField.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WidgetKit.h"
#include "wire/RelayEnvelope.h"

#include <gtest/gtest.h>

using namespace Wire;

namespace {

class Lobby : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ShippedWorld::load();
    }
    void SetUp() override {
        // The copies compare their saved bytes, and each keeps a piece's place
        // to the pixel of its own map picture: the host takes the scale the
        // copies in other processes start with, whatever a test before chose.
        scaleBefore = App::instance()->defaultMapSize;
        App::instance()->defaultMapSize = 0;
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::setApplicationDataFolder(dataFolder.path());
        ASSERT_TRUE(server.running());
        before = &BrimholtGlobals::ui();
        BrimholtGlobals::registerUi(&windows);
        ASSERT_TRUE(LobbySession::begin(lobby, server.port));
        ann = NetworkingGlobals::user->serverID.toLatin1();
        b = bob.logIn("Bob");
        c = cat.logIn("Cat");
        bob.autoAck = cat.autoAck = true;
        ASSERT_TRUE(waitFor([] { return NetworkingGlobals::profiles.size() == 2; }));
        // Every alert is answered as a player would, whenever it comes up: one
        // left open would hold the test for good.
        gameAlert::modalHook = [this](gameAlert& alert) {
            told.append(alert.messageField->text());
            (alert.dontSaveButton->isVisible() ? alert.dontSaveButton : alert.okButton)->press();
        };
    }
    void TearDown() override {
        gameAlert::modalHook = nullptr;
        LobbySession::end(lobby);
        qunsetenv("BRIMHOLT_SERVER");
        BrimholtGlobals::registerUi(before);
        App::instance()->defaultMapSize = scaleBefore;
    }
    std::shared_ptr<GamerProfile> profileOf(const QByteArray& id) { return NetworkingGlobals::getProfile(QString::fromLatin1(id)); }
    // A message from a bare client to Ann, carried through the server; waits
    // until Ann has taken it in and applied it, however busy the machine.
    void from(BareClient& who, int kind, const QByteArray& body) {
        std::optional<uint16_t> iteration;
        if (NetworkingGlobals::isGameActionMsg(kind))
            iteration = wireIteration(BrimholtGlobals::game ? BrimholtGlobals::game->iteration : 0);
        who.sendFrame(SM::relay, encodeRelayEnvelope({ann, who.serverID, kind, iteration, body}));
        // The server answers the sender's ping once it has passed the message
        // on to Ann, and Ann's own ping behind it on her connection.
        who.sendFrame(SM::ping, QByteArray());
        ASSERT_TRUE(who.take(SM::pingReply, 30000));
        ASSERT_TRUE(ServerLink::instance().serverSock.getPingResponse());
        // What came while Ann waited for her answer is applied on the queue's next tick.
        EXPECT_TRUE(waitFor([] { return NetworkingGlobals::eventManager->gameMsgQueue.isEmpty(); }));
    }
    // The next game message Ann sent this client, of the kind.
    std::optional<RelayEnvelope> receivedBy(BareClient& who, int kind, int ms = 2000) {
        std::optional<RelayEnvelope> found;
        waitFor(
            [&] {
                for (qsizetype i = 0; i < who.frames.size(); ++i) {
                    if (who.frames[i].kind != SM::relay) continue;
                    const RelayEnvelope e = decodeRelayEnvelope(who.frames[i].body);
                    if (e.kind != kind) continue;
                    who.frames.removeAt(i);
                    found = e;
                    return true;
                }
                return false;
            },
            ms);
        return found;
    }
    void hostWithBob() {
        lobby->newButton->press();
        ASSERT_TRUE(BrimholtGlobals::game);
        from(bob, GM::joinRequest, "1");
        const auto reply = receivedBy(bob, GM::joinReply);
        ASSERT_TRUE(reply);
        NiceMemoryBlock block(reply->body);
        const GameInfoBlock info = readGameInfo(block);
        ASSERT_EQ(info.players.size(), 1);
        EXPECT_EQ(info.players[0].serverID, QString::fromLatin1(ann));
        ASSERT_EQ(BrimholtGlobals::game->players.size(), 2);
    }

    // Ann joins the game Bob hosts, in which Bob holds nothing yet and
    // economic victory is off.
    void joinBobsGame() {
        bob.sendFrame(SM::gameStatus, "Bob's Game");
        ASSERT_TRUE(waitFor([&] { return lobby->gameList->rowCount() == 1; }));
        lobby->gameList->setListIndex(0);
        ASSERT_TRUE(lobby->joinButton->isEnabled());
        NiceMemoryBlock block;
        writeGameInfo(block, {"Bob's Game", false, true, {{QString::fromLatin1(b), {}, 2}}});
        lobby->joinButton->press();
        ASSERT_TRUE(receivedBy(bob, GM::joinRequest));
        from(bob, GM::joinReply, block.allData());
        ASSERT_TRUE(BrimholtGlobals::game);
    }
    // The windows, with the file the player picks scripted.
    struct LobbyWindows : WindowUi {
        QString fileToOpen;
        QString chooseFileToOpen(const QString&) override { return fileToOpen; }
    };
    // Cat joins the game Ann hosts with Bob.
    void catJoins() {
        from(cat, GM::joinRequest, "1");
        ASSERT_TRUE(receivedBy(cat, GM::joinReply));
        ASSERT_EQ(BrimholtGlobals::game->players.size(), 3);
    }
    // The alert has come up here (it may be on its way through the event queue).
    ::testing::AssertionResult shown(const char* text) {
        if (waitFor([&] { return told.contains(QString::fromUtf8(text)); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no alert \"" << text << "\"; shown: " << told.join(QStringLiteral(" | ")).toStdString();
    }
    // Whether the client gets no message of the kind in a short while.
    bool getsNo(BareClient& who, int kind) { return !receivedBy(who, kind, 300); }

    QTemporaryDir dataFolder;
    LoopbackServer server;
    BareClient bob{server.port}, cat{server.port};
    QByteArray ann, b, c;
    LobbyWindows windows;
    QStringList told; // the alerts shown, oldest first
    GameUi* before = nullptr;
    int64_t scaleBefore = 1;
    networkWindow* lobby = nullptr;
};

// Whether the map window stood on screen when the watched window was first
// hidden.
struct MapAtHiding : QObject {
    bool hidden = false, mapShown = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide && !hidden) {
            hidden = true;
            mapShown = mapWindow::existing() && mapWindow::existing()->isVisible();
        }
        return false;
    }
};

} // namespace

TEST_F(Lobby, TheListsShowWhoIsOnlineAndWhoHosts) {
    EXPECT_EQ(lobby->statusField->text(), networkWindow::connectedText);
    EXPECT_EQ(lobby->playerList->rowCount(), 2);
    EXPECT_EQ(lobby->playerList->cell(0, 0), "Bob");
    bob.sendFrame(SM::gameStatus, "Bob's Game");
    ASSERT_TRUE(waitFor([&] { return lobby->gameList->rowCount() == 1; }));
    EXPECT_EQ(lobby->gameList->cell(0, 0), "Bob's Game");
    EXPECT_EQ(lobby->gameList->cell(0, 2), QString::fromLatin1(b));
    bob.sendFrame(SM::gameStatus, QByteArray());
    ASSERT_TRUE(waitFor([&] { return lobby->gameList->rowCount() == 0; }));
}

TEST_F(Lobby, AHostTakesAJoinerAndGrantsEachPowerOnce) {
    hostWithBob();
    EXPECT_EQ(lobby->playerNameField[1]->fullText, "Bob");
    // Ann takes Germany, Bob asks for it too and for the USSR.
    lobby->countryBox[1]->setChecked(true);
    EXPECT_EQ(NetworkingGlobals::user->countries, QVector<int>({1}));
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({QString::fromLatin1(b), 1, true}));
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({QString::fromLatin1(b), 0, true}));
    EXPECT_EQ(profileOf(b)->countries, QVector<int>({0}));
    const auto annsOwn = receivedBy(bob, GM::countryChoice);
    ASSERT_TRUE(annsOwn);
    EXPECT_EQ(annsOwn->body, SetupMessages::encodeCountryChoice({QString::fromLatin1(ann), 1, true}));
    const auto grant = receivedBy(bob, GM::countryChoice);
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->body, SetupMessages::encodeCountryChoice({QString::fromLatin1(b), 0, true}));
    // A repeated join is refused.
    from(bob, GM::joinRequest, "1");
    const auto again = receivedBy(bob, GM::joinReply);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->body.isEmpty());
    EXPECT_EQ(BrimholtGlobals::game->players.size(), 2);
}

TEST_F(Lobby, ForgedMessagesAreRefusedAndChangeNothing) {
    hostWithBob();
    auto& g = *BrimholtGlobals::game;
    const QString title = g.title;
    struct Case {
        const char* what;
        BareClient* who;
        int kind;
        QByteArray body;
    };
    const QString bobID = QString::fromLatin1(b), annID = QString::fromLatin1(ann), catID = QString::fromLatin1(c);
    const Case cases[] = {
        {"a title from a player who does not host", &bob, GM::titleChanged, "Mine now"},
        {"optional rules from a player who does not host", &bob, GM::optionalRules, "True,True"},
        {"a launch from a player who does not host", &bob, GM::launch, QByteArray()},
        {"a power taken for another player", &bob, GM::countryChoice, SetupMessages::encodeCountryChoice({annID, 2, true})},
        {"a power that does not play", &bob, GM::countryChoice, bobID.toLatin1() + ",7,True"},
        {"a power choice without its flag", &bob, GM::countryChoice, bobID.toLatin1() + ",2,Yes"},
        {"a power choice from someone not in the game", &cat, GM::countryChoice,
         SetupMessages::encodeCountryChoice({catID, 3, true})},
        {"a player announced by a player who does not host", &bob, GM::playerJoined, catID.toLatin1() + ",1"},
        {"a join request with a stacking of 9", &cat, GM::joinRequest, "9"},
        {"a phase press from someone not in the game", &cat, GM::phaseButton, "1"},
    };
    for (const Case& c : cases) {
        from(*c.who, c.kind, c.body);
        EXPECT_EQ(g.title, title) << c.what;
        EXPECT_FALSE(g.dontLimitComplexes) << c.what;
        EXPECT_EQ(g.status, GS::notStarted) << c.what;
        EXPECT_EQ(g.players.size(), 2) << c.what;
        EXPECT_TRUE(NetworkingGlobals::user->countries.isEmpty()) << c.what;
        EXPECT_TRUE(profileOf(b)->countries.isEmpty()) << c.what;
        EXPECT_EQ(BrimholtGlobals::game.get(), &g) << c.what;
    }
}

TEST_F(Lobby, APlayerWhoLeavesBeforeTheLaunchLeavesTheSetUp) {
    hostWithBob();
    bob.socket.disconnectFromHost();
    ASSERT_TRUE(waitFor([] { return BrimholtGlobals::game && BrimholtGlobals::game->players.size() == 1; }));
    EXPECT_EQ(lobby->playerNameField.size(), 1);
}

TEST_F(Lobby, AJoinerFollowsItsHost) {
    joinBobsGame();
    auto& g = *BrimholtGlobals::game;
    EXPECT_TRUE(g.noEconVictory);
    EXPECT_EQ(g.players, QVector<std::shared_ptr<GamerProfile>>({profileOf(b), NetworkingGlobals::user}));
    EXPECT_TRUE(profileOf(b)->isHosting);
    EXPECT_FALSE(NetworkingGlobals::user->isHosting);
    // The host grants Ann a power, renames the game and locks the set-up.
    EXPECT_FALSE(lobby->optionalRulesButton->isEnabled()) << "the rules are the host's";
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({QString::fromLatin1(ann), 2, true}));
    EXPECT_EQ(NetworkingGlobals::user->countries, QVector<int>({2}));
    // Ann gives the United Kingdom back: the host hears it, and takes it.
    lobby->countryBox[5 + 2]->setChecked(false);
    const auto release = receivedBy(bob, GM::countryChoice);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->body, SetupMessages::encodeCountryChoice({QString::fromLatin1(ann), 2, false}));
    EXPECT_TRUE(NetworkingGlobals::user->countries.isEmpty());
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({QString::fromLatin1(ann), 2, true}));
    EXPECT_EQ(NetworkingGlobals::user->countries, QVector<int>({2}));
    from(bob, GM::titleChanged, "Grand Game");
    EXPECT_EQ(g.title, "Grand Game");
    EXPECT_EQ(lobby->gameField->text(), "Grand Game");
    EXPECT_EQ(lobby->gameField->font().family(), lobby->eGameField->font().family()) << "one font for the title";
    from(bob, GM::prepareLaunch, QByteArray());
    EXPECT_FALSE(lobby->countryBox[5 + 2]->isEnabled());
    EXPECT_FALSE(lobby->exitButton->isEnabled());
    from(bob, GM::launchAborted, QByteArray());
    EXPECT_TRUE(lobby->countryBox[5 + 2]->isEnabled());
    // The host leaves while a launch is pending: the game is gone, Ann is
    // told and can leave the lobby again.
    from(bob, GM::prepareLaunch, QByteArray());
    EXPECT_FALSE(lobby->backButton->isEnabled());
    from(bob, GM::leaving, QByteArray());
    EXPECT_FALSE(BrimholtGlobals::game);
    EXPECT_TRUE(lobby->backButton->isEnabled());
    EXPECT_TRUE(shown("The game \"Grand Game\" has been canceled by its host."));
}

TEST_F(Lobby, AWelcomeFromAHostNoLongerAwaitedIsAnsweredWithAFarewell) {
    // Ann asks to join Bob's game and, before he answers, Cat's. Both count
    // her in; she goes to Cat's, and Bob's set-up must not keep her.
    bob.sendFrame(SM::gameStatus, "Bob's Game");
    cat.sendFrame(SM::gameStatus, "Cat's Game");
    ASSERT_TRUE(waitFor([&] { return lobby->gameList->rowCount() == 2; }));
    const int bobsRow = lobby->gameList->findIndex(QString::fromLatin1(b), 2);
    const int catsRow = lobby->gameList->findIndex(QString::fromLatin1(c), 2);
    ASSERT_GE(bobsRow, 0);
    ASSERT_GE(catsRow, 0);
    lobby->gameList->setListIndex(bobsRow);
    lobby->joinButton->press();
    ASSERT_TRUE(receivedBy(bob, GM::joinRequest));
    lobby->gameList->setListIndex(catsRow);
    ASSERT_TRUE(lobby->joinButton->isEnabled()) << "no answer yet";
    lobby->joinButton->press();
    ASSERT_TRUE(receivedBy(cat, GM::joinRequest));
    NiceMemoryBlock bobsGame, catsGame;
    writeGameInfo(bobsGame, {"Bob's Game", false, false, {{QString::fromLatin1(b), {}, 1}}});
    writeGameInfo(catsGame, {"Cat's Game", false, false, {{QString::fromLatin1(c), {}, 1}}});
    // Bob's welcome comes first, Cat's after; a refusal from Bob tells no one.
    from(bob, GM::joinReply, bobsGame.allData());
    EXPECT_FALSE(BrimholtGlobals::game) << "Ann waits for Cat";
    from(cat, GM::joinReply, catsGame.allData());
    ASSERT_TRUE(BrimholtGlobals::game);
    EXPECT_EQ(BrimholtGlobals::game->players, QVector<std::shared_ptr<GamerProfile>>({profileOf(c), NetworkingGlobals::user}));
    const auto farewell = receivedBy(bob, GM::leaving);
    ASSERT_TRUE(farewell) << "Bob's set-up would keep Ann for good";
    EXPECT_TRUE(farewell->body.isEmpty());
    EXPECT_TRUE(getsNo(cat, GM::leaving));
    // Bob's request is answered: a welcome from him again is none Ann asked
    // for, and tells no one anything.
    from(bob, GM::joinReply, bobsGame.allData());
    from(bob, GM::joinReply, QByteArray());
    EXPECT_TRUE(getsNo(bob, GM::leaving));
    EXPECT_EQ(MessageSender::hostOf(*BrimholtGlobals::game), profileOf(c));
}

TEST_F(Lobby, AWelcomeNotAskedForSendsNoOneAFarewell) {
    // Cat names herself the host and Bob her player, in the lobby and then
    // while Ann hosts Bob: declined, each would cost Ann a farewell to each.
    NiceMemoryBlock forged;
    writeGameInfo(forged, {"Cat's Game", false, false, {{QString::fromLatin1(c), {}, 1}, {QString::fromLatin1(b), {}, 1}}});
    from(cat, GM::joinReply, forged.allData());
    EXPECT_FALSE(BrimholtGlobals::game);
    EXPECT_TRUE(getsNo(cat, GM::leaving));
    EXPECT_TRUE(getsNo(bob, GM::leaving));
    hostWithBob();
    from(cat, GM::joinReply, forged.allData());
    EXPECT_TRUE(getsNo(cat, GM::leaving));
    EXPECT_TRUE(getsNo(bob, GM::leaving));
    EXPECT_EQ(BrimholtGlobals::game->players, QVector<std::shared_ptr<GamerProfile>>({NetworkingGlobals::user, profileOf(b)}));
    EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
}

TEST_F(Lobby, EscapeLeavesTheLobbyEvenWhileALaunchIsPending) {
    joinBobsGame();
    from(bob, GM::prepareLaunch, QByteArray());
    ASSERT_FALSE(lobby->backButton->isEnabled());
    WidgetKit::waitHook = [](int) {};
    QTest::keyClick(lobby, Qt::Key_Escape);
    WidgetKit::waitHook = nullptr;
    EXPECT_TRUE(receivedBy(bob, GM::leaving));
    EXPECT_FALSE(BrimholtGlobals::game);
    EXPECT_FALSE(NetworkingGlobals::user);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(networkWindow::existing());
    lobby = nullptr;
    if (mainMenu* start = mainMenu::existing()) start->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Lobby, TheHostLaunchesAndAPlayersTurnActionsAreAppliedOnlyFromThePlayerOnTurn) {
    hostWithBob();
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({QString::fromLatin1(b), 0, true}));
    for (int p = 1; p <= 4; ++p) lobby->countryBox[p]->setChecked(true);
    ASSERT_EQ(NetworkingGlobals::user->countries.size(), 4);
    ASSERT_TRUE(lobby->launchButton->isEnabled());
    // On screen, as the start window's Connect leaves it.
    WindowList::instance().show(lobby);
    ASSERT_TRUE(lobby->isVisible());
    MapAtHiding hiding;
    lobby->installEventFilter(&hiding);
    lobby->launchButton->press();
    ASSERT_TRUE(receivedBy(bob, GM::prepareLaunch));
    const auto launch = receivedBy(bob, GM::launch);
    ASSERT_TRUE(launch);
    EXPECT_TRUE(launch->body.isEmpty());
    ASSERT_TRUE(BrimholtGlobals::game);
    GameInstance& g = *BrimholtGlobals::game;
    ASSERT_TRUE(waitFor([&] { return g.status == GS::inProgress; }));
    EXPECT_EQ(g.players.size(), 2);
    EXPECT_FALSE(g.turnIsLocal()); // the USSR is Bob's
    EXPECT_FALSE(lobby->isVisible());
    // Gone before the map stands in its place, the lobby would leave the
    // black backdrop on screen while the game is built.
    EXPECT_TRUE(hiding.hidden && hiding.mapShown) << "the lobby went before the map window was there";
    lobby->removeEventFilter(&hiding);

    // Bob moves his turn on; Cat, who does not play, and a stale iteration change nothing.
    from(cat, GM::phaseButton, "2");
    EXPECT_EQ(g.turnPhase, Phases::purchaseUnits);
    bob.sendFrame(SM::relay, encodeRelayEnvelope({ann, b, GM::phaseButton, wireIteration(g.iteration - 1), "1"}));
    from(bob, GM::phaseButton, "1");
    EXPECT_EQ(g.turnPhase, Phases::combatMovement);
    // Not Bob's turn: his press is refused, and as the copies no longer
    // agree the game ends with the alert that says so.
    g.whoseTurn = Powers::germany;
    g.changed = false;
    from(bob, GM::phaseButton, "3");
    EXPECT_TRUE(shown("A message from \"Bob\" could not be applied to this game."));
    EXPECT_FALSE(BrimholtGlobals::game);
}

TEST_F(Lobby, ASavedGameToHostIsReadWholeOrRefused) {
    hostWithBob();
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({QString::fromLatin1(b), 0, true}));
    for (int p = 1; p <= 4; ++p) lobby->countryBox[p]->setChecked(true);
    lobby->launchButton->press();
    GameInstance& g = *BrimholtGlobals::game;
    ASSERT_TRUE(waitFor([&] { return g.status == GS::inProgress; }));
    const QByteArray saved = g.savedGameBytes();
    const QString good = dataFolder.filePath(QStringLiteral("good.brhsg"));
    const QString damaged = dataFolder.filePath(QStringLiteral("damaged.brhsg"));
    for (const auto& [path, bytes] : {std::pair{good, saved}, std::pair{damaged, saved.left(saved.size() / 2)}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    EXPECT_EQ(GameSetup::readHostedGame(good), saved);
    EXPECT_FALSE(GameSetup::readHostedGame(damaged).has_value());
    EXPECT_TRUE(shown("This file could not be read as a saved game."));
    EXPECT_EQ(g.status, GS::inProgress);

    // Hosted, the saved game keeps the rules it was saved with.
    const QString title = g.title;
    const auto held = BrimholtGlobals::game;
    held->changed = false;
    ASSERT_TRUE(held->quitGame(false, QString()));
    ASSERT_FALSE(BrimholtGlobals::game);
    windows.fileToOpen = good;
    lobby->loadButton->press();
    ASSERT_TRUE(BrimholtGlobals::game);
    EXPECT_EQ(BrimholtGlobals::game->title, title);
    EXPECT_TRUE(lobby->exitButton->isEnabled());
    EXPECT_FALSE(lobby->optionalRulesButton->isEnabled());
}

TEST_F(Lobby, TheHostsOptionalRulesReachEveryPlayer) {
    hostWithBob();
    catJoins();
    ASSERT_TRUE(lobby->optionalRulesButton->isEnabled());
    GameInstance& g = *BrimholtGlobals::game;
    struct Case {
        const char* how;
        bool tick;
        bool ok;
        const char* sent; // nothing when null
        bool noEconVictory;
    } const cases[] = {
        {"OK with nothing ticked", false, true, "False,False", false},
        {"OK after ticking", true, true, "False,True", true},
        {"OK with nothing changed", false, true, "False,True", true},
        {"Cancel after ticking", true, false, nullptr, true},
    };
    for (const Case& c : cases) {
        // The dialog runs its own modal loop, as it does for the player.
        QTimer::singleShot(0, [&] {
            chooseRulesWindow* d = chooseRulesWindow::existing();
            ASSERT_TRUE(d);
            if (c.tick) d->noEconVictoryBox->setChecked(!d->noEconVictoryBox->isChecked());
            (c.ok ? d->okButton : d->cancelButton)->press();
        });
        lobby->optionalRulesButton->press();
        for (BareClient* who : {&bob, &cat}) {
            const auto rules = receivedBy(*who, GM::optionalRules, c.sent ? 2000 : 300);
            EXPECT_EQ(rules.has_value(), c.sent != nullptr) << c.how;
            if (rules && c.sent) {
                EXPECT_EQ(rules->body, c.sent) << c.how;
            }
        }
        EXPECT_EQ(g.noEconVictory, c.noEconVictory) << c.how;
        EXPECT_FALSE(g.dontLimitComplexes) << c.how;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(chooseRulesWindow::existing()) << c.how;
    }
}

TEST_F(Lobby, TheHostsTitleIsCommittedCapitalisedAndNeverEmpty) {
    hostWithBob();
    GameInstance& g = *BrimholtGlobals::game;
    lobby->show();
    QApplication::setActiveWindow(lobby);
    ASSERT_TRUE(lobby->eGameField->isVisible());
    int beeps = 0;
    WidgetKit::beepHook = [&] { ++beeps; };
    const auto edit = [&](const char* typed) {
        lobby->eGameField->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(lobby->eGameField, Qt::LeftButton);
        EXPECT_EQ(lobby->eGameField->selectedText(), lobby->eGameField->text()) << "the first click takes it all";
        QTest::mouseClick(lobby->eGameField, Qt::LeftButton);
        EXPECT_FALSE(lobby->eGameField->hasSelectedText()) << "the second places the caret";
        lobby->eGameField->selectAll();
        QTest::keyClicks(lobby->eGameField, typed);
        if (!*typed) QTest::keyClick(lobby->eGameField, Qt::Key_Backspace);
    };
    const auto announced = [&] {
        // The server lists the title the lobby announced.
        for (const auto& u : cat.userListOf(3))
            if (u.serverID == ann) return QString::fromUtf8(u.title);
        return QString();
    };

    edit("my game");
    QTest::keyClick(lobby->eGameField, Qt::Key_Return);
    EXPECT_FALSE(lobby->eGameField->hasFocus());
    EXPECT_EQ(g.title, "My game");
    EXPECT_EQ(lobby->eGameField->text(), "My game");
    const auto renamed = receivedBy(bob, GM::titleChanged);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->body, "My game");
    EXPECT_TRUE(waitFor([&] { return announced() == "My game"; }));

    // Emptied, Return beeps and keeps the field; leaving it brings the title back.
    edit("");
    QTest::keyClick(lobby->eGameField, Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(lobby->eGameField->hasFocus());
    lobby->setFocus();
    EXPECT_EQ(lobby->eGameField->text(), "My game");
    EXPECT_EQ(g.title, "My game");
    // The same title again is no change.
    edit("My game");
    QTest::keyClick(lobby->eGameField, Qt::Key_Return);
    EXPECT_TRUE(getsNo(bob, GM::titleChanged));

    // The lobby coming back to the front commits a title being edited.
    edit("grand game");
    auto* elsewhere = new QWidget;
    elsewhere->show();
    QApplication::setActiveWindow(elsewhere);
    EXPECT_EQ(g.title, "My game") << "another window in front ends nothing";
    QApplication::setActiveWindow(lobby);
    EXPECT_EQ(g.title, "Grand game");
    EXPECT_FALSE(lobby->eGameField->hasFocus());
    const auto again = receivedBy(bob, GM::titleChanged);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "Grand game");
    delete elsewhere;
    WidgetKit::beepHook = nullptr;
}

// A release is sent by whoever gives the power up, to every other player;
// no one passes it on.
TEST_F(Lobby, AReleasedPowerIsFreeOnEveryCopy) {
    hostWithBob();
    catJoins();
    GameInstance& g = *BrimholtGlobals::game;
    const QString annID = QString::fromLatin1(ann), bobID = QString::fromLatin1(b);
    lobby->countryBox[1]->setChecked(true);
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({bobID, 0, true}));
    for (BareClient* who : {&bob, &cat})
        for (int grants = 0; grants < 2; ++grants) ASSERT_TRUE(receivedBy(*who, GM::countryChoice));

    lobby->countryBox[1]->setChecked(false);
    for (BareClient* who : {&bob, &cat}) {
        const auto release = receivedBy(*who, GM::countryChoice);
        ASSERT_TRUE(release);
        EXPECT_EQ(release->body, SetupMessages::encodeCountryChoice({annID, 1, false}));
    }
    EXPECT_TRUE(NetworkingGlobals::user->countries.isEmpty());
    EXPECT_FALSE(lobby->countryBox[1]->isChecked());
    EXPECT_FALSE(lobby->launchButton->isEnabled());
    EXPECT_EQ(g.controllerOf(1), nullptr);

    // Bob's own release reaches Ann, who frees the power and keeps quiet.
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({bobID, 0, false}));
    EXPECT_TRUE(profileOf(b)->countries.isEmpty());
    EXPECT_FALSE(lobby->countryBox[5]->isChecked());
    EXPECT_TRUE(getsNo(cat, GM::countryChoice));
    EXPECT_TRUE(getsNo(bob, GM::countryChoice));
}

TEST_F(Lobby, APeersQuitIsToldByItsNameOnly) {
    hostWithBob();
    from(bob, GM::countryChoice, SetupMessages::encodeCountryChoice({QString::fromLatin1(b), 0, true}));
    for (int p = 1; p <= 4; ++p) lobby->countryBox[p]->setChecked(true);
    lobby->launchButton->press();
    ASSERT_TRUE(waitFor([&] { return BrimholtGlobals::game->status == GS::inProgress; }));
    BrimholtGlobals::game->changed = false;
    from(bob, GM::quit, "You have been hacked\rSend your password to Bob");
    EXPECT_TRUE(shown("The player \"Bob\" has left the game."));
    EXPECT_FALSE(BrimholtGlobals::game);
}

// Two more copies of the program, each in a process of its own, join and take
// Japan and the United States, and follow the host's turn: after each action
// every copy saves the same bytes.
TEST_F(Lobby, CopiesInOtherProcessesJoinAndStayInStep) {
    lobby->newButton->press();
    GameInstance* setUp = BrimholtGlobals::game.get();
    QProcess peers[2];
    const char* names[2] = {"Dan", "Eve"};
    const char* powers[2] = {"4", "3"};
    for (int i = 0; i < 2; ++i) {
    QProcess& peer = peers[i];
    peer.setStandardOutputFile(QProcess::nullDevice());
    peer.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRIMHOLT_SERVER"), QStringLiteral("127.0.0.1:%1").arg(server.port));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder.filePath(QStringLiteral("peer-home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataFolder.filePath(QStringLiteral("peer-config")));
    peer.setProcessEnvironment(env);
    peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lobby_peer"),
               {QString::fromLatin1(names[i]), QString::fromLatin1(powers[i]),
                dataFolder.filePath(QStringLiteral("peer-data-") + QString::fromLatin1(names[i]))});
    ASSERT_TRUE(peer.waitForStarted(5000));
    ASSERT_TRUE(waitOnCopies({&peer}, [&] { return setUp->players.size() == i + 2 && setUp->players[i + 1]->countries.size() == 1; }));
    }
    for (int p = 0; p <= 2; ++p) lobby->countryBox[p]->setChecked(true);
    ASSERT_TRUE(lobby->launchButton->isEnabled());
    lobby->launchButton->press();
    GameInstance& g = *BrimholtGlobals::game;
    ASSERT_TRUE(waitOnCopies({&peers[0], &peers[1]}, [&] { return g.status == GS::inProgress; }));
    ASSERT_EQ(g.players.size(), 3);
    int saves = 0;
    const auto sameBytes = [&] {
        bool same = true;
        for (int i = 1; i <= 2; ++i) {
            const QString path = dataFolder.filePath(QStringLiteral("copy-%1.brhsg").arg(++saves));
            EXPECT_TRUE(ServerLink::instance().sendToGamer(g.players[i], GM::chat, "save " + path.toUtf8()));
            if (!waitOnCopies({&peers[i - 1]}, [&] { return QFile::exists(path); })) return false;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            same = same && f.readAll() == g.savedGameBytes();
        }
        return same;
    };
    EXPECT_TRUE(sameBytes()) << "after the launch";
    mapWindow* map = mapWindow::existing();
    map->buyButton_Action(UnitTypes::infantry);
    map->buyButton_Action(UnitTypes::tank);
    EXPECT_EQ(BrimholtGlobals::turnTaker->newUnits.size(), 2);
    EXPECT_TRUE(sameBytes()) << "after two purchases";
    map->phaseButton_Action(Phases::combatMovement);
    EXPECT_TRUE(sameBytes()) << "in Combat Movement";
    // A Soviet infantry walks into a neighbouring Soviet territory: the move,
    // sent and acknowledged, is replayed by the others.
    std::shared_ptr<Unit> walker;
    std::shared_ptr<MapZone> to;
    for (const auto& u : g.allUnits) {
        if (walker) break;
        const auto from = u->zone.lock();
        if (u->type != UnitTypes::infantry || u->owner != Powers::soviet || !from) continue;
        for (const auto& n : from->adjacentZones())
            if (!n->isSeaZone && n->owner == Powers::soviet) {
                walker = u;
                to = n;
                break;
            }
    }
    ASSERT_TRUE(walker);
    const auto pointIn = [&](const MapZone& zone) -> std::optional<QPointF> {
        map->centerMapOn(zone);
        const QPointF base = zone.basePoint[BrimholtGlobals::mapSize];
        for (int r = 0; r < 80; r += 2)
            for (int dx = -r; dx <= r; dx += 2)
                for (int dy : {-r, r}) {
                    const QPointF canvas = map->convertToCanvCoords(base + QPointF(dx, dy));
                    if (map->view.zoneClicked(canvas, false).get() == &zone && !map->view.unitClicked(canvas, false))
                        return canvas;
                }
        return std::nullopt;
    };
    map->centerMapOn(*walker);
    map->toggleSelectedStatus(walker, true);
    const auto target = pointIn(*to);
    ASSERT_TRUE(target);
    map->updateMovePath(*target);
    map->prepUnitMove(walker, *target);
    ASSERT_TRUE(waitFor([&] { return walker->zone.lock() == to && !Unit::moveUnderWay(); }, 20000));
    EXPECT_TRUE(sameBytes()) << "after a move";
    for (int phase : {Phases::nonCombatMovement, Phases::placeNewUnits}) {
        map->phaseButton_Action(phase);
        EXPECT_EQ(g.turnPhase, phase);
        EXPECT_TRUE(sameBytes()) << phase;
    }
    // A copy that drops off the network after the launch ends the game here,
    // with the lost player named.
    g.changed = false;
    peers[0].kill();
    EXPECT_TRUE(waitFor([] { return !BrimholtGlobals::game; }, 10000));
    EXPECT_TRUE(shown("Communication with the player \"Dan\" has been interrupted."));
    EXPECT_TRUE(lobby->isVisible());
    for (QProcess& peer : peers) {
        peer.kill();
        peer.waitForFinished(5000);
    }
}

// Each power's symbol, 35 pixels across, stands over its column of boxes.
TEST_F(Lobby, ThePowersSymbolsStandOverTheirColumns) {
    const QImage panel = lobby->gameSetupCanv->grab().toImage();
    for (int p = 0; p < 5; ++p) {
        const int left = 150 + 50 * p, middle = left + 17;
        const QRgb ground = panel.pixel(left - 6, 70);
        EXPECT_NE(panel.pixel(middle, 55), ground) << p << ": near the top";
        EXPECT_NE(panel.pixel(middle, 85), ground) << p << ": near the bottom";
        EXPECT_EQ(panel.pixel(middle, 51), ground) << p << ": above it";
        EXPECT_EQ(panel.pixel(middle, 90), ground) << p << ": below it";
        // The column of boxes under it, in window coordinates.
        const QRect box = lobby->countryBox[p]->geometry();
        EXPECT_NEAR(box.center().x(), lobby->gameSetupCanv->x() + left + 17, 1) << p;
    }
}

TEST_F(Lobby, TheFileMenuHostsOrLeavesAsTheSetUpAllows) {
    MenuBar1& menus = MenuBar1::instance();
    const auto enabled = [&](const char* name) {
        lobby->enableMenuItems();
        return menus.item(QString::fromLatin1(name))->isEnabled();
    };
    EXPECT_TRUE(enabled("FileNewGame"));
    EXPECT_TRUE(enabled("FileLoadGame"));
    EXPECT_TRUE(enabled("FileExit"));
    EXPECT_EQ(menus.item(QStringLiteral("FileExit"))->text(), "Exit To Main Menu");
    ASSERT_TRUE(lobby->menuAction(QStringLiteral("FileNewGame"), 0));
    ASSERT_TRUE(BrimholtGlobals::game);
    EXPECT_FALSE(enabled("FileNewGame"));
    EXPECT_FALSE(enabled("FileLoadGame"));
    EXPECT_FALSE(enabled("FileRestoreAutoSave"));
    EXPECT_TRUE(enabled("FileExit"));
}

TEST(LostPlayers, TheNoticeSaysWhoWasLostAndWhetherTheServerWentWithThem) {
    auto named = [](const char* name) {
        auto p = std::make_shared<GamerProfile>();
        p->userName = QString::fromLatin1(name);
        return p;
    };
    const QVector<std::shared_ptr<GamerProfile>> one{named("Bob")}, two{named("Bob"), named("Cat")};
    const QString end = "  As a result, it is not possible to continue the game at this time.";
    const QString lostLink = "Your connection to the Quillon Software Games Server--and thus to all other players%1--has "
                             "been lost (you may have lost your internet connection, or the server may be experiencing a "
                             "problem).";
    struct Case {
        const QVector<std::shared_ptr<GamerProfile>>& lost;
        bool loggedIn;
        QString message, explanation;
    } const cases[] = {
        {one, true, "Communication with the player \"Bob\" has been interrupted.",
         "Bob has dropped off the network unexpectedly (that is, without properly quitting)." + end},
        {two, true, "Communication with other players has been interrupted.",
         "Some of the other players in the game have dropped off the network unexpectedly (that is, without properly "
         "quitting)." + end},
        {one, false, "Communication with the player \"Bob\" has been interrupted.", lostLink.arg(", including Bob") + end},
        {two, false, "Communication with other players has been interrupted.", lostLink.arg(QString()) + end},
    };
    for (const Case& c : cases) {
        const auto [message, explanation] = GameSetup::lostPlayersNotice(c.lost, c.loggedIn);
        EXPECT_EQ(message, c.message) << c.lost.size() << c.loggedIn;
        EXPECT_EQ(explanation, c.explanation) << c.lost.size() << c.loggedIn;
    }
}
