// Which zone and which piece lie under a point of the map canvas.
#include "mapwindow/MapView.h"
#include "pieces/Carrier.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {

// Each test gets a fresh template in which zone n's pixels are red n with green and blue at 255,
// shown on a canvas half the map's width with no scroll.
class HitTest : public World {
protected:
    void SetUp() override {
        World::SetUp();
        // Zone n covers columns 10n to 10n + 9 of a 200 × 50 template; x ≥ 190
        // is border.
        BrimholtGlobals::templateMap = QImage(200, 50, QImage::Format_RGB32);
        // Columns 190 and up stay black, which matches no zone.
        BrimholtGlobals::templateMap.fill(QColor(0, 0, 0));
        for (int x = 0; x < 190; ++x)
            for (int y = 0; y < 50; ++y) BrimholtGlobals::templateMap.setPixel(x, y, qRgb(x / 10, 255, 255));
        BrimholtGlobals::map = QImage(200, 50, QImage::Format_RGB32);
        view.viewport.mapW = 200;
        view.viewport.mapH = 50;
        // The canvas is only 100 wide, so map columns 100 to 199 lie outside the view until mLeft
        // scrolls.
        view.viewport.canvasW = 100;
        view.viewport.canvasH = 50;
        view.viewport.mLeft = 0;
        view.viewport.mTop = 0;
    }
    void TearDown() override {
        BrimholtGlobals::templateMap = QImage();
        BrimholtGlobals::map = QImage();
        World::TearDown();
    }
    MapView view;
};

} // namespace

TEST_F(HitTest, ZonesComeFromTheTemplateColour) {
    EXPECT_EQ(view.zoneClicked(QPointF(5, 5), false), zone(0));
    EXPECT_EQ(view.zoneClicked(QPointF(99, 5), false), zone(9));
    // The canvas covers x 0 to 99, so x 100 is outside it even though the map is wider.
    EXPECT_EQ(view.zoneClicked(QPointF(100, 5), false), nullptr) << "x equal to the canvas width";
    EXPECT_EQ(view.zoneClicked(QPointF(5, -1), false), nullptr);
    // Scrolled out of view, a map point lies on no zone.
    EXPECT_EQ(view.zoneClicked(QPointF(110, 5), true), nullptr);
    // With the canvas scrolled 100 to the right, map point 110 is in view; 110 / 10 gives zone 11.
    view.viewport.mLeft = -100;
    EXPECT_EQ(view.zoneClicked(QPointF(110, 5), true), zone(11));
    // Under the same scroll, canvas x 95 lies over map column 195, past the last zone column at
    // 189.
    EXPECT_EQ(view.zoneClicked(QPointF(95, 5), false), nullptr) << "border pixel";
}

TEST_F(HitTest, TemplatePixelsOfNoZone) {
    struct Case {
        QRgb pixel;
        int want;
    } cases[] = {{qRgb(12, 255, 255), -1}, {qRgb(3, 255, 254), -1}, {qRgb(3, 254, 255), -1}, {qRgb(0, 255, 255), 0}};
    for (const auto& c : cases) {
        BrimholtGlobals::templateMap.setPixel(1, 1, c.pixel);
        const auto z = view.zoneClicked(QPointF(1, 1), false);
        EXPECT_EQ(z ? z->ID : -1, c.want) << std::hex << c.pixel;
    }
}

TEST_F(HitTest, TheTopMostOfStackedUnitsIsHit) {
    // Both units are in zone 5, and the second is placed later, so it draws above the first.
    place({"0~0~5~0~0~0~0~False~~1", "1~0~5~0~0~0~0~False~~1"});
    const auto under = game().allUnits[0];
    const auto over = game().allUnits[1];
    under->area = KestRect(10, 10, 20, 20);
    over->area = KestRect(20, 20, 20, 20);
    // Point (25, 25) lies where the two rectangles overlap, and the later unit wins.
    EXPECT_EQ(view.unitClicked(QPointF(25, 25), false), over);
    EXPECT_EQ(view.unitClicked(QPointF(15, 15), false), under);
    // The rectangle for the upper unit runs from 20 to 40, and both edges count, so 40 is a hit
    // and 41 is a miss.
    EXPECT_EQ(view.unitClicked(QPointF(40, 40), false), over) << "right and bottom edges count";
    EXPECT_EQ(view.unitClicked(QPointF(41, 40), false), nullptr);
}

TEST_F(HitTest, ALandUnitJoinsALikeStackOrBoardsAFriendlyTransport) {
    // The first record differs only in movesUsed from the second, so the two infantry stay apart;
    // the last two transports differ only in owner.
    place({"0~0~5~0~0~0~1~False~~1", "0~0~5~0~0~0~0~False~~1", "1~0~5~0~0~0~0~False~~1", "5~0~8~0~0~0~0~False",
           "5~1~8~0~0~0~0~False"});
    const auto stack = game().allUnits[0];
    const auto mover = std::dynamic_pointer_cast<LandUnit>(game().allUnits[1]);
    const auto tank = game().allUnits[2];
    const auto transport = game().allUnits[3];
    const auto enemy = game().allUnits[4];
    game().turnPhase = Phases::combatMovement;
    stack->area = KestRect(50, 10, 10, 10);
    mover->area = KestRect(0, 30, 8, 8);
    tank->area = KestRect(0, 40, 8, 8);
    transport->area = KestRect(80, 10, 10, 10);
    enemy->area = KestRect(80, 30, 10, 10);
    view.toggleSelectedStatus(mover, false); // selecting empties the path
    mover->path = {zone(0), zone(5)};
    QPointF p(52, 12);
    EXPECT_EQ(view.relevantPieceAtDestination(p), stack);
    // A match also snaps the point to the centre of the piece, 50 + 10 / 2 and 10 + 10 / 2.
    EXPECT_EQ(p, QPointF(55, 15));

    // Toggling the infantry again deselects it, so the tank alone is the piece that moves.
    view.toggleSelectedStatus(mover, false);
    view.toggleSelectedStatus(tank, false);
    tank->path = {zone(5)};
    p = QPointF(82, 12);
    EXPECT_EQ(view.relevantPieceAtDestination(p), transport);
    EXPECT_EQ(p, QPointF(85, 15));
    p = QPointF(82, 32);
    EXPECT_EQ(view.relevantPieceAtDestination(p), nullptr) << "an enemy transport";
    // When no piece matches, the point is left where it was.
    EXPECT_EQ(p, QPointF(82, 32));
}

TEST_F(HitTest, AFighterLandsOnAFriendlyCarrierAndABomberOnNothing) {
    game().turnPhase = Phases::combatMovement;
    place({"7~0~8~0~0~0~0~False", "2~0~5~0~0~0~0~False", "3~0~5~0~0~0~0~False"});
    const auto carrier = std::dynamic_pointer_cast<Carrier>(game().allUnits[0]);
    const auto fighter = game().allUnits[1];
    const auto bomber = game().allUnits[2];
    // A wide sea zone 8 with a long carrier in it, the planes in zone 5.
    for (int x = 60; x < 100; ++x)
        for (int y = 0; y < 50; ++y) BrimholtGlobals::templateMap.setPixel(x, y, qRgb(8, 255, 255));
    carrier->area = KestRect(64, 10, 32, 10);
    fighter->area = KestRect(50, 30, 8, 8);
    bomber->area = KestRect(50, 40, 8, 8);
    // Map coordinates of slot 0; planeCanLandHere may move near to the spot where the plane
    // actually lands.
    QPointF spot = carrier->getLandingSpot(0);
    QPointF near = spot;
    ASSERT_TRUE(carrier->planeCanLandHere(near));
    view.toggleSelectedStatus(fighter, false);
    // relevantPieceAtDestination takes canvas coordinates, so the landing spot is converted first.
    QPointF p = view.viewport.convertToCanvCoords(spot);
    EXPECT_EQ(view.relevantPieceAtDestination(p), carrier);
    EXPECT_EQ(p, view.viewport.convertToCanvCoords(near));
    view.toggleSelectedStatus(bomber, false);
    p = view.viewport.convertToCanvCoords(spot);
    // The bomber, toggled in after the fighter, does not land on the carrier, so the same point
    // now gives no piece.
    EXPECT_EQ(view.relevantPieceAtDestination(p), nullptr);
}
