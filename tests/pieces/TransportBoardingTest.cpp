// Grounded units boarding transports, sharing them, and unloading.
#include "pieces/AntiAircraft.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "pieces/Transport.h"
#include "pieces/PiecesFixture.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// The baltic sea (8) lies beside russia 0, karelia 5, germany 1 and poland 11.
class Boarding : public Pieces {
protected:
    // Every test starts in combat movement with an empty Soviet transport in the baltic (8).
    void SetUp() override {
        Pieces::SetUp();
        game().turnPhase = Phases::combatMovement;
        transport = add<Transport>(UnitTypes::transport, Powers::soviet, 8);
    }
    // Selects n of a stack and drops it on the transport, as the map window
    // does once canBoardTransport has agreed.
    bool board(const std::shared_ptr<LandUnit>& stack, int n) {
        stack->setSelectedStatus(true, false);
        // The split happens before canBoardTransport, so the check weighs only the selected part.
        // On refusal nothing moves.
        EXPECT_TRUE(stack->selectPart(n));
        if (!stack->canBoardTransport(*transport)) return false;
        stack->path = {stack->zone};
        move(stack, transport);
        return true;
    }
    std::shared_ptr<Transport> transport;
};

// A second Soviet single merges into the first to make a pair in slot 0, and slot 1 stays empty.
// An allied single cannot merge, so it takes slot 1 and bars unloading.
TEST_F(Boarding, InfantryShareTransportsInPairsAndAlliesTakeTheSecondSlot) {
    auto first = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0);
    ASSERT_TRUE(board(first, 1));
    EXPECT_EQ(transport->cargo[0], first);
    EXPECT_EQ(transport->capacityUsed, 1);
    EXPECT_EQ(first->zone.lock(), nullptr);
    EXPECT_FALSE(game().allUnits.contains(first));
    EXPECT_EQ(first->movesUsed, first->range);
    EXPECT_TRUE(first->path.isEmpty()) << "straight from its zone onto the transport";
    EXPECT_EQ(transport->movesUsed, 0) << "boarding leaves the transport's moves alone";

    auto second = add<Infantry>(UnitTypes::infantry, Powers::soviet, 5);
    ASSERT_TRUE(board(second, 1));
    EXPECT_EQ(first->count, 2) << "two of one power are one pair in slot 0";
    EXPECT_EQ(transport->cargo[1], nullptr);
    EXPECT_EQ(transport->capacityUsed, 2);
    EXPECT_FALSE(second->isAboard());
    EXPECT_FALSE(game().allUnits.contains(second));
    EXPECT_FALSE(transport->noUnloading);

    // An allied single instead takes slot 1, and the transport may not unload.
    first->count = 1;
    transport->capacityUsed = 1;
    setTurn(Powers::britain);
    auto ally = add<Infantry>(UnitTypes::infantry, Powers::britain, 5);
    ASSERT_TRUE(board(ally, 1));
    EXPECT_EQ(transport->cargo[1], ally);
    EXPECT_EQ(transport->capacityUsed, 2);
    EXPECT_TRUE(transport->noUnloading);
}

TEST_F(Boarding, SelectedUnitsOfAStackBoardAndTheRestStayAshore) {
    struct Case {
        int type, count, selected;
    };
    for (const Case& c : {Case{UnitTypes::infantry, 3, 2}, Case{UnitTypes::tank, 2, 1}}) {
        // The transport is emptied each time round, because the loop reuses it.
        transport->cargo = {};
        transport->capacityUsed = 0;
        auto stack = add<LandUnit>(c.type, Powers::soviet, 0, c.count);
        ASSERT_TRUE(board(stack, c.selected)) << c.type;
        EXPECT_EQ(transport->cargo[0], stack);
        // The boarded part keeps the stack's identity. The rest ashore is the newest unit. Both
        // cases fill a load of 2: 2 infantry, or 1 tank.
        EXPECT_EQ(stack->count, c.selected);
        EXPECT_EQ(transport->capacityUsed, 2);
        auto left = unit<LandUnit>(game().lastUnitID);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->count, c.count - c.selected);
        EXPECT_EQ(left->zone.lock(), zone(0));
    }
}

TEST_F(Boarding, StackFitsOnlyWhereThereIsRoomForTheUnitsSelected) {
    struct Case {
        int type, count, selected, load;
        bool fits;
    };
    // The cases agree with a room of 2 where a tank takes 2 and an infantry 1. For example, 2
    // infantry with a load of 1 come to 3 and are refused, while 1 infantry with a load of 1 comes
    // to 2 and fits.
    const Case cases[] = {
        {UnitTypes::tank, 3, 1, 0, true},      {UnitTypes::tank, 3, 2, 0, false},
        {UnitTypes::tank, 1, 1, 1, false},     {UnitTypes::infantry, 3, 3, 0, false},
        {UnitTypes::infantry, 2, 2, 0, true},  {UnitTypes::infantry, 2, 2, 1, false},
        {UnitTypes::infantry, 2, 1, 1, true},  {UnitTypes::infantry, 1, 1, 2, false},
    };
    for (const Case& c : cases) {
        auto stack = add<LandUnit>(c.type, Powers::soviet, 11, c.count);
        // selectPart's result is not checked here. Only canBoardTransport's answer matters.
        stack->selectPart(c.selected);
        transport->capacityUsed = c.load;
        EXPECT_EQ(stack->canBoardTransport(*transport), c.fits)
            << c.type << ": " << c.selected << " of " << c.count << " with load " << c.load;
    }
}

TEST_F(Boarding, GunBoardsOnlyUnmovedAndLeavesItsZonesGunPlace) {
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 0);
    // A gun that has moved at all is refused. So is an unmoved gun in each phase listed, and one
    // in a zone not beside the baltic.
    gun->movesUsed = 1;
    EXPECT_FALSE(gun->canBoardTransport(*transport));
    gun->movesUsed = 0;
    for (int phase : {Phases::purchaseUnits, Phases::combat, Phases::placeNewUnits, Phases::endTurn}) {
        game().turnPhase = phase;
        EXPECT_FALSE(gun->canBoardTransport(*transport)) << "phase " << phase;
    }
    game().turnPhase = Phases::nonCombatMovement;
    auto far = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 6);
    EXPECT_FALSE(far->canBoardTransport(*transport)) << "archangel is not beside the baltic";
    ASSERT_TRUE(gun->canBoardTransport(*transport));
    gun->path = {zone(0)};
    move(gun, transport);
    EXPECT_EQ(transport->cargo[0], gun);
    // A gun takes the full load of 2 and leaves its zone's gun place empty.
    EXPECT_EQ(transport->capacityUsed, 2);
    EXPECT_EQ(gun->movesUsed, gun->range);
    EXPECT_EQ(gun->zone.lock(), nullptr);
    EXPECT_EQ(zone(0)->AAGun, nullptr);
    EXPECT_FALSE(game().allUnits.contains(gun));
    EXPECT_EQ(transport->movesUsed, 0);
}

TEST_F(Boarding, BoardingOwnTransportLeavesItsUnloadingBanAsItWas) {
    // Boarding a transport of the unit's own power leaves an unloading ban already set in place.
    transport->noUnloading = true;
    auto infantry = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0);
    ASSERT_TRUE(board(infantry, 1));
    EXPECT_TRUE(transport->noUnloading);
}

TEST_F(Boarding, UnloadingIsNotAnimatedAndCompactsTheCargo) {
    setTurn(Powers::soviet);
    auto first = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0);
    ASSERT_TRUE(board(first, 1));
    auto ally = add<Infantry>(UnitTypes::infantry, Powers::britain, 5);
    ASSERT_TRUE(board(ally, 1));
    ASSERT_EQ(transport->cargo[1], ally);
    // The count is cleared so the single cleanup expected is the unload's.
    ui.cleanups = 0;

    game().turnPhase = Phases::nonCombatMovement;
    // The path goes from the sea zone to karelia in noncombat movement. The drop is offset from
    // the base point to show that the unit lands at the exact drop point.
    first->path = {zone(8), zone(5)};
    const QPointF drop = zone(5)->basePoint[0] + QPointF(1, 1);
    first->startMove(drop, nullptr);
    EXPECT_EQ(first->animationManager, nullptr) << "no animation";
    EXPECT_EQ(ui.cleanups, 1);
    EXPECT_FALSE(Unit::moveUnderWay());
    // The ally moves up into slot 0. The transport's moves are spent, and the unit goes back on
    // the board at the end of allUnits.
    EXPECT_EQ(transport->cargo[0], ally);
    EXPECT_EQ(transport->cargo[1], nullptr);
    EXPECT_EQ(transport->capacityUsed, 2) << "the room stays taken until the turn rolls over";
    EXPECT_EQ(transport->movesUsed, transport->range);
    EXPECT_EQ(first->zone.lock(), zone(5));
    EXPECT_TRUE(zone(5)->occupants.contains(first));
    EXPECT_EQ(game().allUnits.last(), first);
    EXPECT_EQ(first->area.midPoint(), drop);
}

TEST_F(Boarding, LandingAgainstEnemiesRecordsTheSeaZoneItCameFrom) {
    auto infantry = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0);
    ASSERT_TRUE(board(infantry, 1));
    // The German infantry in poland turns the landing into an assault from the baltic, still in
    // SetUp's combat movement.
    add(UnitTypes::infantry, Powers::germany, 11);
    infantry->path = {zone(8), zone(11)};
    infantry->startMove(zone(11)->basePoint[0], nullptr);
    ASSERT_EQ(zone(11)->amphibAssaultFrom.size(), 1);
    EXPECT_EQ(zone(11)->amphibAssaultFrom[0].lock(), zone(8));
    EXPECT_EQ(game().conflictZones, QVector<std::shared_ptr<MapZone>>{zone(11)});
}

} // namespace
