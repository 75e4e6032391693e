// Copies of a network game show the map at their own scales, and each scale
// places the zones' points by hand. The same moves replayed from their
// records must leave every copy with the same game, byte for byte: a ship's
// facing, a carrier's facing and its fighters' spots on the deck included.
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "game/PieceMoveRecord.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/PiecesFixture.h"
#include "support/BattleDice.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// British pieces in the north sea 10 and the united kingdom 2, and in the
// baltic 8 beside the north sea, where a German battleship lies.
const QStringList board{
    "6~2~10~0.15~0.2~0~0~False~~False", // 1 battleship, facing left
    "7~2~10~0.16~0.22~1~0~False",       // 2 carrier, facing right
    "2~2~2~0.2~0.1~0~0~False",          // 3 fighter in the united kingdom
    "2~4~10~0.173~0.222~1~0~False~~1",  // 4 American fighter aboard the carrier, astern
    "7~2~8~0.09~0.19~1~0~False",        // 5 carrier, facing right
    "2~2~8~0.1~0.19~1~0~False~~0",      // 6 fighter aboard it, ahead
    "6~1~8~0.11~0.21~0~0~False",        // 7 German battleship
};

// The full-size map and the smallest, 5000 by 2500 and 1000 by 500 pixels.
struct Scale {
    int mapSize;
    QSize picture;
};
constexpr int full = 3;

class MapScales : public Pieces {
protected:
    // The world at a scale: the baltic's point placed by hand a little off
    // the full-size one on the smaller map, as the shipped map data does.
    void showAt(const Scale& scale) {
        BrimholtGlobals::mapSize = scale.mapSize;
        BrimholtGlobals::map = QImage(scale.picture, QImage::Format_ARGB32_Premultiplied);
        zone(8)->basePoint[0] = QPointF(100, 100);    // fractions 0.1, 0.2
        zone(8)->basePoint[full] = QPointF(520, 480); // 0.104, 0.192
        zone(10)->basePoint[0] = QPointF(150, 100);
        zone(10)->basePoint[full] = QPointF(750, 500);
        setTurn(Powers::britain);
        game().turnPhase = Phases::combatMovement;
        place(board);
        for (const auto& u : game().allUnits) u->calculateLocation();
    }
    // Replays a move record as a copy that received it.
    void replay(const PieceMoveRecord& record) {
        const auto start = PieceMoveReplay::begin(record.encode(), game(), QSizeF(BrimholtGlobals::map.size()));
        pending = start.mover;
        start.mover->startMove(start.destination, start.target);
        drive();
        pending.reset();
    }
    static PieceMoveRecord moveOf(int unitID, QPointF fractions, QVector<int> path, int target = -1) {
        PieceMoveRecord record;
        record.unitID = unitID;
        record.xFraction = fractions.x();
        record.yFraction = fractions.y();
        record.targetID = target;
        record.path = std::move(path);
        if (unitID == 3) record.potShots = QVector<int>();
        return record;
    }
    // A roll of the battle's step whose dice, in roll order, show these pips.
    static void roll(int status, const QVector<int>& pips) {
        QVector<int> faces;
        for (int p : pips) faces.append(BattleDice::faceFor(status, p));
        Battle::current()->receiveRoll(BattleMessages::encodeDiceResults(status, faces));
    }
};

TEST_F(MapScales, ReplayedMovesLeaveEveryCopyWithTheSameGame) {
    // Ending just east of the baltic's point on the small map, but below it
    // and a little west on the full-size one: the battleship's last leg
    // points right on one map and down on the other.
    const QPointF battleshipRest(0.102, 0.2);
    // North-west of the point on both maps, but mostly north on the small one
    // and mostly west on the full-size one.
    const QPointF carrierRest(0.098, 0.19);
    QByteArray saved[2];
    int i = 0;
    for (const Scale scale : {Scale{0, QSize(1000, 500)}, Scale{full, QSize(5000, 2500)}}) {
        TearDown();
        SetUp();
        showAt(scale);
        const auto carrier = unit<Carrier>(2);
        const auto aboard = unit<Fighter>(4);
        ASSERT_TRUE(carrier && aboard && aboard->isAboard());

        replay(moveOf(1, battleshipRest, {10, 8}));
        EXPECT_EQ(unit(1)->facing, 3) << "down, as the full-size map has the last leg; scale " << scale.mapSize;

        // A fighter lands ahead on the carrier, at the spot its sender's map
        // snapped it to.
        replay(moveOf(3, QPointF(0.16 + 13.0 / 1000, 0.22 + 1.0 / 500), {2, 10}, 2));
        ASSERT_EQ(carrier->cargo[0], unit(3)) << scale.mapSize;

        // The carrier sails on with both fighters aboard.
        replay(moveOf(2, carrierRest, {10, 8}));
        EXPECT_EQ(carrier->facing, 0) << "left, as the full-size map has the last leg; scale " << scale.mapSize;
        for (int slot : {0, 1}) {
            const auto& fighter = carrier->cargo[slot];
            ASSERT_TRUE(fighter) << slot;
            // Drawn on its deck spot of this map, kept at the one every copy keeps.
            EXPECT_EQ(fighter->area.midPoint(), carrier->getLandingSpot(slot)) << slot;
            EXPECT_EQ(QPointF(fighter->percentX, fighter->percentY), *carrier->deckFractions(slot)) << slot;
            EXPECT_EQ(fighter->facing, carrier->facing) << slot;
        }

        // The Germans sink the carrier that waited in the baltic: three
        // fighters of two powers for one deck, so all are set down beside
        // their spots.
        game().status = GS::inProgress;
        game().turnPhase = Phases::combat;
        setTurn(Powers::germany);
        game().conflictZones = {zone(8)};
        zone(8)->invadedFrom = {zone(10)};
        Battle& battle = Battle::open(zone(8));
        roll(CS::attackerFire, {1});
        ASSERT_TRUE(battle.chooseCasualty(unit(5)));
        roll(CS::defenderFire, {6, 6, 6, 6, 6, 6});
        ASSERT_TRUE(battle.retreat(zone(10)));
        ASSERT_TRUE(battle.dismissOrReset(nullptr));
        EXPECT_FALSE(carrier->hasPlanes()) << scale.mapSize;
        for (int id : {3, 4, 6}) EXPECT_FALSE(unit<Fighter>(id)->isAboard()) << id;

        saved[i++] = game().savedGameBytes();
    }
    EXPECT_EQ(saved[0].toHex(), saved[1].toHex());
}

} // namespace
