// Where retreating attackers stand in the zone they retreat to.
#include "battlewindows/geometry/RetreatPlacement.h"
#include "pieces/LandUnit.h"
#include "pieces/PiecesFixture.h"

#include <QRect>

using namespace RetreatPlacement;

namespace {

// Writes points as "x,y" so whole lists compare with their expected text.
QStringList asText(const QVector<QPointF>& points) {
    QStringList out;
    for (const auto& p : points) out << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return out;
}

TEST(RetreatPlacement, ShipsFillRowsFromTheirMiddleOutwards) {
    const auto open = [](const QPointF&) { return true; };
    // With every point allowed, offsets alternate left and right of the middle in steps of 20.
    EXPECT_EQ(asText(seaOffsets(5, open)), QStringList({"0,0", "-20,0", "20,0", "-40,0", "40,0"}));
    const auto eastOnly = [](const QPointF& p) { return p.x() >= 0; };
    // Points the predicate rejects are skipped and the walk goes on, so only eastward offsets
    // remain.
    EXPECT_EQ(asText(seaOffsets(4, eastOnly)), QStringList({"0,0", "20,0", "40,0", "60,0"}));
    const auto box = [](const QPointF& p) { return std::abs(p.x()) <= 30 && std::abs(p.y()) <= 60; };
    // In a box 60 wide only three offsets fit a row; the next rows are 50 below and then 50 above,
    // and after those nine the walk starts again from 0,0.
    EXPECT_EQ(asText(seaOffsets(11, box)), QStringList({"0,0", "-20,0", "20,0", "0,50", "-20,50", "20,50", "0,-50",
                                                        "-20,-50", "20,-50", "0,0", "-20,0"}));
    const auto rowBelow = [](const QPointF& p) { return p.y() == 50; };
    // Rows with no allowed point are passed over until a row with room is reached.
    EXPECT_EQ(asText(seaOffsets(2, rowBelow)), QStringList({"0,50", "-20,50"}));
}

TEST(RetreatPlacement, ShipsStandAtTheBasePointWhenTheZoneHoldsNoPointOfTheWalk) {
    const auto nowhere = [](const QPointF&) { return false; };
    // Every ship falls back to offset 0,0, the base point.
    EXPECT_EQ(asText(seaOffsets(3, nowhere)), QStringList({"0,0", "0,0", "0,0"}));
}

class LandRetreat : public PiecesFixture::Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
        // A black template with no zone painted; each test paints the zones it needs.
        BrimholtGlobals::templateMap = QImage(1000, 500, QImage::Format_RGB32);
        BrimholtGlobals::templateMap.fill(Qt::black);
    }
    void TearDown() override {
        BrimholtGlobals::templateMap = QImage();
        Pieces::TearDown();
    }
    // Marks a rectangle of the template as zone id's.
    void paintZone(int id, const QRect& r) {
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (BrimholtGlobals::templateMap.valid(x, y)) BrimholtGlobals::templateMap.setPixel(x, y, qRgb(id, 255, 255));
    }
};

// A spot on this map, in whole pixels.
QPoint pixelOf(const QPointF& spot) {
    // Spots are in map terms; converting at the map's current size gives the pixel the test
    // compares.
    return GamePiece::mapPointOf(spot, QSizeF(BrimholtGlobals::map.size())).toPoint();
}

TEST_F(LandRetreat, LandUnitsStandInTwoStacksByType) {
    // Karelia (5): base point (60, 5) at the smallest scale; the zone reaches
    // below it but not above.
    paintZone(5, QRect(20, 0, 80, 60));
    const QPoint base = WorldFixture::zone(5)->basePoint[0].toPoint(), below = base + QPoint(0, 30);
    auto inf1 = add<LandUnit>(UnitTypes::infantry, 0, 0, 2);
    auto tank1 = add<LandUnit>(UnitTypes::tank, 0, 0);
    auto inf2 = add<LandUnit>(UnitTypes::infantry, 0, 0, 3);
    auto tank2 = add<LandUnit>(UnitTypes::tank, 0, 0, 2);
    const QByteArray before = game().savedGameBytes();
    // The first unit's type takes the base point, here infantry; the other type stands 30 pixels
    // below, and each unit gets its stack's spot.
    const QVector<QPointF> spots = landSpots({inf1, tank1, inf2, tank2}, *WorldFixture::zone(5));
    ASSERT_EQ(spots.size(), 4);
    const QPoint want[] = {base, below, base, below}; // a unit that joins a stack: the stack's spot
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelOf(spots[i]), want[i]) << i;
    // The tanks first: their stack at the base point.
    EXPECT_EQ(pixelOf(landSpots({tank1, inf1, inf2}, *WorldFixture::zone(5))[2]), below);
    // Comparing the saved-game bytes before and after shows that working out spots leaves the game
    // as it was.
    EXPECT_EQ(game().savedGameBytes().toHex().toStdString(), before.toHex().toStdString())
        << "laying the spots out changes nothing";
}

TEST_F(LandRetreat, WithNoNeighbouringPointInTheZoneBothStacksStandOnTheBasePoint) {
    // A 10-pixel square around the base point at (60, 5): the point 30 below, (60, 35), lies
    // outside it.
    paintZone(5, QRect(55, 0, 10, 10));
    const QPoint base = WorldFixture::zone(5)->basePoint[0].toPoint();
    auto tank = add<LandUnit>(UnitTypes::tank, 0, 0);
    auto inf = add<LandUnit>(UnitTypes::infantry, 0, 0);
    for (const QPointF& spot : landSpots({tank, inf}, *WorldFixture::zone(5))) EXPECT_EQ(pixelOf(spot), base);
}

TEST_F(LandRetreat, ShipsSpreadAfterABattleAtSeaAndACopyWithoutAMapLaysOutNone) {
    paintZone(5, QRect(20, 0, 80, 60));
    // Zone 8's rectangle covers all of zone 5's, so zone 5 keeps no pixel and the whole area is
    // zone 8.
    paintZone(8, QRect(0, 0, 200, 100));
    const QVector<std::shared_ptr<Unit>> ships{add(UnitTypes::battleship, 0, 10), add(UnitTypes::battleship, 0, 10)};
    const QPoint sea = WorldFixture::zone(8)->basePoint[0].toPoint();
    // After a battle at sea, side by side; after one on land, one stack.
    EXPECT_EQ(pixelOf(spots(*WorldFixture::zone(10), ships, *WorldFixture::zone(8))[1]), sea - QPoint(20, 0));
    EXPECT_EQ(pixelOf(spots(*WorldFixture::zone(11), ships, *WorldFixture::zone(8))[1]), sea);
    // With no map picture, no spots are laid out at all.
    BrimholtGlobals::map = QImage();
    EXPECT_TRUE(spots(*WorldFixture::zone(10), ships, *WorldFixture::zone(8)).isEmpty());
}

} // namespace
