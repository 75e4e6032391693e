// The program's front-to-back list of its windows.
#include "app/WindowList.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A widget already visible before list.show is still tracked, and destroying it removes it, so the
// list is empty and the next window is front-most alone.
TEST(WindowList, AWindowBroughtForwardWhileAlreadyShownLeavesTheListWhenDestroyed) {
    WindowList& list = WindowList::instance();
    list.clear();
    auto early = std::make_unique<QWidget>();
    early->show(); // on the screen before it is brought forward
    list.show(early.get());
    ASSERT_EQ(list.frontMost(), early.get());
    // The widget is destroyed, not hidden, so the list has to drop it when it is destroyed.
    early.reset();
    EXPECT_EQ(list.count(), 0);
    QWidget later(nullptr, Qt::Tool);
    list.show(&later);
    EXPECT_EQ(list.frontMost(), &later);
    EXPECT_EQ(list.count(), 1);
    list.clear();
}

TEST(WindowList, AWindowClosedOverAPanelGivesTheKeyboardBackToWhicheverHadIt) {
    WindowList& list = WindowList::instance();
    list.clear();
    QWidget map(nullptr, Qt::Window | Qt::FramelessWindowHint);
    map.setGeometry(0, 0, 800, 600);
    list.show(&map);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map));
    QWidget panel(&map, Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(100, 100, 200, 150);
    list.show(&panel);
    const auto active = [](QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 1000);
    };
    // An alert (modal) or another panel (the about box) closed over a panel
    // (the preferences); the keyboard on the panel or on the map before.
    struct Case {
        const char* what;
        bool modal;
        QWidget* hadIt;
    };
    // Each case names the window that held the keyboard before the covering window opened.
    const Case cases[] = {{"an alert over the panel", true, &panel},
                          {"a panel over the panel", false, &panel},
                          {"an alert over the map", true, &map}};
    for (const Case& c : cases) {
        c.hadIt->activateWindow();
        ASSERT_TRUE(active(c.hadIt)) << c.what;
        // An alert is a parentless modal Dialog; a panel is a Tool owned by the map.
        QDialog over(c.modal ? nullptr : &map, c.modal ? Qt::Dialog : Qt::Tool);
        over.setModal(c.modal);
        over.setGeometry(150, 150, 100, 80);
        list.show(&over);
        over.activateWindow();
        ASSERT_TRUE(active(&over)) << c.what;
        // Hidden, not destroyed; the dialog is destroyed at the end of each loop pass.
        over.hide();
        EXPECT_TRUE(active(c.hadIt)) << c.what << ": the keyboard is back where it was";
    }
    list.clear();
}
