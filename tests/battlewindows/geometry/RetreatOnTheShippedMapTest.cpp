// Retreating units on the shipped map at every scale: each stands in the zone
// it retreats to, or on that zone's base point.
#include "battlewindows/geometry/RetreatPlacement.h"
#include "core/PictureResources.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "support/TestSupport.h"
#include "world/MapZone.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage artwork(int scale) {
    // The artwork is kept with a table of its few colours; the map
    // pictures are full colour.
    switch (scale) {
    case 0: return TwentyPercentMap().convertToFormat(QImage::Format_RGB32);
    case 1: return FortyPercentMap().convertToFormat(QImage::Format_RGB32);
    case 2: return SixtyPercentMap().convertToFormat(QImage::Format_RGB32);
    default: break;
    }
    const QImage& west = FullSizeMapWest();
    const QImage& east = FullSizeMapEast();
    QImage whole(west.width() * 2, west.height(), QImage::Format_RGB32);
    QPainter g(&whole);
    g.drawImage(0, 0, west);
    g.drawImage(west.width(), 0, east);
    return whole;
}

class RetreatOnTheMap : public ::testing::Test {
protected:
    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        BrimholtGlobals::initializeAppGlobals();
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        for (const auto& z : BrimholtGlobals::territories) z->initialize();
    }
    void TearDown() override {
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::map = BrimholtGlobals::plainMap = BrimholtGlobals::templateMap = QImage();
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
    void useScale(int scale) {
        BrimholtGlobals::mapSize = scale;
        BrimholtGlobals::plainMap = artwork(scale);
        BrimholtGlobals::map = BrimholtGlobals::plainMap;
        BrimholtGlobals::templateMap = BrimholtGlobals::plainMap.copy();
        for (const auto& z : BrimholtGlobals::territories) z->changeColor(0xAAAAAA, true);
    }
    std::shared_ptr<Unit> put(int type, const std::shared_ptr<MapZone>& zone, int count = 1) {
        auto u = BrimholtGlobals::instantiateUnit(type, Powers::germany, 0, 0, 1, 0, false,
                                                  count > 1 ? std::optional(QString::number(count)) : std::nullopt);
        u->placeOnMap(zone->basePoint[BrimholtGlobals::mapSize], zone, nullptr);
        BrimholtGlobals::game->allUnits.append(u);
        return u;
    }
};

TEST_F(RetreatOnTheMap, LandStacksAndShipsStandInTheirZoneAtEveryScale) {
    for (int scale = 0; scale < 4; ++scale) {
        useScale(scale);
        ASSERT_FALSE(BrimholtGlobals::templateMap.isNull()) << scale;
        int spread = 0; // units that stand off the base point
        for (const auto& to : BrimholtGlobals::territories) {
            const auto from = to; // a unit's old zone does not matter here
            const QPointF base = to->basePoint[scale];
            QVector<std::shared_ptr<Unit>> units;
            if (to->isSeaZone) {
                for (int i = 0; i < 6; ++i) units.append(put(UnitTypes::battleship, from));
                RetreatPlacement::placeRetreatingSeaUnits(units, to);
            } else {
                units = {put(UnitTypes::infantry, from, 2), put(UnitTypes::tank, from)};
                RetreatPlacement::placeRetreatingLandUnits(units, to);
            }
            for (const auto& u : units) {
                if (!BrimholtGlobals::game->allUnits.contains(u)) continue; // merged into a stack
                const QPointF at = u->area.midPoint();
                EXPECT_TRUE(to->containsPoint(at) || (at - base).manhattanLength() < 2)
                    << to->getName().toStdString() << " at scale " << scale;
                if ((at - base).manhattanLength() >= 2) ++spread;
                u->destroySelf();
            }
        }
        EXPECT_GT(spread, 100) << "ships and second stacks spread out at scale " << scale;
    }
}

} // namespace
