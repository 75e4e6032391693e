// The viewport of the map canvas: scrolling with the east–west wrap, the
// vertical limits, coordinates across the seam, fitting, centring, following
// and the mini map's locator box.
#include "mapwindow/MapViewport.h"

#include <gtest/gtest.h>

namespace {

MapViewport view(int mapW, int mapH, int canvasW, int canvasH, int seam = 2) {
    MapViewport v;
    v.mapW = mapW;
    v.mapH = mapH;
    v.canvasW = canvasW;
    v.canvasH = canvasH;
    v.seamOffset = seam;
    return v;
}

} // namespace

TEST(MapViewport, ScrollingWrapsAtTheSeamAndStepsByItsOffset) {
    struct Case {
        int64_t mLeft, mTop, dx, wantLeft, wantTop;
    } cases[] = {
        {-995, -100, -10, -5, -102},        // across the seam eastwards
        {-3, -100, 5, 2 - 1000, -98},       // across it westwards
        {-10, -100, 10, 0, -100},           // exactly 0 stays
        {-990, -100, -10, 0, -102},         // exactly −W wraps to 0
        {-500, -100, -2600, -100, -106},    // three widths in one step
        {-500, -100, 3400, -100, -94},      // and westwards
    };
    for (const auto& c : cases) {
        MapViewport v = view(1000, 600, 800, 400);
        v.mLeft = c.mLeft;
        v.mTop = c.mTop;
        v.scrollMap(c.dx, 0);
        EXPECT_EQ(v.mLeft, c.wantLeft) << c.mLeft << " by " << c.dx;
        EXPECT_EQ(v.mTop, c.wantTop) << c.mLeft << " by " << c.dx;
        EXPECT_GT(v.mLeft, -1000);
        EXPECT_LE(v.mLeft, 0);
    }
}

TEST(MapViewport, VerticalScrollStopsWhereTheMapsEdgesReachTheCanvas) {
    // The east copy stands two pixels higher: its bottom is the one that
    // stops a scroll south, the picture's top one north.
    MapViewport v = view(1000, 600, 800, 400);
    v.mTop = -5;
    EXPECT_EQ(v.scrollMap(0, 20), QPoint(0, 5));
    EXPECT_EQ(v.mTop, 0);
    v.mTop = -180;
    EXPECT_EQ(v.scrollMap(0, -50), QPoint(0, -18));
    EXPECT_EQ(v.mTop, -198);
    // A sideways scroll across the seam at the top is held there too.
    v.mTop = 0;
    v.mLeft = -3;
    EXPECT_EQ(v.scrollMap(5, 0), QPoint(5, -2));
    EXPECT_EQ(v.mTop, 0);
}

TEST(MapViewport, TheViewNeverShowsWhatIsNotMap) {
    for (int seam : {1, 2, 4, 6}) {
        MapViewport v = view(1000, 600, 800, MapViewport::canvasHeightFor(900, 600, seam), seam);
        v.configureMapDisplay(820);
        const QPoint steps[] = {{-300, 0}, {0, 500}, {700, 0}, {-990, -40}, {450, -900}, {1999, 13}, {-5, 900}};
        for (int round = 0; round < 20; ++round)
            for (const QPoint& d : steps) {
                v.scrollMap(d.x(), d.y());
                // The picture and its east copy both cover every row of the canvas.
                EXPECT_LE(v.mTop, 0) << seam;
                EXPECT_GE(v.mTop - seam + 600, v.canvasH) << seam;
            }
    }
    EXPECT_EQ(MapViewport::canvasHeightFor(900, 600, 4), 596);
    EXPECT_EQ(MapViewport::canvasHeightFor(500, 600, 4), 500);
}

TEST(MapViewport, AMapThatFitsTheCanvasStaysPutVertically) {
    MapViewport v = view(1000, 300, 800, 400);
    v.configureMapDisplay(1000);
    ASSERT_TRUE(v.disallowVerticalScrolling);
    const int64_t top = v.mTop;
    EXPECT_EQ(v.scrollMap(0, -200).y(), 0);
    EXPECT_EQ(v.scrollMap(30, 90).y(), 0);
    EXPECT_EQ(v.mTop, top);
}

TEST(MapViewport, MidPercentsFollowTheView) {
    MapViewport v = view(1000, 600, 800, 400);
    v.mLeft = -100;
    v.mTop = 0;
    v.scrollMap(-100, 0);
    EXPECT_DOUBLE_EQ(v.midPercentX, 0.6);
    v.scrollMap(-500, 0); // centre beyond the east edge reads from the west
    EXPECT_DOUBLE_EQ(v.midPercentX, 0.1);
    EXPECT_DOUBLE_EQ(v.midPercentY, 200.0 / 600);
}

TEST(MapViewport, CoordinatesRoundTripAcrossTheSeam) {
    MapViewport v = view(1000, 600, 1000, 400);
    v.mLeft = -900;
    v.mTop = -50;
    // x − mLeft = W exactly lies at the west edge, one seam step lower.
    EXPECT_EQ(v.convertToMapCoords(QPointF(100, 70)), QPointF(0, 70 + 50 + 2));
    EXPECT_EQ(v.convertToMapCoords(QPointF(50, 70)), QPointF(950, 120));
    for (double x = 0; x < 1000; x += 37) {
        for (double y : {0.0, 199.0, 399.0}) {
            const QPointF canv(x, y);
            const QPointF m = v.convertToMapCoords(canv);
            EXPECT_GE(m.x(), 0);
            EXPECT_LT(m.x(), 1000);
            EXPECT_EQ(v.convertToCanvCoords(m), canv) << x << "," << y;
        }
    }
    // Canvas points off the canvas still land on the picture.
    const QPointF far = v.convertToMapCoords(QPointF(-2500, 0));
    EXPECT_GE(far.x(), 0);
    EXPECT_LT(far.x(), 1000);
}

TEST(MapViewport, CanvasCoordinatesPickTheNearerCopy) {
    MapViewport v = view(1000, 600, 1000, 400);
    // q = (−100, y): the east copy at 900 is inside.
    v.mLeft = -200;
    EXPECT_EQ(v.convertToCanvCoords(QPointF(100, 40)), QPointF(900, 38));
    // A tie keeps the picture's own copy.
    MapViewport t = view(1000, 600, 800, 400);
    t.mLeft = -200;
    EXPECT_EQ(t.convertToCanvCoords(QPointF(100, 40)), QPointF(-100, 40));
}

TEST(MapViewport, FittingCentresTheCanvasAndDecidesVerticalScrolling) {
    MapViewport v = view(1000, 400, 0, 400);
    auto place = v.configureMapDisplay(1400);
    EXPECT_EQ(place.width, 1000);
    EXPECT_EQ(place.left, 200);
    EXPECT_EQ(v.mTop, 0);
    EXPECT_TRUE(v.disallowVerticalScrolling);
    // With the seam's step of two, a map two rows taller still fits.
    MapViewport fits = view(1000, 402, 0, 400);
    fits.configureMapDisplay(900);
    EXPECT_TRUE(fits.disallowVerticalScrolling);
    EXPECT_EQ(fits.mTop, 0);
    MapViewport w = view(1000, 403, 0, 400);
    place = w.configureMapDisplay(900);
    EXPECT_EQ(place.width, 880);
    EXPECT_EQ(place.left, 10);
    EXPECT_FALSE(w.disallowVerticalScrolling);
    // Map x 0, the seam, under the centre of a fresh window.
    EXPECT_EQ(w.mLeft, 440 - 1000);
}

TEST(MapViewport, CentringTakesTheShortWayAndKeepsAFittingMapLevel) {
    MapViewport v = view(1000, 600, 1000, 400);
    v.mLeft = -200;
    v.mTop = 0;
    // 100 px west of the canvas's left edge; its east copy is inside.
    const QPoint d = v.centreScroll(QPointF(100, 200));
    EXPECT_EQ(d, QPoint(-400, 2));
    v.scrollMap(d.x(), d.y());
    // Held at the top, two rows short of the middle.
    EXPECT_EQ(v.convertToCanvCoords(QPointF(100, 200)), QPointF(500, 198));
    MapViewport fit = view(1000, 300, 800, 400);
    fit.configureMapDisplay(820);
    EXPECT_EQ(fit.centreScroll(QPointF(100, 10)).y(), 0);
}

TEST(MapViewport, FollowingAMovingPiece) {
    MapViewport v = view(4000, 2000, 1000, 600);
    v.mLeft = 0;
    v.mTop = 0;
    bool inside = false;
    // Wholly inside: nothing, even with the destination off the canvas.
    EXPECT_EQ(v.followScroll(KestRect(100, 100, 20, 20), QPointF(3000, 100), true, false, &inside), QPoint());
    EXPECT_TRUE(inside);
    // Right edge exactly at the canvas's width counts as outside.
    EXPECT_EQ(v.followScroll(KestRect(980, 100, 20, 20), QPointF(500, 100), true, false, &inside), QPoint());
    EXPECT_FALSE(inside);
    // A destination 30 px beyond the right edge comes flush with it.
    EXPECT_EQ(v.followScroll(KestRect(500, 100, 20, 20), QPointF(1020, 110), false, false), QPoint(-30, 0));
    // Centred when asked.
    EXPECT_EQ(v.followScroll(KestRect(900, 100, 20, 20), QPointF(1020, 110), false, true), QPoint(-520, 0));
    // The piece where it stands wins.
    EXPECT_EQ(v.followScroll(KestRect(10, 100, 20, 20), QPointF(1290, 110), false, false), QPoint(-10, 0));
}

TEST(MapViewport, LocaterBoxSizeAndPlace) {
    MapViewport v = view(2000, 1000, 1000, 500);
    EXPECT_EQ(v.locaterSize(), QSize(125, 70));
    // However much of the world the canvas shows, the box marks as much.
    MapViewport big = view(2000, 1000, 1300, 900);
    EXPECT_EQ(big.locaterSize(), QSize(162, 126));
    MapViewport whole = view(960, 396, 1900, 600);
    EXPECT_EQ(whole.locaterSize(), QSize(250, 140)) << "all of the world: all of the mini map";
    v.midPercentX = 0.98;
    v.midPercentY = 1.0;
    const QPoint at = v.locaterTopLeft(QSize(125, 70));
    EXPECT_GT(at.x(), 250 - 125); // split across the right edge
    EXPECT_EQ(at.y(), 70);
    v.midPercentX = 0.01;
    v.midPercentY = 0;
    EXPECT_EQ(v.locaterTopLeft(QSize(125, 70)), QPoint(250 + 2 - 62, 0));
}

TEST(MapViewport, MiniMapDragsAreClampedSideways) {
    MapViewport v = view(2000, 1000, 1000, 500);
    v.midPercentX = 0.5;
    v.midPercentY = 0.5;
    EXPECT_EQ(v.miniMapScroll(400, 70).x(), v.miniMapScroll(249, 70).x());
    EXPECT_EQ(v.miniMapScroll(-30, 70).x(), 1000);
    v.disallowVerticalScrolling = true;
    EXPECT_EQ(v.miniMapScroll(125, 0).y(), 0);
}

TEST(MapViewport, BattleZonesRestBesideTheBattleWindows) {
    const QRect window(0, 0, 1280, 800);
    const QPoint canvas(10, 10);
    // Room right of the board.
    EXPECT_EQ(MapViewport::battleAim(window, canvas, QRect(700, 100, 470, 300), 200), QPointF(1210, 240));
    // None: 50 pixels left of the battle log.
    EXPECT_EQ(MapViewport::battleAim(window, canvas, QRect(800, 100, 470, 300), 300), QPointF(240, 240));
}
