// Retreating units on the shipped map at every scale: each spot lies in the
// zone they retreat to, or on that zone's base point.
#include "battlewindows/geometry/RetreatPlacement.h"
#include "core/PictureResources.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/GamePiece.h"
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
    // The largest scale (3, and any value the switch does not name) is built from two halves drawn
    // side by side into a picture twice the west half's width, which takes the east half to be as
    // wide and tall as the west.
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
    // Loads the real resources and data, so the territories, base points and zone shapes are the
    // shipped ones; each territory is initialized once the game exists.
    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        BrimholtGlobals::initializeAppGlobals();
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        for (const auto& z : BrimholtGlobals::territories) z->initialize();
    }
    // Puts the shared globals back to their empty state: no game, no map pictures, size 0 and no
    // resources folder, so later tests do not see this map.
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
        // templateMap gets pixels of its own, so changes to it cannot reach map or plainMap, which
        // share theirs.
        BrimholtGlobals::templateMap = BrimholtGlobals::plainMap.copy();
        for (const auto& z : BrimholtGlobals::territories) z->changeColor(0xAAAAAA, true);
    }
    // Makes a German unit of the given type at the zone's base point for the current scale; a
    // count above 1 is passed as text, and the unit is added to the game's units.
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
        // Where they stand before does not matter here.
        const auto anywhere = BrimholtGlobals::territories.first();
        // Two land stacks, infantry of two and one tank, so each land zone must give two spots.
        const QVector<std::shared_ptr<Unit>> land{put(UnitTypes::infantry, anywhere, 2),
                                                  put(UnitTypes::tank, anywhere)};
        int spread = 0; // spots off the base point
        for (const auto& to : BrimholtGlobals::territories) {
            const QPointF base = to->basePoint[scale];
            const QVector<QPointF> spots =
                to->isSeaZone ? RetreatPlacement::seaSpots(6, *to) : RetreatPlacement::landSpots(land, *to);
            ASSERT_EQ(spots.size(), to->isSeaZone ? 6 : 2) << to->getName().toStdString();
            for (const QPointF& spot : spots) {
                // Spots are turned into map pixels at the current map's size before they are
                // checked against the zone's shape.
                const QPointF at = GamePiece::mapPointOf(spot, QSizeF(BrimholtGlobals::map.size()));
                // A spot counts as in place if the zone holds it or if it lies less than 2 pixels
                // (Manhattan) from the base point.
                EXPECT_TRUE(to->containsPoint(at) || (at - base).manhattanLength() < 2)
                    << to->getName().toStdString() << " at scale " << scale;
                if ((at - base).manhattanLength() >= 2) ++spread;
            }
        }
        // Without this check, a layout that put every spot on the base point would pass.
        EXPECT_GT(spread, 100) << "ships and second stacks spread out at scale " << scale;
        // Destroyed on each pass, so the next scale starts with no extra units in the game.
        for (const auto& u : land) u->destroySelf();
    }
}

} // namespace
