/*
 * Checks where power 0's bought pieces may go and at which complex they count. validForNewUnit
 * decides and names the producing zone, `placeAt` then adds the pieces to that complex's
 * unitsThisTurn as real placement does, and checkForUnplaceableUnits drops purchases that fit
 * nowhere. The fixture places four complexes and starts turn 0.
 */
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
// Records each alert as "icon message" and counts staging-area relayouts, so tests can check what
// the player was told.
struct AlertUi : GameUi {
    QStringList alerts;
    int stagingLayouts = 0;
    void gameAlertNotify(const QString& message, const QString&, int icon) override {
        alerts << QStringLiteral("%1 %2").arg(icon).arg(message);
    }
    void updateStagingArea() override { ++stagingLayouts; }
};

class Placement : public World {
protected:
    void SetUp() override {
        World::SetUp();
        // Complexes: russia (unlimited), karelia (3), archangel (0), poland (German, 3).
        place({"9~-1~0~0~0", "9~-1~5~0~0", "9~-1~6~0~0", "9~-1~11~0~0"});
        setTurn(0);
    }
    // The count is applied only when the piece is a LandUnit stack; every other piece stays
    // single.
    std::shared_ptr<GamePiece> buy(int type, int count = 1) {
        auto piece = power(0)->makePurchasedPiece(type);
        if (auto stack = std::dynamic_pointer_cast<LandUnit>(piece)) stack->count = count;
        return piece;
    }
    // Places a bought piece in a zone as the placement does: counted at the
    // producing complex.
    bool placeAt(int zoneID, const std::shared_ptr<GamePiece>& piece) {
        std::shared_ptr<MapZone> producing;
        // validForNewUnit only checks; nothing is counted unless the caller adds to the producing
        // complex, as the next lines do.
        if (!zone(zoneID)->validForNewUnit(*piece, producing)) return false;
        auto stack = std::dynamic_pointer_cast<LandUnit>(piece);
        // A stack counts its whole size, any other piece counts 1.
        producing->complex->unitsThisTurn += stack ? stack->count : 1;
        return true;
    }
};
} // namespace

TEST_F(Placement, ComplexLimitIsItsValueAndAtLeastOne) {
    // Karelia's limit is its value, 3: a stack of 4 is refused outright, a stack of 3 fills it,
    // and then even a tank is refused. Archangel's value of 0 still allows one unit.
    EXPECT_FALSE(placeAt(5, buy(UnitTypes::infantry, 4))) << "a stack is placed whole or not at all";
    EXPECT_TRUE(placeAt(5, buy(UnitTypes::infantry, 3)));
    EXPECT_FALSE(placeAt(5, buy(UnitTypes::tank)));
    EXPECT_TRUE(placeAt(6, buy(UnitTypes::infantry)));
    EXPECT_FALSE(placeAt(6, buy(UnitTypes::infantry))) << "a 0-I.P.C. zone takes one";
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(placeAt(0, buy(UnitTypes::tank))) << "unlimited, unit " << i;
}

TEST_F(Placement, OneByOneUpToTheLimit) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(placeAt(5, buy(UnitTypes::infantry))) << i;
    EXPECT_FALSE(placeAt(5, buy(UnitTypes::infantry)));
}

// The no-limits rule lifts the value limit only; a complex placed this turn still produces
// nothing.
TEST_F(Placement, NoLimitsRuleStillWantsAnOldComplex) {
    game().dontLimitComplexes = true;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(placeAt(6, buy(UnitTypes::infantry))) << i;
    zone(6)->complex->justPlaced = true;
    EXPECT_FALSE(placeAt(6, buy(UnitTypes::infantry))) << "placed this turn: produces nothing yet";
}

// Zone 0 was taken by power 1 before the turn began, so on power 1's turn it loses unlimited
// production and is capped at its value. Reusing one tank piece is enough, since each call adds 1.
TEST_F(Placement, CapturedCentreIsLimited) {
    zone(0)->owner = 1;
    zone(0)->turnStartOwner = 1;
    setTurn(1);
    EXPECT_FALSE(zone(0)->unlimitedProduction());
    std::shared_ptr<MapZone> producing;
    auto tank = BrimholtGlobals::instantiateUnit(UnitTypes::tank, 1);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(placeAt(0, tank)) << i;
    EXPECT_FALSE(placeAt(0, tank)) << "limited by its value, 8";
}

// Placement goes by turnStartOwner: zone 5 changed hands this turn but still counts as Soviet. A
// new complex needs land held at turn start with no complex in it, and it produces itself.
TEST_F(Placement, WhoHeldTheZoneWhenTheTurnBegan) {
    zone(5)->owner = 1; // lost this turn: still Soviet for placement
    EXPECT_TRUE(placeAt(5, buy(UnitTypes::infantry)));
    auto complex = buy(UnitTypes::industrialComplex);
    EXPECT_FALSE(placeAt(11, complex)) << "German land";
    EXPECT_FALSE(placeAt(8, complex)) << "the sea";
    EXPECT_FALSE(placeAt(5, complex)) << "has one";
    zone(11)->turnStartOwner = 0; // taken on an earlier turn
    zone(11)->complex.reset();
    std::shared_ptr<MapZone> producing;
    EXPECT_TRUE(zone(11)->validForNewUnit(*complex, producing));
    EXPECT_EQ(producing, zone(11));
}

TEST_F(Placement, GunsOnePerZone) {
    EXPECT_TRUE(placeAt(5, buy(UnitTypes::antiAircraft)));
    place({"9~-1~0~0~0", "9~-1~5~0~0", "8~0~5~0~0~0~0~False"});
    EXPECT_FALSE(placeAt(5, buy(UnitTypes::antiAircraft)));
}

// Ships go only into sea zones and count at a neighbouring complex. An unlimited one is preferred;
// otherwise the first neighbour with room is used. An enemy piece in the sea zone blocks ships,
// and planes never go to sea.
TEST_F(Placement, ShipsAtSeaBesideAComplex) {
    std::shared_ptr<MapZone> producing;
    auto ship = buy(UnitTypes::battleship);
    EXPECT_FALSE(zone(5)->validForNewUnit(*ship, producing)) << "land";
    ASSERT_TRUE(zone(8)->validForNewUnit(*ship, producing));
    EXPECT_EQ(producing, zone(0)) << "the unlimited centre wins";
    zone(0)->complex->justPlaced = true;
    ASSERT_TRUE(zone(8)->validForNewUnit(*ship, producing));
    EXPECT_EQ(producing, zone(5)) << "then the first neighbour with room";
    EXPECT_FALSE(zone(10)->validForNewUnit(*ship, producing)) << "no Soviet complex beside it";
    place({"9~-1~0~0~0", "9~-1~5~0~0", "4~1~8~0~0~0~0~False"});
    EXPECT_FALSE(zone(8)->validForNewUnit(*ship, producing)) << "enemy-occupied";
    auto fighter = buy(UnitTypes::fighter);
    EXPECT_FALSE(zone(8)->validForNewUnit(*fighter, producing)) << "planes only on land";
}

// While anything staged can still be placed, nothing is dropped and no alert is given. Once only
// the battleship is left, with no Soviet shore free, it is removed without refund, with one alert
// (icon 0) and one staging relayout.
TEST_F(Placement, UnplaceablePurchasesLostOnlyWhenNothingFits) {
    AlertUi ui;
    BrimholtGlobals::registerUi(&ui);
    place({"9~-1~0~0~0", "4~1~8~0~0~0~0~False"}); // the only Soviet shore is German-held
    power(0)->newUnits = {buy(UnitTypes::battleship), buy(UnitTypes::infantry)};
    power(0)->checkForUnplaceableUnits(false);
    EXPECT_EQ(power(0)->newUnits.size(), 2) << "the infantry still fits";
    EXPECT_TRUE(ui.alerts.isEmpty());
    power(0)->newUnits.removeLast(); // the infantry was placed
    const int cash = power(0)->cashOnHand;
    power(0)->checkForUnplaceableUnits(true);
    EXPECT_TRUE(power(0)->newUnits.isEmpty());
    EXPECT_EQ(power(0)->cashOnHand, cash) << "nothing refunded";
    EXPECT_EQ(ui.alerts,
              QStringList{"0 The rest of your newly purchased units cannot be placed on the board and are therefore lost!"});
    EXPECT_EQ(ui.stagingLayouts, 1);
}

TEST_F(Placement, AStackTooBigForEveryComplexIsKeptToBeSplit) {
    // Moscow was German when the turn began: the Soviets build only in
    // karelia (room for three) and archangel (one), and complexes are limited.
    zone(0)->owner = zone(0)->turnStartOwner = 1;
    // The stack never fits whole, so validForNewUnit refuses it; checkForUnplaceableUnits still
    // keeps it while any complex has room left. Karelia has 3 minus its built count and archangel
    // 1 minus its built count, giving room for 4, then 1, then 0.
    const struct {
        const char* what;
        int count;
        int kareliaBuilt, archangelBuilt;
        bool kept;
    } cases[] = {
        {"twelve with room for four: split and placed in parts", 12, 0, 0, true},
        {"four with room for one left", 4, 2, 1, true},
        {"three with no room anywhere", 3, 3, 1, false},
    };
    for (const auto& c : cases) {
        AlertUi ui;
        BrimholtGlobals::registerUi(&ui);
        zone(5)->complex->unitsThisTurn = c.kareliaBuilt;
        zone(6)->complex->unitsThisTurn = c.archangelBuilt;
        const auto stack = buy(UnitTypes::infantry, c.count);
        power(0)->newUnits = {stack};
        std::shared_ptr<MapZone> producing;
        EXPECT_FALSE(zone(5)->validForNewUnit(*stack, producing)) << c.what << ": a drop places the stack whole";
        power(0)->checkForUnplaceableUnits(false);
        EXPECT_EQ(power(0)->newUnits.size(), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(ui.alerts.size(), c.kept ? 0 : 1) << c.what;
        // Unregisters the UI before the local AlertUi goes out of scope at the end of the
        // iteration.
        BrimholtGlobals::registerUi(nullptr);
    }
}
