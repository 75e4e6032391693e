// Dice: faces, pips, hits, and the tumbling frames.
#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "core/StandardGlobals.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "support/WorldFixture.h"

namespace {

// The fixture reseeds the random source with 18 after the world is set up, so each test starts its
// chooseResult draws from the same point; make builds a unit of the given type owned by Germany.
class Dice : public WorldFixture::World {
protected:
    void SetUp() override {
        World::SetUp();
        StandardGlobals::seedRandom(18);
    }
    std::shared_ptr<Unit> make(int type) { return BrimholtGlobals::instantiateUnit(type, Powers::germany); }
};

TEST(DieFaces, PipsRepeatInEveryRunOfTwentyFour) {
    // Each pips value covers four consecutive faces in a run of 24, for example 11 gives 3 and 12
    // gives 4; face 30 is 6 into the second run, so it gives 2.
    const std::pair<int, int> cases[] = {{0, 1}, {3, 1}, {4, 2}, {11, 3}, {12, 4}, {23, 6}, {24, 1},
                                         {30, 2}, {47, 6}, {48, 1}, {71, 6}, {72, 1}, {95, 6}};
    for (auto [face, pips] : cases) EXPECT_EQ(Die::pipsOf(face), pips) << face;
    // Faces run from 0 to 95, four runs of 24, so 96 and -1 are refused.
    EXPECT_THROW(Die::pipsOf(96), BrimholtError);
    EXPECT_THROW(Die::pipsOf(-1), BrimholtError);
}

TEST_F(Dice, AnAttackingTankHitsOnOneToThreePips) {
    game().combatStatus = CS::attackerFire;
    for (int face = 0; face < Die::facesPerRun; ++face) {
        Die die(make(UnitTypes::tank));
        die.setResult(face);
        // Faces 0 to 11 are pips 1 to 3, the range an attacking tank hits on.
        EXPECT_EQ(die.hit, face < 12) << face;
    }
}

TEST_F(Dice, TheDefendersRollRestsOnTheSecondRunAndHitsOnDefence) {
    game().combatStatus = CS::defenderFire;
    auto infantry = make(UnitTypes::infantry);
    for (int i = 0; i < 200; ++i) {
        Die die(infantry);
        die.chooseResult();
        // Under defender fire, chosen faces stay in the second run, 24 to 47.
        ASSERT_GE(die.restingIndex, 24);
        ASSERT_LE(die.restingIndex, 47);
        // Defending infantry hits on 2 pips or fewer.
        EXPECT_EQ(die.hit, die.value <= 2);
    }
    Die die(infantry);
    die.setResult(30);
    EXPECT_EQ(die.value, 2);
    EXPECT_TRUE(die.hit) << "defending infantry hit on 2";

    game().combatStatus = CS::attackerFire;
    for (int i = 0; i < 200; ++i) {
        Die attack(infantry);
        attack.chooseResult();
        // Under attacker fire, chosen faces stay in the first run.
        ASSERT_LT(attack.restingIndex, 24);
    }
}

TEST_F(Dice, ADieWithoutAUnitNeverHits) {
    for (int face : {0, 5, 23}) {
        Die die;
        die.setResult(face);
        EXPECT_FALSE(die.hit);
        EXPECT_EQ(die.value, Die::pipsOf(face));
    }
    Die die;
    EXPECT_EQ(die.value, 0) << "no result before one is set";
    EXPECT_THROW(die.setResult(96), BrimholtError);
    // A refused face leaves the earlier zero value in place.
    EXPECT_EQ(die.value, 0) << "a refused face changes nothing";
}

TEST_F(Dice, TumblingFramesChangePipsAndRunEveryTimeAndRestOnTheResult) {
    for (int roll = 0; roll < 50; ++roll) {
        Die die;
        die.setResult(roll % 24);
        int last = die.shownFace();
        // Each of the eleven frames, counting down from 11, must differ from the one before it in
        // both pips and run.
        for (int left = 11; left >= 1; --left) {
            die.tumble(left);
            const int now = die.shownFace();
            ASSERT_NE(Die::pipsOf(now), Die::pipsOf(last));
            ASSERT_NE(Die::runOf(now), Die::runOf(last));
            last = now;
        }
        die.tumble(0);
        EXPECT_EQ(die.shownFace(), die.restingIndex);
        EXPECT_EQ(die.restingIndex, roll % 24) << "the animation changes no result";
    }
}

TEST_F(Dice, TheSameSeedGivesTheSameResults) {
    auto roll = [] {
        QVector<int> faces;
        for (int i = 0; i < 20; ++i) {
            Die die;
            die.chooseResult();
            faces << die.restingIndex;
        }
        return faces;
    };
    StandardGlobals::seedRandom(7);
    const auto first = roll();
    StandardGlobals::seedRandom(7);
    // Reseeding with 7 before each batch of twenty rolls gives the same resting faces.
    EXPECT_EQ(roll(), first);
}

} // namespace
