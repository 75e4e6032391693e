#include "app/blackBackground.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "game/GameInstance.h"
#include "screens/aboutBox.h"
#include "widgets/WindowCloseBox.h"

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Backdrop : public ::testing::Test {
protected:
    void SetUp() override {
        WindowList::instance().clear();
        MenuBar1::rebuildForTests();
        backdrop = blackBackground::instance();
        WindowList::instance().show(backdrop);
        // Offscreen, a window shown is activated, the backdrop too, though
        // no desktop gives it the keyboard, and word of it comes later. Taken
        // now, while the backdrop is alone, it re-orders nothing; taken in
        // the middle of a test, it would start the re-ordering that a click
        // on the black starts.
        QCoreApplication::processEvents();
        backdrop->keepInBackTimer.stop();
    }
    void TearDown() override {
        BrimholtGlobals::game.reset();
        windows.clear();
        backdrop->hide();
        WindowList::instance().clear();
    }
    QWidget* window(const char* name, bool floating) {
        windows.push_back(std::make_unique<QWidget>(nullptr, floating ? Qt::Tool : Qt::Window));
        QWidget* w = windows.back().get();
        w->setObjectName(QString::fromLatin1(name));
        WindowList::instance().show(w);
        return w;
    }
    static QStringList order() {
        QStringList names;
        const WindowList& list = WindowList::instance();
        for (int i = 0; i < list.count(); ++i)
            if (list.at(i)->isVisible()) names.append(list.at(i)->objectName());
        return names;
    }

    blackBackground* backdrop = nullptr;
    std::vector<std::unique_ptr<QWidget>> windows;
};

} // namespace

TEST_F(Backdrop, AClickOnTheBlackPutsEveryWindowBackInFrontInItsOrder) {
    window("lobby", false);
    window("start", false);
    QWidget* hidden = window("hiddenOne", false);
    hidden->hide();
    WindowList::instance().bringToFront(backdrop); // the click
    ASSERT_EQ(order().first(), "blackBackground");
    backdrop->eventActivate();
    EXPECT_TRUE(backdrop->keepInBackTimer.isActive());
    backdrop->keepInBackTimer_Action();
    EXPECT_EQ(order(), (QStringList{"start", "lobby", "blackBackground"}));
    EXPECT_FALSE(hidden->isVisible()) << "a hidden window stays hidden";
}

TEST_F(Backdrop, APressOnItsBlackOrItsBarPutsTheWindowsBackInFrontAndLeavesThemTheKeyboard) {
    QWidget* start = window("start", false);
    start->setGeometry(backdrop->width() / 4, backdrop->height() / 4, backdrop->width() / 2, backdrop->height() / 2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(start));
    backdrop->eventMouseMove(300, 3);
    QMenuBar* bar = MenuBar1::instance().barIn(backdrop);
    ASSERT_TRUE(bar->isVisible());
    // The desktop raises what is clicked; the press is all the program hears
    // of it. On the bar, right of its menus, so that none opens.
    const std::pair<QWidget*, QPoint> presses[] = {{backdrop, QPoint(300, 300)},
                                                   {bar, QPoint(bar->width() - 5, bar->height() / 2)}};
    for (auto [where, at] : presses) {
        backdrop->keepInBackTimer.stop();
        QTest::mouseClick(where, Qt::LeftButton, {}, at);
        EXPECT_TRUE(backdrop->keepInBackTimer.isActive()) << where->objectName().toStdString();
    }
    EXPECT_FALSE(bar->activeAction()) << "no menu opened";
    // Shown again in its place, it leaves the keyboard where it was.
    WindowList::instance().show(backdrop);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), start);
    backdrop->keepInBackTimer_Action();
    EXPECT_EQ(order().first(), "start");
}

TEST_F(Backdrop, AClickOnTheBlackLeavesTheKeyboardWithThePanelInFront) {
    QWidget* start = window("start", false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(start));
    QWidget* about = window("aboutBox", true);
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([about] { return QApplication::activeWindow() == about; }, 1000));
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(5, 5));
    backdrop->keepInBackTimer.stop();
    backdrop->keepInBackTimer_Action();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(order().first(), "aboutBox");
    EXPECT_EQ(QApplication::activeWindow(), about) << "not the start window behind it";
}

TEST_F(Backdrop, KeepsStillAloneHiddenAndWhileTheApplicationReactivates) {
    backdrop->eventActivate();
    EXPECT_FALSE(backdrop->keepInBackTimer.isActive()) << "the backdrop alone";
    window("start", false);
    backdrop->keepInBackTimer.stop();
    App::instance()->reactivating = true;
    backdrop->eventActivate();
    EXPECT_FALSE(backdrop->keepInBackTimer.isActive());
    App::instance()->reactivating = false;
    // Hidden before the restack it asked for, or activated late once hidden.
    backdrop->eventActivate();
    ASSERT_TRUE(backdrop->keepInBackTimer.isActive());
    backdrop->hide();
    EXPECT_FALSE(backdrop->keepInBackTimer.isActive()) << "hidden before the restack";
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(backdrop, &activation);
    EXPECT_FALSE(backdrop->keepInBackTimer.isActive()) << "activated once hidden";
}

TEST_F(Backdrop, BattleWindowsAreBroughtUpBehindTheOneInFront) {
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->combatStatus = CS::attackerFire;
    window("battleBoard", true);
    window("logWindow", true);
    window("chat", true);
    window("combatPalette", true);
    QWidget* chat = windows[2].get();
    WindowList::instance().show(chat);
    WindowList::instance().show(windows[3].get()); // the palette in front, chat second
    backdrop->windowLayeringManager_Action();
    EXPECT_EQ(order().mid(0, 4), (QStringList{"combatPalette", "logWindow", "battleBoard", "chat"}));

    // Already together: nothing moves.
    WindowList::instance().show(windows[0].get());
    const QStringList before = order();
    backdrop->windowLayeringManager_Action();
    EXPECT_EQ(order(), before);
}

TEST_F(Backdrop, NoBattleNoBattleRule) {
    window("battleBoard", true);
    window("chat", true);
    window("logWindow", true);
    const QStringList before = order();
    backdrop->windowLayeringManager_Action();
    EXPECT_EQ(order(), before);
}

TEST_F(Backdrop, MenuBarShowsNearTheTopInsideTheWindowThatReachesIt) {
    MenuBar1& menus = MenuBar1::instance();
    QWidget* start = window("start", false);
    start->setGeometry(backdrop->width() / 4, backdrop->height() / 4, backdrop->width() / 2, backdrop->height() / 2);
    window("palette", true);
    backdrop->eventMouseMove(300, 24);
    EXPECT_TRUE(MenuBar1::menuBarVisible(backdrop));
    EXPECT_TRUE(MenuBar1::menuBarVisible(start)) << "the first window that is not floating";
    EXPECT_FALSE(MenuBar1::menuBarVisible(windows[1].get()));
    // The start window keeps clear of the top: the bar stands on the black,
    // along the whole top edge.
    EXPECT_EQ(menus.shownIn(), backdrop);
    EXPECT_EQ(menus.barIn(backdrop)->geometry(), QRect(0, 0, backdrop->width(), menus.barIn(backdrop)->height()));
    EXPECT_NE(menus.barIn(backdrop)->palette().color(QPalette::Window), QColor(Qt::black))
        << "the bar keeps its own colours on the black";
    backdrop->eventMouseMove(300, 25);
    EXPECT_FALSE(MenuBar1::menuBarVisible(start));
    EXPECT_EQ(menus.shownIn(), nullptr);

    // A window over the whole screen holds the bar itself, so nothing of ours
    // can stack above it.
    QWidget* map = window("map", false);
    map->setGeometry(backdrop->geometry());
    MenuBar1::setMenuBarVisible(map, true);
    EXPECT_EQ(menus.shownIn(), map);
    EXPECT_FALSE(menus.barIn(backdrop)->isVisible());
    backdrop->eventMouseMove(300, 300);
    EXPECT_EQ(menus.shownIn(), nullptr);
}

TEST_F(Backdrop, TheSplashKeepsTheMenuBarHiddenEverywhere) {
    aboutBox* splash = aboutBox::instance();
    splash->dismissBox->hide();
    WindowList::instance().show(splash);
    backdrop->eventMouseMove(300, 3);
    EXPECT_FALSE(MenuBar1::menuBarVisible(backdrop));
    EXPECT_EQ(MenuBar1::instance().shownIn(), nullptr);
    splash->dismissBox->show(); // the about box proper
    backdrop->eventMouseMove(300, 3);
    EXPECT_TRUE(MenuBar1::menuBarVisible(backdrop));
    splash->close();
}

TEST_F(Backdrop, ComingBackRestacksTheVisibleWindowsWithoutTheLobbyDuringAGame) {
    window("networkWindow", false);
    window("start", false);
    QWidget* hidden = window("hiddenOne", false);
    hidden->hide();
    WindowList::instance().show(windows[1].get());
    ASSERT_EQ(order(), (QStringList{"start", "networkWindow", "blackBackground"}));
    App::instance()->eventActivate();
    EXPECT_EQ(order(), (QStringList{"start", "networkWindow", "blackBackground"})) << "no game: all come back";
    EXPECT_FALSE(hidden->isVisible()) << "a window the program hid stays hidden";

    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->status = GS::inProgress;
    App::instance()->eventActivate();
    EXPECT_EQ(order(), (QStringList{"start", "blackBackground", "networkWindow"})) << "the lobby stays away";
    EXPECT_FALSE(App::instance()->reactivating);
}

TEST_F(Backdrop, APanelOrDialogItOwnsOrNoneOwnsIsOwnedOnTheDesktopByTheWindowInFront) {
    QWidget* lobby = window("lobby", false);
    window("chat", true);
    // The about box and the chat windows are the backdrop's; an alert is
    // nobody's. Raising either must not lift the backdrop over the lobby.
    QWidget panel(backdrop, Qt::Tool);
    QWidget alert(nullptr, Qt::Dialog);
    QWidget board(lobby, Qt::Tool);
    for (QWidget* w : {&panel, &alert, &board}) {
        WindowList::instance().show(w);
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent(), lobby->windowHandle()) << w->windowType();
        w->hide();
    }
    // With nothing in front of it but panels, the backdrop keeps the splash.
    lobby->hide();
    QWidget splash(backdrop, Qt::Tool);
    WindowList::instance().show(&splash);
    EXPECT_EQ(splash.windowHandle()->transientParent(), backdrop->windowHandle());
}
