#include "app/cheapTrickWindow.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
// A window that notes whether the blocker's window was up when it painted.
struct PaintWatcher : QWidget {
    int paints = 0;
    bool blockerUpAtPaint = false;
    void paintEvent(QPaintEvent*) override {
        ++paints;
        blockerUpAtPaint = cheapTrickWindow::isOpen() && cheapTrickWindow::instance()->isVisible();
    }
};
} // namespace

TEST(InputBlocker, SwallowsKeysAndCoversTheScreenWithRoomToSpare) {
    PaintWatcher window;
    auto* field = new QLineEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    QTest::keyClicks(field, "ab");
    ASSERT_EQ(field->text(), "ab");

    cheapTrickWindow* blocker = cheapTrickWindow::instance();
    EXPECT_EQ(cheapTrickWindow::instance(), blocker) << "one blocker";
    // Its window goes up after the frame being painted, in front; input is
    // swallowed from the start.
    EXPECT_TRUE(cheapTrickWindow::isOpen());
    EXPECT_FALSE(blocker->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer changes after the frame too";
    EXPECT_TRUE(cheapTrickWindow::inFront());
    window.paints = 0;
    window.update();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.paints, 1);
    EXPECT_FALSE(window.blockerUpAtPaint) << "the frame asked for first";
    EXPECT_TRUE(blocker->isVisible());
    EXPECT_EQ(WindowList::instance().frontMost(), blocker);
    EXPECT_TRUE(cheapTrickWindow::inFront());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(blocker->geometry(), screen.adjusted(-50, -50, 50, 50));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    for (auto key : {Qt::Key_C, Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(field, key);
    EXPECT_EQ(field->text(), "ab") << "keys, Return and Escape included, do nothing";

    // A modal window opened meanwhile still takes its input.
    QDialog dialog;
    dialog.setModal(true);
    auto* answer = new QLineEdit(&dialog);
    dialog.show();
    QTest::keyClicks(answer, "ok");
    EXPECT_EQ(answer->text(), "ok");
    dialog.hide();

    // Quit does nothing while the blocker is up.
    EXPECT_TRUE(App::instance()->_FileQuit_Action());

    cheapTrickWindow::closeBlocker();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(cheapTrickWindow::isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the standard pointer again";
    QTest::keyClick(field, Qt::Key_C);
    EXPECT_EQ(field->text(), "abc");
    EXPECT_FALSE(App::instance()->_FileQuit_Action()) << "no game: the application may quit";

    // Closed, it keeps its window of the desktop, so that none is made anew
    // before the next move's first frame.
    ASSERT_NE(blocker->windowHandle(), nullptr);
    EXPECT_NE(blocker->windowHandle()->handle(), nullptr);
}

TEST(InputBlocker, ClosedBeforeItsWindowWentUpItStaysDown) {
    cheapTrickWindow* blocker = cheapTrickWindow::instance();
    cheapTrickWindow::closeBlocker();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(cheapTrickWindow::isOpen());
    EXPECT_FALSE(cheapTrickWindow::inFront());
    EXPECT_FALSE(blocker->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(InputBlocker, ACloseWithNoneOpenLeavesNoneOpen) {
    cheapTrickWindow::closeBlocker();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(cheapTrickWindow::isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
