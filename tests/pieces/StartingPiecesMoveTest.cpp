// The shipped board: the Soviet Union's starting pieces take legal paths in
// its first Combat Movement and are refused the illegal ones.
#include "pieces/AnimationTimer.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "support/TestSupport.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {

// Shipped zones: russia 0 (capital), caucasus 1, karelia 2, kazakh 5,
// germany's eastern europe 12, ukraine 13, belorussia 14, the neutral
// afghanistan 63, and the sea zone 86 off karelia.
class ShippedBoard : public ::testing::Test {
protected:
    // The resources folder is set and the readers reset before buildWorld, so the world comes from
    // the source tree's data files. The game is made and initialized only after the map picture
    // and mapSize are in place, and the phase is forced afterwards so that every plan is judged as
    // the Soviet Union's first Combat Movement.
    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
        BrimholtGlobals::map = QImage(960, 396, QImage::Format_ARGB32_Premultiplied);
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        game().turnPhase = Phases::combatMovement;
    }
    void TearDown() override {
        // Any move still under way is abandoned before the game is terminated. Then the folder and
        // readers are cleared so the next test does not start from this board.
        Unit::abandonMoves();
        game().terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
    GameInstance& game() { return *BrimholtGlobals::game; }
    // dynamic_pointer_cast gives null when the unit with this ID is of another class.
    template <class T = Unit> std::shared_ptr<T> unit(int id) {
        return std::dynamic_pointer_cast<T>(game().getUnit(id));
    }
    // Plans as the map window does; the first refused zone ends the plan.
    bool plan(Unit& u, std::initializer_list<int> zones) {
        // The path restarts at the unit's own zone on every call. canMoveTo judges each step
        // against the path so far: {12, 8} is refused only at its second step.
        u.path = {u.zone};
        for (int id : zones) {
            if (!u.canMoveTo(zone(id))) return false;
            u.path.append(zone(id));
        }
        return true;
    }
    void move(const std::shared_ptr<Unit>& u) {
        // The drop point is the first base point of the path's last zone. The loop pumps the
        // animation by hand until animationManager is cleared, so the whole move finishes before
        // move returns, with no timer.
        u->startMove(u->path.last().lock()->basePoint[0], nullptr);
        while (auto leg = u->animationManager) leg->Event_Action();
    }
};

TEST_F(ShippedBoard, SovietPiecesTakeLegalPathsAndAreRefusedIllegalOnes) {
    ASSERT_EQ(zone(0)->getName(), "Russia");
    auto infantry = unit<Infantry>(1); // 6 in russia
    auto tanks = unit<Tank>(2);        // 2 in russia
    auto gun = unit<AntiAircraft>(3);  // russia's gun
    auto kazakh = unit<Infantry>(12);
    ASSERT_EQ(infantry->count, 6);
    ASSERT_EQ(tanks->count, 2);
    ASSERT_EQ(gun->type, UnitTypes::antiAircraft);
    ASSERT_EQ(kazakh->zone.lock(), zone(5));

    // A refused plan leaves a partial path behind, which the next plan call throws away.
    EXPECT_FALSE(plan(*infantry, {1, 13})) << "infantry move one zone";
    EXPECT_FALSE(plan(*tanks, {12, 8})) << "no blitz on through enemy units";
    EXPECT_FALSE(plan(*gun, {12})) << "no gun into enemy land";
    EXPECT_FALSE(plan(*unit(7), {86})) << "no land unit into the sea";
    EXPECT_FALSE(plan(*tanks, {8})) << "germany is not next to russia";

    infantry->setSelectedStatus(true, false);
    ASSERT_TRUE(infantry->selectPart(2));
    ASSERT_TRUE(plan(*infantry, {1}));
    move(infantry);
    tanks->setSelectedStatus(true, false);
    ASSERT_TRUE(plan(*tanks, {12}));
    move(tanks);
    ASSERT_TRUE(plan(*gun, {2}));
    move(gun);
    const int cash = power(Powers::soviet)->cashOnHand;
    ASSERT_TRUE(plan(*kazakh, {63}));
    move(kazakh);

    EXPECT_EQ(infantry->zone.lock(), zone(1));
    EXPECT_EQ(infantry->count, 2);
    const auto left = unit<Infantry>(game().lastUnitID);
    EXPECT_EQ(left->count, 4);
    EXPECT_EQ(left->zone.lock(), zone(0));
    EXPECT_EQ(tanks->zone.lock(), zone(12));
    // The tanks stop in eastern europe with all their moves spent, and only that zone becomes a
    // conflict.
    EXPECT_EQ(tanks->movesUsed, tanks->range) << "enemy units end the move";
    EXPECT_EQ(game().conflictZones, QVector<std::shared_ptr<MapZone>>{zone(12)});
    // The gun's place moves from russia to karelia.
    EXPECT_EQ(zone(2)->AAGun, gun);
    EXPECT_EQ(zone(0)->AAGun, nullptr);
    EXPECT_EQ(zone(63)->owner, Powers::soviet);
    EXPECT_EQ(power(Powers::soviet)->cashOnHand, cash - Unit::neutralEntryCost);
    EXPECT_FALSE(Unit::moveUnderWay());
}

} // namespace
