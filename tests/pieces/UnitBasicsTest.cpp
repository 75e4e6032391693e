// What every unit shares: IDs, pictures, hit thresholds, who may pick it up.
#include "pieces/Transport.h"

#include <QPainter>
#include "pieces/PiecesFixture.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

class UnitBasics : public Pieces {};

TEST_F(UnitBasics, ReadUnitsAreNumberedFromOneAndLaterUnitsFollow) {
    // The 40 is overwritten: units that are read are numbered 1 to 3 in record order, and the next
    // unit made gets 4.
    game().lastUnitID = 40;
    place({"0~0~0~0.1~0.1~0~0~False", "1~0~0~0.1~0.1~0~0~False", "4~1~8~0.1~0.1~0~0~False"});
    EXPECT_EQ(game().lastUnitID, 3);
    EXPECT_EQ(BrimholtGlobals::instantiateUnit(UnitTypes::tank, Powers::soviet)->ID, 4);
}

TEST_F(UnitBasics, PictureFollowsFacingAndScale) {
    QImage small(20, 12, QImage::Format_ARGB32), large(40, 24, QImage::Format_ARGB32);
    for (int f = 0; f < 4; ++f) {
        // Each facing of this transport gets the small picture in slot 0 and the large one in slot
        // 1, so the width shows which was chosen.
        BrimholtGlobals::unitIcons[UnitTypes::transport][0][f][0] = small;
        BrimholtGlobals::unitIcons[UnitTypes::transport][0][f][1] = large;
    }
    auto ship = add(UnitTypes::transport, Powers::soviet, 8);
    struct Case {
        int scale, facing;
        bool small;
        int wantFacing, wantWidth;
    };
    // A facing of -1 keeps the current one (1 at first, then the 2 set before). Scale 0 takes the
    // 20-wide picture, scales 2 and 3 the 40-wide one, and the small flag forces the 20-wide one.
    const Case cases[] = {{0, -1, false, 1, 20}, {2, 2, false, 2, 40}, {2, -1, true, 2, 20}, {3, 3, false, 3, 40}};
    for (const Case& c : cases) {
        BrimholtGlobals::mapSize = c.scale;
        ship->setIcon(c.facing, c.small);
        EXPECT_EQ(ship->facing, c.wantFacing);
        EXPECT_EQ(ship->area.width, c.wantWidth);
    }
    // mapSize and the pictures are put back so later tests draw as before.
    BrimholtGlobals::mapSize = 0;
    for (int f = 0; f < 4; ++f)
        for (QImage& picture : BrimholtGlobals::unitIcons[UnitTypes::transport][0][f]) picture = QImage();
}

TEST_F(UnitBasics, DefenceCountsOnlyWhileTheDefenderFires) {
    auto tank = add(UnitTypes::tank, Powers::soviet, 0);
    // A tank is worth 3 in each status but defenderFire, where it is worth 2.
    for (int status : {CS::noBattle, CS::setUp, CS::attackerFire, CS::decided}) {
        game().combatStatus = status;
        EXPECT_EQ(tank->targetValue(), 3) << status;
    }
    game().combatStatus = CS::defenderFire;
    EXPECT_EQ(tank->targetValue(), 2);
}

TEST_F(UnitBasics, OnlyThePowerOnTurnPicksUpItsUnitsOnTheMachineThatPlaysIt) {
    auto soviet = add(UnitTypes::tank, Powers::soviet, 0);
    auto german = add(UnitTypes::tank, Powers::germany, 1);
    EXPECT_TRUE(soviet->selectable());
    EXPECT_FALSE(german->selectable());
    auto networked = std::make_shared<GameInstance>(true); // plays no power here
    // A networked instance is swapped in only for the check, then swapped back so the fixture
    // tears down its own game.
    std::swap(BrimholtGlobals::game, networked);
    EXPECT_FALSE(soviet->selectable());
    std::swap(BrimholtGlobals::game, networked);
}

TEST_F(UnitBasics, UnitInNoZoneLeavesTheBoardWithoutTouchingAZone) {
    auto loose = BrimholtGlobals::instantiateUnit(UnitTypes::infantry, Powers::soviet);
    auto standing = add(UnitTypes::infantry, Powers::soviet, 0);
    // A unit in no zone is destroyed without changing zone 0's occupants. A standing unit leaves
    // both its zone and allUnits.
    loose->destroySelf();
    EXPECT_EQ(zone(0)->occupants, QVector<std::shared_ptr<Unit>>{standing});
    standing->destroySelf();
    EXPECT_TRUE(zone(0)->occupants.isEmpty());
    EXPECT_FALSE(game().allUnits.contains(standing));
}

} // namespace

namespace {

TEST_F(UnitBasics, PieceWithoutItsPictureDrawsNothingRatherThanFailing) {
    auto tank = add(UnitTypes::tank, Powers::soviet, 0, 2);
    // With no picture loaded, the icon stays null. Drawing, including the move number, must still
    // return without failing, on a painter and on the map picture.
    tank->setIcon(-1, false);
    EXPECT_TRUE(tank->icon.isNull());
    tank->drawMoveNum = true;
    QImage picture(50, 50, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter g(&picture);
    tank->drawSelf(g, false);
    tank->drawBlack(g);
    // The painter on picture is ended before the map picture is drawn into.
    g.end();
    tank->drawSelf(); // into the map picture
}

} // namespace
