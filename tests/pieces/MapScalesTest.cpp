// Copies of a network game show the map at their own scales, and each scale
// places the zones' points by hand. The same moves replayed from their
// records must leave every copy with the same game, byte for byte: a ship's
// facing, a carrier's facing and its fighters' spots on the deck included.
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "battle/BattleObserver.h"
#include "battlewindows/geometry/RetreatPlacement.h"
#include "core/BrimholtError.h"
#include "game/PieceMoveRecord.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/PiecesFixture.h"
#include "support/BattleDice.h"

#include <QPainter>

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
    EXPECT_EQ(saved[0].toHex().toStdString(), saved[1].toHex().toStdString());
}

// Retreating units laid out on the map, as the battle windows do, and the
// spots this copy used.
struct OnTheMap : BattleObserver {
    QVector<QPointF> retreatSpots(Battle& battle, const QVector<std::shared_ptr<Unit>>& units,
                                  const MapZone& destination) override {
        placed = RetreatPlacement::spots(*battle.zone, units, destination);
        return placed;
    }
    QVector<QPointF> placed;
};

TEST_F(MapScales, ARetreatLeavesEveryCopyWithTheSameGame) {
    // British ships attack a German battleship in the baltic 8 and retreat
    // to the north sea 10, the carrier with an American fighter aboard.
    const QStringList battleBoard{
        "6~2~8~0.1~0.2~1~1~False~~False", // 1 battleship, facing right
        "7~2~8~0.11~0.21~0~1~False",      // 2 carrier, facing left
        "2~4~8~0.11~0.2~0~0~False~~0",    // 3 American fighter aboard
        "6~1~8~0.09~0.19~0~0~False",      // 4 German battleship
    };
    OnTheMap observer;
    struct Registered {
        explicit Registered(BattleObserver& o) { Battle::setObserver(&o); }
        ~Registered() { Battle::setObserver(nullptr); }
    } registered(observer);
    QByteArray retreat;
    QByteArray saved[2];
    int i = 0;
    for (const Scale scale : {Scale{0, QSize(1000, 500)}, Scale{full, QSize(5000, 2500)}}) {
        TearDown();
        SetUp();
        BrimholtGlobals::mapSize = scale.mapSize;
        BrimholtGlobals::map = QImage(scale.picture, QImage::Format_ARGB32_Premultiplied);
        // The north sea: a box about its point, where this scale has it.
        BrimholtGlobals::templateMap = QImage(scale.picture, QImage::Format_RGB32);
        BrimholtGlobals::templateMap.fill(Qt::black);
        // Its point placed by hand a little off on the full-size map.
        zone(10)->basePoint[0] = QPointF(150, 100);
        zone(10)->basePoint[full] = QPointF(757, 497);
        const double k = scale.picture.width() / 1000.0;
        QPainter(&BrimholtGlobals::templateMap).fillRect(QRectF(QPointF(90, 60) * k, QSizeF(130, 90) * k),
                                                         QColor(qRgb(10, 255, 255)));
        place(battleBoard);
        for (const auto& u : game().allUnits) u->calculateLocation();
        game().status = GS::inProgress;
        game().turnPhase = Phases::combat;
        setTurn(Powers::britain);
        game().conflictZones = {zone(8)};
        zone(8)->invadedFrom = {zone(10)};
        Battle& battle = Battle::open(zone(8));
        roll(CS::attackerFire, {6, 6});
        roll(CS::defenderFire, {6});
        if (retreat.isEmpty()) {
            // The retreating player's copy lays the spots out and sends them.
            ASSERT_TRUE(battle.retreat(zone(10)));
            retreat = BattleMessages::encodeRetreat(*zone(10), observer.placed);
        } else {
            // A spot for each retreating ship, each on the map; or, from a
            // copy that sends none, none.
            using BattleMessages::decodeRetreat;
            EXPECT_EQ(decodeRetreat(retreat, battle).spots, observer.placed);
            EXPECT_THROW(decodeRetreat(retreat.left(retreat.lastIndexOf(',')), battle), ReadError);
            EXPECT_THROW(decodeRetreat("10,0.1,0.2,1.5,0.2", battle), ReadError);
            EXPECT_TRUE(decodeRetreat("10", battle).spots.isEmpty());
            battle.receiveRetreat(retreat);
        }
        const auto carrier = unit<Carrier>(2);
        EXPECT_EQ(carrier->zone.lock(), zone(10)) << scale.mapSize;
        EXPECT_EQ(carrier->facing, 2) << "a retreating ship faces up; scale " << scale.mapSize;
        EXPECT_EQ(unit(1)->facing, 2) << scale.mapSize;
        ASSERT_EQ(carrier->cargo[0], unit(3)) << "an ally's fighter rides along";
        EXPECT_EQ(unit(3)->facing, 2) << "the fighter turns with the deck; scale " << scale.mapSize;
        EXPECT_EQ(unit(3)->area.midPoint(), carrier->getLandingSpot(0));
        for (int id : {1, 2}) EXPECT_TRUE(zone(10)->containsPoint(unit(id)->area.midPoint())) << id;
        saved[i++] = game().savedGameBytes();
        BrimholtGlobals::templateMap = QImage();
    }
    EXPECT_EQ(saved[0].toHex().toStdString(), saved[1].toHex().toStdString());
}

} // namespace
