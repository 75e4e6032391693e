/*
 * Tests start-up and window handling: an ordinary launch from eventOpen to the start window, and
 * menu shortcuts that act only when the front window enables its entry. Other tests cover
 * start-ups that fail for missing or undecodable pictures, clean-up of alert text, and a failed
 * automatic save. The last ones cover the keyboard returning after a modal dialog and the save and
 * open file dialogs. Every test shares the one App instance, so most of them put back the
 * resources folder, registered UI, window list and hooks they change. FrontWindow and
 * CountingWindows stand in for real windows, and AlertWatch answers every alert and records what
 * it showed.
 */
#include "app/App.h"

#include "app/WindowUi.h"
#include "app/gameAlert.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "game/EventMgmtTimer.h"
#include "game/GameInstance.h"
#include "game/NetworkingGlobals.h"
#include "support/TestSupport.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"

#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "frontend/mainMenu.h"
#include "mapwindow/mapWindow.h"
#include "screens/aboutBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the front window. It answers only FileSaveGame, keeps the name of each entry it is
// asked to act on, and turns that entry on only while saveAllowed is set.
class FrontWindow : public QWidget, public MenuHandler {
public:
    bool handlesMenuItem(const QString& name) const override { return name == QLatin1String("FileSaveGame"); }
    bool menuAction(const QString& name, int) override {
        chosen.append(name);
        return true;
    }
    void enableMenuItems() override {
        if (saveAllowed) MenuBar1::instance().item("FileSaveGame")->setEnabled(true);
    }
    QStringList chosen;
    bool saveAllowed = false;
};

} // namespace

TEST(StartUp, AnOrdinaryLaunchShowsTheBackdropThenTheStartWindow) {
    QTemporaryDir prefs;
    // A fresh preferences folder, so the launch finds no stored preferences and the check below
    // can see that nothing was written.
    AppPreferences::folderForTests = prefs.path();
    // An empty window list, so frontMost reflects only this launch.
    WindowList::instance().clear();
    App& app = *App::instance();
    ASSERT_TRUE(app.eventOpen());
    MenuBar1& bar = MenuBar1::instance();
    // Before a game, only the File menu shows.
    EXPECT_FALSE(bar.menu("Game_Menu")->menuAction()->isVisible());
    EXPECT_FALSE(bar.menu("ActionMenu")->menuAction()->isVisible());
    EXPECT_TRUE(bar.menu("FileMenu")->menuAction()->isVisible());
    EXPECT_EQ(BrimholtGlobals::mapSize, 1) << "the defaults are in force before the splash";
    EXPECT_EQ(WindowList::instance().frontMost(), blackBackground::instance());
    EXPECT_FALSE(BrimholtGlobals::territories.isEmpty()) << "the world is built";
    EXPECT_FALSE(QFileInfo::exists(AppPreferences::prefsFilePath())) << "nothing is written";

    // A zero tick lets eventNewDocument bring the start window forward within this call.
    aboutBox::fadeTickMilliseconds = 0;
    app.eventNewDocument();
    EXPECT_EQ(WindowList::instance().frontMost(), mainMenu::instance());
    EXPECT_TRUE(blackBackground::instance()->isVisible());
    AppPreferences::folderForTests.clear();
    // The start window goes, or a later test's window would share the
    // screen with it and lose the menus to it.
    mainMenu::instance()->close();
    // Runs the deletions the close posted now, rather than during a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(StartUp, AShortcutActsOnlyWhenTheFrontWindowEnablesItsEntry) {
    // A freshly built menu bar, so enabling left by earlier tests plays no part.
    MenuBar1::rebuildForTests();
    WindowList::instance().clear();
    FrontWindow window;
    MenuBar1::instance().attachShortcutsTo(&window);
    WindowList::instance().show(&window);
    // Waiting for activation keeps the key click from arriving before the window has the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    // enableMenuItems left the entry off, so the shortcut did nothing.
    EXPECT_TRUE(window.chosen.isEmpty()) << "Save Game is not enabled";
    window.saveAllowed = true;
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.chosen, QStringList{"FileSaveGame"});

    // The rule run at another moment (a selection changes, say) while the
    // entry was off leaves the shortcut answering once the entry is on.
    window.saveAllowed = false;
    MenuBar1::instance().updateEnabling();
    window.saveAllowed = true;
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.chosen, (QStringList{"FileSaveGame", "FileSaveGame"}));
    WindowList::instance().clear();
}

namespace {

// The real window side, but a quit is only counted.
struct CountingWindows : WindowUi {
    // Counting the quit instead of quitting keeps the test process running, so the test can check
    // what start-up did.
    int quits = 0;
    void quitApplication() override { ++quits; }
};

// Shows every alert to the tests' hook: its texts, and its face drawn.
struct AlertWatch {
    QStringList messages;
    QStringList explanations;
    QList<QImage> faces;
    int faults = 0;
    AlertWatch() {
        // Every alert comes here instead of waiting for the player. Its texts and a picture of it
        // are kept, then its OK action is run.
        gameAlert::modalHook = [this](gameAlert& alert) {
            messages << alert.messageField->text();
            explanations << alert.explanationField->text();
            faces << alert.grab().toImage();
            alert.okButton_Action();
        };
        // The counter lives in a function-local static because this lambda captures nothing.
        App::debuggingAlertHook = [] { ++faultCount(); };
        faultCount() = 0;
    }
    // Both hooks are removed, so no alert after the watch ends reaches a destroyed object.
    ~AlertWatch() {
        gameAlert::modalHook = nullptr;
        App::debuggingAlertHook = nullptr;
    }
    static int& faultCount() {
        static int n = 0;
        return n;
    }
};

} // namespace

TEST(StartUp, WithNoResourcesTheAlertDrawsWithoutThemAndStartUpEnds) {
    QTemporaryDir nowhere;
    CountingWindows windows;
    BrimholtGlobals::registerUi(&windows);
    // An empty temporary folder, whose Resources folder does not exist.
    BrimholtGlobals::setResourcesFolder(QDir(nowhere.path()).filePath(QStringLiteral("Resources")));
    // Cached readers and pictures from earlier tests are dropped, so this start-up looks for its
    // files afresh.
    BrimholtGlobals::resetDataFileReaders();
    PictureResources::resetForTests();
    WindowList::instance().clear();
    // Hidden first, so the last check shows that a failed start does not show the backdrop.
    blackBackground::instance()->hide();
    AlertWatch watch;

    EXPECT_FALSE(App::instance()->eventOpen());
    ASSERT_EQ(watch.messages.size(), 1);
    EXPECT_EQ(watch.messages[0], BrimholtGlobals::missingResourcesMessage);
    EXPECT_TRUE(watch.explanations[0].contains(QStringLiteral("Resources")));
    EXPECT_EQ(watch.faces[0].width(), 450) << "drawn whole";
    EXPECT_EQ(watch.faces[0].pixel(5, 5), qRgb(0x6E, 0x37, 0x00)) << "its title strip";
    EXPECT_EQ(AlertWatch::faultCount(), 0) << "the alert needs none of the pictures it reports missing";
    EXPECT_EQ(windows.quits, 1);
    EXPECT_FALSE(blackBackground::instance()->isVisible()) << "no backdrop behind a failed start";

    // The UI, folder, readers and pictures are put back for later tests.
    BrimholtGlobals::registerUi(nullptr);
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
    PictureResources::resetForTests();
}

// The map pictures finish decoding after the first windows; one that does
// not decode is told when a game would open the map window, which stays shut.
TEST(StartUp, APictureThatDoesNotDecodeIsToldBeforePlay) {
    // Only the top-level files are copied, because entryList(QDir::Files) does not go into
    // subfolders.
    QTemporaryDir copy;
    const QDir shipped(sourceResourcesFolder());
    for (const QString& name : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), QDir(copy.path()).filePath(name)));
    QFile map(QDir(copy.path()).filePath(QStringLiteral("SixtyPercentMap.png")));
    ASSERT_TRUE(map.open(QIODevice::ReadWrite));
    const QByteArray damaged = pngWithPixelsZeroed(map.readAll());
    // The damaged bytes are written over the file from its start.
    map.seek(0);
    map.write(damaged);
    map.close();
    CountingWindows windows;
    BrimholtGlobals::registerUi(&windows);
    BrimholtGlobals::setResourcesFolder(copy.path());
    PictureResources::resetForTests();
    AlertWatch watch;

    EXPECT_EQ(PictureResources::firstUnreadable(), QString()) << "the file looks whole";
    // The map window is asked for directly, as a game would ask for it.
    windows.openMapWindow();
    ASSERT_EQ(watch.messages.size(), 1);
    EXPECT_EQ(watch.messages[0], BrimholtGlobals::missingResourcesMessage);
    EXPECT_TRUE(watch.explanations[0].contains(QStringLiteral("SixtyPercentMap.png")));
    EXPECT_EQ(windows.quits, 1);
    EXPECT_EQ(mapWindow::existing(), nullptr);

    BrimholtGlobals::registerUi(nullptr);
    BrimholtGlobals::setResourcesFolder(QString());
    PictureResources::resetForTests();
}

// The picture tables are read behind the first windows; one missing is told
// after the splash, in place of the start window.
TEST(StartUp, AMissingDieFaceIsToldAfterTheSplashInsteadOfTheStartWindow) {
    QTemporaryDir copy;
    // The whole tree is copied, since the die faces lie in a Dice subfolder.
    copyFolder(sourceResourcesFolder(), copy.path());
    ASSERT_TRUE(QFile::remove(QDir(copy.path()).filePath(QStringLiteral("Dice/17.jpg"))));
    QTemporaryDir prefs;
    AppPreferences::folderForTests = prefs.path();
    CountingWindows windows;
    BrimholtGlobals::registerUi(&windows);
    BrimholtGlobals::setResourcesFolder(copy.path());
    BrimholtGlobals::resetDataFileReaders();
    PictureResources::resetForTests();
    WindowList::instance().clear();
    // Hidden, so the check below shows that the start window never appeared.
    mainMenu::instance()->hide();
    AlertWatch watch;

    ASSERT_TRUE(App::instance()->eventOpen()) << "the first windows show";
    aboutBox::fadeTickMilliseconds = 0;
    App::instance()->eventNewDocument();
    ASSERT_EQ(watch.messages.size(), 1);
    EXPECT_EQ(watch.messages[0], BrimholtGlobals::missingResourcesMessage);
    EXPECT_TRUE(watch.explanations[0].contains(QStringLiteral("17.jpg"))) << watch.explanations[0].toStdString();
    EXPECT_EQ(windows.quits, 1);
    EXPECT_FALSE(mainMenu::instance()->isVisible()) << "no start window";
    EXPECT_FALSE(BrimholtGlobals::finishPictureTables()) << "start-up failed";
    EXPECT_EQ(watch.messages.size(), 1) << "told once";

    AppPreferences::folderForTests.clear();
    BrimholtGlobals::registerUi(nullptr);
    // Whole tables again, so a later launch is not refused for this one's.
    BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
    EXPECT_TRUE(BrimholtGlobals::loadPictureTables());
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
    PictureResources::resetForTests();
    WindowList::instance().clear();
}

TEST(StartUp, AnAlertQuotesDamagedTextPrintableAndWithinItsEdges) {
    AlertWatch watch;
    QString garbage;
    // Two thousand characters of capital letters, with a control character at every fortieth
    // place.
    for (int i = 0; i < 2000; ++i) garbage += QChar(i % 40 == 0 ? 0x7 : 0x41 + i % 26);
    gameAlert::notify(QStringLiteral("A file could not be read."), QStringLiteral("\u201Cx\u201D: ") + garbage, -1);
    ASSERT_EQ(watch.explanations.size(), 1);
    // Each character left must print, except U+200B, the only invisible character allowed.
    for (QChar c : watch.explanations[0]) EXPECT_TRUE(c.isPrint() || c == QChar(0x200B)) << int(c.unicode());
    EXPECT_LE(watch.explanations[0].size(), 700);
    EXPECT_LE(watch.faces[0].height(), 400) << "a shortened text keeps the alert on the screen";
}

TEST(StartUp, AFailedAutomaticSaveIsToldToThePlayer) {
    CountingWindows windows;
    BrimholtGlobals::registerUi(&windows);
    BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
    BrimholtGlobals::resetDataFileReaders();
    // The application globals are set up from the shipped resources before the game is made.
    ASSERT_TRUE(BrimholtGlobals::initializeAppGlobals());
    // The data folder lies under a plain file: nothing can be made there.
    QTemporaryDir folder;
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BrimholtGlobals::setApplicationDataFolder(QDir(blocker.fileName()).filePath(QStringLiteral("Brimholt")));
    AlertWatch watch;

    GameInstance game(false);
    game.autoSave();
    // autoSave must leave an event manager to run.
    ASSERT_NE(NetworkingGlobals::eventManager, nullptr);
    // The event manager is run once before the alerts are counted.
    NetworkingGlobals::eventManager->Event_Action();
    ASSERT_EQ(watch.messages.size(), 1);
    EXPECT_EQ(watch.messages[0], QStringLiteral("The game could not be saved automatically."));

    BrimholtGlobals::setApplicationDataFolder(QString());
    BrimholtGlobals::registerUi(nullptr);
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
}

TEST(StartUp, AClosingDialogHandsTheKeyboardBackSoShortcutsActAtOnce) {
    MenuBar1::rebuildForTests();
    WindowList::instance().clear();
    FrontWindow window;
    window.saveAllowed = true;
    MenuBar1::instance().attachShortcutsTo(&window);
    WindowList::instance().show(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A modal dialog shown over the window takes the keyboard.
    QDialog dialog;
    dialog.setModal(true);
    WindowList::instance().show(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Hiding the dialog, not deleting it, must hand the keyboard back.
    dialog.hide();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window below has the keyboard again";
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.chosen, QStringList{"FileSaveGame"});
    WindowList::instance().clear();
}

TEST(FileDialogs, EachKindOfFileOpensWhereItWasLastChosen) {
    QTemporaryDir games, elsewhere;
    using Kind = WindowUi::FileKind;
    const QString autoFolder = BrimholtGlobals::autoSaveFolder();
    // With nothing remembered, the given default folder is used.
    EXPECT_EQ(WindowUi::dialogFolder(Kind::autoSave, autoFolder), autoFolder) << "first the automatic saves' folder";
    // Remembering a path keeps the folder of that file.
    WindowUi::rememberFolder(Kind::savedGame, QDir(games.path()).filePath(QStringLiteral("War.brhsg")));
    EXPECT_EQ(WindowUi::dialogFolder(Kind::savedGame, QString()), games.path());
    EXPECT_EQ(WindowUi::dialogFolder(Kind::autoSave, autoFolder), autoFolder) << "each kind keeps its own";
    WindowUi::rememberFolder(Kind::autoSave, QDir(elsewhere.path()).filePath(QStringLiteral("Old.brhsg")));
    EXPECT_EQ(WindowUi::dialogFolder(Kind::autoSave, autoFolder), elsewhere.path());
    const QString gone = elsewhere.path();
    // Once the remembered folder is gone, the default is used again.
    elsewhere.remove();
    EXPECT_EQ(WindowUi::dialogFolder(Kind::autoSave, autoFolder), autoFolder) << gone.toStdString() << " is gone";
}

TEST(FileDialogs, SavingOverAnotherGameIsAskedAboutWhicheverWayTheNameIsTyped) {
    struct Case {
        const char* typed;
        bool replace;      // the answer to a question about replacing a file
        const char* chosen; // empty: nothing is saved
        int questions;
    };
    // "War.brhsg" is in the folder; a name without our extension gets it.
    const Case cases[] = {
        {"War", true, "War.brhsg", 1},       {"War", false, "", 1},
        {"War.v2", true, "War.v2.brhsg", 1}, {"War.v2", false, "", 1},
        {"War.brhsg", false, "", 1},         {"Peace", false, "Peace.brhsg", 0},
    };
    // A case asks exactly one question when the typed name names a file already there, counting
    // the extension added where it is missing. The question may come from the program's alert or
    // from the dialog's own QMessageBox. War.v2 gets the extension because .v2 is not ours.
    for (const Case& c : cases) {
        // A fresh folder for each case, holding both existing games.
        QTemporaryDir folder;
        for (const char* name : {"War.brhsg", "War.v2.brhsg"}) {
            QFile kept(QDir(folder.path()).filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        }
        // Remembering a path inside the folder makes the dialog open there.
        WindowUi::rememberFolder(WindowUi::FileKind::savedGame, QDir(folder.path()).filePath(QStringLiteral("x")));
        int questions = 0;
        // The program's question is answered with OK or Cancel, as the case says.
        gameAlert::modalHook = [&](gameAlert& alert) {
            ++questions;
            (c.replace ? alert.okButton : alert.cancelButton)->press();
        };
        // The dialog gets the name once and is cancelled if it shows again;
        // the dialog's own question is answered like the program's.
        bool typed = false;
        // chooseFileToSave returns only when the dialog is done, so a timer firing every 10 ms in
        // its event loop acts as the player.
        QTimer player;
        player.setInterval(10);
        QObject::connect(&player, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++questions;
                // The dialog's own question gets the case's answer too, and counts as a question.
                box->button(c.replace ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // A dialog that shows a second time is cancelled, so the case ends with nothing
                // saved.
                if (typed) return dialog->reject();
                typed = true;
                // fileNameEdit is the name field of Qt's own widget-based file dialog.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
                // Later, so its question finds this timer free to answer it.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        player.start();
        WindowUi windows;
        // The suggested name is Local Game.brhsg, and the typed name replaces it.
        const QString chosen = windows.chooseFileToSave(QStringLiteral("Local Game.brhsg"));
        player.stop();
        gameAlert::modalHook = nullptr;
        // An empty chosen means the empty string is expected.
        const QString want = *c.chosen ? QDir(folder.path()).filePath(QString::fromUtf8(c.chosen)) : QString();
        EXPECT_EQ(chosen, want) << c.typed << (c.replace ? " replaced" : " kept");
        EXPECT_EQ(questions, c.questions) << c.typed << (c.replace ? " replaced" : " kept");
    }
}
