// Planes and carriers on a small made-up ocean: landing reach, neutral
// countries, carrier decks, anti-aircraft fire, the doomed planes, the
// carrier catalogue and promises.
#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "game/SpecialAttack.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/PiecesFixture.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// 0 home (Soviet) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9, a lane of sea;
// 1 touches 10, a neutral country, which leads through the neutral 11 to
// 12 (Soviet); 13 is a sea zone reached only through 11.
QString oceanMap() {
    // Each entry gives a zone's owner number and its neighbours joined by '~'; the entry's index
    // in the array is the zone's ID.
    struct Z {
        int owner; // 6: sea
        const char* adjacent;
    };
    // Index order matters: entry 1 is the sea zone touching 0, 2 and 10, while entries 10 and 11
    // carry owner 5 and form the neutral chain that leads to zone 12 and zone 13.
    const Z zones[] = {{0, "1"},     {6, "0~2~10"}, {6, "1~3"}, {6, "2~4"},     {6, "3~5"},
                       {6, "4~6"},   {6, "5~7"},    {6, "6~8"}, {6, "7~9"},     {6, "8"},
                       {5, "1~11"},  {5, "10~12~13"}, {0, "11"}, {6, "11"}};
    // Each block holds the ID, the owner and the name "zone+ID", then a "1" line for land zones
    // only, then four point lines, then the neighbour list. Lines inside a block are joined by
    // carriage returns, and blocks are parted by an empty line.
    QStringList blocks;
    for (int id = 0; id < int(std::size(zones)); ++id) {
        const bool sea = zones[id].owner == Powers::sea;
        QStringList lines{QString::number(id), QString::number(zones[id].owner), QStringLiteral("zone+%1").arg(id)};
        if (!sea) lines << QStringLiteral("1");
        // All four points of a zone are the same: x is 40*id+40 and y is 100, so zone 3, for
        // example, sits at (160, 100).
        for (int s = 0; s < 4; ++s) lines << QStringLiteral("%1~%2~0~0").arg(40 * id + 40).arg(100);
        lines << QString::fromLatin1(zones[id].adjacent);
        blocks << lines.join(QChar(13));
    }
    return blocks.join(QStringLiteral("\r\r"));
}

// Each test starts from a fresh ocean world on the smallest map scale. It is the Soviet turn in
// Combat Movement with no cash, and a RecordingUi is registered so the counts of interface calls
// can be checked.
class Ocean : public ::testing::Test {
protected:
    void SetUp() override {
        WorldFixture::clearPictureTables();
        BrimholtGlobals::buildWorld(oceanMap());
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        // Territories are initialized only after the world is built and the game instance exists.
        for (const auto& z : BrimholtGlobals::territories) z->initialize();
        BrimholtGlobals::map = QImage(1000, 500, QImage::Format_ARGB32_Premultiplied);
        BrimholtGlobals::mapSize = 0;
        // The recording interface is a fixture member, so TearDown unregisters it before the
        // fixture and the member are destroyed.
        BrimholtGlobals::registerUi(&ui);
        game().whoseTurn = Powers::soviet;
        game().turnPhase = Phases::combatMovement;
        BrimholtGlobals::turnTaker = power(Powers::soviet);
        // With no cash, no neutral country can be entered until a test hands over IPCs, at three
        // each.
        power(Powers::soviet)->cashOnHand = 0;
    }
    // TearDown also restores mapSize, because several tests change the scale, and it ends any move
    // still under way before the game is terminated and released.
    void TearDown() override {
        BrimholtGlobals::mapSize = 0;
        Unit::abandonMoves();
        BrimholtGlobals::registerUi(nullptr);
        game().terminate(false);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::turnTaker.reset();
        BrimholtGlobals::map = QImage();
    }
    GameInstance& game() { return *BrimholtGlobals::game; }
    CountryObj& soviets() { return *power(Powers::soviet); }
    // This adds a unit of the given type that has already spent movesUsed moves, at the first base
    // point of the zone, and appends it to allUnits. The static cast trusts that the type number
    // matches T.
    template <class T> std::shared_ptr<T> add(int type, int owner, int zoneID, int movesUsed = 0) {
        auto u = BrimholtGlobals::instantiateUnit(type, owner, 0, 0, 1, movesUsed);
        u->placeOnMap(zone(zoneID)->basePoint[0], zone(zoneID), nullptr);
        game().allUnits.append(u);
        return std::static_pointer_cast<T>(u);
    }
    // Plans as the map window does, the plane being the one dragged.
    bool plan(Unit& u, std::initializer_list<int> zones) {
        u.isSelectedUnit = true;
        u.path = {u.zone};
        for (int id : zones) {
            if (!u.canMoveTo(zone(id))) return false;
            u.path.append(zone(id));
        }
        return true;
    }
    RecordingUi ui;
};

// Zone 7 is seven legs from home at 0. A range of 6 falls one short, and Long Range Aircraft gives
// 8, which is enough until two moves are spent and only 6 remain.
TEST_F(Ocean, BombersReachGroundWithinTheirRangeLongRangeAircraftAddingTwo) {
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 7); // 7 legs from home
    EXPECT_EQ(bomber->range, 6);
    EXPECT_FALSE(bomber->canReachFriendlyGroundFrom(zone(7)));
    soviets().advances = {Weaps::longRangeAircraft};
    auto farFlier = add<Bomber>(UnitTypes::bomber, Powers::soviet, 7);
    EXPECT_EQ(farFlier->range, 8);
    EXPECT_TRUE(farFlier->canReachFriendlyGroundFrom(zone(7)));
    farFlier->movesUsed = 2;
    EXPECT_FALSE(farFlier->canReachFriendlyGroundFrom(zone(7))) << "only the moves left count";
    // This is the explicit form: the zone, then the moves left, then the cost of a neutral
    // country.
    EXPECT_FALSE(farFlier->canReachFriendlyGroundFrom(zone(7), -5, 0)) << "a negative count ends at once";
    // Only the owner changes here; turnStartOwner is still Soviet, so home still counts as a
    // landing place.
    zone(0)->owner = Powers::germany;
    EXPECT_TRUE(farFlier->canReachFriendlyGroundFrom(zone(0))) << "held when the turn began";
    // Now the turn began under German rule. Even from zone 1, one leg away, home gives no landing.
    zone(0)->turnStartOwner = Powers::germany;
    zone(0)->owner = Powers::soviet;
    EXPECT_FALSE(farFlier->canReachFriendlyGroundFrom(zone(1))) << "taken this turn is no landing place";
}

// With 3 IPCs the bomber at 1 may plan into the neutral 10 for a path cost of 3, but not into 11
// as well, which would need 6.
TEST_F(Ocean, NeutralCountriesCostThreeEachInCombatMovementAndAreClosedAfterwards) {
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 1);
    soviets().cashOnHand = 3;
    EXPECT_TRUE(plan(*bomber, {10}));
    EXPECT_EQ(bomber->pathCost, 3);
    EXPECT_FALSE(plan(*bomber, {10, 11})) << "a second neutral country is not paid for";
    soviets().cashOnHand = 6;
    EXPECT_TRUE(plan(*bomber, {10, 11}));
    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_FALSE(plan(*bomber, {10}));

    // Entering one pays and takes it; the plane flies on.
    game().turnPhase = Phases::combatMovement;
    soviets().cashOnHand = 6;
    bomber->path = {zone(1), zone(10), zone(11)};
    // The animation is driven step by step until the manager is cleared. Each neutral entered on
    // the way takes 3 IPCs, changes owner and refreshes the cash display.
    bomber->startMove(zone(11)->basePoint[0], nullptr);
    while (auto leg = bomber->animationManager) leg->Event_Action();
    EXPECT_EQ(soviets().cashOnHand, 0);
    EXPECT_EQ(zone(10)->owner, Powers::soviet);
    EXPECT_EQ(zone(11)->owner, Powers::soviet);
    EXPECT_EQ(bomber->zone.lock(), zone(11));
    EXPECT_GE(ui.cashRefreshes, 2);
}

// A fighter at 2 that moves to 3 has used one move and has three left, which is just enough for 3,
// 2, 1, home. Going on to 4 leaves two moves and four legs to home, so only a deck can save it.
TEST_F(Ocean, FighterLegsNeedALandingPlaceGroundOrACarrier) {
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 2);
    EXPECT_TRUE(plan(*fighter, {3})) << "three legs home from 3";
    EXPECT_FALSE(plan(*fighter, {3, 4})) << "two moves left at 4 and nowhere to land";
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 5);
    EXPECT_TRUE(plan(*fighter, {3, 4})) << "the carrier at 5 is one leg away";
    // A carrier with all its moves spent, placed at 8, is four legs from 4 and out of reach. Its
    // promise to return to 5 makes it count again.
    carrier->movesUsed = carrier->range;
    carrier->placeOnMap(zone(8)->basePoint[0], zone(8), nullptr);
    EXPECT_FALSE(plan(*fighter, {3, 4}));
    carrier->promisedDest = zone(5);
    EXPECT_TRUE(plan(*fighter, {3, 4})) << "it counts on the carrier's promise";
}

// Facing right with its midpoint at (200, 100), the carrier's slot 0 lies at (213, 101) and slot 1
// at (189, 101). The drops at y 160 show a catch band of nine pixels either side of slot 0 in x:
// 204 and 222 land, while 203 and 223 do not.
TEST_F(Ocean, FightersTakeTheNearerFreeSlotOfAnyFriendlyCarrier) {
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
    carrier->setIcon(1, false);
    carrier->area = KestRect(190, 90, 20, 20); // midpoint (200, 100), facing right
    carrier->percentX = 0.2;
    carrier->percentY = 0.2;
    EXPECT_EQ(carrier->getLandingSpot(0), QPointF(213, 101));
    EXPECT_EQ(carrier->getLandingSpot(1), QPointF(189, 101));
    const std::pair<int, bool> drops[] = {{204, true}, {222, true}, {203, false}, {223, false}};
    for (auto [x, lands] : drops) {
        QPointF p(x, 160);
        // planeCanLandHere moves an accepted drop point onto the chosen slot's spot, so the checks
        // after it compare the moved point.
        EXPECT_EQ(carrier->planeCanLandHere(p), lands) << x;
        if (lands) {
            EXPECT_EQ(p, carrier->getLandingSpot(0)) << x;
        }
    }

    auto first = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
    first->placeOnMap(carrier->getLandingSpot(1), nullptr, carrier);
    EXPECT_EQ(carrier->cargo[1], first);
    EXPECT_EQ(first->slotOnCarrier, 1);
    // The British fighter is an ally of the Soviet carrier. A drop three pixels from the taken
    // slot 1 is sent to the free slot 0.
    auto ally = add<Fighter>(UnitTypes::fighter, Powers::britain, 3);
    QPointF nearTaken = carrier->getLandingSpot(1) + QPointF(3, 0);
    ASSERT_TRUE(carrier->planeCanLandHere(nearTaken));
    EXPECT_EQ(nearTaken, carrier->getLandingSpot(0)) << "a drop by a taken slot goes to the free one";
    ally->placeOnMap(carrier->getLandingSpot(1) + QPointF(3, 0), nullptr, carrier);
    EXPECT_EQ(carrier->cargo[0], ally) << "an allied fighter, seated in the free slot";
    EXPECT_EQ(carrier->cargo[1], first) << "the taken slot keeps its fighter";
    EXPECT_EQ(ally->area.midPoint(), carrier->getLandingSpot(0));

    // With both slots filled, no drop is accepted, and placing a fighter there with the carrier
    // given leaves it off the deck and cargo unchanged.
    auto third = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
    QPointF p = carrier->getLandingSpot(0);
    EXPECT_FALSE(carrier->planeCanLandHere(p)) << "a full carrier takes no fighter";
    third->placeOnMap(carrier->getLandingSpot(0), nullptr, carrier);
    EXPECT_FALSE(third->isAboard());
    EXPECT_EQ(carrier->cargo[0], ally);

    // Its fighters travel with it and turn with it.
    carrier->setIcon(2, false);
    carrier->placeOnMap(QPointF(300, 200), nullptr, nullptr);
    EXPECT_EQ(first->area.midPoint(), carrier->getLandingSpot(1));
    EXPECT_EQ(ally->facing, 2);
    EXPECT_TRUE(first->isAboard());
    first->placeOnMap(QPointF(50, 50), nullptr, nullptr);
    EXPECT_FALSE(first->isAboard()) << "placed off its spot it leaves";
    EXPECT_EQ(first->facing, 0) << "off the deck it faces left";
    EXPECT_EQ(carrier->cargo[1], nullptr);
}

// Facing left mirrors the spots of facing right: slot 0 is now astern of the midpoint at 187 and
// slot 1 ahead at 211. At scale 2 with facing 3 both spots lie on the vertical through x 199, one
// below and one above.
TEST_F(Ocean, LandingSpotsFollowTheFacingAndTheMapScale) {
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
    carrier->area = KestRect(190, 90, 20, 20);
    carrier->facing = 0;
    EXPECT_EQ(carrier->getLandingSpot(0), QPointF(187, 99));
    EXPECT_EQ(carrier->getLandingSpot(1), QPointF(211, 99));
    BrimholtGlobals::mapSize = 2;
    carrier->facing = 3;
    EXPECT_EQ(carrier->getLandingSpot(0), QPointF(199, 118));
    EXPECT_EQ(carrier->getLandingSpot(1), QPointF(199, 81));
}

// The fighter at 8 has used four moves and has nothing left, so the catalogue counts it as doomed.
// A fresh bomber over 2 is still in the air and able to land, so the doomed fighter stays on the
// map. Once the bomber is on the ground, no airborne plane remains to be saved, and the fighter is
// removed with the count reset to 0.
TEST_F(Ocean, DoomedFightersAreLostOnceNoPlaneInTheAirCanBeSaved) {
    game().turnPhase = Phases::nonCombatMovement;
    auto lost = add<Fighter>(UnitTypes::fighter, Powers::soviet, 8, 4);
    soviets().catalogLegalCarrierMoves();
    EXPECT_EQ(soviets().doomedPlanes, 1);
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 2, 0);
    soviets().checkForAirbornePlanes();
    EXPECT_EQ(soviets().airbornes.size(), 2);
    EXPECT_TRUE(game().allUnits.contains(lost)) << "the bomber can still land: nothing is lost yet";
    bomber->placeOnMap(zone(0)->basePoint[0], zone(0), nullptr);
    soviets().checkForAirbornePlanes();
    EXPECT_FALSE(game().allUnits.contains(lost));
    EXPECT_TRUE(soviets().airbornes.isEmpty());
    EXPECT_EQ(soviets().doomedPlanes, 0);
}

// Records the zone of every shot; with no dialog the shot runs through at once.
struct GunnerUi : RecordingUi {
    QStringList shots;
    // Returning false reports that no dialog is shown, so the shot resolves at once. The gun's
    // zone is read through its weak pointer, so the gun must stand in a zone when the attack is
    // shown.
    bool showSpecialAttack(const std::shared_ptr<SpecialAttack>& attack) override {
        shots << QStringLiteral("%1").arg(attack->gun->zone.lock()->ID);
        return false;
    }
};

// Zones 10, 11 and 12 are made German from the start of the turn, and each gets a gun. The
// fighter's path crosses all three, and the loop guard stops a move that never finishes.
TEST_F(Ocean, GunsFireAtAPlaneOverEachEnemyZoneUntilTheFirstHit) {
    GunnerUi gunner;
    const UsingUi usingGunner(gunner);
    for (int id : {10, 11, 12}) {
        zone(id)->owner = Powers::germany;
        zone(id)->turnStartOwner = Powers::germany;
        auto gun = std::static_pointer_cast<AntiAircraft>(
            BrimholtGlobals::instantiateUnit(UnitTypes::antiAircraft, Powers::germany));
        gun->placeOnMap(zone(id)->basePoint[0], zone(id), nullptr);
        game().allUnits.append(gun);
    }
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 1);
    fighter->potShotResult = {5, 0}; // two pips miss, one pip hits
    fighter->path = {zone(1), zone(10), zone(11), zone(12)};
    fighter->startMove(zone(12)->basePoint[0], nullptr);
    for (int guard = 0; guard < 10000 && fighter->animationManager; ++guard) fighter->animationManager->Event_Action();
    // The first pip misses over 10 and the next hits over 11, so no gun fires over 12 and the
    // fighter is destroyed before it enters 11.
    EXPECT_EQ(gunner.shots, QStringList({"10", "11"}));
    EXPECT_FALSE(game().allUnits.contains(fighter)) << "shot down over 11";
    EXPECT_FALSE(zone(11)->occupants.contains(fighter)) << "it never entered 11";
    // The sum counts the single cleanup, whichever of the two registered interfaces received it.
    EXPECT_EQ(ui.cleanups + gunner.cleanups, 1) << "the move ended";
    EXPECT_FALSE(Unit::moveUnderWay());

    // None in Non-Combat Movement, none over a friendly zone.
    game().turnPhase = Phases::nonCombatMovement;
    // In Non-Combat Movement the same German zone 10 fires nothing, and the shot list stays at
    // two.
    auto other = add<Fighter>(UnitTypes::fighter, Powers::soviet, 1);
    other->path = {zone(1), zone(10)};
    other->startMove(zone(10)->basePoint[0], nullptr);
    for (int guard = 0; guard < 10000 && other->animationManager; ++guard) other->animationManager->Event_Action();
    EXPECT_EQ(gunner.shots.size(), 2);
    EXPECT_EQ(other->zone.lock(), zone(10));
}

// A power whose neutral count is scripted, to watch the warnings.
struct ScriptedPower : CountryObj {
    using CountryObj::CountryObj;
    QList<int> counts;
    // Each call consumes the next scripted count, so the list needs one entry for every call the
    // test makes.
    int mustViolateNeutrals(const std::shared_ptr<Unit>&, const std::shared_ptr<MapZone>&) override {
        return counts.takeFirst();
    }
};

struct AlertUi : RecordingUi {
    QStringList alerts;
    void gameAlertNotify(const QString& message, const QString& explanation, int icon) override {
        // Each alert is kept as a short fingerprint: the first 20 characters of the message, two
        // characters of the explanation from index 13, and the icon number.
        alerts << message.left(20) + "|" + explanation.mid(13, 2) + "|" + QString::number(icon);
    }
};

// Trace for the counts 2, 3, 1, 2, 0. Going from none to 2 warns with the first message. Going
// from 2 to 3 warns "Additional" with 3 in the explanation. The drop to 1 is silent. Rising from 1
// to 2 warns again with 2. The final 0 answers false and leaves problemPlanes at 0.
TEST_F(Ocean, PlayerIsWarnedWhenPlanesThatMustCrossNeutralsGrowInNumber) {
    AlertUi alerts;
    const UsingUi usingAlerts(alerts);
    ScriptedPower japan(Powers::japan);
    japan.counts = {2, 3, 1, 2, 0};
    const bool answers[] = {true, true, true, true, false};
    for (bool want : answers) EXPECT_EQ(japan.hasProblemPlanes(), want);
    EXPECT_EQ(alerts.alerts, QStringList({"Warning:  Because of|d |3", "Warning: Additional |3 |3",
                                          "Warning: Additional |2 |3"}));
    EXPECT_EQ(japan.problemPlanes, 0);
}

// From 13 the bomber reaches Soviet 12 only through the neutral 11, which is allowed in Combat
// Movement for 3 IPCs. The British bomber at 13 shows that the count takes the power's own planes
// only.
TEST_F(Ocean, NeutralCountsUseNonCombatRulesAndPutThePhaseBack) {
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 13);
    add<Bomber>(UnitTypes::bomber, Powers::britain, 13);
    soviets().cashOnHand = 3;
    EXPECT_TRUE(bomber->canReachFriendlyGroundFrom(zone(13))) << "across the neutral 11 in Combat Movement";
    // The count applies Non-Combat rules, under which 11 is closed, and then restores whatever
    // phase it found: Combat Movement here, Combat below.
    EXPECT_EQ(soviets().mustViolateNeutrals(nullptr, nullptr), 1) << "its own bomber only";
    EXPECT_EQ(game().turnPhase, Phases::combatMovement);
    game().turnPhase = Phases::combat;
    soviets().mustViolateNeutrals(nullptr, nullptr);
    EXPECT_EQ(game().turnPhase, Phases::combat) << "the phase it found";
}

TEST_F(Ocean, APlaneBoundAcrossANeutralCountryMayFlyItWithItsLastIPCs) {
    // Over 13 with two moves left the bomber's one way down crosses the
    // neutral 11 to 12, which Non-Combat Movement forbids: a problem plane.
    auto bomber = add<Bomber>(UnitTypes::bomber, Powers::soviet, 13, 4);
    soviets().cashOnHand = 3;
    ASSERT_TRUE(soviets().hasProblemPlanes());
    const struct {
        int cash;
        std::initializer_list<int> legs;
        bool allowed;
    } cases[] = {{3, {11}, true}, {3, {11, 12}, true}, {2, {11}, false}};
    for (const auto& c : cases) {
        soviets().cashOnHand = c.cash;
        EXPECT_EQ(plan(*bomber, c.legs), c.allowed) << c.cash << " I.P.C.s, " << c.legs.size() << " legs";
    }
    // Its move is asked from where it goes; the others from where they stand.
    auto other = add<Bomber>(UnitTypes::bomber, Powers::soviet, 13, 4);
    // This resets the path the plans left behind, so that only its own zone remains.
    bomber->path = {zone(13)};
    // Asked as moving to 11, the bomber there no longer has to cross a neutral; the other bomber
    // still at 13 does, which gives 1. Asked for the other bomber, it is the first one at 13 that
    // counts. With no unit given, both are counted where they stand, which gives 2.
    EXPECT_EQ(soviets().mustViolateNeutrals(bomber, zone(11)), 1);
    EXPECT_EQ(soviets().mustViolateNeutrals(other, zone(11)), 1);
    EXPECT_EQ(soviets().mustViolateNeutrals(nullptr, nullptr), 2);
}

// With one move left, the fighter at 2 lands only on a carrier at 1 to 3, and the one at 8 only on
// a carrier at 7 to 9. The carrier cannot serve both, so the best plans strand one fighter. Only
// the destinations that reach that floor, 3 and 7, are kept, and the first of them is selected.
TEST_F(Ocean, CatalogueKeepsTheDestinationsOfTheBestCarrierPlans) {
    game().turnPhase = Phases::nonCombatMovement;
    // One move left each: the first reaches 1 to 3, the second 7 to 9.
    add<Fighter>(UnitTypes::fighter, Powers::soviet, 2, 3);
    add<Fighter>(UnitTypes::fighter, Powers::soviet, 8, 3);
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 5);
    carrier->promisedDest = zone(4);
    soviets().catalogLegalCarrierMoves();
    // Its destinations 5, 4, 3, 6, 7 strand 2, 2, 1, 2, 1.
    EXPECT_EQ(soviets().doomedPlanes, 1);
    ASSERT_EQ(carrier->validDests.size(), 2);
    EXPECT_EQ(carrier->validDests[0].lock(), zone(3));
    EXPECT_EQ(carrier->validDests[1].lock(), zone(7));
    EXPECT_EQ(carrier->destIndex, 0);
    EXPECT_TRUE(carrier->promisedDest.expired()) << "promises end with Combat Movement";

    // A carrier with no moves left has no destinations, so both fighters are counted against it at
    // 5, which neither can reach.
    carrier->movesUsed = carrier->range;
    soviets().catalogLegalCarrierMoves();
    EXPECT_EQ(soviets().doomedPlanes, 2) << "counted where it stands";
    EXPECT_TRUE(carrier->validDests.isEmpty());
}

TEST_F(Ocean, CatalogueIsKeptAlikeOnAMachineThatDoesNotPlayThePower) {
    // The replay of the power's moves there checks their legs by the rules
    // that read the catalogue, so it is worked out there too.
    struct Elsewhere : GameInstance {
        Elsewhere() : GameInstance(true) {}
        bool locallyControlled(int) const override { return false; }
    };
    std::shared_ptr<GameInstance> elsewhere = std::make_shared<Elsewhere>();
    elsewhere->turnPhase = Phases::nonCombatMovement;
    // After the swap the fixture's own game waits in the local pointer until the test ends, and
    // TearDown works on this substitute.
    std::swap(BrimholtGlobals::game, elsewhere);
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 5);
    carrier->promisedDest = zone(4);
    // A stale count of 7 shows that the catalogue works the number out anew, here as 0 because no
    // plane is in the air.
    soviets().doomedPlanes = 7;
    soviets().catalogLegalCarrierMoves();
    EXPECT_EQ(soviets().doomedPlanes, 0) << "no plane in the air";
    EXPECT_TRUE(carrier->promisedDest.expired()) << "promises bind only Combat Movement";
}

// Each case is a fresh carrier at 3, promised to 5; its path starts with its own zone. Ending on 5
// itself uses both moves and breaks the promise. Ending at 4 keeps it only while a move is left.
// Ending at 2 is not beside 5.
TEST_F(Ocean, CarrierKeepsItsPromiseOnlyWhenItEndsBesideItWithAMoveLeft) {
    struct Case {
        std::initializer_list<int> path;
        int movesUsedBefore;
        bool kept;
    };
    // Promised to 5 from 3.
    const Case cases[] = {{{3, 4, 5}, 0, false}, {{3, 4}, 0, true}, {{3, 4}, 1, false}, {{3, 2}, 0, false}};
    for (const Case& c : cases) {
        auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3, c.movesUsedBefore);
        carrier->promisedDest = zone(5);
        carrier->path.clear();
        for (int id : c.path) carrier->path.append(zone(id));
        // The move is driven to the last zone of the path.
        carrier->startMove(carrier->path.last().lock()->basePoint[0], nullptr);
        while (auto leg = carrier->animationManager) leg->Event_Action();
        EXPECT_EQ(!carrier->promisedDest.expired(), c.kept) << c.path.size() << " " << c.movesUsedBefore;
    }
}

} // namespace

namespace {

struct NetworkGame : GameInstance {
    NetworkGame() : GameInstance(true) {}
    // Every power except the one on turn counts as played here, so actions for the player on turn
    // go out through sendToPlayerOf.
    bool locallyControlled(int power) const override { return power != whoseTurn; }
    bool sendToPlayerOf(int power, int kind, const QByteArray& body) override {
        // Each send is recorded as the power, the kind and the body in brackets.
        sent << QStringLiteral("%1 %2 [%3]").arg(power).arg(kind).arg(QString::fromLatin1(body));
        return true;
    }
    mutable QStringList sent;
};

// It is Germany's turn, so the German player is remote and the Soviet defender is local. Neither
// deselecting the turn player's own fighter nor deselecting the defender without notice sends
// anything. Only a notified deselection of the defender sends one message to the player on turn.
TEST_F(Ocean, LettingGoOfAStrandedDefenderAsksThePlayerOnTurnForTheNext) {
    auto net = std::make_shared<NetworkGame>();
    std::shared_ptr<GameInstance> swapped = net;
    std::swap(BrimholtGlobals::game, swapped);
    game().whoseTurn = Powers::germany;
    auto own = add<Fighter>(UnitTypes::fighter, Powers::germany, 3);
    auto defender = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
    own->setSelectedStatus(false, true);
    defender->setSelectedStatus(true, true);
    defender->setSelectedStatus(false, false);
    EXPECT_TRUE(net->sent.isEmpty()) << "nothing but a notified letting go of a defender";
    defender->setSelectedStatus(false, true);
    EXPECT_EQ(net->sent, QStringList({"1 38 []"}));
}

} // namespace

namespace {

TEST_F(Ocean, CarrierLegsRespectItsFightersMovesItsPromiseAndTheBestPlan) {
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
    // A British fighter aboard with one move left limits the carrier to a single leg, since the
    // fighter travels with the carrier.
    auto aboard = add<Fighter>(UnitTypes::fighter, Powers::britain, 3, 3);
    aboard->placeOnMap(carrier->getLandingSpot(0), nullptr, carrier);
    ASSERT_TRUE(aboard->isAboard());
    EXPECT_TRUE(plan(*carrier, {4})) << "3 of 4 moves used: one leg";
    EXPECT_FALSE(plan(*carrier, {4, 5})) << "but not a second";
    // The fighter leaves the deck and is destroyed, so the rest of the test sees an empty carrier.
    aboard->leaveCarrier();
    aboard->destroySelf();

    // A fighter in the air counting on this carrier: one move left at 7.
    auto flier = add<Fighter>(UnitTypes::fighter, Powers::soviet, 7, 3);
    soviets().checkForAirbornePlanes();
    ASSERT_EQ(soviets().airbornes.size(), 1);
    carrier->placeOnMap(zone(6)->basePoint[0], zone(6), nullptr);
    EXPECT_TRUE(plan(*carrier, {7}));
    EXPECT_FALSE(plan(*carrier, {5})) << "the fighter at 7 could not reach it";
    // Promised to 8, the carrier stays free to end at 7, which is beside 8 with a move still left,
    // while 5 remains refused.
    carrier->promisedDest = zone(8);
    EXPECT_TRUE(plan(*carrier, {7})) << "beside its promise with a move left";
    EXPECT_FALSE(plan(*carrier, {5}));
    carrier->promisedDest.reset();

    // Once a catalogue is made in Non-Combat Movement, a leg may pass outside the valid
    // destinations as long as a path can still end on one; a path ending outside them is refused.
    game().turnPhase = Phases::nonCombatMovement;
    soviets().catalogLegalCarrierMoves();
    ASSERT_EQ(soviets().doomedPlanes, 0);
    EXPECT_TRUE(plan(*carrier, {7}));
    EXPECT_TRUE(plan(*carrier, {5})) << "passing on its way back to a valid destination";
    EXPECT_FALSE(plan(*carrier, {5, 4})) << "ending outside its valid destinations";
    (void)flier;
}

// Home (0) and four sea zones: 2, 3 and 4 about one another, 0 two legs
// from 2, three from 3 and 4.
QString straitMap() {
    const char* blocks[] = {"0\r0\rhome\r1\r%1\r1", "1\r6\rzone+1\r%1\r0~2", "2\r6\rzone+2\r%1\r1~3~4",
                            "3\r6\rzone+3\r%1\r2~4", "4\r6\rzone+4\r%1\r2~3"};
    QStringList zones;
    for (int id = 0; id < 5; ++id) {
        QStringList points;
        for (int s = 0; s < 4; ++s) points << QStringLiteral("%1~100~0~0").arg(40 * id + 40);
        zones << QString::fromLatin1(blocks[id]).arg(points.join(QChar(13)));
    }
    return zones.join(QStringLiteral("\r\r"));
}

TEST_F(Ocean, CarrierFightersPayForEveryLegOfAPathThatEndsBesideItsStart) {
    // The fixture's ocean is replaced by the strait, its zones are initialized, and the Soviet
    // power is fetched again as the turn taker.
    BrimholtGlobals::buildWorld(straitMap());
    for (const auto& z : BrimholtGlobals::territories) z->initialize();
    BrimholtGlobals::turnTaker = power(Powers::soviet);
    // Two fighters aboard at 4 reach home with their four moves; a third in
    // the air there has one move left and needs this carrier's deck.
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 4);
    for (int slot : {0, 1}) {
        auto aboard = add<Fighter>(UnitTypes::fighter, Powers::soviet, 4);
        aboard->placeOnMap(carrier->getLandingSpot(slot), nullptr, carrier);
        ASSERT_TRUE(aboard->isAboard());
    }
    add<Fighter>(UnitTypes::fighter, Powers::soviet, 4, 3);
    soviets().checkForAirbornePlanes();
    ASSERT_EQ(soviets().airbornes.size(), 1);
    // Each leg the carrier moves is charged to the fighters on its deck. After two legs to 3 they
    // have two moves left for three legs home, so they would need the deck's two slots that the
    // airborne fighter also needs.
    const struct {
        std::initializer_list<int> legs;
        bool allowed;
    } plans[] = {
        {{3}, true},     // one move spent: three left at 3 bring them home
        {{2}, true},     // two from home
        {{2, 3}, false}, // two spent: they need the deck themselves
    };
    for (const auto& p : plans) EXPECT_EQ(plan(*carrier, p.legs), p.allowed) << p.legs.size() << " legs";
    // Trial charges are undone after each plan, so the fighters aboard end with no moves used.
    for (const auto& f : carrier->cargo) EXPECT_EQ(f->movesUsed, 0) << "the counts paid back";
}

// The fighter at 8 with one move left can reach a deck only at the promised 7, so the promise
// cannot be cancelled. The check restores the promise it tested. A second carrier at 9, within the
// fighter's reach, frees the first.
TEST_F(Ocean, PromiseStandsWhileAPlaneCanLandOnlyThere) {
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 5);
    carrier->promisedDest = zone(7);
    add<Fighter>(UnitTypes::fighter, Powers::soviet, 8, 3);
    EXPECT_TRUE(carrier->cantCancelPromise());
    EXPECT_EQ(carrier->promisedDest.lock(), zone(7)) << "put back after the count";
    add<Carrier>(UnitTypes::carrier, Powers::soviet, 9);
    EXPECT_FALSE(carrier->cantCancelPromise()) << "another carrier takes it";
}

TEST_F(Ocean, CarriersAndTheirFightersStayTogetherInTheDrawingOrder) {
    auto f2 = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
    auto x = add<Bomber>(UnitTypes::bomber, Powers::soviet, 3);
    auto f1 = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
    f1->placeOnMap(carrier->getLandingSpot(0), nullptr, carrier);
    f2->placeOnMap(carrier->getLandingSpot(1), nullptr, carrier);
    ASSERT_TRUE(f1->isAboard() && f2->isAboard());
    // Starting from f2, carrier, x, f1, the boarded fighters are moved to follow their carrier,
    // slot 0's fighter first, so x comes to the front.
    f1->adjustCarrierLayering();
    const QVector<std::shared_ptr<Unit>> want{x, carrier, f1, f2};
    EXPECT_EQ(game().allUnits, want);

    qsizetype layerStart = 0;
    f1->adjustLayering(layerStart);
    EXPECT_EQ(layerStart, 0) << "already right after its carrier";
    // From this order, adjustCargoLayering puts the carrier first and then its fighters, with slot
    // 1's fighter before slot 0's, and leaves x behind them.
    game().allUnits = {carrier, x, f2, f1};
    carrier->adjustCargoLayering();
    const QVector<std::shared_ptr<Unit>> carrierFirst{carrier, f2, f1, x};
    EXPECT_EQ(game().allUnits, carrierFirst) << "slot 1's fighter, then slot 0's";
}

// The carrier sinks during attacker fire in the battle at 3, where it stands. Its own power's
// fighter is set loose and stays on the map, while the allied fighter is destroyed with it.
TEST_F(Ocean, SunkCarrierTakesDownOnlyOtherPowersFightersInItsOwnAttack) {
    game().battle = std::make_shared<Battle>();
    Battle& battle = *game().battle;
    battle.zone = zone(3);
    game().combatStatus = CS::attackerFire;
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
    auto own = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
    auto ally = add<Fighter>(UnitTypes::fighter, Powers::britain, 3);
    own->placeOnMap(carrier->getLandingSpot(0), nullptr, carrier);
    ally->placeOnMap(carrier->getLandingSpot(1), nullptr, carrier);
    carrier->destroySelf();
    EXPECT_TRUE(game().allUnits.contains(own));
    EXPECT_FALSE(own->isAboard());
    EXPECT_FALSE(game().allUnits.contains(ally));

    battle.zone = zone(5); // another battle: every fighter is set loose
    auto other = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
    auto loose = add<Fighter>(UnitTypes::fighter, Powers::britain, 3);
    loose->placeOnMap(other->getLandingSpot(0), nullptr, other);
    other->destroySelf();
    EXPECT_TRUE(game().allUnits.contains(loose));
    EXPECT_FALSE(loose->isAboard());
}

TEST_F(Ocean, SlotAndDeckSpotAreChosenAlikeAtEveryMapScale) {
    // The drop arrives as a fraction of the map; at another scale the spots
    // lie elsewhere in pixels, but the slot taken and the spot kept are the
    // same.
    std::optional<QPointF> kept;
    // Scales 0, 1 and 3 map to sizes 1, 2 and 5. The carrier's midpoint is always (200, 100) times
    // the size, facing right.
    for (int scale : {0, 1, 3}) {
        BrimholtGlobals::mapSize = scale;
        const double size = scale == 0 ? 1 : scale == 1 ? 2 : 5;
        BrimholtGlobals::map = QImage(int(1000 * size), int(500 * size), QImage::Format_ARGB32_Premultiplied);
        auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
        carrier->facing = 1;
        carrier->area = KestRect(int(200 * size) - 10, int(100 * size) - 10, 20, 20);
        carrier->percentX = 0.2;
        carrier->percentY = 0.2;
        // Sent from the smallest map, snapped to slot 1 there: 11 pixels astern.
        const QPointF drop((200.0 - 11) / 1000, 101.0 / 500);
        EXPECT_EQ(carrier->slotForDrop(drop), 1) << scale;
        auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
        fighter->placeOnMap(GamePiece::mapPointOf(drop, QSizeF(BrimholtGlobals::map.size())), nullptr, carrier);
        EXPECT_EQ(fighter->slotOnCarrier, 1) << scale;
        EXPECT_EQ(fighter->area.midPoint(), carrier->getLandingSpot(1)) << scale;
        const QPointF spot(fighter->percentX, fighter->percentY);
        // On the first pass value_or compares the spot with itself; each later scale must keep the
        // same fractional spot.
        EXPECT_EQ(spot, kept.value_or(spot)) << scale;
        kept = spot;
    }
}

// The fighter is over sea zone 1, beside home 0 and the neutral 10, but not beside 12.
TEST_F(Ocean, FightersEmergencyLandOnlyOnANeighbouringIslandTheirSideHolds) {
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 1);
    zone(0)->isIsland = true;
    zone(12)->isIsland = true;
    EXPECT_TRUE(fighter->canEmergencyLandIn(zone(0)));
    EXPECT_FALSE(fighter->canEmergencyLandIn(zone(12))) << "not beside it";
    EXPECT_FALSE(fighter->canEmergencyLandIn(zone(10))) << "not an island";
    zone(10)->isIsland = true;
    EXPECT_FALSE(fighter->canEmergencyLandIn(zone(10))) << "a neutral island";
    zone(0)->owner = Powers::germany;
    EXPECT_FALSE(fighter->canEmergencyLandIn(zone(0))) << "held by the enemy";
}

} // namespace

namespace {

// The German submarine at 3 opens no battle for a plane that only passes over it. A plane that
// ends there does open one and still keeps its remaining moves. When that plane flies on, the
// battle is dropped.
TEST_F(Ocean, PlanesOpenBattlesWhereTheyEndAndDropThemWhenTheyLeave) {
    soviets().cashOnHand = 0;
    add<Carrier>(UnitTypes::carrier, Powers::soviet, 5);
    add<Unit>(UnitTypes::submarine, Powers::germany, 3);
    auto passer = add<Fighter>(UnitTypes::fighter, Powers::soviet, 1);
    passer->path = {zone(1), zone(2), zone(3), zone(4)};
    passer->startMove(zone(4)->basePoint[0], nullptr);
    while (auto leg = passer->animationManager) leg->Event_Action();
    EXPECT_TRUE(game().conflictZones.isEmpty()) << "passing over opens no battle";

    auto attacker = add<Fighter>(UnitTypes::fighter, Powers::soviet, 1);
    attacker->path = {zone(1), zone(2), zone(3)};
    attacker->startMove(zone(3)->basePoint[0], nullptr);
    while (auto leg = attacker->animationManager) leg->Event_Action();
    EXPECT_EQ(game().conflictZones, QVector<std::shared_ptr<MapZone>>{zone(3)});
    EXPECT_EQ(attacker->movesUsed, 2) << "a plane's moves are not ended by a battle";

    attacker->path = {zone(3), zone(4)};
    attacker->startMove(zone(4)->basePoint[0], nullptr);
    while (auto leg = attacker->animationManager) leg->Event_Action();
    EXPECT_TRUE(game().conflictZones.isEmpty()) << "the last attacker left";
}

TEST_F(Ocean, LostFighterShowsAsARedSilhouette) {
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 1);
    // A 4 by 2 transparent icon with one blue and one white opaque pixel. turnRed keeps the size,
    // paints each opaque pixel (200, 0, 0), and leaves transparent pixels at alpha 0.
    QImage icon(4, 2, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    icon.setPixelColor(1, 0, Qt::blue);
    icon.setPixelColor(3, 1, Qt::white);
    fighter->icon = icon;
    fighter->turnRed();
    ASSERT_EQ(fighter->icon.size(), icon.size());
    EXPECT_EQ(fighter->icon.pixelColor(1, 0), QColor(200, 0, 0));
    EXPECT_EQ(fighter->icon.pixelColor(3, 1), QColor(200, 0, 0));
    EXPECT_EQ(fighter->icon.pixelColor(0, 0).alpha(), 0);
}

} // namespace

namespace {

TEST_F(Ocean, CountsPutEverythingBackEvenWhenTheyFail) {
    auto promised = add<Carrier>(UnitTypes::carrier, Powers::soviet, 5);
    promised->promisedDest = zone(6);
    auto flier = add<Fighter>(UnitTypes::fighter, Powers::soviet, 7, 3);
    // A carrier standing nowhere makes the count fail halfway.
    auto lost = add<Carrier>(UnitTypes::carrier, Powers::soviet, 9);
    lost->leaveZone();
    lost->zone.reset();
    game().turnPhase = Phases::combat;
    EXPECT_THROW(soviets().mustViolateNeutrals(flier, zone(8)), BrimholtError);
    EXPECT_EQ(flier->zone.lock(), zone(7));
    EXPECT_EQ(promised->zone.lock(), zone(5));
    EXPECT_EQ(promised->promisedDest.lock(), zone(6));
    EXPECT_EQ(game().turnPhase, Phases::combat);
    // The zoneless carrier is taken out of the unit list before TearDown runs.
    game().allUnits.removeAll(lost);
}

} // namespace

namespace {

struct DialogInFrontUi : RecordingUi {
    std::shared_ptr<AirUnit> held;
    int shots = 0;
    // Reporting a movable modal window in front makes the potshot wait. prepForPotshot records the
    // plane that is held, and showSpecialAttack counts any shot shown.
    bool frontWindowIsMovableModal() override { return true; }
    void prepForPotshot(const std::shared_ptr<AirUnit>& plane) override { held = plane; }
    bool showSpecialAttack(const std::shared_ptr<SpecialAttack>&) override {
        ++shots;
        return true;
    }
};

TEST_F(Ocean, ShotWaitsForADialogInFrontToBePutAside) {
    DialogInFrontUi front;
    const UsingUi usingFront(front);
    zone(10)->owner = zone(10)->turnStartOwner = Powers::germany;
    auto gun = BrimholtGlobals::instantiateUnit(UnitTypes::antiAircraft, Powers::germany);
    gun->placeOnMap(zone(10)->basePoint[0], zone(10), nullptr);
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 1);
    fighter->path = {zone(1), zone(10)};
    fighter->startMove(zone(10)->basePoint[0], nullptr);
    // The loop stops as soon as the plane is held. At that point no shot has been shown and the
    // fighter still stands in 1, short of the gun's zone.
    for (int guard = 0; guard < 10000 && fighter->animationManager && !front.held; ++guard)
        fighter->animationManager->Event_Action();
    EXPECT_EQ(front.held, fighter);
    EXPECT_EQ(front.shots, 0);
    EXPECT_EQ(fighter->zone.lock(), zone(1)) << "held before the zone is entered";
    // The held move is ended here, while usingFront still keeps this interface in use.
    Unit::abandonMoves();
}

TEST_F(Ocean, FighterAboardFollowsItsCarrierAcrossScalesAndLetsClicksThroughWhileBuying) {
    auto carrier = add<Carrier>(UnitTypes::carrier, Powers::soviet, 3);
    auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 3);
    fighter->placeOnMap(carrier->getLandingSpot(0), nullptr, carrier);
    // After the switch to scale 1 on a 2000 by 1000 map, the carrier and then its fighter
    // recompute their places, and the fighter lands again on slot 0's spot.
    BrimholtGlobals::mapSize = 1;
    BrimholtGlobals::map = QImage(2000, 1000, QImage::Format_ARGB32_Premultiplied);
    carrier->calculateLocation();
    fighter->calculateLocation();
    EXPECT_EQ(fighter->area.midPoint(), carrier->getLandingSpot(0));
    // A fighter aboard can be selected in both movement phases. It is not selectable while units
    // are bought or placed, which lets clicks through to the carrier.
    const std::pair<int, bool> phases[] = {{Phases::purchaseUnits, false}, {Phases::combatMovement, true},
                                           {Phases::nonCombatMovement, true}, {Phases::placeNewUnits, false}};
    for (auto [phase, selectable] : phases) {
        game().turnPhase = phase;
        EXPECT_EQ(fighter->selectable(), selectable) << phase;
    }
}

} // namespace
