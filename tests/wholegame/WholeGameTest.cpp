// Whole games of the shipped world played by the random player: all five
// powers through every kind of action, the invariants checked and the game
// saved, read back and saved again after every turn.
//
// The table of seeds runs with every build. For a longer run before a
// release set BRIMHOLT_LONG_GAMES to "SEEDS" or "SEEDS,ROUNDS" (say "200,15").
// A failure names the seed, the round, the power and the last actions; put
// the seed in the table to play that game again.
#include "core/PictureResources.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Unit.h"
#include "world/MapZone.h"
#include "support/TestSupport.h"
#include "wholegame/GameInvariants.h"
#include "wholegame/RandomPlayer.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

// What the map window does to a game it shows: every piece takes its place
// on the map picture from its fractions.
void fitPiecesToMap() {
    for (const auto& unit : BrimholtGlobals::game->allUnits) {
        unit->setIcon(-1, false);
        unit->calculateLocation();
    }
    for (const auto& zone : BrimholtGlobals::territories)
        if (zone->complex) {
            zone->complex->setIcon(-1, false);
            zone->complex->calculateLocation();
        }
}

class WholeGame : public ::testing::Test {
protected:
    // Every action the games took, by kind.
    QMap<QString, int> seen;

    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        if (BrimholtGlobals::MapData().isEmpty() || BrimholtGlobals::StartingUnitsData().isEmpty())
            GTEST_SKIP() << "the shipped map data and starting units are not in resources/";
        // The pictures too: a piece's size keeps it on the map.
        ASSERT_TRUE(BrimholtGlobals::initializeAppGlobals());
    }
    void TearDown() override {
        Unit::abandonMoves();
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::turnTaker.reset();
        BrimholtGlobals::map = QImage();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }

    // Plays a game from the seed for the rounds or to a victory; a broken
    // rule fails the test with where it happened.
    void play(uint64_t seed, int rounds) {
        PlayLog log;
        log.seed = seed;
        StandardGlobals::rand->seed(seed);
        // Pieces stand on the picture of the map at the smallest scale.
        BrimholtGlobals::map = TwentyPercentMap();
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        GameInstance& g = *BrimholtGlobals::game;
        g.status = GS::inProgress; // as the window sets it once the game is shown
        fitPiecesToMap();
        RandomPlayer player(log);
        int turns = 0;
        try {
            while (g.status == GS::inProgress && g.turnCount <= rounds) {
                const int power = g.whoseTurn;
                player.playTurn();
                ++turns;
                GameInvariants::check(power);
                if (g.status != GS::inProgress) break;
                GameInvariants::saveRestoreSave();
                g.status = GS::inProgress; // as the window sets it once the restored game is shown
                fitPiecesToMap();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << log.describe();
            return;
        }
        EXPECT_GE(turns, Powers::playable) << "seed " << seed;
        for (auto it = log.kinds.cbegin(); it != log.kinds.cend(); ++it) seen[it.key()] += it.value();
    }
};

struct Seeds : WholeGame, ::testing::WithParamInterface<uint64_t> {};

} // namespace

TEST_P(Seeds, WholeGamePlaysWithoutBreakingARule) { play(GetParam(), 4); }

INSTANTIATE_TEST_SUITE_P(WholeGame, Seeds, ::testing::Values(1, 2, 3, 4, 5, 6));

TEST_F(WholeGame, LongRunBeforeARelease) {
    const QStringList spec = qEnvironmentVariable("BRIMHOLT_LONG_GAMES").split(QLatin1Char(','));
    const int seeds = spec.value(0).toInt();
    if (seeds <= 0) GTEST_SKIP() << "set BRIMHOLT_LONG_GAMES to SEEDS or SEEDS,ROUNDS for the long run";
    const int rounds = spec.size() > 1 ? spec[1].toInt() : 15;
    for (int s = 1; s <= seeds && !HasFailure(); ++s) {
        play(1000 + uint64_t(s), rounds);
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
    }
    QStringList counts;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::cout << "actions: " << counts.join(QStringLiteral(", ")).toStdString() << std::endl;
}
