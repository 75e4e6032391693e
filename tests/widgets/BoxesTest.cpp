/*
 * Checks the plus-or-minus box and the window close box through their pictures and the kit's
 * hooks. A fresh KitHooks in each case collects that case's layout errors and its wait hook. Each
 * box is sized and opened, then its pixels are read while presses, drags and releases are sent to
 * it. The plus-or-minus box opens cleanly only at an odd square size and reports any other size as
 * a layout error.
 */
#include "widgets/PlusOrMinusBox.h"
#include "widgets/WindowCloseBox.h"

#include "widgets/WidgetTestSupport.h"

#include <stdexcept>

TEST(PlusOrMinusBox, OnlyOddSquareSizesOpen) {
    // Zero and even sides fail, and so does 13x12, which has an odd width but is not square.
    const std::tuple<int, int, bool> cases[] = {
        {13, 13, true}, {9, 9, true}, {1, 1, true}, {12, 12, false}, {13, 12, false}, {0, 0, false}};
    for (auto [w, h, fine] : cases) {
        KitHooks hooks;
        PlusOrMinusBox box;
        box.resize(w, h);
        box.open();
        EXPECT_EQ(hooks.layoutErrors.isEmpty(), fine) << w << "x" << h;
        // A bad size is recorded as the box's own message, as the first layout error.
        if (!fine) {
            EXPECT_EQ(hooks.layoutErrors.value(0), PlusOrMinusBox::badSizeMessage);
        }
    }
}

TEST(PlusOrMinusBox, SizeIsCheckedAfterTheOwnersOpenHandlerAndItsFaultsAreNotSizeFaults) {
    KitHooks hooks;
    PlusOrMinusBox resized;
    resized.resize(12, 12);
    // The handler turns a 12x12 box into 13x13 and no error follows, so the size is read only
    // after the opened handler has run.
    QObject::connect(&resized, &PlusOrMinusBox::opened, [&] { resized.resize(13, 13); });
    resized.open();
    EXPECT_TRUE(hooks.layoutErrors.isEmpty());

    PlusOrMinusBox failing;
    failing.resize(13, 13);
    QObject::connect(&failing, &PlusOrMinusBox::opened, [] { throw std::runtime_error("owner failed"); });
    // An exception from the owner's handler escapes open() and is not counted as a size error.
    EXPECT_THROW(failing.open(), std::runtime_error);
    EXPECT_TRUE(hooks.layoutErrors.isEmpty()) << "an owner's fault is not reported as a bad size";
}

TEST(PlusOrMinusBox, BarsSitInTheMiddleAndTheFaceDarkensOnlyWhileHeldInside) {
    struct Case {
        int side;
        bool plus;
        int from, to, line;
    };
    // Each case gives the middle row and the bar's span: a 9-pixel box has its middle at 4 and its
    // bar from 3 to 5, a 13-pixel box its middle at 6 and its bar from 4 to 8.
    const Case cases[] = {{9, false, 3, 5, 4}, {13, true, 4, 8, 6}};
    for (const Case& c : cases) {
        KitHooks hooks;
        PlusOrMinusBox box;
        box.isPlusBox = c.plus;
        box.resize(c.side, c.side);
        box.open();
        QImage image = picture(&box);
        EXPECT_EQ(pixelAt(image, 0, 0), 0x646464u) << c.side;
        EXPECT_EQ(pixelAt(image, 1, 1), 0xC8C8C8u) << c.side;
        for (int x = 1; x < c.side - 1; ++x) {
            const bool bar = x >= c.from && x <= c.to;
            EXPECT_EQ(pixelAt(image, x, c.line), bar ? 0u : 0xC8C8C8u) << c.side << " x " << x;
            // The middle column is skipped because the horizontal bar crosses it there; only a
            // plus box draws the vertical bar.
            if (x != c.line) {
                EXPECT_EQ(pixelAt(image, c.line, x), bar && c.plus ? 0u : 0xC8C8C8u) << c.side << " y " << x;
            }
        }
        pressAt(&box, {1, 1});
        EXPECT_EQ(pixelAt(picture(&box), 1, 1), 0x787878u);
        // Dragging three pixels past the right edge while still holding brings back the light
        // face; dragging back inside darkens it again.
        dragTo(&box, {c.side + 3, 1});
        EXPECT_EQ(pixelAt(picture(&box), 1, 1), 0xC8C8C8u);
        dragTo(&box, {1, 1});
        EXPECT_EQ(pixelAt(picture(&box), 1, 1), 0x787878u);
        releaseAt(&box, {1, 1});
    }
}

TEST(BoxFaces, VisiblePressShowsDarkCloseBoxAndLightPlusBox) {
    KitHooks hooks;
    WindowCloseBox close;
    close.resize(16, 16);
    close.open();
    PlusOrMinusBox minus;
    minus.resize(13, 13);
    minus.open();
    const std::tuple<CustomButton*, QRgb, QRgb> cases[] = {{&close, 0x787878, 0x323232}, {&minus, 0xC8C8C8, 0xC8C8C8}};
    for (auto [box, atRest, duringPress] : cases) {
        int actions = 0;
        QObject::connect(box, &CustomButton::action, [&] { ++actions; });
        EXPECT_EQ(pixelAt(picture(box), 3, 6), atRest);
        QRgb seen = 0;
        // The wait hook samples the face in the middle of the press: the close box shows 0x323232,
        // while the plus box keeps its resting colour.
        hooks.duringWait = [&, box = box] { seen = pixelAt(picture(box), 3, 6); };
        box->visiblyPress();
        EXPECT_EQ(seen, duringPress);
        EXPECT_EQ(actions, 1);
        // A disabled box looks the same and takes no click.
        box->disable();
        EXPECT_EQ(pixelAt(picture(box), 3, 6), atRest);
        pressAt(box, {3, 3});
        releaseAt(box, {3, 3});
        EXPECT_EQ(actions, 1);
    }
    // The close box: a black frame two pixels thick and a diagonal X.
    const QImage image = picture(&close);
    // Points on each side of the two-pixel frame and on both diagonals must be black, while the
    // pixel just inside the frame keeps the face colour.
    for (auto [x, y] : {std::pair{0, 8}, {1, 8}, {8, 0}, {8, 1}, {14, 8}, {15, 8}, {8, 15}, {5, 5}, {10, 5}})
        EXPECT_EQ(pixelAt(image, x, y), 0u) << x << "," << y;
    EXPECT_EQ(pixelAt(image, 2, 8), 0x787878u);
}
