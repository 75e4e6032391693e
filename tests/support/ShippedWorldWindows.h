#pragma once
// For the tests of windows over the shipped world: the world read once per
// suite, the user's files of each test in a folder of its own, and the end
// of a game with the windows it leaves. Header-only, like the world fixture,
// so each test folder takes what it needs.
#include "app/AppPreferences.h"
#include "app/WindowUi.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ShippedWorld {

// Reads the shipped data and pictures from the source tree and builds the
// world; once per suite is enough.
inline void load() {
    BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
    BrimholtGlobals::resetDataFileReaders();
    BrimholtGlobals::initializeAppGlobals();
}

// Deletes the windows closed so far, as the event loop would.
inline void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Ends the game in progress, if any, and closes the main game window and the
// input blocker it may have left.
inline void endGame() {
    if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
    BrimholtGlobals::game.reset();
    mapWindow::closeWindow();
    cheapTrickWindow::closeBlocker();
    deleteClosedWindows();
}

// While it lives, automatic saves, undo snapshots and the preferences file
// go to a fresh folder of its own.
class UserFolder {
public:
    UserFolder() {
        BrimholtGlobals::setApplicationDataFolder(folder.path());
        AppPreferences::folderForTests = folder.path();
    }
    ~UserFolder() {
        AppPreferences::folderForTests.clear();
        BrimholtGlobals::setApplicationDataFolder(QString());
    }
    UserFolder(const UserFolder&) = delete;
    UserFolder& operator=(const UserFolder&) = delete;
    QString path() const { return folder.path(); }

private:
    QTemporaryDir folder;
};

// A new game on the shipped world, shown in the main game window at the
// smallest map scale, with the program's window side, a user folder of its
// own and an empty undo queue; ended with its windows afterwards.
class GameOnTheMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { load(); }
    void SetUp() override {
        BrimholtGlobals::registerUi(&ui);
        BrimholtGlobals::clearUndoQueue();
        scaleBefore = BrimholtGlobals::mapSize;
        BrimholtGlobals::mapSize = 1;
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        ASSERT_NE(mapWindow::existing(), nullptr) << "a new game opens the window";
        mapWindow::existing()->delayTimer_Action();
    }
    void TearDown() override {
        endGame();
        BrimholtGlobals::clearUndoQueue();
        BrimholtGlobals::registerUi(nullptr);
        BrimholtGlobals::mapSize = scaleBefore;
    }
    WindowUi ui;
    UserFolder userFolder;
    int scaleBefore = 0;
};

} // namespace ShippedWorld
