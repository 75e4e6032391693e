// Which enemy complexes an anti-aircraft gun's rocket can reach.
#include "pieces/AntiAircraft.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/PiecesFixture.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

class Rockets : public Pieces {
protected:
    // Gives the zone a fresh complex and replaces any it already had.
    void complexIn(int zoneID) { zone(zoneID)->complex = std::make_shared<IndustrialComplex>(0, 0); }
};

// From archangel 6: poland 11 is two steps, germany 1 three, and the
// captured eastern U.S.A. 4 four (through the north and baltic seas).
TEST_F(Rockets, EnemyComplexesWithinThreeZonesAreTargets) {
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 6);
    for (int id : {1, 11, 4, 2, 5}) complexIn(id);
    // Zone 4 is made German here, so its complex belongs to an enemy but lies out of reach.
    zone(4)->owner = Powers::germany;
    struct Case {
        int zoneID;
        bool target;
        const char* why;
    };
    const Case cases[] = {
        {11, true, "two steps"},
        {1, true, "three steps"},
        {4, false, "four steps"},
        {2, false, "an ally's complex"},
        {5, false, "its own power's complex"},
        {7, false, "enemy land without a complex"},
    };
    for (const Case& c : cases) EXPECT_EQ(gun->canLaunchRocketAttack(zone(c.zoneID)), c.target) << c.why;
    // A null zone asks whether any target exists at all.
    EXPECT_TRUE(gun->canLaunchRocketAttack(nullptr)) << "some target exists";

    // With the two complexes in reach gone, only out-of-range or friendly complexes remain.
    zone(11)->complex.reset();
    zone(1)->complex.reset();
    EXPECT_FALSE(gun->canLaunchRocketAttack(nullptr));
}

TEST_F(Rockets, StepsThroughTheSeaCountLikeAnyOther) {
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::britain, 2); // united kingdom
    complexIn(1);
    EXPECT_TRUE(gun->canLaunchRocketAttack(zone(1))) << "germany - north sea - united kingdom";
}

TEST_F(Rockets, GunMovesAndLosesItsZonesGunPlaceButNeverJoinsTheOccupants) {
    game().turnPhase = Phases::nonCombatMovement;
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 0);
    ASSERT_TRUE(plan(*gun, {6}));
    move(gun);
    // The zone's AAGun slot follows the gun, while occupants stay empty in both zones.
    EXPECT_EQ(zone(0)->AAGun, nullptr);
    EXPECT_EQ(zone(6)->AAGun, gun);
    EXPECT_TRUE(zone(0)->occupants.isEmpty());
    EXPECT_TRUE(zone(6)->occupants.isEmpty());
    gun->destroySelf();
    // destroySelf clears the zone's gun slot as well as the unit list.
    EXPECT_EQ(zone(6)->AAGun, nullptr);
    EXPECT_FALSE(game().allUnits.contains(gun));
}

} // namespace
