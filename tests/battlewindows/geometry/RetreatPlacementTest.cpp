// Where retreating attackers stand in the zone they retreat to.
#include "battlewindows/geometry/RetreatPlacement.h"
#include "pieces/LandUnit.h"
#include "pieces/PiecesFixture.h"

#include <QRect>

using namespace RetreatPlacement;

namespace {

QStringList asText(const QVector<QPointF>& points) {
    QStringList out;
    for (const auto& p : points) out << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return out;
}

TEST(RetreatPlacement, ShipsFillRowsFromTheirMiddleOutwards) {
    const auto open = [](const QPointF&) { return true; };
    EXPECT_EQ(asText(seaOffsets(5, open)), QStringList({"0,0", "-20,0", "20,0", "-40,0", "40,0"}));
    const auto eastOnly = [](const QPointF& p) { return p.x() >= 0; };
    EXPECT_EQ(asText(seaOffsets(4, eastOnly)), QStringList({"0,0", "20,0", "40,0", "60,0"}));
    const auto box = [](const QPointF& p) { return std::abs(p.x()) <= 30 && std::abs(p.y()) <= 60; };
    EXPECT_EQ(asText(seaOffsets(11, box)), QStringList({"0,0", "-20,0", "20,0", "0,50", "-20,50", "20,50", "0,-50",
                                                        "-20,-50", "20,-50", "0,0", "-20,0"}));
    const auto rowBelow = [](const QPointF& p) { return p.y() == 50; };
    EXPECT_EQ(asText(seaOffsets(2, rowBelow)), QStringList({"0,50", "-20,50"}));
}

TEST(RetreatPlacement, ShipsStandAtTheBasePointWhenTheZoneHoldsNoPointOfTheWalk) {
    const auto nowhere = [](const QPointF&) { return false; };
    EXPECT_EQ(asText(seaOffsets(3, nowhere)), QStringList({"0,0", "0,0", "0,0"}));
}

class LandRetreat : public PiecesFixture::Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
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

TEST_F(LandRetreat, LandUnitsGatherInTwoStacksByType) {
    // Karelia (5): base point (60, 5) at the smallest scale; the zone reaches
    // below it but not above.
    paintZone(5, QRect(20, 0, 80, 60));
    const QPointF base = WorldFixture::zone(5)->basePoint[0];
    auto inf1 = add<LandUnit>(UnitTypes::infantry, 0, 0, 2);
    auto tank1 = add<LandUnit>(UnitTypes::tank, 0, 0);
    auto inf2 = add<LandUnit>(UnitTypes::infantry, 0, 0, 3);
    auto tank2 = add<LandUnit>(UnitTypes::tank, 0, 0, 2);
    placeRetreatingLandUnits({inf1, tank1, inf2, tank2}, WorldFixture::zone(5));
    EXPECT_EQ(inf1->count, 5);
    EXPECT_EQ(tank1->count, 3);
    EXPECT_EQ(inf1->zone.lock(), WorldFixture::zone(5));
    EXPECT_EQ(inf1->area.midPoint().toPoint(), base.toPoint());
    EXPECT_EQ(tank1->area.midPoint().toPoint(), (base + QPointF(0, 30)).toPoint());
    EXPECT_FALSE(game().allUnits.contains(inf2)); // merged away
    EXPECT_FALSE(game().allUnits.contains(tank2));
}

TEST_F(LandRetreat, WithNoNeighbouringPointInTheZoneBothStacksStandOnTheBasePoint) {
    paintZone(5, QRect(55, 0, 10, 10));
    const QPointF base = WorldFixture::zone(5)->basePoint[0];
    auto tank = add<LandUnit>(UnitTypes::tank, 0, 0);
    auto inf = add<LandUnit>(UnitTypes::infantry, 0, 0);
    placeRetreatingLandUnits({tank, inf}, WorldFixture::zone(5));
    EXPECT_EQ(tank->area.midPoint().toPoint(), base.toPoint());
    EXPECT_EQ(inf->area.midPoint().toPoint(), base.toPoint());
}

TEST_F(LandRetreat, RetreatingShipsFaceUpAtTheirMapSize) {
    paintZone(8, QRect(0, 0, 200, 100));
    // Pictures told apart by size: up or across, normal or small.
    const auto picture = [](int w, int h) {
        QImage i(w, h, QImage::Format_ARGB32);
        i.fill(Qt::transparent);
        return i;
    };
    for (int type : {UnitTypes::submarine, UnitTypes::battleship, UnitTypes::transport})
        for (int facing = 0; facing < 4; ++facing) {
            BrimholtGlobals::unitIcons[type][0][facing][0] = facing == 2 ? picture(6, 14) : picture(14, 6);
            BrimholtGlobals::unitIcons[type][0][facing][1] = facing == 2 ? picture(12, 28) : picture(28, 12);
        }
    // Each comes with another heading or size, as the battle board or its
    // last move left it.
    auto left = add(UnitTypes::submarine, 0, 10);
    left->setIcon(0, false);
    auto down = add(UnitTypes::battleship, 0, 10);
    down->setIcon(3, false);
    auto small = add(UnitTypes::transport, 0, 10);
    small->setIcon(1, true);
    for (const int scale : {0, 1}) {
        BrimholtGlobals::mapSize = scale;
        placeRetreatingSeaUnits({left, down, small}, WorldFixture::zone(8));
        for (const auto& ship : {left, down, small}) {
            EXPECT_EQ(ship->facing, 2) << ship->type << " at scale " << scale;
            EXPECT_EQ(ship->icon.size(), scale == 0 ? QSize(6, 14) : QSize(12, 28))
                << "the normal picture of the map's scale: " << ship->type << " at scale " << scale;
            EXPECT_EQ(ship->zone.lock(), WorldFixture::zone(8));
        }
    }
    BrimholtGlobals::mapSize = 0;
    WorldFixture::clearPictureTables();
}

} // namespace
