// The program's front-to-back list of its windows.
#include "app/WindowList.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

TEST(WindowList, AWindowBroughtForwardWhileAlreadyShownLeavesTheListWhenDestroyed) {
    WindowList& list = WindowList::instance();
    list.clear();
    auto early = std::make_unique<QWidget>();
    early->show(); // on the screen before it is brought forward
    list.show(early.get());
    ASSERT_EQ(list.frontMost(), early.get());
    early.reset();
    EXPECT_EQ(list.count(), 0);
    QWidget later(nullptr, Qt::Tool);
    list.show(&later);
    EXPECT_EQ(list.frontMost(), &later);
    EXPECT_EQ(list.count(), 1);
    list.clear();
}
