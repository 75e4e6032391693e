/*
 * Tests IncrementalSlider's layout and handling. This covers ticks laid out from the size and
 * range, errors for sizes or ranges that do not fit, and snapping a dragged thumb to a tick on
 * release. It also covers the plus and minus boxes at the ends, the upright orientation and values
 * set from code. SliderFixture sets the range and the initial value in the opened handler, so they
 * are in place as the slider opens; it counts valueChanged emissions, and its hooks collect layout
 * errors.
 */
#include "widgets/IncrementalSlider.h"

#include "widgets/WidgetTestSupport.h"

namespace {
struct SliderFixture {
    KitHooks hooks;
    IncrementalSlider slider;
    int changes = 0;
    SliderFixture(int w, int h, int lo, int hi, int value = 0) {
        slider.resize(w, h);
        // The range and value go in at opening; the tick test shows this raises no valueChanged
        // even with true passed.
        QObject::connect(&slider, &IncrementalSlider::opened, [=, this] {
            slider.setMinimum(lo);
            slider.setMaximum(hi);
            slider.setValue(value, true);
        });
        QObject::connect(&slider, &IncrementalSlider::valueChanged, [this] { ++changes; });
        slider.open();
    }
};
} // namespace

TEST(IncrementalSlider, TicksAreLaidOutFromTheLengthAndRange) {
    struct Case {
        int w, h, lo, hi;
        QVector<int> ticks;
    };
    // Ticks start at 25 and are spaced by (length - 50) / (count - 1), rounded down. For 150 over
    // four values that is 100 / 3 = 33, giving 25, 58, 91, 124; for 205 over eight it is 155 / 7 =
    // 22.
    const Case cases[] = {
        {150, 37, 0, 3, {25, 58, 91, 124}},                     // the zoom slider
        {205, 37, 1, 8, {25, 47, 69, 91, 113, 135, 157, 179}}, // the scroll-rate slider
        {75, 37, 0, 5, {25, 30, 35, 40, 45, 50}},
        {37, 100, 0, 2, {25, 50, 75}},
    };
    for (const Case& c : cases) {
        SliderFixture f(c.w, c.h, c.lo, c.hi);
        EXPECT_TRUE(f.hooks.layoutErrors.isEmpty()) << c.w;
        EXPECT_EQ(f.slider.tickPositions(), c.ticks) << c.w;
        EXPECT_EQ(f.changes, 0) << "opening raises nothing";
    }
}

TEST(IncrementalSlider, BadSizesAndRangesAreReportedWithTheirMessages) {
    // A horizontal slider needs a height of exactly 37 here: 36 and 38 both fail, and so does a 37
    // by 37 square. 74 wide over 0..5 spaces ticks by 24 / 5 = 4, where 75 wide gives 5 and
    // passes.
    const std::tuple<int, int, QString> cases[] = {
        {37, 37, IncrementalSlider::badSizeMessage},   {150, 36, IncrementalSlider::badSizeMessage},
        {150, 38, IncrementalSlider::badSizeMessage},  {74, 37, IncrementalSlider::tooShortMessage},
        {54, 37, IncrementalSlider::tooShortMessage},
    };
    for (auto [w, h, message] : cases) {
        SliderFixture f(w, h, 0, 5);
        EXPECT_EQ(f.hooks.layoutErrors, QStringList{message}) << w << "x" << h;
        // A slider whose layout fails does not open.
        EXPECT_FALSE(f.slider.isOpen());
    }
    SliderFixture open(150, 37, 0, 3);
    // The range is checked again after opening: 0..40 on a 150-wide slider would space ticks by
    // 100 / 40 = 2.
    open.slider.setMaximum(40); // no longer fits an open slider
    EXPECT_EQ(open.hooks.layoutErrors, QStringList{IncrementalSlider::tooShortMessage});
}

TEST(IncrementalSlider, ReleasedThumbSnapsToTheNearerTickMidwayGoingUp) {
    // The scroll-rate slider, value 1 at x 25; a drag keeps the grab offset.
    struct Case {
        int dropAt;
        int value;
        int changes;
    };
    // On release the thumb goes to the nearer tick, and midway goes up. For example, 36 is 11 from
    // both 25 and 47 and gives value 2, while 35 stays at 1. Likewise 167 is nearer 157 (value 7)
    // and 170 nearer 179 (value 8). Only a changed value counts as a change.
    const Case cases[] = {{36, 2, 1}, {35, 1, 0}, {25, 1, 0}, {0, 1, 0}, {400, 8, 1}, {170, 8, 1}, {167, 7, 1}};
    for (const Case& c : cases) {
        SliderFixture f(205, 37, 1, 8, 1);
        f.changes = 0;
        pressAt(&f.slider, {27, 20}); // 2 right of the thumb's centre
        // The pointer goes to dropAt + 2 so that, with the 2-pixel grab offset, the thumb centre
        // lands on dropAt, clamped to the end ticks 25 and 179.
        dragTo(&f.slider, {c.dropAt + 2, 20});
        EXPECT_EQ(f.slider.thumbPosition(), std::clamp(c.dropAt, 25, 179)) << c.dropAt;
        EXPECT_EQ(f.slider.value(), 1) << "the value waits for the release";
        releaseAt(&f.slider, {c.dropAt + 2, 20});
        EXPECT_EQ(f.slider.value(), c.value) << c.dropAt;
        // After the release the thumb sits exactly on the chosen value's tick.
        EXPECT_EQ(f.slider.thumbPosition(), f.slider.tickPositions().at(c.value - 1)) << c.dropAt;
        EXPECT_EQ(f.changes, c.changes) << c.dropAt;
    }
}

TEST(IncrementalSlider, BoxesStepByOneOnlyWhenReleasedInside) {
    struct Case {
        const char* name;
        QPoint press, drag;
        int value;
    };
    // The zoom slider at value 1: minus box 0..13, plus box 137..150.
    const Case cases[] = {
        {"plus", {143, 18}, {143, 18}, 2},
        {"minus", {5, 18}, {5, 18}, 0},
        {"plus, dragged out", {143, 18}, {100, 18}, 1},
        {"track", {70, 18}, {70, 18}, 1},
    };
    // Pressing and releasing inside a box steps the value by one. Dragging out before the release,
    // or pressing on the track, leaves it at 1.
    for (const Case& c : cases) {
        SliderFixture f(150, 37, 0, 3, 1);
        f.changes = 0;
        pressAt(&f.slider, c.press);
        dragTo(&f.slider, c.drag);
        releaseAt(&f.slider, c.drag);
        EXPECT_EQ(f.slider.value(), c.value) << c.name;
        // Only a changed value raises valueChanged.
        EXPECT_EQ(f.changes, c.value != 1 ? 1 : 0) << c.name;
    }
    // Out and back in before the release still steps.
    SliderFixture f(150, 37, 0, 3, 1);
    pressAt(&f.slider, {143, 18});
    dragTo(&f.slider, {100, 18});
    // The held plus box shows a different colour at this pixel while the pointer is away from it
    // than once the pointer is back.
    EXPECT_EQ(pixelAt(picture(&f.slider), 140, 15), 0xC8C8C8u);
    dragTo(&f.slider, {140, 20});
    EXPECT_EQ(pixelAt(picture(&f.slider), 140, 15), 0x787878u);
    releaseAt(&f.slider, {140, 20});
    EXPECT_EQ(f.slider.value(), 2);
    // At the ends the boxes take no press.
    SliderFixture top(150, 37, 0, 3, 3);
    pressAt(&top.slider, {143, 18});
    releaseAt(&top.slider, {143, 18});
    EXPECT_EQ(top.slider.value(), 3);
}

TEST(IncrementalSlider, UprightSliderPutsTheLargestValueAtTheTop) {
    // Upright, the top value 2 sits at 25 and value 1 at 50, so positions count from the top.
    SliderFixture f(37, 100, 0, 2, 2);
    EXPECT_TRUE(f.slider.vertical());
    EXPECT_EQ(f.slider.thumbPosition(), 25);
    pressAt(&f.slider, {18, 95}); // the minus box at the bottom
    releaseAt(&f.slider, {18, 95});
    EXPECT_EQ(f.slider.value(), 1);
    EXPECT_EQ(f.slider.thumbPosition(), 50);
}

TEST(IncrementalSlider, ProgramSetValuesAndRanges) {
    IncrementalSlider slider;
    int changes = 0;
    QObject::connect(&slider, &IncrementalSlider::valueChanged, [&] { ++changes; });
    slider.resize(150, 37);
    slider.setMaximum(3);
    slider.setValue(3, true); // before opening: stored, nothing raised
    EXPECT_EQ(slider.value(), 3);
    slider.open();
    EXPECT_EQ(changes, 0);
    // A value stored before opening is laid out at opening: 3 over 0..3 puts the thumb on the last
    // tick, 124.
    EXPECT_EQ(slider.thumbPosition(), 124);
    slider.setValue(3, true); // the same value still reports
    EXPECT_EQ(changes, 1);
    slider.setValue(7, true); // out of range: ignored
    EXPECT_EQ(slider.value(), 3);
    slider.setMaximum(2); // clamps without an event
    EXPECT_EQ(slider.value(), 2);
    // The ticks are laid out again for 0..2, spaced by 100 / 2 = 50.
    EXPECT_EQ(slider.tickPositions(), (QVector<int>{25, 75, 125}));
    EXPECT_EQ(slider.thumbPosition(), 125);
    slider.setMaximum(0); // not above the minimum: ignored
    EXPECT_EQ(slider.maximum(), 2);
    EXPECT_EQ(changes, 1);
}

// Hiding the window while the plus box is held means no release arrives. The value goes from 1 to
// 0 after the next press, so the plus box never stepped, and the minus press still works.
TEST(IncrementalSlider, HiddenWhileHeldTakesTheNextPress) {
    QWidget window;
    SliderFixture f(150, 37, 0, 3, 1);
    f.slider.setParent(&window);
    window.show();
    pressAt(&f.slider, {143, 18});
    window.hide(); // no release comes
    window.show();
    pressAt(&f.slider, {5, 18});
    releaseAt(&f.slider, {5, 18});
    EXPECT_EQ(f.slider.value(), 0);
    f.slider.setParent(nullptr);
}
