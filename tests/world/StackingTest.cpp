/*
 * Tests how a zone picks the land unit that a moved unit stacks with, and how ending a turn merges
 * units. Each test places units from encoded strings, sets their rectangles, sets the turn phase,
 * and then either asks a zone for a partner or rolls the turn. The helpers index the game's unit
 * list, so each index follows the order of the placed strings.
 */
#include "pieces/LandUnit.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
class Stacking : public World {
protected:
    // Casts entry i of the game's unit list to LandUnit; this is null when that entry is some
    // other kind of unit.
    std::shared_ptr<LandUnit> stack(int i) { return std::dynamic_pointer_cast<LandUnit>(game().allUnits[i]); }
    // The rectangle is 20 by 10, so a drop point from (0,0) to (20,10) falls inside a unit placed
    // at (0,0), edges included.
    void at(int i, int left, int top) { stack(i)->area = KestRect(left, top, 20, 10); }
};
} // namespace

TEST_F(Stacking, OnlyLikeUnitsOfOnePowerThatSpentTheSameMoves) {
    place({"0~0~5~0~0~0~0~False~~1", "0~0~5~0~0~0~1~False~~1", "1~0~5~0~0~0~1~False~~1",
           "0~2~5~0~0~0~1~False~~1", "0~0~5~0~0~0~2~False~~1", "0~0~5~0~0~0~0~False~~1"});
    // All six units share one rectangle, so only the stacking rules tell the candidates apart.
    for (int i = 0; i < 6; ++i) at(i, 0, 0);
    game().turnPhase = Phases::combatMovement;
    const QPointF drop(5, 5);
    // The third argument is the cost of the move. With a cost of 1, stack(0) pairs with stack(1);
    // with 0, it pairs with stack(5).
    EXPECT_EQ(zone(5)->findStackableLandUnit(stack(0), drop, 1, AutoStack::never), stack(1))
        << "after a one-leg move both have spent one";
    EXPECT_EQ(zone(5)->findStackableLandUnit(stack(0), drop, 0, AutoStack::never), stack(5));
    EXPECT_EQ(zone(5)->findStackableLandUnit(stack(5), drop, 2, AutoStack::never), stack(4));
    EXPECT_EQ(zone(5)->findStackableLandUnit(stack(3), drop, 0, AutoStack::never), nullptr) << "an ally's";
    EXPECT_EQ(zone(5)->findStackableLandUnit(stack(2), drop, 0, AutoStack::never), nullptr) << "no other tank";
    EXPECT_EQ(zone(5)->findStackableLandUnit(stack(0), QPointF(20, 10), 1, AutoStack::never), stack(1))
        << "the edge counts";
    // An x of 21 is one past the rectangle's right edge at 20, so nothing matches.
    EXPECT_EQ(zone(5)->findStackableLandUnit(stack(0), QPointF(21, 10), 1, AutoStack::never), nullptr);
}

TEST_F(Stacking, IntoABattleAUnitSpendsAllItsMoves) {
    place({"1~0~11~0~0~0~0~False~~1", "1~0~11~0~0~0~1~False~~1", "1~0~11~0~0~0~2~False~~1",
           "0~1~11~0~0~0~0~False~~1"});
    for (int i = 0; i < 3; ++i) at(i, 0, 0);
    game().turnPhase = Phases::combatMovement;
    // Here a cost of 1 still yields stack(2) rather than stack(1).
    EXPECT_EQ(zone(11)->findStackableLandUnit(stack(0), QPointF(1, 1), 1, AutoStack::never), stack(2));
}

TEST_F(Stacking, EndOfTurnStacksByPreference) {
    struct PrefUi : GameUi {
        int pref;
        int autoStackPref() override { return pref; }
    } ui;
    BrimholtGlobals::registerUi(&ui);
    const QStringList tanks{"1~0~5~0~0~0~1~False~~2", "1~0~5~0~0~0~2~False~~3", "1~0~5~0~0~0~0~False~~1"};
    // Each preference is paired with the unit counts expected afterwards: never keeps 2, 3 and 1;
    // ifOverlapping merges the two overlapping units into 5; territoryWide merges all three into
    // 6.
    for (auto [pref, sizes] : {std::pair{int(AutoStack::never), QList<int>{2, 3, 1}},
                               std::pair{int(AutoStack::ifOverlapping), QList<int>{5, 1}},
                               std::pair{int(AutoStack::territoryWide), QList<int>{6}}}) {
        // Clears the previous round's units so that place starts from an empty list.
        game().terminate(false);
        place(tanks);
        at(0, 0, 0);
        at(1, 5, 5); // overlaps the first
        at(2, 100, 100);
        ui.pref = pref;
        setTurn(0);
        game().turnPhase = Phases::endTurn;
        game().rollTurn();
        QList<int> got;
        for (const auto& u : game().allUnits) got << std::dynamic_pointer_cast<LandUnit>(u)->count;
        EXPECT_EQ(got, sizes) << "preference " << pref;
        EXPECT_EQ(zone(5)->occupants.size(), sizes.size());
        // Rolling the turn leaves every unit with zero moves used.
        for (const auto& u : game().allUnits) EXPECT_EQ(u->movesUsed, 0);
    }
}
