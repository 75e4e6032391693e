// The front end on the shipped world: the start window, the set-up of a
// local game, the host's rules dialog, the Game Menu and the rules review.
#include "frontend/FrontEndKit.h"
#include "frontend/GameMenuRules.h"
#include "frontend/chooseRulesWindow.h"
#include "frontend/gameMenu.h"
#include "frontend/mainMenu.h"
#include "frontend/startLocalGameWindow.h"
#include "frontend/viewRulesWindow.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/ShellHooks.h"
#include "app/WindowList.h"
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "core/FileTypes.h"
#include "game/GameGlobals.h"
#include "game/GameFiles.h"
#include "game/GameInstance.h"
#include "game/OptionalRules.h"
#include "game/SavedGameFormat.h"
#include "mapwindow/mapWindow.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "wire/GamesServerFrame.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardTextField.h"
#include "widgets/WindowCloseBox.h"
#include "widgets/WidgetTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The window side with the player's answers scripted and the alerts written down.
struct ScriptedWindows : WindowUi {
    // Each notice is kept as "message | explanation", so a test can check the message with
    // startsWith and the note with endsWith.
    QStringList alerts;
    // Both kinds of question land here; a save question with no message is written as "save?",
    // which the tests compare against.
    QStringList questions;
    // What every confirmation answers; false declines, so a button asking one leaves things as
    // they were.
    bool confirmAnswer = false;
    // Cancel by default, so a save question a test did not plan for keeps the game rather than
    // quitting.
    int askToSaveAnswer = DlgButton::cancel;
    // Handed back by the file chooser; left empty it stands for a chooser the player cancelled.
    QString fileToOpen;
    QString fileToSave;
    // Counts quit requests in place of quitting, so the test program lives on.
    int quits = 0;
    void gameAlertNotify(const QString& message, const QString& explanation, int) override {
        alerts << message + QStringLiteral(" | ") + explanation;
    }
    void eventManagerNotify(const QString& message, const QString& explanation, int) override {
        alerts << message + QStringLiteral(" | ") + explanation;
    }
    bool gameAlertConfirm(const QString& message, const QString&) override {
        questions << message;
        return confirmAnswer;
    }
    int gameAlertAskToSave(const QString& message, const QString&) override {
        questions << (message.isEmpty() ? QStringLiteral("save?") : message);
        return askToSaveAnswer;
    }
    QString chooseFileToOpen(const QString&) override { return fileToOpen; }
    QString chooseFileToSave(const QString&) override { return fileToSave; }
    void quitApplication() override { ++quits; }
};

// A network game as the lobby would make it, hosted here or not.
struct NetGame : GameInstance {
    // Passes true to GameInstance, as the network cases need, where local games pass false;
    // hosting decides what isHosting answers.
    explicit NetGame(bool hosting) : GameInstance(true), hosting(hosting) {}
    bool isHosting() const override { return hosting; }
    bool hosting;
};

using ShippedWorld::deleteClosedWindows;

class FrontEnd : public ::testing::Test {
protected:
    // The shipped world is loaded once for the whole suite, not per test.
    static void SetUpTestSuite() { ShippedWorld::load(); }
    // Alerts go to the scripted ui, and the stored name and the user are cleared, so the name and
    // Connect tests start from nothing.
    void SetUp() override {
        BrimholtGlobals::registerUi(&ui);
        BrimholtGlobals::clearUndoQueue();
        BrimholtGlobals::mapSize = 1;
        App::instance()->defaultUserName.clear();
        NetworkingGlobals::user.reset();
        // A front-end window left by another test, even one closed but not
        // yet deleted, would be handed out again in place of a fresh one.
        closeWindows();
    }
    // Every hook is cleared first, so no lambda holding a finished test's locals is called later;
    // the ui is unregistered only after the game has ended, so anything ending it raises still
    // reaches it.
    void TearDown() override {
        gameMenu::modalHook = nullptr;
        chooseRulesWindow::modalHook = nullptr;
        ShellHooks::showLobby = nullptr;
        closeWindows();
        ShippedWorld::endGame();
        BrimholtGlobals::clearUndoQueue();
        BrimholtGlobals::registerUi(nullptr);
        NetworkingGlobals::user.reset();
    }
    // Closes whichever front-end windows exist and then deletes the closed ones, so the next
    // instance() call builds a new window.
    static void closeWindows() {
        for (QWidget* w : {static_cast<QWidget*>(mainMenu::existing()),
                           static_cast<QWidget*>(startLocalGameWindow::existing()),
                           static_cast<QWidget*>(viewRulesWindow::existing()), static_cast<QWidget*>(gameMenu::existing()),
                           static_cast<QWidget*>(chooseRulesWindow::existing())})
            if (w) w->close();
        deleteClosedWindows();
    }
    // A local game on the map, as the set-up window starts it.
    static void startGame(bool unlimited = false, bool noEconomic = false) {
        // The game is built as the set-up window builds it, with its two rule flags set before it
        // starts.
        auto fresh = std::make_shared<GameInstance>(false);
        fresh->dontLimitComplexes = unlimited;
        fresh->noEconVictory = noEconomic;
        ASSERT_TRUE(BrimholtGlobals::startNewGame(fresh));
        ASSERT_NE(mapWindow::existing(), nullptr);
        // Runs the map's delay-timer action directly, so the test needs no timer to fire before
        // the game is ready.
        mapWindow::existing()->delayTimer_Action();
    }
    // Dereferences the global game, so call it only while a game is set.
    static GameInstance& game() { return *BrimholtGlobals::game; }
    // Every file a test writes goes into its own temporary user folder.
    QString pathIn(const QString& name) const { return QDir(dataFolder.path()).filePath(name); }

    // Counts beeps and pressed-button pauses; each button shown pressed adds 15 to waited.
    KitHooks kit;
    // Registered in SetUp, so every alert and question raised during a test is recorded here.
    ScriptedWindows ui;
    ShippedWorld::UserFolder dataFolder;
};

} // namespace

// --- The start window.

TEST_F(FrontEnd, TheNameFieldTakesTheStoredNameCleanAndConnectFollowsIt) {
    struct Case {
        QString stored;
        QString shown;
        bool connect;
    } const cases[] = {
        {"", "", false},
        {"   ", "   ", false}, // blanks name nobody
        {"Anna", "Anna", true},
        {"Ann,a", "Anna", true},
        {"An Extremely Long Player Name Indeed", "An Extremely Long Player ", true},
        {"\x01\x02", "\x01\x02", false}, // control characters name nobody either
        {QStringLiteral("\u200B\u202E\u2028"), QStringLiteral("\u200B\u202E\u2028"), false}, // nor invisible ones
    };
    // Each case closes and deletes its window, so that the next instance() builds a new one from
    // the new stored name.
    for (const Case& c : cases) {
        App::instance()->defaultUserName = c.stored;
        mainMenu* w = mainMenu::instance();
        EXPECT_EQ(w->nameField->text(), c.shown) << c.stored.toStdString();
        EXPECT_EQ(w->connectButton->isEnabled(), c.connect) << c.stored.toStdString();
        w->close();
        deleteClosedWindows();
    }
}

TEST_F(FrontEnd, TypingAndPastingKeepToTheNameRules) {
    mainMenu* w = mainMenu::instance();
    StandardTextField* field = w->nameField;
    sendKey(field, Qt::Key_A, QStringLiteral("a"));
    EXPECT_TRUE(w->connectButton->isEnabled());
    sendKey(field, Qt::Key_Comma, QStringLiteral(","));
    EXPECT_EQ(field->text(), QStringLiteral("a")) << "a typed comma is refused";
    // The refused comma beeps rather than failing silently.
    EXPECT_GE(kit.beeps, 1);
    sendKey(field, Qt::Key_Backspace);
    EXPECT_FALSE(w->connectButton->isEnabled());
    // Return with nothing to connect with does nothing.
    sendKey(field, Qt::Key_Return);
    // With Connect disabled, Return does not even show a press.
    EXPECT_EQ(kit.waited, 0);
    // Inserted text arrives as a paste does: commas go without a beep.
    field->insert(QStringLiteral("b,c")); // as a paste arrives
    EXPECT_EQ(field->text(), QStringLiteral("bc"));
    field->insert(QString(40, QChar('x')));
    // Forty characters pasted into "bc" are cut, so the field holds 25.
    EXPECT_EQ(field->text().size(), 25) << "a paste is cut at the limit";
    field->clear();
    field->insert(QStringLiteral("    "));
    EXPECT_FALSE(w->connectButton->isEnabled()) << "blanks only";
}

// Connect trims the typed name and capitalizes each word, keeping inner blanks; a name that
// differs from the stored one only in case is used as typed, but the stored name and the
// preferences file are left alone.
TEST_F(FrontEnd, ConnectMakesTheUserAndStoresANewName) {
    struct Case {
        QString stored;
        QString typed;
        QString userName;
        QString storedAfter;
        bool written;
    } const cases[] = {
        {"", "  anna  maria ", "Anna  Maria", "Anna  Maria", true},
        {"Anna Maria", "ANNA MARIA", "ANNA MARIA", "Anna Maria", false},
        {"Bob", "carl", "Carl", "Carl", true},
        // The games server takes no tab and at most 64 bytes: 21 characters of three.
        {"", "ann\tlee", "Ann Lee", "Ann Lee", true},
        {"", QString(25, QChar(0x6771)), QString(21, QChar(0x6771)), QString(21, QChar(0x6771)), true},
        // Nor a character that hides or breaks the line: each is a blank,
        // so what was typed can never pass for another name.
        {"", QStringLiteral("\u202EtsoH"), "TsoH", "TsoH", true},
        {"", QStringLiteral("pla\u2028yer"), "Pla Yer", "Pla Yer", true},
        {"", QStringLiteral("\uFEFFdora\u200B"), "Dora", "Dora", true},
    };
    for (const Case& c : cases) {
        // Removed first so that the exists check below shows whether this very case wrote the
        // file.
        QFile::remove(AppPreferences::prefsFilePath());
        App::instance()->defaultUserName = c.stored;
        mainMenu* w = mainMenu::instance();
        w->nameField->setText(c.typed);
        w->connectButton->press();
        // The user gets the application's ID, no server yet, and is not hosting.
        ASSERT_NE(NetworkingGlobals::user, nullptr) << c.typed.toStdString();
        EXPECT_EQ(NetworkingGlobals::user->userName, c.userName);
        EXPECT_EQ(NetworkingGlobals::user->appID, Wire::applicationID);
        EXPECT_TRUE(NetworkingGlobals::user->serverID.isEmpty());
        EXPECT_FALSE(NetworkingGlobals::user->isHosting);
        EXPECT_EQ(App::instance()->defaultUserName, c.storedAfter);
        EXPECT_EQ(QFile::exists(AppPreferences::prefsFilePath()), c.written) << c.typed.toStdString();
        // With no lobby to go to the start window stays.
        EXPECT_EQ(mainMenu::existing(), w);
        w->close();
        deleteClosedWindows();
    }
}

TEST_F(FrontEnd, ReturnInTheNamePressesConnectVisiblyAndHandsOverToTheLobby) {
    int lobbies = 0;
    // The hook stands in for the lobby and only counts its showings.
    ShellHooks::showLobby = [&] { ++lobbies; };
    App::instance()->defaultUserName = QStringLiteral("Dora");
    mainMenu* w = mainMenu::instance();
    WindowList::instance().show(w);
    sendKey(w->nameField, Qt::Key_Return);
    EXPECT_EQ(kit.waited, 15) << "shown pressed a quarter of a second";
    EXPECT_EQ(lobbies, 1);
    // Handing over hides the start window; deleting closed windows then removes it.
    EXPECT_TRUE(w->isHidden());
    deleteClosedWindows();
    EXPECT_EQ(mainMenu::existing(), nullptr);
}

TEST_F(FrontEnd, TheFileMenuOffersRestoreOnlyWithAnAutomaticSave) {
    MenuBar1& bar = MenuBar1::instance();
    mainMenu* w = mainMenu::instance();
    // The caption is changed by hand to show that enableMenuItems sets "New Game" back.
    bar.item(QStringLiteral("FileNewGame"))->setText(QStringLiteral("Restart Game"));
    w->enableMenuItems();
    EXPECT_EQ(bar.item(QStringLiteral("FileNewGame"))->text(), QStringLiteral("New Game"));
    EXPECT_TRUE(bar.item(QStringLiteral("FileNewGame"))->isEnabled());
    EXPECT_TRUE(bar.item(QStringLiteral("FileLoadGame"))->isEnabled());
    // Restore stays disabled until the automatic-save folder holds a file with the saved-game
    // extension; an empty file is enough to enable it.
    EXPECT_FALSE(bar.item(QStringLiteral("FileRestoreAutoSave"))->isEnabled());
    QDir().mkpath(BrimholtGlobals::autoSaveFolder());
    QFile save(QDir(BrimholtGlobals::autoSaveFolder()).filePath(QStringLiteral("A Game Autosave") +
                                                                FileTypes::SavedGameFile().extension));
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    save.close();
    w->enableMenuItems();
    EXPECT_TRUE(bar.item(QStringLiteral("FileRestoreAutoSave"))->isEnabled());
    // Cancelled: the start window stays as it was.
    ui.fileToOpen.clear();
    // The empty fileToOpen stands for a cancelled chooser; the item still counts as handled.
    EXPECT_TRUE(w->menuAction(QStringLiteral("FileRestoreAutoSave"), 0));
    deleteClosedWindows();
    EXPECT_EQ(mainMenu::existing(), w);
}

TEST_F(FrontEnd, RestoringAnAutomaticSaveHandsOverToTheMap) {
    startGame(true, false);
    game().autoSave();
    // Lets the save finish writing before the game is left, so the folder is listed with the file
    // in it.
    GameFiles::finishWriting();
    // Quitting with no save question brings back the start window, checked below.
    ASSERT_TRUE(game().quitGame(false, QString()));
    deleteClosedWindows();
    const QStringList saves = QDir(BrimholtGlobals::autoSaveFolder()).entryList(QDir::Files);
    ASSERT_EQ(saves.size(), 1);
    mainMenu* w = mainMenu::existing();
    ASSERT_NE(w, nullptr) << "leaving the game showed the start window";
    ui.fileToOpen = QDir(BrimholtGlobals::autoSaveFolder()).filePath(saves[0]);
    EXPECT_TRUE(w->menuAction(QStringLiteral("FileRestoreAutoSave"), 0));
    ASSERT_NE(BrimholtGlobals::game, nullptr);
    // The game was started with unlimited complexes, so the restored flag shows the rules were
    // read from the file.
    EXPECT_TRUE(game().dontLimitComplexes) << "the rules come back with the game";
    EXPECT_NE(mapWindow::existing(), nullptr);
    deleteClosedWindows();
    EXPECT_EQ(mainMenu::existing(), nullptr);
}

TEST_F(FrontEnd, ADamagedFileFromTheStartWindowIsToldAndTheWindowStays) {
    // A file whose bytes are no saved game, under the saved-game extension.
    QFile junk(pathIn(QStringLiteral("junk.brhsg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a game");
    junk.close();
    mainMenu* w = mainMenu::instance();
    WindowList::instance().show(w);
    ui.fileToOpen = junk.fileName();
    w->loadGameButton->press();
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_TRUE(ui.alerts[0].startsWith(SavedGameFormat::unreadableMessage));
    // The note that the game is unchanged belongs only to loads made over a game in progress.
    EXPECT_FALSE(ui.alerts[0].contains(SavedGameFormat::gameUnchangedNote)) << "no game is in progress";
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    EXPECT_TRUE(w->isVisible());
}

// --- The set-up of a local game.

TEST_F(FrontEnd, TheSetUpsTwoBoxesReachTheNewGame) {
    // Every combination of the two boxes, one new game each.
    const std::pair<bool, bool> cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (auto [unlimited, noEconomic] : cases) {
        mainMenu* start = mainMenu::instance();
        WindowList::instance().show(start);
        start->newGameButton->press();
        startLocalGameWindow* setUp = startLocalGameWindow::existing();
        ASSERT_NE(setUp, nullptr);
        EXPECT_TRUE(setUp->isVisible());
        EXPECT_FALSE(setUp->unlimitedComplexBox->isChecked()) << "every set-up starts unticked";
        EXPECT_FALSE(setUp->noEconVictoryBox->isChecked());
        setUp->unlimitedComplexBox->setChecked(unlimited);
        setUp->noEconVictoryBox->setChecked(noEconomic);
        setUp->okButton->press();
        ASSERT_NE(BrimholtGlobals::game, nullptr);
        EXPECT_FALSE(game().networked);
        EXPECT_EQ(game().dontLimitComplexes, unlimited);
        EXPECT_EQ(game().noEconVictory, noEconomic);
        EXPECT_NE(mapWindow::existing(), nullptr);
        EXPECT_FALSE(game().allUnits.isEmpty());
        deleteClosedWindows();
        EXPECT_EQ(startLocalGameWindow::existing(), nullptr);
        EXPECT_EQ(mainMenu::existing(), nullptr);
        // Quitting returns to the start window, which the next round presses New Game on.
        ASSERT_TRUE(game().quitGame(false, QString())); // back to the start window
        deleteClosedWindows();
    }
}

TEST_F(FrontEnd, TheSetUpsKeysReturnStartsEscapeCancelsOthersAreSwallowed) {
    startLocalGameWindow* setUp = startLocalGameWindow::instance();
    WindowList::instance().show(setUp);
    setUp->unlimitedComplexBox->setChecked(true);
    // A letter, an arrow and the keypad Enter are each accepted and do nothing: no pressed look,
    // no game.
    for (int key : {Qt::Key_A, Qt::Key_Left, Qt::Key_Enter})
        EXPECT_TRUE(sendKey(setUp, key, key == Qt::Key_A ? QStringLiteral("a") : QString())) << key;
    EXPECT_EQ(kit.waited, 0);
    EXPECT_EQ(BrimholtGlobals::game, nullptr);

    // Escape presses Cancel visibly, 15 in waited, and brings the start window back.
    EXPECT_TRUE(sendKey(setUp, Qt::Key_Escape));
    EXPECT_EQ(kit.waited, 15);
    EXPECT_EQ(BrimholtGlobals::game, nullptr) << "Cancel makes no game";
    ASSERT_NE(mainMenu::existing(), nullptr);
    EXPECT_TRUE(mainMenu::existing()->isVisible());
    deleteClosedWindows();
    EXPECT_EQ(startLocalGameWindow::existing(), nullptr);

    setUp = startLocalGameWindow::instance();
    WindowList::instance().show(setUp);
    EXPECT_FALSE(setUp->unlimitedComplexBox->isChecked()) << "a fresh window after Cancel";
    // Return starts the game from the new window, its press bringing waited from 15 to 30.
    EXPECT_TRUE(sendKey(setUp, Qt::Key_Return));
    EXPECT_EQ(kit.waited, 30);
    ASSERT_NE(BrimholtGlobals::game, nullptr);
    EXPECT_FALSE(game().allUnits.isEmpty());
    deleteClosedWindows();
    EXPECT_EQ(startLocalGameWindow::existing(), nullptr);
}

TEST_F(FrontEnd, ASetUpWhoseGameCannotBeBuiltIsToldAndStays) {
    QTemporaryDir emptyResources;
    // An empty resources folder makes building the game fail; the readers are reset so they read
    // the new folder.
    BrimholtGlobals::setResourcesFolder(emptyResources.path());
    BrimholtGlobals::resetDataFileReaders();
    startLocalGameWindow* setUp = startLocalGameWindow::instance();
    WindowList::instance().show(setUp);
    setUp->okButton->press();
    // The real folder is restored at once, before any assertion can end the test, so later tests
    // read the shipped world.
    BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
    BrimholtGlobals::resetDataFileReaders();
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_TRUE(ui.alerts[0].startsWith(QStringLiteral("The new game could not be started.")));
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    EXPECT_EQ(mapWindow::existing(), nullptr);
    deleteClosedWindows();
    ASSERT_EQ(startLocalGameWindow::existing(), setUp) << "the set-up stays for another try or Cancel";
    EXPECT_TRUE(setUp->isVisible());
    // With the resources back, the same set-up window now builds the game.
    setUp->okButton->press();
    EXPECT_NE(BrimholtGlobals::game, nullptr);
}

TEST_F(FrontEnd, TheModalWindowsGiveWayWhenTheApplicationCloses) {
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    bool closed = false;
    // The hook takes the place of the modal loop; close returning true shows the panel gives way
    // while it is up.
    gameMenu::modalHook = [&](gameMenu& panel) { closed = panel.close(); };
    gameMenu::instance()->showMenu();
    EXPECT_TRUE(closed) << "a quitting application closes the Game Menu";
    chooseRulesWindow::modalHook = [&](chooseRulesWindow& dialog) { closed = dialog.close(); };
    closed = false;
    // Closed from outside, the rules dialog answers false, as Cancel does.
    EXPECT_FALSE(chooseRulesWindow::instance()->setOptionalRules()) << "closed counts as Cancel";
    EXPECT_TRUE(closed);
}

TEST_F(FrontEnd, AWindowClosedFromTheDesktopLeavesSomethingToGoOnWith) {
    // The set-up closed from the desktop is Cancel: the start window is back.
    startLocalGameWindow* setUp = startLocalGameWindow::instance();
    WindowList::instance().show(setUp);
    // Closing the set-up from the desktop is accepted and acts as Cancel.
    EXPECT_TRUE(closeFromDesktop(setUp));
    ASSERT_NE(mainMenu::existing(), nullptr);
    EXPECT_TRUE(mainMenu::existing()->isVisible());
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    deleteClosedWindows();

    // The start window and the main game window closed from the desktop are
    // Quit, by its own rules; until it answers they stay.
    const auto quitsChosen = std::make_shared<int>(0);
    // Counts each File > Quit before running the application's own quit action, so the test can
    // tell how often the desktop close chose it.
    MenuBar1::instance().registerAppHandler(QStringLiteral("FileQuit"), [quitsChosen](int) {
        ++*quitsChosen;
        return App::instance()->_FileQuit_Action();
    });
    mainMenu* start = mainMenu::existing();
    // The start window refuses the desktop close and posts File > Quit in its place; processEvents
    // runs it.
    EXPECT_FALSE(closeFromDesktop(start));
    EXPECT_TRUE(start->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(*quitsChosen, 1) << "the start window's close is File > Quit";
    EXPECT_TRUE(start->close()) << "the program's own close goes on";
    deleteClosedWindows();

    startGame();
    // Marked changed, so quitting asks whether to save.
    game().changed = true;
    mapWindow* map = mapWindow::existing();
    ui.askToSaveAnswer = DlgButton::cancel;
    EXPECT_FALSE(closeFromDesktop(map));
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.questions, QStringList{QStringLiteral("save?")});
    EXPECT_EQ(ui.quits, 0) << "Cancel keeps the game";
    EXPECT_TRUE(map->isVisible());
    ASSERT_NE(BrimholtGlobals::game, nullptr);

    ui.askToSaveAnswer = DlgButton::dontSave;
    EXPECT_FALSE(closeFromDesktop(map));
    QCoreApplication::processEvents();
    // Three quits so far: one from the start window, one from the map answered Cancel and this one
    // answered Don't Save.
    EXPECT_EQ(*quitsChosen, 3);
    EXPECT_EQ(ui.quits, 1) << "Don't Save quits";
}

// --- The host's optional rules.

TEST_F(FrontEnd, TheHostsDialogWritesTheRulesOnlyOnOk) {
    // Each case says how the dialog ends and whether setOptionalRules should report true.
    struct Case {
        const char* how;
        bool tickBoth;
        std::function<void(chooseRulesWindow&)> end;
        bool result;
    } const cases[] = {
        {"OK unchanged", false, [](chooseRulesWindow& d) { d.okButton->press(); }, true},
        {"OK after ticking", true, [](chooseRulesWindow& d) { d.okButton->press(); }, true},
        {"Cancel after ticking", true, [](chooseRulesWindow& d) { d.cancelButton->press(); }, false},
        {"Return", true, [](chooseRulesWindow& d) { sendKey(&d, Qt::Key_Return); }, true},
        {"Escape", true, [](chooseRulesWindow& d) { sendKey(&d, Qt::Key_Escape); }, false},
        {"hidden by other code", true, [](chooseRulesWindow& d) { d.hide(); }, false},
    };
    // Each case once in place of the dialog's modal loop and once from
    // inside the real one, which must not delete the dialog under its answer.
    for (const bool ownLoop : {false, true})
    for (const Case& c : cases) {
        BrimholtGlobals::game = std::make_shared<NetGame>(true);
        // The game starts with unlimited complexes on, so a ticked OK turns it off and economic
        // victory on.
        game().dontLimitComplexes = true;
        const auto act = [&](chooseRulesWindow& d) {
            EXPECT_TRUE(d.unlimitedComplexBox->isChecked()) << c.how << ": starts from the game";
            EXPECT_FALSE(d.noEconVictoryBox->isChecked()) << c.how;
            // A letter, Enter and Up are accepted but neither answer nor close the dialog.
            for (int key : {Qt::Key_A, Qt::Key_Enter, Qt::Key_Up}) EXPECT_TRUE(sendKey(&d, key)) << c.how;
            EXPECT_TRUE(d.isVisible()) << c.how << ": other keys do nothing";
            if (c.tickBoth) {
                d.unlimitedComplexBox->setChecked(false);
                d.noEconVictoryBox->setChecked(true);
            }
            c.end(d);
        };
        // Cleared each round, so the own-loop cases really reach the dialog's loop.
        chooseRulesWindow::modalHook = nullptr;
        if (ownLoop)
            QTimer::singleShot(0, [&] { act(*chooseRulesWindow::existing()); });
        else
            chooseRulesWindow::modalHook = act;
        EXPECT_EQ(chooseRulesWindow::instance()->setOptionalRules(), c.result) << c.how << (ownLoop ? " in its own loop" : "");
        // Only OK or Return after the ticks changes the rules; every other ending leaves both
        // flags as they were, and the game is never marked changed.
        const bool changed = c.result && c.tickBoth;
        EXPECT_EQ(game().dontLimitComplexes, !changed) << c.how;
        EXPECT_EQ(game().noEconVictory, changed) << c.how;
        EXPECT_FALSE(game().changed) << c.how;
        // The dialog is gone after every ending, hiding by other code included.
        deleteClosedWindows();
        EXPECT_EQ(chooseRulesWindow::existing(), nullptr) << c.how;
    }
}

// --- The Game Menu.

TEST_F(FrontEnd, GameMenuButtonsFollowTheGamesState) {
    using GameMenuRules::State;
    struct Case {
        const char* name;
        State state;
        bool restart, save, revert, load;
        const char* exit;
    } const cases[] = {
        {"local, unchanged, never saved", {false, false, false, false, false}, true, false, false, true, "Exit To Main Menu"},
        {"local, changed, never saved", {false, false, false, true, false}, true, true, false, true, "Exit To Main Menu"},
        {"local, changed, with a file", {false, false, false, true, true}, true, true, true, true, "Exit To Main Menu"},
        {"local, saved since", {false, false, false, false, true}, true, false, false, true, "Exit To Main Menu"},
        {"local, after a victory", {false, false, true, true, true}, true, false, true, true, "Exit To Main Menu"},
        {"network host", {true, true, false, true, true}, true, true, true, false, "Exit To Setup"},
        {"network client", {true, false, false, true, true}, false, false, false, false, "Exit To Setup"},
        {"network host, after a victory", {true, true, true, true, true}, false, false, false, false, "Exit To Setup"},
    };
    for (const Case& c : cases) {
        // The pure rules first, then the same state built into a real game for the panel below.
        const GameMenuRules::Buttons b = GameMenuRules::evaluate(c.state);
        EXPECT_EQ(b.restart, c.restart) << c.name;
        EXPECT_EQ(b.save, c.save) << c.name;
        EXPECT_EQ(b.revert, c.revert) << c.name;
        EXPECT_EQ(b.load, c.load) << c.name;
        EXPECT_TRUE(b.exit && b.quit) << c.name;
        EXPECT_EQ(b.exitCaption, QString::fromLatin1(c.exit)) << c.name;

        // The panel reads the same from a game in that state.
        BrimholtGlobals::game = c.state.networked ? std::make_shared<NetGame>(c.state.hosting)
                                                  : std::make_shared<GameInstance>(false);
        // The state's over flag becomes a game-over status, the rest become the game's own fields.
        game().status = c.state.over ? GS::gameOver : GS::inProgress;
        game().changed = c.state.changed;
        if (c.state.hasFile) game().myFile = pathIn(QStringLiteral("g.brhsg"));
        gameMenu* panel = gameMenu::instance();
        EXPECT_EQ(panel->restartButton->isEnabled(), c.restart) << c.name;
        EXPECT_EQ(panel->saveButton->isEnabled(), c.save) << c.name;
        EXPECT_EQ(panel->revertButton->isEnabled(), c.revert) << c.name;
        EXPECT_EQ(panel->loadButton->isEnabled(), c.load) << c.name;
        EXPECT_TRUE(panel->exitButton->isEnabled() && panel->quitButton->isEnabled()) << c.name;
        EXPECT_EQ(panel->exitButton->caption, QString::fromLatin1(c.exit)) << c.name;
        panel->close();
        deleteClosedWindows();
        // The game is reset so the next case's panel reads only its own state.
        BrimholtGlobals::game.reset();
    }
}

TEST_F(FrontEnd, GameMenuAsksEachButtonsQuestionAndStaysWhenDeclined) {
    startGame();
    // Changed and with a file, so Restart and Revert are enabled and Exit and Quit ask to save.
    game().changed = true;
    game().myFile = pathIn(QStringLiteral("g.brhsg"));
    struct Case {
        const char* button;
        QString question;
    } const cases[] = {
        {"restart", QStringLiteral("Are you sure you want to start over from the beginning of the game?")},
        {"revert", QStringLiteral("Are you sure you want to revert to your last saved game position?")},
        {"exit", QStringLiteral("save?")},
        {"quit", QStringLiteral("save?")},
    };
    // Every question is declined and every save question cancelled, so each press must leave panel
    // and game as they were.
    ui.confirmAnswer = false;
    ui.askToSaveAnswer = DlgButton::cancel;
    for (const Case& c : cases) {
        ui.questions.clear();
        bool stillUp = false;
        gameMenu::modalHook = [&](gameMenu& panel) {
            CustomButton* b = c.button == std::string("restart") ? panel.restartButton
                              : c.button == std::string("revert") ? panel.revertButton
                              : c.button == std::string("exit")   ? panel.exitButton
                                                                  : panel.quitButton;
            b->press();
            stillUp = panel.isVisible();
        };
        // showMenu runs the hook in place of its modal loop; the checks below read what the hook
        // left.
        gameMenu::instance()->showMenu();
        EXPECT_EQ(ui.questions, QStringList{c.question}) << c.button;
        EXPECT_TRUE(stillUp) << c.button << ": declined, the panel stays";
        EXPECT_EQ(ui.quits, 0) << c.button;
        deleteClosedWindows();
        // Once the hook returns the panel is closed, so deleting closed windows removes it.
        EXPECT_EQ(gameMenu::existing(), nullptr) << c.button << ": every showing ends closed";
    }
    ASSERT_NE(BrimholtGlobals::game, nullptr);
    EXPECT_TRUE(game().changed);

    // Accepted: Restart starts over and closes the panel at once.
    ui.confirmAnswer = true;
    bool hidden = false;
    gameMenu::modalHook = [&](gameMenu& panel) {
        panel.restartButton->press();
        hidden = panel.isHidden();
    };
    gameMenu::instance()->showMenu();
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(game().changed);
    EXPECT_TRUE(game().myFile.isEmpty());
}

TEST_F(FrontEnd, GameMenuLoadOfADamagedFileLeavesTheGameUntouched) {
    startGame();
    game().changed = true;
    const QByteArray before = game().savedGameBytes();
    const auto same = BrimholtGlobals::game;
    QFile junk(pathIn(QStringLiteral("junk.brhsg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The first half of a real save makes a file that starts right but cannot be read.
    junk.write(before.left(before.size() / 2));
    junk.close();
    ui.fileToOpen = junk.fileName();
    bool stillUp = false;
    gameMenu::modalHook = [&](gameMenu& panel) {
        panel.loadButton->press();
        stillUp = panel.isVisible();
        // The dismiss box ends the showing once the failed load has been checked.
        panel.dismissBox->press();
    };
    gameMenu::instance()->showMenu();
    EXPECT_TRUE(stillUp);
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_TRUE(ui.alerts[0].startsWith(SavedGameFormat::unreadableMessage));
    EXPECT_TRUE(ui.alerts[0].endsWith(SavedGameFormat::gameUnchangedNote)) << "the game in progress goes on";
    EXPECT_TRUE(ui.questions.isEmpty()) << "no save question for a file that cannot be read";
    // The same game object is kept, and its saved bytes match those taken before the load.
    EXPECT_EQ(BrimholtGlobals::game, same);
    EXPECT_EQ(game().savedGameBytes(), before);
    EXPECT_TRUE(game().changed);
}

TEST_F(FrontEnd, GameMenuSaveStaysAndExitReturnsToTheStartWindow) {
    startGame();
    game().changed = true;
    ui.fileToSave = pathIn(QStringLiteral("kept.brhsg"));
    gameMenu::modalHook = [&](gameMenu& panel) {
        panel.saveButton->press();
        EXPECT_TRUE(panel.isVisible()) << "Save leaves the panel open";
        // The buttons keep the states read when the panel opened; the save enables nothing new
        // until the panel is opened again.
        EXPECT_TRUE(panel.saveButton->isEnabled()) << "the states the panel opened with, until it opens again";
        EXPECT_FALSE(panel.revertButton->isEnabled()) << "the game had no file when the panel opened";
        sendKey(&panel, Qt::Key_Return);
        EXPECT_TRUE(panel.isVisible()) << "Return has no default button";
        sendKey(&panel, Qt::Key_Escape);
        EXPECT_TRUE(panel.isHidden());
    };
    gameMenu::instance()->showMenu();
    // Only the close box's press shows here: Save and Return showed no press.
    EXPECT_EQ(kit.waited, 15) << "Escape shows the close box pressed";
    EXPECT_FALSE(game().changed);
    EXPECT_TRUE(QFile::exists(ui.fileToSave));
    deleteClosedWindows();

    // Opened again, the panel reads the saved game: nothing to save or revert.
    gameMenu::modalHook = [](gameMenu& panel) {
        // The game was saved to a file and is unchanged, so neither Save nor Revert applies.
        EXPECT_FALSE(panel.saveButton->isEnabled());
        EXPECT_FALSE(panel.revertButton->isEnabled());
        panel.dismissBox->press();
    };
    gameMenu::instance()->showMenu();
    deleteClosedWindows();

    gameMenu::modalHook = [](gameMenu& panel) { panel.exitButton->press(); };
    gameMenu::instance()->showMenu();
    // The game is saved, so Exit leaves without a save question and shows the start window.
    EXPECT_TRUE(ui.questions.isEmpty()) << "a saved game is left without asking";
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    ASSERT_NE(mainMenu::existing(), nullptr);
    EXPECT_TRUE(mainMenu::existing()->isVisible());
}

TEST_F(FrontEnd, TheGameMenuButtonOpensThePanel) {
    startGame();
    int shown = 0;
    // Counts showings and dismisses at once, so exactly one press of the map's button must show
    // one panel.
    gameMenu::modalHook = [&](gameMenu& panel) {
        ++shown;
        panel.dismissBox->press();
    };
    mapWindow::existing()->menuButton->press();
    EXPECT_EQ(shown, 1);
}

// --- The rules review.

TEST_F(FrontEnd, TheReviewShowsEachRuleWithItsOwnExplanation) {
    // Every combination of the two rules, each in a game of its own.
    const std::pair<bool, bool> cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (auto [unlimited, noEconomic] : cases) {
        startGame(unlimited, noEconomic);
        ASSERT_TRUE(mapWindow::existing()->menuAction(QStringLiteral("ReviewRules"), 0));
        viewRulesWindow* panel = viewRulesWindow::existing();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->unlimitedComplexBox->isChecked(), unlimited);
        EXPECT_EQ(panel->noEconVictoryBox->isChecked(), noEconomic);
        // The boxes only show the rules; they cannot be changed in the review.
        EXPECT_FALSE(panel->unlimitedComplexBox->isEnabled());
        const QString first = panel->labelField[1]->text();
        const QString second = panel->labelField[2]->text();
        EXPECT_EQ(first.startsWith(QStringLiteral("Since this option was selected")), unlimited);
        EXPECT_EQ(first.startsWith(QStringLiteral("This option was not selected")), !unlimited);
        EXPECT_EQ(second.startsWith(QStringLiteral("Since this option was selected")), noEconomic);
        // The line about 84 I.P.C.s stands only while economic victory is on.
        EXPECT_EQ(second.contains(QStringLiteral("at least 84 I.P.C.s")), !noEconomic);
        EXPECT_TRUE(first.contains(QStringLiteral("industrial complex")));
        EXPECT_TRUE(second.contains(QStringLiteral("victory")));
        // Choosing the item again brings the same panel forward.
        mapWindow::existing()->menuAction(QStringLiteral("ReviewRules"), 0);
        EXPECT_EQ(viewRulesWindow::existing(), panel);
        // Ending the game closes it.
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        deleteClosedWindows();
        EXPECT_EQ(viewRulesWindow::existing(), nullptr);
    }
}

TEST_F(FrontEnd, TheReviewClosesOnReturnAndEscapeAndPassesOtherKeysToTheMap) {
    startGame();
    // The map's left edge before any key, to show an arrow typed on the panel scrolls the map.
    const int64_t left = mapWindow::existing()->view.viewport.mLeft;
    viewRulesWindow* panel = viewRulesWindow::instance();
    WindowList::instance().show(panel);
    EXPECT_TRUE(sendKey(panel, Qt::Key_Right));
    EXPECT_NE(mapWindow::existing()->view.viewport.mLeft, left) << "the arrow scrolled the map";
    // A letter is accepted and leaves the panel open.
    EXPECT_TRUE(sendKey(panel, Qt::Key_X, QStringLiteral("x")));
    EXPECT_TRUE(panel->isVisible());
    struct Case {
        int key;
        const char* name;
    } const cases[] = {{Qt::Key_Return, "Return"}, {Qt::Key_Escape, "Escape"}};
    for (const Case& c : cases) {
        viewRulesWindow* p = viewRulesWindow::instance();
        WindowList::instance().show(p);
        const int waited = kit.waited;
        EXPECT_TRUE(sendKey(p, c.key)) << c.name;
        // Return and Escape both show a press, adding 15 to waited, before the panel closes.
        EXPECT_EQ(kit.waited, waited + 15) << c.name;
        EXPECT_TRUE(p->isHidden()) << c.name;
        deleteClosedWindows();
        EXPECT_EQ(viewRulesWindow::existing(), nullptr) << c.name;
    }
}

// --- Faces. With BRIMHOLT_WIDGET_GALLERY set to a folder, each window's
// picture goes there too, to be looked at.

TEST_F(FrontEnd, EveryWindowDrawsItsOwnFace) {
    // A game must exist for the two rules windows; economic victory is switched off for their
    // faces.
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    game().noEconVictory = true;
    struct Case {
        const char* name;
        QWidget* window;
        QPoint at;
        QRgb colour;
    } const cases[] = {
        {"mainMenu", mainMenu::instance(), {3, 3}, 0x6E3700},
        {"startLocalGameWindow", startLocalGameWindow::instance(), {3, 3}, 0x6E3700},
        {"chooseRulesWindow", chooseRulesWindow::instance(), {100, 5}, 0x6E3700},
        {"gameMenu", gameMenu::instance(), {20, 200}, 0xAAAAAA},
        {"viewRulesWindow", viewRulesWindow::instance(), {20, 60}, 0xAAAAAA},
    };
    const QString folder = qEnvironmentVariable("BRIMHOLT_WIDGET_GALLERY");
    for (const Case& c : cases) {
        const QImage drawn = picture(c.window);
        // Each face is checked at one point where its own colour should show.
        EXPECT_EQ(pixelAt(drawn, c.at.x(), c.at.y()), c.colour) << c.name;
        // The bottom middle pixel must not be white, so the face covers the window down to its
        // last row.
        EXPECT_EQ(pixelAt(drawn, c.window->width() / 2, c.window->height() - 1) == 0xFFFFFF, false)
            << c.name << ": the face reaches the bottom edge";
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            drawn.save(QDir(folder).filePath(QString::fromLatin1(c.name) + QStringLiteral(".png")));
        }
        c.window->close();
    }
}

// --- Dragging.

TEST(FrontEndDrag, TheBandsEndWhereTheyShould) {
    struct Case {
        QPoint at;
        bool inBand;
    } const cases[] = {
        {{14, 100}, true},  {{15, 100}, false}, {{415, 100}, false}, {{416, 100}, true},
        {{100, 14}, true},  {{100, 15}, false}, {{100, 326}, false}, {{100, 327}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrontEndKit::inBorderBand(c.at, 430, 341), c.inBand) << c.at.x() << "," << c.at.y();
    // The title strip takes rows above 19: row 18 is in it, row 19 is not.
    EXPECT_TRUE(FrontEndKit::inTitleStrip({100, 18}));
    EXPECT_FALSE(FrontEndKit::inTitleStrip({100, 19}));
}

TEST(FrontEndDrag, ADraggedWindowNeverLeavesTheScreenWhole) {
    const QRect screen(0, 0, 1024, 768);
    const QSize size(330, 370);
    struct Case {
        QPoint wanted;
        QPoint kept;
    } const cases[] = {
        {{100, 100}, {100, 100}},       // anywhere on the screen
        {{-200, 100}, {-200, 100}},     // partly off to the left
        {{-5000, 100}, {-290, 100}},    // 40 pixels stay
        {{5000, 100}, {984, 100}},      // and on the right
        {{100, -50}, {100, 0}},         // the top edge stays reachable
        {{100, 5000}, {100, 728}},      // 40 pixels at the bottom
    };
    // 40 pixels always stay on the screen: far left gives 40 - 330 = -290, far right 1024 - 40 =
    // 984, far down 768 - 40 = 728, and the top edge never goes above 0.
    for (const Case& c : cases)
        EXPECT_EQ(FrontEndKit::keptOnScreen(c.wanted, size, screen), c.kept) << c.wanted.x() << "," << c.wanted.y();
    // A window taller than the screen goes up until its bottom edge shows.
    const QRect low(0, 0, 800, 600);
    // 600 - 701 = -101 puts the bottom edge on the screen's bottom, which is as high as it goes.
    EXPECT_EQ(FrontEndKit::keptOnScreen({100, -500}, QSize(585, 701), low), QPoint(100, -101));
    EXPECT_EQ(FrontEndKit::keptOnScreen({100, 50}, QSize(585, 701), low), QPoint(100, 50));
    // Opening: in the middle, or with the top and left edges on the
    // screen's when it is too small, so the heading and the close box in the
    // top-left corner are on it: the preferences, the about box, the victory
    // window on a screen of 800 x 600.
    EXPECT_EQ(FrontEndKit::placedOnScreen(QSize(330, 370), screen), QPoint(347, 199));
    EXPECT_EQ(FrontEndKit::placedOnScreen(QSize(585, 701), low), QPoint(107, 0));
    EXPECT_EQ(FrontEndKit::placedOnScreen(QSize(902, 410), low), QPoint(0, 95));
    EXPECT_EQ(FrontEndKit::placedOnScreen(QSize(830, 653), low), QPoint(0, 0));
    EXPECT_EQ(FrontEndKit::placedOnScreen(QSize(978, 603), low), QPoint(0, 0));
    // The half pixel is dropped: (800 - 715) / 2 = 42.5 gives 42, and a window too tall takes the
    // screen's top, 30.
    EXPECT_EQ(FrontEndKit::placedOnScreen(QSize(715, 626), QRect(0, 30, 800, 600)), QPoint(42, 30));
    // (900 - 507) / 2 = 196.5 gives 196; (500 - 540) / 2 = -20, and (501 - 540) / 2 = -19.5 gives
    // -19.
    EXPECT_EQ(FrontEndKit::centredTop(900, 507), 196);
    EXPECT_EQ(FrontEndKit::centredTop(500, 540), -20);
    EXPECT_EQ(FrontEndKit::centredTop(501, 540), -19) << "truncated toward zero";
}

TEST_F(FrontEnd, ADragByTheBandMovesThePanelWithThePointer) {
    startGame();
    viewRulesWindow* panel = viewRulesWindow::instance();
    WindowList::instance().show(panel);
    panel->move(200, 200);
    const QPoint start = panel->pos();
    // x 5 lies in the border band, so moving the pointer by 20 and 10 moves the window by the
    // same.
    pressAt(panel, QPoint(5, 200));
    dragTo(panel, QPoint(25, 210));
    releaseAt(panel, QPoint(25, 210));
    EXPECT_EQ(panel->pos(), start + QPoint(20, 10));
    // Inside the face nothing moves.
    pressAt(panel, QPoint(100, 60));
    dragTo(panel, QPoint(150, 90));
    releaseAt(panel, QPoint(150, 90));
    EXPECT_EQ(panel->pos(), start + QPoint(20, 10));
}
