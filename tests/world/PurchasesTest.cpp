/*
 * Checks power 0's purchase list: prices, affordability, buying with stacking and unit-ID use,
 * returns with refunds, stack splits, the research window, and placing staged pieces on a map
 * picture. Each entry of newUnits is one GamePiece, and land units of a kind gather into a stack
 * whose count grows. The fixture starts turn 0 with 100 in cash.
 */
#include "pieces/AntiAircraft.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
class Purchases : public World {
protected:
    void SetUp() override {
        World::SetUp();
        setTurn(0);
        us().cashOnHand = 100;
    }
    CountryObj& us() { return *power(0); }
    // The type of each staged entry, in list order.
    QVector<int> types() const {
        QVector<int> t;
        for (const auto& p : power(0)->newUnits) t << p->type;
        return t;
    }
    // Both helpers are for entries that are land units; they cast without checking.
    int countOf(int index) { return std::dynamic_pointer_cast<LandUnit>(us().newUnits[index])->count; }
    int idOf(int index) { return std::dynamic_pointer_cast<Unit>(us().newUnits[index])->ID; }
};
} // namespace

TEST_F(Purchases, PricesWithAndWithoutIndustrialTechnology) {
    // Base prices by type index. Industrial technology takes 1 off every price, and jet power
    // changes none of them.
    const int base[UnitTypes::count] = {3, 5, 12, 15, 8, 8, 24, 18, 5, 15};
    for (int type = 0; type < UnitTypes::count; ++type) EXPECT_EQ(us().currentPrice(type), base[type]) << type;
    us().advances = {Weaps::jetPower, Weaps::industrialTechnology};
    for (int type = 0; type < UnitTypes::count; ++type) EXPECT_EQ(us().currentPrice(type), base[type] - 1) << type;
}

// canBuy holds when cash is at least the price; with industrial technology the infantry price
// drops from 3 to 2.
TEST_F(Purchases, CashEqualToThePriceIsEnough) {
    us().cashOnHand = 3;
    EXPECT_TRUE(us().canBuy(UnitTypes::infantry));
    EXPECT_FALSE(us().canBuy(UnitTypes::tank));
    us().advances = {Weaps::industrialTechnology};
    us().cashOnHand = 2;
    EXPECT_TRUE(us().canBuy(UnitTypes::infantry)) << "an infantry costs 2 with Industrial Technology";
    us().cashOnHand = 1;
    EXPECT_FALSE(us().canBuy(UnitTypes::infantry));
}

// Three infantry at 3 each join one stack, so 100 − 9 = 91 and one ID is used. Each fighter is its
// own entry and takes an ID, giving 4 IDs with the tank. The two complexes are separate entries
// with no ID.
TEST_F(Purchases, InfantryJoinsTheLastStackOfItsKindAndTakesOneID) {
    const int before = game().lastUnitID;
    for (int i = 0; i < 3; ++i) us().buyUnit(UnitTypes::infantry, 3);
    ASSERT_EQ(types(), QVector<int>{UnitTypes::infantry});
    EXPECT_EQ(countOf(0), 3);
    EXPECT_EQ(game().lastUnitID, before + 1) << "only the first infantry made a unit";
    EXPECT_EQ(us().cashOnHand, 91);
    us().buyUnit(UnitTypes::tank, 5);
    us().buyUnit(UnitTypes::fighter, 12);
    us().buyUnit(UnitTypes::fighter, 12);
    us().buyUnit(UnitTypes::industrialComplex, 15);
    us().buyUnit(UnitTypes::industrialComplex, 15);
    EXPECT_EQ(types(), (QVector<int>{0, 1, 2, 2, 9, 9}));
    EXPECT_EQ(game().lastUnitID, before + 4) << "complexes take no unit ID";
    EXPECT_TRUE(game().changed);
}

// Two infantry make a stack of 2, and the split leaves 1 plus a single. The next infantry joins
// the later entry, giving 1 and 2.
TEST_F(Purchases, APurchaseAddsToTheLaterOfTwoStacks) {
    us().buyUnit(UnitTypes::infantry, 3);
    us().buyUnit(UnitTypes::infantry, 3);
    us().splitNewUnitStack(0);
    us().buyUnit(UnitTypes::infantry, 3);
    EXPECT_EQ(countOf(0), 1);
    EXPECT_EQ(countOf(1), 2);
}

TEST_F(Purchases, ReturnsShrinkAStackOrTakeTheEntryOut) {
    for (int i = 0; i < 3; ++i) us().buyUnit(UnitTypes::infantry, 3);
    us().buyUnit(UnitTypes::fighter, 12);
    us().buyUnit(UnitTypes::tank, 5);
    const int cash = us().cashOnHand;
    // returnUnit refunds the given amount, here 3. It shrinks a stack by one, or removes a single
    // entry so later entries move up.
    us().returnUnit(0, 3);
    EXPECT_EQ(countOf(0), 2) << "one infantry of the stack goes back";
    EXPECT_EQ(us().cashOnHand, cash + 3);
    us().returnUnit(1, 12);
    EXPECT_EQ(types(), (QVector<int>{0, 1})) << "the tank moved up";
    us().returnUnit(1, 5);
    us().returnUnit(0, 3);
    us().returnUnit(0, 3);
    EXPECT_TRUE(us().newUnits.isEmpty());
    EXPECT_EQ(us().cashOnHand, 100) << "every return refunded exactly what was paid";
}

// The four infantry form one stack and the two tanks another, so the list is {0, 1, 2} before
// splitting. Each split moves one infantry into a new single inserted right behind the stack, with
// the next unit ID. Only land stacks with more than one unit are divisible, and out-of-range
// indices are not.
TEST_F(Purchases, SplitsPutTheNewSingleRightBehindTheStack) {
    for (int i = 0; i < 4; ++i) us().buyUnit(UnitTypes::infantry, 3);
    us().buyUnit(UnitTypes::tank, 5);
    us().buyUnit(UnitTypes::tank, 5);
    us().buyUnit(UnitTypes::fighter, 12);
    const int before = game().lastUnitID;
    us().splitNewUnitStack(0);
    EXPECT_EQ(types(), (QVector<int>{0, 0, 1, 2}));
    EXPECT_EQ(countOf(0), 3);
    EXPECT_EQ(countOf(1), 1);
    EXPECT_EQ(idOf(1), before + 1) << "the single takes the next unit ID";
    us().splitNewUnitStack(0);
    us().splitNewUnitStack(0);
    EXPECT_EQ(countOf(0), 1);
    EXPECT_EQ(idOf(1), before + 3) << "the newest single stands nearest the stack";
    EXPECT_EQ(idOf(3), before + 1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(us().isDivisible(i)) << i;
    EXPECT_TRUE(us().isDivisible(4)) << "the tanks";
    EXPECT_FALSE(us().isDivisible(5)) << "a fighter";
    EXPECT_FALSE(us().isDivisible(6)) << "past the end";
    EXPECT_FALSE(us().isDivisible(-1));
}

TEST_F(Purchases, ResearchWaitsUntilNothingIsStaged) {
    struct Case {
        int cash;
        bool researched;
        bool staged;
        int advances;
        bool may;
    };
    // Research needs at least 5 in cash, no research yet this turn, nothing staged and fewer than
    // six advances.
    const Case cases[] = {
        {5, false, false, 0, true},  {4, false, false, 0, false}, {50, true, false, 0, false},
        {50, false, true, 0, false}, {50, false, false, 5, true}, {50, false, false, 6, false},
    };
    for (const Case& c : cases) {
        us().cashOnHand = c.cash;
        us().researchedWeapons = c.researched;
        us().newUnits.clear();
        // Buying at price 0 stages an entry without changing the cash set for the case.
        if (c.staged) us().buyUnit(UnitTypes::infantry, 0);
        us().advances.clear();
        for (int a = 1; a <= c.advances; ++a) us().advances << a;
        EXPECT_EQ(us().mayDevelopWeapons(), c.may) << c.cash << c.researched << c.staged << c.advances;
    }
    // Research left unsettled reopens the window whatever the cash or the
    // units staged meanwhile, but not once every advance is held.
    us().cashOnHand = 0;
    us().advances.clear();
    us().devDice = 1;
    EXPECT_TRUE(us().mayDevelopWeapons());
    us().devDice = 0;
    us().researchedWeapons = true;
    us().unselecteds = 1;
    us().advances = {1, 2, 3, 4};
    EXPECT_TRUE(us().mayDevelopWeapons());
}

namespace {
// Placement needs a map picture to place on.
class Placing : public Purchases {
protected:
    void SetUp() override {
        Purchases::SetUp();
        // A 1000×500 picture gives pieces pixel positions; the complexes are placed at fractions
        // of it.
        BrimholtGlobals::map = QImage(1000, 500, QImage::Format_ARGB32_Premultiplied);
        // Complexes: russia (unlimited), karelia (3 I.P.C.s).
        place({"9~-1~0~0.1~0.1", "9~-1~5~0.5~0.5"});
        game().turnPhase = Phases::placeNewUnits;
    }
    void TearDown() override {
        BrimholtGlobals::map = QImage();
        Purchases::TearDown();
    }
    std::shared_ptr<GamePiece> staged(int index) { return us().newUnits[index]; }
    // Checks the drop is valid first, so placeNewUnit receives the producing zone that
    // validForNewUnit chose.
    void placeAt(int index, int zoneID, QPointF at) {
        std::shared_ptr<MapZone> producing;
        ASSERT_TRUE(zone(zoneID)->validForNewUnit(*staged(index), producing));
        us().placeNewUnit(staged(index), zone(zoneID), producing, at);
    }
};
} // namespace

// Two infantry go onto the board as one stack, then three more are staged. Dropping them on the
// old stack's middle merges the two: the staged stack takes 2 + 3 = 5, moves to the old one's
// place and replaces it in the zone and in allUnits.
TEST_F(Placing, AStackDroppedOnALikeStackAbsorbsItAndKeepsItsOwnID) {
    us().buyUnit(UnitTypes::infantry, 3);
    us().buyUnit(UnitTypes::infantry, 3);
    placeAt(0, 0, QPointF(300, 200));
    for (int i = 0; i < 3; ++i) us().buyUnit(UnitTypes::infantry, 3);
    const auto old = std::dynamic_pointer_cast<LandUnit>(game().allUnits.last());
    const auto dropped = std::dynamic_pointer_cast<LandUnit>(staged(0));
    const int droppedID = dropped->ID;
    placeAt(0, 0, old->area.midPoint());
    ASSERT_EQ(zone(0)->occupants.size(), 1);
    EXPECT_EQ(zone(0)->occupants[0], dropped);
    EXPECT_EQ(dropped->count, 5);
    EXPECT_EQ(dropped->ID, droppedID);
    EXPECT_EQ(dropped->area.midPoint(), old->area.midPoint()) << "at the old piece's middle";
    EXPECT_FALSE(game().allUnits.contains(old)) << "the older stack left the board";
    EXPECT_TRUE(us().newUnits.isEmpty());
}

// The merge adds only the 2 just placed, so karelia's count is 1 + 2 = 3 and it is now full. The
// two tanks form one stack and count 2 at the unlimited complex.
TEST_F(Placing, TheComplexCountsWhatWasPlacedNotWhatItMergedWith) {
    us().buyUnit(UnitTypes::infantry, 3);
    placeAt(0, 5, QPointF(200, 200));
    us().buyUnit(UnitTypes::infantry, 3);
    us().buyUnit(UnitTypes::infantry, 3);
    const auto old = game().allUnits.last();
    placeAt(0, 5, old->area.midPoint());
    EXPECT_EQ(zone(5)->complex->unitsThisTurn, 3);
    us().buyUnit(UnitTypes::tank, 5);
    std::shared_ptr<MapZone> producing;
    EXPECT_FALSE(zone(5)->validForNewUnit(*staged(0), producing)) << "a 3-I.P.C. zone is full at three";
    us().buyUnit(UnitTypes::tank, 5);
    placeAt(0, 0, QPointF(100, 100));
    EXPECT_EQ(zone(0)->complex->unitsThisTurn, 2) << "counted, though unlimited";
}

// With Russia's complex placed this turn, the transport in sea zone 8 counts at karelia, and the
// ship is the only piece on the board.
TEST_F(Placing, AShipIsCountedAtTheComplexBesideItsSeaZone) {
    zone(0)->complex->justPlaced = true; // only karelia builds now
    us().buyUnit(UnitTypes::transport, 8);
    placeAt(0, 8, QPointF(400, 300));
    EXPECT_EQ(zone(8)->occupants.size(), 1);
    EXPECT_EQ(zone(5)->complex->unitsThisTurn, 1);
    EXPECT_EQ(game().allUnits.size(), 1);
}

// A complex goes into the zone's complex slot, marked justPlaced and counted at no complex. An
// anti-aircraft gun goes into the AAGun slot rather than occupants and counts 1 at karelia.
TEST_F(Placing, ComplexesAndGunsTakeTheirOwnPlaces) {
    us().buyUnit(UnitTypes::industrialComplex, 15);
    us().buyUnit(UnitTypes::antiAircraft, 5);
    const auto complex = std::dynamic_pointer_cast<IndustrialComplex>(staged(0));
    placeAt(0, 6, QPointF(500, 100));
    EXPECT_EQ(zone(6)->complex, complex);
    EXPECT_TRUE(complex->justPlaced);
    EXPECT_EQ(zone(0)->complex->unitsThisTurn + zone(5)->complex->unitsThisTurn, 0);
    std::shared_ptr<MapZone> producing;
    EXPECT_FALSE(zone(6)->validForNewUnit(*staged(0), producing)) << "a complex placed this turn builds nothing";
    const auto gun = staged(0);
    placeAt(0, 5, QPointF(200, 200));
    EXPECT_EQ(zone(5)->AAGun, gun);
    EXPECT_TRUE(zone(5)->occupants.isEmpty());
    EXPECT_EQ(zone(5)->complex->unitsThisTurn, 1);
}
