// Ships: canals, enemy zones, facings, submarine withdrawal and unloading.
#include "battle/Battle.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Battleship.h"
#include "pieces/Infantry.h"
#include "pieces/PiecesFixture.h"
#include "pieces/Submarine.h"
#include "pieces/Transport.h"
#include "support/TestSupport.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// The shipped map: the eastern mediterranean 83 and the red sea 92 meet
// through egypt 22 and trans-jordan 28, the caribbean 89 and the gulf of
// panama 103 through central america 51.
class Canals : public ::testing::Test {
protected:
    // Loads the full shipped map from the source resources instead of the small test world. It
    // builds the world, starts a game without the test fixture and initializes each territory,
    // because the canal zones exist only in that map.
    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        for (const auto& z : BrimholtGlobals::territories) z->initialize();
        BrimholtGlobals::game->turnPhase = Phases::nonCombatMovement;
    }
    void TearDown() override {
        // Ends the game and resets the resource folder and file readers, so later tests do not
        // read the shipped map.
        BrimholtGlobals::game->terminate(false);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
};

TEST_F(Canals, OpenOnlyWhileTheSideHasHeldTheirLandSinceTheTurnBegan) {
    struct Case {
        const char* what;
        // The owner now and the owner at turn start of each canal's land.
        int owner22, start22, owner28, start28, owner51, start51;
        bool suez, panama;
    };
    // The mover is British; its side also holds through the Americans (4).
    const Case cases[] = {
        {"held by the mover", 2, 2, 2, 2, 4, 4, true, true},
        {"one held by an ally", 2, 2, 4, 4, 4, 4, true, true},
        {"taken this turn", 2, 2, 2, 1, 2, 1, false, false},
        {"held by the enemy", 1, 1, 2, 2, 3, 3, false, false},
        {"neutral", 5, 5, 2, 2, 5, 5, false, false},
    };
    // Suez stays open only while zones 22 and 28 are both held by the mover's side, both now and
    // at turn start. Panama works the same way for zone 51, in both directions.
    for (const Case& c : cases) {
        zone(22)->owner = c.owner22, zone(22)->turnStartOwner = c.start22;
        zone(28)->owner = c.owner28, zone(28)->turnStartOwner = c.start28;
        zone(51)->owner = c.owner51, zone(51)->turnStartOwner = c.start51;
        // A new battleship for each case, never placed on the map, because illegalShipMove only
        // reads the two zones and their owners.
        auto ship = BrimholtGlobals::instantiateUnit(UnitTypes::battleship, Powers::britain);
        const auto& sea = *std::static_pointer_cast<SeaUnit>(ship);
        EXPECT_EQ(!sea.illegalShipMove(*zone(83), *zone(92)), c.suez) << c.what;
        EXPECT_EQ(!sea.illegalShipMove(*zone(92), *zone(83)), c.suez) << c.what << ", the other way";
        EXPECT_EQ(!sea.illegalShipMove(*zone(89), *zone(103)), c.panama) << c.what;
        EXPECT_EQ(!sea.illegalShipMove(*zone(103), *zone(89)), c.panama) << c.what << ", the other way";
        // Zones 83 and 84 are joined without a canal, so the move stays legal in every case.
        EXPECT_FALSE(sea.illegalShipMove(*zone(83), *zone(84))) << c.what << ": no canal there";
    }
}

class Ships : public Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
        setTurn(Powers::britain);
        game().turnPhase = Phases::combatMovement;
    }
};

// The baltic 8 and the north sea 10 are the fixture's only sea zones.
TEST_F(Ships, NeverSailOnOutOfAZoneHoldingEnemies) {
    auto battleship = add<Battleship>(UnitTypes::battleship, Powers::britain, 10);
    auto sub = add<Submarine>(UnitTypes::submarine, Powers::germany, 8);
    // The German submarine in the baltic makes zone 8 hold enemies.
    EXPECT_TRUE(plan(*battleship, {8})) << "into the enemy in Combat Movement";
    EXPECT_FALSE(plan(*battleship, {8, 10})) << "but not on beyond it";
    EXPECT_FALSE(plan(*battleship, {2})) << "never onto land";
    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_FALSE(plan(*battleship, {8})) << "nor into the enemy outside Combat Movement";
    game().turnPhase = Phases::combatMovement;
    // With an enemy in its own zone, even the single step into the baltic is refused.
    add(UnitTypes::submarine, Powers::germany, 10);
    EXPECT_FALSE(plan(*battleship, {8})) << "a ship beside an enemy stays";
    (void)sub;
}

TEST_F(Ships, TurnToTheLegsMainDirectionKeepingTheirSpot) {
    auto ship = add<Battleship>(UnitTypes::battleship, Powers::britain, 10);
    // The larger part of the delta decides the facing: negative x gives 0, positive x gives 1,
    // negative y gives 2 and positive y gives 3. A tie, as in (10, -10), goes to x, and a zero
    // delta gives 1.
    const std::pair<QPointF, int> cases[] = {
        {{10, -10}, 1}, {{-3, 40}, 3}, {{0, -5}, 2}, {{0, 0}, 1}, {{-20, 5}, 0}};
    for (auto [delta, want] : cases) {
        // Starts each case from a different icon setting from the one that is wanted, so the check
        // cannot pass merely by leaving the facing unchanged.
        ship->setIcon(want == 0 ? 1 : 0, false);
        const QPointF mid = ship->area.midPoint();
        ship->chooseFacingForAnimation(delta);
        EXPECT_EQ(ship->facing, want) << delta.x() << "," << delta.y();
        // The icon may change its size, so the rectangle is moved to keep its midpoint where it
        // was.
        EXPECT_EQ(ship->area.midPoint(), mid);
    }
}

TEST_F(Ships, BattleshipRecordKeepsItsBombardmentUntilTheTurnEnds) {
    place({"6~2~10~0.3~0.3~0~0~False~~True"});
    auto battleship = unit<Battleship>(1);
    ASSERT_TRUE(battleship);
    EXPECT_TRUE(battleship->cantBombard);
    // The flag survives flattening as the record's last field and is cleared only when the turn
    // rolls over.
    EXPECT_TRUE(battleship->flatten().endsWith("~~True"));
    battleship->rollTurn();
    EXPECT_FALSE(battleship->cantBombard);
}

// Submarines fighting in the north sea 10; the baltic 8 beside it.
TEST_F(Ships, SubmarinesWithdrawByTheBattlesStepAndWhenceTheyMay) {
    game().turnPhase = Phases::combat;
    game().combatStatus = CS::defenderFire;
    auto attacker = add<Submarine>(UnitTypes::submarine, Powers::britain, 10);
    auto defender = add<Submarine>(UnitTypes::submarine, Powers::germany, 10);
    // The battle is built by hand: the two submarines face each other in zone 10, and the attack
    // came from zone 8.
    game().battle = std::make_shared<Battle>();
    Battle& battle = *game().battle;
    battle.zone = zone(10);
    battle.attackers = {attacker};
    battle.defenders = {defender};
    zone(10)->invadedFrom = {zone(8)};
    struct Case {
        int step;
        bool attackerMay, defenderMay;
    };
    // Attackers may withdraw only at the attacker steps and defenders only while the defender
    // decides; none and defenderDone allow neither side.
    const Case steps[] = {{WS::none, false, false},
                          {WS::attackerOnly, true, false},
                          {WS::attackerFirst, true, false},
                          {WS::defenderDecides, false, true},
                          {WS::defenderDone, false, false}};
    for (const Case& c : steps) {
        battle.withdrawStatus = c.step;
        EXPECT_EQ(attacker->withdrawable(), c.attackerMay) << c.step;
        EXPECT_EQ(defender->withdrawable(), c.defenderMay) << c.step;
    }
    EXPECT_TRUE(attacker->canWithdrawTo(zone(8))) << "whence the attack came";
    zone(10)->invadedFrom.clear();
    EXPECT_FALSE(attacker->canWithdrawTo(zone(8))) << "the attack came from elsewhere";
    // A defender is not bound by where the attack came from, only by sea battles in the target
    // zone and by its side's first choice of zone.
    EXPECT_TRUE(defender->canWithdrawTo(zone(8)));
    zone(8)->seaBattleHappened = true;
    EXPECT_FALSE(defender->canWithdrawTo(zone(8))) << "a sea battle was fought there";
    zone(8)->seaBattleHappened = false;
    EXPECT_FALSE(defender->canWithdrawTo(zone(1))) << "never onto land";
    battle.defendingSubWithdrawalZone = zone(4);
    // Once the defending side has withdrawn a submarine to zone 4, it can use no other zone, and
    // zone 4 itself is not beside 10, so it has no zone left.
    EXPECT_FALSE(defender->canWithdrawTo(zone(8))) << "the side's first went elsewhere";
    EXPECT_FALSE(defender->hasAvailableWIthdrawalZone());
    battle.defendingSubWithdrawalZone = nullptr;
    // A submarine may withdraw only from the battle's own zone.
    battle.zone = zone(8);
    battle.withdrawStatus = WS::defenderDecides;
    EXPECT_FALSE(defender->withdrawable()) << "the battle is elsewhere";

    battle.zone = zone(10);
    defender->path = {zone(10), zone(8)};
    // Withdrawing takes the defender off the board, records zone 8 as its side's withdrawal zone
    // and counts the leg as one move.
    move(defender);
    EXPECT_FALSE(battle.isDefender(*defender)) << "off the board";
    EXPECT_EQ(battle.defendingSubWithdrawalZone, zone(8));
    EXPECT_EQ(defender->movesUsed, 1) << "a defender counts its leg";
    zone(10)->invadedFrom = {zone(8)};
    battle.withdrawStatus = WS::attackerOnly;
    attacker->path = {zone(10), zone(8)};
    // A withdrawing attacker instead has all its moves used up, so it cannot move on after
    // leaving.
    move(attacker);
    EXPECT_FALSE(battle.isAttacker(*attacker)) << "off the board";
    EXPECT_EQ(battle.attackingSubWithdrawalZone, zone(8));
    EXPECT_EQ(attacker->movesUsed, attacker->range) << "an attacker moves no more";
}

TEST_F(Ships, TransportsUnloadByPhase) {
    // A transport in the baltic 8 beside russia 0 (own), poland 11 (enemy).
    setTurn(Powers::soviet);
    auto transport = add<Transport>(UnitTypes::transport, Powers::soviet, 8);
    auto infantry = std::static_pointer_cast<Infantry>(BrimholtGlobals::instantiateUnit(UnitTypes::infantry, 0));
    transport->cargo[0] = infantry;
    infantry->myTransport = transport;
    struct Case {
        int phase;
        bool own, enemy;
    };
    // Own land takes cargo during both movement phases, and enemy land during combat movement and
    // combat; no phase unloads in purchase, placement or end of turn.
    const Case cases[] = {{Phases::purchaseUnits, false, false}, {Phases::combatMovement, true, true},
                          {Phases::combat, false, true},         {Phases::nonCombatMovement, true, false},
                          {Phases::placeNewUnits, false, false}, {Phases::endTurn, false, false}};
    for (const Case& c : cases) {
        game().turnPhase = c.phase;
        EXPECT_EQ(transport->canUnloadTo(zone(0), *infantry), c.own) << c.phase;
        EXPECT_EQ(transport->canUnloadTo(zone(11), *infantry), c.enemy) << c.phase;
        EXPECT_FALSE(transport->canUnloadTo(zone(10), *infantry)) << "never into the sea";
        // Zone 2 is not beside the baltic, so it is refused in every phase.
        EXPECT_FALSE(transport->canUnloadTo(zone(2), *infantry)) << "only beside it";
    }
    game().turnPhase = Phases::combat;
    // A transport that retreated cannot land cargo in combat.
    transport->retreated = true;
    EXPECT_FALSE(transport->canUnloadTo(zone(11), *infantry)) << "not after a retreat";
    transport->retreated = false;

    game().turnPhase = Phases::nonCombatMovement;
    // With Soviet cargo aboard, no enemies in its zone and the Soviet power on turn, the transport
    // may unload.
    EXPECT_TRUE(transport->unloadable());
    transport->noUnloading = true;
    EXPECT_FALSE(transport->unloadable()) << "another power's unit boarded it";
    transport->noUnloading = false;
    auto enemy = add(UnitTypes::submarine, Powers::germany, 8);
    EXPECT_FALSE(transport->unloadable()) << "enemies stand in its zone";
    enemy->destroySelf();
    setTurn(Powers::britain);
    // After the turn passes to Britain, the Soviet cargo no longer counts, and the transport
    // cannot be unloaded or selected.
    EXPECT_FALSE(transport->unloadable()) << "only the power on turn's cargo counts";
    EXPECT_FALSE(transport->selectable());

    // An anti-aircraft gun may land only in the side's own land, and only where the zone has no
    // gun yet.
    auto gun = std::static_pointer_cast<AntiAircraft>(BrimholtGlobals::instantiateUnit(UnitTypes::antiAircraft, 0));
    setTurn(Powers::soviet);
    EXPECT_TRUE(transport->canUnloadTo(zone(5), *gun));
    EXPECT_FALSE(transport->canUnloadTo(zone(11), *gun)) << "not into the other side's land";
    zone(5)->AAGun = std::static_pointer_cast<AntiAircraft>(BrimholtGlobals::instantiateUnit(UnitTypes::antiAircraft, 0));
    EXPECT_FALSE(transport->canUnloadTo(zone(5), *gun)) << "a zone keeps one gun";
    zone(5)->AAGun.reset();
    // Clears the cargo link so the infantry does not keep the transport in the game after the
    // test.
    transport->cargo[0].reset();
}

TEST_F(Ships, LandingInANeutralCountryNeedsTheMoneyToEnterIt) {
    // Poland 11, beside the baltic 8, made a neutral country.
    setTurn(Powers::soviet);
    CountryObj& soviets = *power(Powers::soviet);
    zone(11)->owner = zone(11)->turnStartOwner = Powers::neutral;
    auto transport = add<Transport>(UnitTypes::transport, Powers::soviet, 8);
    auto infantry = std::static_pointer_cast<Infantry>(BrimholtGlobals::instantiateUnit(UnitTypes::infantry, 0));
    transport->cargo[0] = infantry;
    infantry->myTransport = transport;
    struct Case {
        // problemPlanes is the number of problem planes the power must pay for before it may
        // enter.
        int phase, cash, problemPlanes;
        bool lands;
    };
    const int price = Unit::neutralEntryCost;
    // The landing needs cash of at least the entry price: price - 1 fails and price passes. With
    // one problem plane the bar rises to twice the price, so 2 * price - 1 fails. Outside combat
    // movement and combat the landing is always refused.
    const Case cases[] = {
        {Phases::combatMovement, price, 0, true},       {Phases::combatMovement, price - 1, 0, false},
        {Phases::combatMovement, 0, 0, false},          {Phases::combatMovement, 2 * price - 1, 1, false},
        {Phases::combatMovement, 2 * price, 1, true},   {Phases::combat, price, 0, true},
        {Phases::combat, price - 1, 0, false},          {Phases::nonCombatMovement, price, 0, false},
    };
    for (const Case& c : cases) {
        game().turnPhase = c.phase;
        soviets.cashOnHand = c.cash;
        soviets.problemPlanes = c.problemPlanes;
        EXPECT_EQ(transport->canUnloadTo(zone(11), *infantry), c.lands)
            << c.phase << " with " << c.cash << " owing for " << c.problemPlanes;
        // Zone 5 is refused only in combat, as in the unloading phases above, whatever the cash.
        EXPECT_EQ(transport->canUnloadTo(zone(5), *infantry), c.phase != Phases::combat) << "own land costs nothing";
    }

    // With the price in hand the landing takes the country and pays for it.
    game().turnPhase = Phases::combatMovement;
    soviets.cashOnHand = price;
    soviets.problemPlanes = 0;
    infantry->path = {zone(8), zone(11)};
    // Landing from the transport pays the whole price, taking the 100 percent of cash here down to
    // zero, and gives the neutral country to the Soviets.
    move(infantry);
    EXPECT_EQ(soviets.cashOnHand, 0);
    EXPECT_EQ(zone(11)->owner, Powers::soviet);
}

} // namespace

namespace {

TEST_F(Ships, CargoSitsAtItsSpotsOnTheDeck) {
    auto transport = add<Transport>(UnitTypes::transport, Powers::britain, 10);
    transport->cargo[0] = std::static_pointer_cast<GroundedUnit>(BrimholtGlobals::instantiateUnit(UnitTypes::infantry, 2));
    // getCargoSpot(slot, true) measures from the midpoint of altRect and turns with altFacing.
    transport->altRect = KestRect(0, 0, 45, 30); // midpoint (22, 15)
    struct Case {
        int facing, slot;
        QPointF spot;
    };
    // Each case gives an offset from the midpoint (22, 15) for its facing and slot; for example,
    // facing 0 and slot 0 gives (13, 21).
    const Case cases[] = {{0, 0, {22 - 9, 15 + 6}}, {0, 1, {22 + 2, 15 + 6}}, {1, 0, {22 + 0, 15 + 6}},
                          {1, 1, {22 - 12, 15 + 6}}, {2, 0, {22 - 6, 15 - 2}}, {3, 1, {22 - 6, 15 - 20}}};
    for (const Case& c : cases) {
        transport->altFacing = c.facing;
        EXPECT_EQ(transport->getCargoSpot(c.slot, true), c.spot) << c.facing << " " << c.slot;
    }
    transport->cargo[0] = std::static_pointer_cast<GroundedUnit>(BrimholtGlobals::instantiateUnit(UnitTypes::tank, 2));
    transport->altFacing = 0;
    // With a tank in slot 0, the spot's y offset is 3 instead of 6 for the same facing and slot.
    EXPECT_EQ(transport->getCargoSpot(0, true), QPointF(22 - 9, 15 + 3)) << "a tank sits lower";
    transport->cargo[0].reset();
}

} // namespace
