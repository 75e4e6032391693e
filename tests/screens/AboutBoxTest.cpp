// The about box and the start-up splash, and the flying logo on them.
#include "screens/aboutBox.h"

#include "app/WindowList.h"
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "screens/QuillonCanvas.h"
#include "screens/QuillonTimer.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/StandardLabel.h"
#include "widgets/WindowCloseBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Each test reaches into the box's own widgets and timers. TearDown makes sure no box outlives a
// test, so the next call to instance() starts from a new one.
class AboutBoxTest : public ::testing::Test {
protected:
    // Runs once for the whole suite: the box and its logo load their artwork from the resources
    // folder in the source tree.
    static void SetUpTestSuite() { BrimholtGlobals::setResourcesFolder(sourceResourcesFolder()); }
    void TearDown() override {
        // A failed test may leave the box open. Closing it alone is not enough, because existing()
        // still finds it until settle() deletes the closed window.
        if (aboutBox* box = aboutBox::existing()) box->close();
        settle();
    }
    // Closed windows are only deleted here. Every check that existing() is null has to come after
    // a call to settle().
    static void settle() { ShippedWorld::deleteClosedWindows(); }
    // A box set up as the splash, without the wait that splash() makes.
    static aboutBox& splashBox() {
        // Builds the splash by hand, with the close box hidden and the fade canvas shown, so the
        // tests can drive fadeTimer_Action() one tick at a time.
        aboutBox* box = aboutBox::instance();
        box->dismissBox->hide();
        box->fadeCanv->show();
        WindowList::instance().show(box);
        return *box;
    }
    static void press(QWidget* w, QPoint at) {
        // The press has both the local point and its global point mapped from the widget.
        // sendEvent delivers it at once, so its effect can be checked on the next line.
        QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    static void type(QWidget* w, Qt::Key key, const QString& text = QString()) {
        // Key_A needs its text "a" to look like a typed letter; Escape and Return go without text.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &e);
    }
};

} // namespace

// The fade-in climbs by 65 a tick: 65, 130, 195, and then 260 is held at 255. The fade-out falls
// from index 43: 190, 125, 60, and then -5 is held at 0. Indexes 47 to 56 are the ten black ticks,
// and the 58th tick closes the box.
TEST_F(AboutBoxTest, TheSplashFadesInStaysFadesOutAndClosesAtItsFiftyEighthTick) {
    aboutBox& box = splashBox();
    QVector<int> levels;
    for (int k = 1; k <= 57; ++k) {
        box.fadeTimer_Action();
        levels << box.fadeCanv->level;
    }
    EXPECT_EQ(levels.mid(0, 5), (QVector<int>{65, 130, 195, 255, 255})) << "the fourth step stops at 255";
    EXPECT_EQ(levels[42], 255) << "fully shown up to 3010 ms";
    EXPECT_EQ(levels.mid(43, 5), (QVector<int>{190, 125, 60, 0, 0})) << "the fourth step stops at 0";
    EXPECT_EQ(levels.last(), 0) << "black for its last ten ticks";
    EXPECT_TRUE(box.isVisible()) << "still open after 57 ticks";
    box.fadeTimer_Action();
    settle();
    EXPECT_EQ(aboutBox::existing(), nullptr) << "closed at the 58th";
}

TEST_F(AboutBoxTest, SplashRunsItsScheduleAndReturnsWhenClosed) {
    const int before = aboutBox::fadeTickMilliseconds;
    // splash() blocks until the box closes. With no wait between ticks it runs its whole schedule
    // straight away. The old tick length is put back because the value is static and later tests
    // read it.
    aboutBox::fadeTickMilliseconds = 0;
    aboutBox::splash();
    aboutBox::fadeTickMilliseconds = before;
    settle();
    EXPECT_EQ(aboutBox::existing(), nullptr);
}

TEST_F(AboutBoxTest, AClickClosesTheSplashAtOnceAtAnyPoint) {
    // One click during the fade-in, one once fully shown, and one during the black tail.
    for (int ticks : {1, 10, 50}) {
        aboutBox& box = splashBox();
        for (int k = 0; k < ticks; ++k) box.fadeTimer_Action();
        press(&box, QPoint(400, 300));
        settle();
        EXPECT_EQ(aboutBox::existing(), nullptr) << ticks;
    }
}

TEST_F(AboutBoxTest, TheSplashIgnoresKeys) {
    aboutBox& box = splashBox();
    type(&box, Qt::Key_Escape);
    type(&box, Qt::Key_Return);
    type(&box, Qt::Key_A, QStringLiteral("a"));
    settle();
    EXPECT_EQ(aboutBox::existing(), &box);
    EXPECT_TRUE(box.isVisible());
}

// The logo's first wait is longer than the whole splash, so it never flies while the splash is up;
// 541 is its resting x.
TEST_F(AboutBoxTest, TheLogoRestsThroughoutTheSplash) {
    aboutBox& box = splashBox();
    ASSERT_TRUE(box.quillonCanvas->myTimer);
    EXPECT_EQ(box.quillonCanvas->myTimer->interval(), QuillonTimer::restMs);
    EXPECT_GT(QuillonTimer::restMs, (aboutBox::closingTick + 1) * aboutBox::fadeTickMilliseconds)
        << "the first flight is due after the splash has closed";
    EXPECT_EQ(box.quillonCanvas->x(), 541);
}

TEST_F(AboutBoxTest, TheAboutBoxClosesWithItsBoxOrEscapeAndIsOneAtATime) {
    aboutBox* box = aboutBox::instance();
    WindowList::instance().show(box);
    EXPECT_FALSE(box->isSplash());
    EXPECT_EQ(aboutBox::instance(), box) << "no second box";
    EXPECT_EQ(box->appNameField->text(), "Brimholt");
    // The about box has a fixed size. This is also what the drag-band test below relies on: 830
    // less the 16-pixel band gives column 814, and 653 less 16 gives row 637.
    EXPECT_EQ(box->size(), QSize(830, 653));
    press(box, QPoint(400, 300));
    EXPECT_EQ(aboutBox::existing(), box) << "a click on the face closes only the splash";
    type(box, Qt::Key_Escape);
    settle();
    EXPECT_EQ(aboutBox::existing(), nullptr);
}

TEST_F(AboutBoxTest, OnlyTheBandAlongTheEdgesDragsTheBox) {
    aboutBox* box = aboutBox::instance();
    WindowList::instance().show(box);
    const std::pair<QPoint, bool> presses[] = {
        {{16, 300}, true},  {{17, 300}, false}, {{813, 300}, false}, {{814, 300}, true},
        {{400, 16}, true},  {{400, 17}, false}, {{400, 636}, false}, {{400, 637}, true},
    };
    // Each press is released before the next one, so no drag carries over.
    for (auto [at, drags] : presses) {
        QMouseEvent e(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        EXPECT_EQ(box->dragging.press(&e), drags) << at.x() << "," << at.y();
        box->dragging.release();
    }
}

TEST_F(AboutBoxTest, EndingAGameClosesTheAboutBox) {
    WindowUi ui;
    WindowList::instance().show(aboutBox::instance());
    ui.closeFloatingWindows();
    settle();
    EXPECT_EQ(aboutBox::existing(), nullptr);
}

TEST(QuillonCanvas, ComesBackInWhereWholeStepsLeadToItsRest) {
    // The result is the smallest x at or past the width whose distance to the rest is a whole
    // number of 10-pixel steps. For example, 830 gives 831, since 831 - 541 = 290. Likewise 841
    // gives 850, since 850 - 540 = 310.
    const std::tuple<int, int, int> cases[] = {{830, 541, 831}, {831, 541, 831}, {840, 540, 840}, {841, 540, 850}};
    for (auto [width, rest, want] : cases) EXPECT_EQ(QuillonCanvas::rightmostFor(width, rest), want) << width;
}

// Each step moves 10 pixels left from 541. Step 70 reaches -159. Step 71 would reach -169, which
// with a width of 169 leaves nothing on screen, so the logo re-enters at 831. It then needs 29
// more steps to return to 541.
TEST(QuillonCanvas, AFlightLeavesInSeventyOneStepsAndRestsAfterAHundred) {
    QWidget window;
    window.setFixedSize(830, 653);
    auto* logo = new QuillonCanvas(&window);
    logo->setGeometry(541, 525, 169, 77);
    logo->open();
    ASSERT_EQ(logo->rightmostPos, 831);
    QuillonTimer& clock = *logo->myTimer;
    EXPECT_EQ(clock.interval(), QuillonTimer::restMs);
    QVector<int> path;
    for (int k = 1; k <= 100; ++k) {
        clock.Event_Action();
        path << logo->x();
        if (k < 100) {
            EXPECT_EQ(clock.interval(), QuillonTimer::stepMs) << k;
        }
    }
    EXPECT_EQ(path[0], 531);
    EXPECT_EQ(path[69], -159);
    EXPECT_EQ(path[70], 831) << "the 71st step re-enters: -169 is wholly beyond the left edge";
    EXPECT_EQ(path[98], 551);
    EXPECT_EQ(path[99], 541);
    EXPECT_EQ(clock.interval(), QuillonTimer::restMs) << "at rest again";
    // A canvas one column inside the window keeps going left.
    logo->QWidget::move(-158, 525);
    clock.Event_Action();
    EXPECT_EQ(logo->x(), -168);
    clock.Event_Action();
    EXPECT_EQ(logo->x(), 831);
    logo->stop();
    EXPECT_FALSE(logo->myTimer);
}

// A pixel is cleared only when all three channels are at least 200; (199,255,255) and
// (255,200,199) each miss by one channel. The target is one column wider than the art to show what
// happens to uncovered area.
TEST(QuillonCanvas, NearWhitePixelsBecomeClear) {
    QImage art(4, 1, QImage::Format_ARGB32);
    art.setPixel(0, 0, qRgb(200, 200, 200));
    art.setPixel(1, 0, qRgb(199, 255, 255));
    art.setPixel(2, 0, qRgb(255, 255, 255));
    art.setPixel(3, 0, qRgb(255, 200, 199));
    const QImage p = QuillonCanvas::preparePicture(art, QSize(5, 1));
    EXPECT_EQ(qAlpha(p.pixel(0, 0)), 0);
    EXPECT_EQ(p.pixel(1, 0), qRgb(199, 255, 255));
    EXPECT_EQ(qAlpha(p.pixel(2, 0)), 0);
    EXPECT_EQ(p.pixel(3, 0), qRgb(255, 200, 199));
    EXPECT_EQ(qAlpha(p.pixel(4, 0)), 0) << "what the artwork does not cover shows nothing";
}
