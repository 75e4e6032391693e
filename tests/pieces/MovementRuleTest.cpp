// Which paths each kind of land unit may take, in which phase, and what
// entering a zone does.
#include "pieces/AntiAircraft.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "pieces/PiecesFixture.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// Fixture map: russia 0 - karelia 5 - poland 11 (German) - germany 1 -
// switzerland 7 (neutral); archangel 6 beside russia and karelia; baltic
// sea 8 beside them all.
const QStringList board{
    "1~0~0~0.01~0.01~1~0~False~~2", // 1 Soviet tanks x2, russia
    "0~0~5~0.06~0.01~1~0~False~~3", // 2 Soviet infantry x3, karelia
    "8~0~5~0.06~0.02~1~0~False",    // 3 Soviet gun, karelia
    "8~0~0~0.01~0.02~1~0~False",    // 4 Soviet gun, russia
    "0~1~1~0.02~0.01~0~0~False~~1", // 5 German infantry, germany
    "1~1~1~0.02~0.02~0~0~False~~1", // 6 German tank, germany
};

class MovementRule : public Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
        place(board);
    }
};

struct PathCase {
    const char* what;
    int unitID;
    int phase;
    std::initializer_list<int> zones;
    bool legal;
};

TEST_F(MovementRule, LegalAndIllegalPathsByUnitAndPhase) {
    const PathCase cases[] = {
        {"tank, two own zones then enemy land", 1, Phases::combatMovement, {5, 11}, true},
        {"tank, a third leg", 1, Phases::combatMovement, {5, 11, 1}, false},
        {"tank, not a neighbour", 1, Phases::combatMovement, {11}, false},
        {"tank, into the sea", 1, Phases::combatMovement, {8}, false},
        {"tank, enemy land in non-combat", 1, Phases::nonCombatMovement, {5, 11}, false},
        {"tank, own land in non-combat", 1, Phases::nonCombatMovement, {5, 6}, true},
        {"tank, in purchase", 1, Phases::purchaseUnits, {5}, false},
        {"tank, in combat", 1, Phases::combat, {5}, false},
        {"tank, in placement", 1, Phases::placeNewUnits, {5}, false},
        {"infantry, one leg into enemy land", 2, Phases::combatMovement, {11}, true},
        {"infantry, a second leg", 2, Phases::combatMovement, {0, 6}, false},
        {"gun, own land without a gun", 3, Phases::nonCombatMovement, {6}, true},
        {"gun, own land with a gun", 3, Phases::nonCombatMovement, {0}, false},
        {"gun, enemy land in combat movement", 3, Phases::combatMovement, {11}, false},
        {"gun, into the sea", 3, Phases::combatMovement, {8}, false},
        {"German tank, out of the start zone", 6, Phases::combatMovement, {11, 5}, true},
    };
    for (const PathCase& c : cases) {
        game().turnPhase = c.phase;
        setTurn(unit(c.unitID)->owner);
        EXPECT_EQ(plan(*unit(c.unitID), c.zones), c.legal) << c.what;
    }
}

TEST_F(MovementRule, NeutralEntryNeedsCashForItAndForPlanesThatMustCrossNeutrals) {
    setTurn(Powers::germany);
    struct Case {
        int phase, cash, problemPlanes;
        bool legal;
    };
    const Case cases[] = {
        {Phases::combatMovement, 3, 0, true},   {Phases::combatMovement, 2, 0, false},
        {Phases::combatMovement, 5, 1, false},  {Phases::combatMovement, 6, 1, true},
        {Phases::nonCombatMovement, 30, 0, false},
    };
    for (const Case& c : cases) {
        game().turnPhase = c.phase;
        power(Powers::germany)->cashOnHand = c.cash;
        power(Powers::germany)->problemPlanes = c.problemPlanes;
        EXPECT_EQ(plan(*unit(5), {7}), c.legal) << c.cash << " I.P.C.s, " << c.problemPlanes << " planes";
    }
    // A gun never enters neutral land: it is enemy land to every power.
    game().turnPhase = Phases::combatMovement;
    power(Powers::germany)->cashOnHand = 30;
    EXPECT_FALSE(plan(*add(UnitTypes::antiAircraft, Powers::germany, 1), {7}));
}

TEST_F(MovementRule, UnitPushedPastItsRangeHasNoMovesLeft) {
    game().turnPhase = Phases::combatMovement;
    auto tank = unit(1);
    for (int used : {2, 3, 7}) {
        tank->movesUsed = used;
        EXPECT_FALSE(plan(*tank, {5})) << used << " moves used of 2";
    }
    tank->movesUsed = 1;
    EXPECT_TRUE(plan(*tank, {5}));
    EXPECT_FALSE(plan(*tank, {5, 6}));
}

TEST_F(MovementRule, TankBlitzesThroughEmptyEnemyLandButStopsWhereEnemiesOrNeutralsWere) {
    game().turnPhase = Phases::combatMovement;
    auto tank = unit<Tank>(1);
    ASSERT_TRUE(plan(*tank, {5, 11}));
    move(tank);
    EXPECT_EQ(zone(11)->owner, Powers::soviet) << "an empty enemy territory is taken";
    EXPECT_EQ(tank->movesUsed, 2);
    EXPECT_TRUE(game().conflictZones.isEmpty());

    // A tank that took poland with its first move may go on into germany.
    auto second = add<Tank>(UnitTypes::tank, Powers::soviet, 5);
    ASSERT_TRUE(plan(*second, {11}));
    move(second);
    EXPECT_EQ(second->movesUsed, 1);
    EXPECT_TRUE(plan(*second, {1})) << "blitz on from empty enemy land";

    // Neutral at the start of the turn: no going on, even with a move left.
    zone(7)->owner = Powers::soviet;
    second->path.clear();
    second->zone.lock()->occupants.removeOne(second);
    second->enterZone(zone(7));
    second->movesUsed = 0;
    EXPECT_FALSE(plan(*second, {1}));

    // Enemy units where it stands: it cannot leave by land.
    second->leaveZone();
    second->enterZone(zone(1));
    zone(1)->owner = Powers::germany;
    EXPECT_FALSE(plan(*second, {11}));
}

TEST_F(MovementRule, EnteringZonesPaysForNeutralsOpensBattlesAndTakesEmptyLand) {
    setTurn(Powers::germany);
    game().turnPhase = Phases::combatMovement;
    const int cash = power(Powers::germany)->cashOnHand;

    auto infantry = unit(5);
    ASSERT_TRUE(plan(*infantry, {7}));
    move(infantry);
    EXPECT_EQ(power(Powers::germany)->cashOnHand, cash - Unit::neutralEntryCost);
    EXPECT_EQ(zone(7)->owner, Powers::germany);
    EXPECT_EQ(ui.cashRefreshes, 1);
    EXPECT_TRUE(game().conflictZones.isEmpty()) << "a neutral is never a battle";

    // The second unit into the same neutral pays nothing and stops there.
    auto tank = unit(6);
    ASSERT_TRUE(plan(*tank, {7}));
    move(tank);
    EXPECT_EQ(power(Powers::germany)->cashOnHand, cash - Unit::neutralEntryCost);
    EXPECT_EQ(tank->movesUsed, tank->range);
}

TEST_F(MovementRule, ZoneWithEnemiesBecomesOneBattleAndRemembersEachZoneItWasEnteredFrom) {
    game().turnPhase = Phases::combatMovement;
    add(UnitTypes::infantry, Powers::germany, 11);
    auto fromKarelia = unit<Infantry>(2);
    ASSERT_TRUE(plan(*fromKarelia, {11}));
    move(fromKarelia);
    EXPECT_EQ(fromKarelia->movesUsed, fromKarelia->range);
    // A second stack from the same zone, then one from elsewhere.
    auto again = add(UnitTypes::infantry, Powers::soviet, 5);
    ASSERT_TRUE(plan(*again, {11}));
    move(again);
    auto tank = unit<Tank>(1);
    ASSERT_TRUE(plan(*tank, {5, 11}));
    move(tank);
    ASSERT_EQ(game().conflictZones.size(), 1);
    EXPECT_EQ(game().conflictZones[0], zone(11));
    QList<int> from;
    for (const auto& z : zone(11)->invadedFrom) from << z.lock()->ID;
    EXPECT_EQ(from, (QList<int>{5}));
    EXPECT_EQ(zone(11)->owner, Powers::germany) << "a battle is fought before land changes hands";
}

TEST_F(MovementRule, BattleOpenedOutsideCombatMovementIsFoughtNext) {
    add(UnitTypes::infantry, Powers::germany, 6);
    game().conflictZones = {zone(1)};
    game().combatStatus = CS::setUp;
    game().turnPhase = Phases::combat;
    auto tank = unit(1);
    tank->path = {zone(0), zone(6)};
    move(tank);
    ASSERT_EQ(game().conflictZones.size(), 2);
    EXPECT_EQ(game().conflictZones[0], zone(6));
    EXPECT_EQ(ui.logChecks, 1);
}

TEST_F(MovementRule, NonCombatMovementOnlyMovesAndCounts) {
    game().turnPhase = Phases::nonCombatMovement;
    auto infantry = unit(2);
    infantry->path = {zone(5), zone(11)}; // a replayed path is not tested again
    move(infantry);
    EXPECT_EQ(zone(11)->owner, Powers::germany);
    EXPECT_EQ(infantry->movesUsed, 1);
    EXPECT_TRUE(game().conflictZones.isEmpty());
}

} // namespace
