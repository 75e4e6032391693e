/*
 * Tests handing files to a running program. DocumentServer listens under a name, and a second
 * launch's handOver sends it a file path, or no path to bring it forward. A second server under a
 * name already in use must leave the socket alone. Then eventOpenDocument is checked: it is
 * refused while other windows are open. With only a backdrop shown, as the OpenedFromTheDesktop
 * fixture sets up, a saved game opens as a game at one machine. An unreadable file gives an alert,
 * and the start window follows.
 */
#include "app/DocumentServer.h"

#include "app/App.h"
#include "app/WindowList.h"
#include "app/gameAlert.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "frontend/mainMenu.h"
#include "screens/aboutBox.h"
#include "support/TestSupport.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DocumentServer, ASecondLaunchHandsItsFileToTheRunningProgram) {
    // The process id keeps the name apart from other test runs.
    const QString name = QStringLiteral("brimholt-test-%1").arg(QCoreApplication::applicationPid());
    QStringList opened;
    DocumentServer server(name, [&](const QString& file) { opened.append(file); });
    ASSERT_TRUE(server.listening());
    EXPECT_FALSE(DocumentServer::handOver(name + "-nobody", "/tmp/a.brhsg")) << "no program runs there";
    ASSERT_TRUE(DocumentServer::handOver(name, "/tmp/My Game.brhsg"));
    QElapsedTimer clock;
    clock.start();
    while (opened.isEmpty() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(opened, QStringList{"/tmp/My Game.brhsg"});
}

TEST(DocumentServer, ASecondLaunchWithoutAFileBringsTheRunningProgramForwardAndNeverTakesItsSocket) {
    const QString name = QStringLiteral("brimholt-test-second-%1").arg(QCoreApplication::applicationPid());
    QStringList opened;
    int activations = 0;
    // The third argument is called when a launch brings no file.
    DocumentServer running(name, [&](const QString& file) { opened.append(file); }, [&] { ++activations; });
    ASSERT_TRUE(running.listening());
    // An empty path brings the running program forward and opens nothing.
    ASSERT_TRUE(DocumentServer::handOver(name, QString()));
    QElapsedTimer clock;
    clock.start();
    while (activations == 0 && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(opened.isEmpty());

    // A second server under the same name leaves the running one its socket,
    // so a later launch with a file still reaches the running program.
    QStringList stolen;
    DocumentServer second(name, [&](const QString& file) { stolen.append(file); });
    EXPECT_FALSE(second.listening());
    ASSERT_TRUE(DocumentServer::handOver(name, "/tmp/Later.brhsg"));
    clock.restart();
    while (opened.isEmpty() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(opened, QStringList{"/tmp/Later.brhsg"});
    EXPECT_TRUE(stolen.isEmpty());
}

TEST(DocumentServer, AFileOpenedWhileOtherWindowsAreOpenIsRefused) {
    WindowList::instance().clear();
    // Two windows are shown, so more than the backdrop is open.
    QWidget backdrop, start;
    WindowList::instance().show(&backdrop);
    WindowList::instance().show(&start);
    QString message;
    gameAlert::modalHook = [&](gameAlert& alert) {
        message = alert.messageField->text();
        alert.okButton->press();
    };
    // The file is never read, because the refusal comes first, so a path that does not exist
    // serves.
    App::instance()->eventOpenDocument(QStringLiteral("/tmp/nothing-read.brhsg"));
    gameAlert::modalHook = nullptr;
    EXPECT_EQ(message, "You cannot open saved game files from the file manager while Brimholt is already running.");
    WindowList::instance().clear();
}

namespace {
// The desktop hands a file to a program showing only its backdrop.
class OpenedFromTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        aboutBox::fadeTickMilliseconds = 0;
        // A start window an earlier test left open is not this launch's.
        if (mainMenu* start = mainMenu::existing()) start->hide();
        WindowList::instance().clear();
        WindowList::instance().show(&backdrop);
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        // A world built from the default map data, which a game needs.
        BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
        // An alert the test does not expect is written down, never waited on.
        gameAlert::modalHook = [this](gameAlert& alert) {
            unexpected << alert.messageField->text();
            alert.okButton->press();
        };
    }
    void TearDown() override {
        gameAlert::modalHook = nullptr;
        // A game the test opened is ended and dropped, so the next test starts with none.
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
        WindowList::instance().clear();
        // The windows closed here go now, not in a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString write(const QByteArray& bytes) {
        // Each test writes the same file name, a name with a space in it.
        const QString path = folder.filePath("Desk Top.brhsg");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QWidget backdrop;
    QTemporaryDir folder;
    QStringList unexpected;
};
} // namespace

TEST_F(OpenedFromTheDesktop, ASavedGameOpensAsAGameAtOneMachine) {
    // A new game's saved bytes are taken and then the game is ended, so the open starts with no
    // game.
    auto saved = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game = saved;
    saved->initialize();
    const QByteArray bytes = saved->savedGameBytes();
    saved->terminate(true);
    BrimholtGlobals::game.reset();

    const QString path = write(bytes);
    App::instance()->eventOpenDocument(path);
    ASSERT_NE(BrimholtGlobals::game, nullptr);
    // The opened game is not networked and remembers the file it came from.
    EXPECT_FALSE(BrimholtGlobals::game->networked);
    EXPECT_EQ(BrimholtGlobals::game->myFile, path);
    EXPECT_FALSE(BrimholtGlobals::game->allUnits.isEmpty());
    EXPECT_TRUE(!mainMenu::existing() || !mainMenu::existing()->isVisible()) << "no start window on this path";
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(" / ").toStdString();
}

TEST_F(OpenedFromTheDesktop, AnUnreadableFileIsToldAndTheStartWindowFollows) {
    QString message;
    gameAlert::modalHook = [&](gameAlert& alert) {
        message = alert.messageField->text();
        alert.okButton->press();
    };
    // Text that is not a saved game.
    App::instance()->eventOpenDocument(write("not a saved game"));
    EXPECT_EQ(message, "This saved game could not be read.");
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    // After the alert, the start window comes forward.
    EXPECT_EQ(WindowList::instance().frontMost(), mainMenu::instance());
    // Closed so that no later test shares the screen with it.
    mainMenu::instance()->close();
}
