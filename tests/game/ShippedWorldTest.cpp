// The shipped map and starting units: a new game, and whole turns of all five
// powers played without a window.
#include "core/BrimholtError.h"
#include "pieces/Unit.h"
#include "support/TestSupport.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {

// Each test loads the map and starting-unit files from the source tree's resources folder, and is
// skipped when either file is empty, so an unfinished checkout does not fail the suite.
class ShippedWorld : public ::testing::Test {
protected:
    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        // The data-file readers are reset after the folder changes, so the map and unit data read
        // below come from that folder.
        BrimholtGlobals::resetDataFileReaders();
        if (BrimholtGlobals::MapData().isEmpty() || BrimholtGlobals::StartingUnitsData().isEmpty())
            GTEST_SKIP() << "the shipped map data and starting units are not in resources/ yet";
        BrimholtGlobals::initializeAppGlobals();
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    }
    void TearDown() override {
        // The game is terminated only if SetUp got far enough to create it, and the folder and
        // readers are cleared again so later tests do not inherit the shipped data.
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
    GameInstance& game() { return *BrimholtGlobals::game; }
};

} // namespace

TEST_F(ShippedWorld, EveryZoneAndPowerIsInPlace) {
    const auto& zones = BrimholtGlobals::territories;
    ASSERT_FALSE(zones.isEmpty());
    // A zone's ID must equal its index in the territory list, it must have at least one neighbour,
    // and it must not list itself as one of its own neighbours.
    for (int i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i]->ID, i);
        EXPECT_FALSE(zones[i]->adjacents.isEmpty()) << zones[i]->getName().toStdString();
        for (const auto& n : zones[i]->adjacentZones()) EXPECT_NE(n.get(), zones[i].get()) << zones[i]->getName().toStdString();
    }
    // Owners are set by a new game; before it every zone reads as power 0's.
    game().initialize();
    // Only after initialize() are owners set, so each playable power is checked then for a capital
    // it owns from the start and a positive income.
    for (int p = 0; p < Powers::playable; ++p) {
        const auto capital = power(p)->capital.lock();
        ASSERT_NE(capital, nullptr) << p;
        EXPECT_EQ(capital->startingOwner, p);
        EXPECT_GT(power(p)->getIncome(), 0) << p;
    }
}

TEST_F(ShippedWorld, NewGameIsNumberedAndPaid) {
    game().initialize();
    EXPECT_EQ(game().turnCount, 1);
    EXPECT_EQ(game().whoseTurn, Powers::soviet);
    EXPECT_EQ(game().turnPhase, Phases::purchaseUnits);
    // A new game pays every power its income up front, so on turn 1 each power's cash equals its
    // income.
    for (int p = 0; p < Powers::playable; ++p) EXPECT_EQ(power(p)->cashOnHand, power(p)->getIncome()) << p;
    ASSERT_FALSE(game().allUnits.isEmpty());
    int previous = 0;
    for (const auto& unit : game().allUnits) {
        EXPECT_GT(unit->ID, previous) << "numbered in file order";
        previous = unit->ID;
        EXPECT_NE(unit->zone.lock(), nullptr);
    }
    // lastUnitID may exceed the number of units on the board, because cargo units take IDs without
    // being counted in allUnits.
    EXPECT_GE(game().lastUnitID, game().allUnits.size()) << "cargo takes numbers too";
    // Writing the board and reading it back gives the same records.
    QStringList records;
    for (const auto& unit : game().allUnits) records << unit->flatten();
    // Records are joined with carriage returns (QChar(13)) and reloaded after terminate(false);
    // the same records and the same last ID must come back.
    const int units = game().lastUnitID;
    game().terminate(false);
    game().createUnits(records.join(QChar(13)));
    QStringList again;
    for (const auto& unit : game().allUnits) again << unit->flatten();
    EXPECT_EQ(again, records);
    EXPECT_EQ(game().lastUnitID, units);
}

TEST_F(ShippedWorld, WholeTurnsOfAllFivePowers) {
    game().initialize();
    const int unitCount = int(game().allUnits.size());
    // Three rounds of five turns each; turnCount goes up once per round, so it reads 4 at the end.
    for (int round = 1; round <= 3; ++round) {
        for (int p = 0; p < Powers::playable; ++p) {
            ASSERT_EQ(game().whoseTurn, p);
            ASSERT_EQ(game().turnCount, round);
            ASSERT_EQ(BrimholtGlobals::turnTaker, power(p));
            const int cash = power(p)->cashOnHand;
            // Buy nothing, move nothing, end the turn as the phase buttons do.
            for (int phase = Phases::purchaseUnits; phase <= Phases::endTurn; ++phase) game().turnPhase = phase;
            game().rollTurn();
            // The power that just ended its turn is paid its income once, so its cash is its cash
            // before the turn plus its income.
            EXPECT_EQ(power(p)->cashOnHand, cash + power(p)->getIncome()) << "round " << round << " power " << p;
            EXPECT_NE(game().status, GS::gameOver);
        }
    }
    EXPECT_EQ(game().turnCount, 4);
    // No unit is added or removed over the three rounds, since no window is open to stack units
    // automatically.
    EXPECT_EQ(game().allUnits.size(), unitCount) << "headless: no automatic stacking";
}
