/*
 * Tests how a game starts, restarts, passes the turn and ends. The NewGame fixture writes the
 * fixture's starting units into a temporary resources folder, where initialize reads them; the
 * Turns fixture plays on units that each test places itself. Both register a RecordingUi, which
 * logs each window call in order, so a test can compare the calls made with an expected list.
 * Victory tests set zone owners and whose turn it is, then ask victoryKind.
 */
#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "core/NiceMemoryBlock.h"
#include "game/SavedGameFormat.h"
#include "pieces/Infantry.h"
#include "pieces/Transport.h"
#include "support/WorldFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace WorldFixture;

namespace {

// Records the window calls the game makes.
struct RecordingUi : GameUi {
    // Each overridden call appends one entry here, so a test sees both which calls were made and
    // their order.
    QStringList calls;
    int victory = VicTypes::none;
    // Returned by autoStackPref; it stays at never unless a test changes it.
    int stackPref = AutoStack::never;
    void openMapWindow() override { calls << "openMapWindow"; }
    void displayGame(bool keepView) override { calls << QStringLiteral("displayGame %1").arg(keepView); }
    void pressPhaseButton(int phase) override { calls << QStringLiteral("pressPhaseButton %1").arg(phase); }
    void centerMapOn(const MapZone& zone) override { calls << "centerMapOn " + zone.getName(); }
    void hidePhaseButtons() override { calls << "hidePhaseButtons"; }
    void showGameOverField() override { calls << "showGameOverField"; }
    void announceVictory(int kind) override { victory = kind; }
    int autoStackPref() override { return stackPref; }
};

// The starting units of the fixture games.
const QStringList startingUnits{
    "0~0~0~0.1~0.1~0~0~False~~3",  // 1: Soviet infantry x3 in russia
    "1~1~1~0.2~0.1~1~0~False~~2",  // 2: German tanks x2 in germany
    "8~1~1~0.2~0.2~0~0~False",     // 3: German gun in germany
    "5~2~10~0.3~0.3~0~0~False~~2~False~False", // 4: British transport in the north sea
    "0~2~-1~0.3~0.3~0~0~False~~1~*",           // 5: a British infantry aboard
    "0~4~-1~0.3~0.3~0~0~False~~1~*",           // 6: an American infantry aboard
    "9~-1~0~0.1~0.15~~0",                      // complex in russia
    "9~-1~1~0.2~0.15",                         // complex in germany
};

// Runs each test with a temporary resources folder that holds the starting units file, so
// initialize reads the units listed above.
class NewGame : public World {
protected:
    void SetUp() override {
        World::SetUp();
        // The readers are reset after the folder changes so that no cached data from another
        // folder is read.
        BrimholtGlobals::setResourcesFolder(folder.path());
        BrimholtGlobals::resetDataFileReaders();
        QFile file(QDir(folder.path()).filePath(QStringLiteral("StartingUnitsData")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Records are joined by a carriage return (QChar 13).
        file.write(startingUnits.join(QChar(13)).toUtf8());
    }
    // Clears the folder and resets the readers again, so a later test does not read from this
    // temporary folder.
    void TearDown() override {
        World::TearDown();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(NewGame, StartsWithTheSovietsToBuyAndEveryPowerPaid) {
    RecordingUi ui;
    BrimholtGlobals::registerUi(&ui);
    // Proves that initialize resets holdings: 1 must come back as the starting owner, 0.
    zone(5)->owner = 1; // left over from an earlier game
    game().changed = true;
    game().initialize();
    EXPECT_EQ(game().turnCount, 1);
    EXPECT_EQ(game().whoseTurn, Powers::soviet);
    EXPECT_EQ(game().turnPhase, Phases::purchaseUnits);
    EXPECT_EQ(BrimholtGlobals::turnTaker, power(0));
    EXPECT_EQ(game().iteration, 1);
    EXPECT_FALSE(game().changed);
    // Each power's cash after start-up equals its first payment, in power order.
    const int income[] = {11, 13, 8, 11, 12};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(power(p)->cashOnHand, income[p]) << p;
    EXPECT_EQ(zone(5)->owner, 0);
    // Units numbered in file order, cargo included; complexes take no number.
    EXPECT_EQ(game().lastUnitID, 6);
    // Only the four records outside a transport are listed here. The two aboard take IDs 5 and 6
    // but are reached only through their transport.
    ASSERT_EQ(game().allUnits.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game().allUnits[i]->ID, i + 1);
    EXPECT_EQ(game().getUnit(5), nullptr) << "a unit aboard is never found";
    EXPECT_TRUE(zone(0)->complex && zone(1)->complex);
    EXPECT_EQ(ui.calls, QStringList{"openMapWindow"}) << "no map picture yet: the window opens";
}

// A restart puts the starting holdings back: the production chart is redrawn
// for their incomes, as it is when a single zone changes hands.
TEST_F(NewGame, ARestartRedrawsTheProductionChart) {
    struct ChartUi : RecordingUi {
        int charts = 0;
        void refreshProductionChart() override { ++charts; }
    } ui;
    BrimholtGlobals::registerUi(&ui);
    game().initialize();
    zone(0)->owner = Powers::germany;
    // The count is cleared after the first initialize, so only the restart's redraws are counted.
    ui.charts = 0;
    game().terminate(false);
    game().initialize();
    EXPECT_EQ(zone(0)->owner, Powers::soviet);
    EXPECT_GE(ui.charts, 1);
}

TEST_F(NewGame, RestartNumbersTheUnitsAgainFromOne) {
    game().initialize();
    game().terminate(false);
    EXPECT_TRUE(game().allUnits.isEmpty());
    EXPECT_EQ(zone(0)->occupants.size(), 0);
    EXPECT_EQ(zone(1)->AAGun, nullptr);
    EXPECT_EQ(game().status, GS::terminated);
    // terminate(false) empties the board but keeps the game object; the next initialize raises
    // iteration to 2.
    EXPECT_NE(BrimholtGlobals::game, nullptr);
    game().initialize();
    EXPECT_EQ(game().iteration, 2);
    EXPECT_EQ(game().allUnits.first()->ID, 1);
    EXPECT_EQ(game().lastUnitID, 6);
}

TEST_F(NewGame, TerminateWithTheMapDropsTheGame) {
    game().initialize();
    // Holding a shared pointer keeps the object alive after terminate(true) drops the global, so
    // its units can still be inspected.
    auto keep = BrimholtGlobals::game;
    keep->terminate(true);
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    EXPECT_TRUE(BrimholtGlobals::map.isNull());
    EXPECT_EQ(zone(0)->owner, 0) << "zones keep their owners";
    EXPECT_TRUE(keep->allUnits.isEmpty());
}

namespace {
// Plays turns on the World fixture's board without running initialize; each test places its own
// units or sets owners.
class Turns : public World {
protected:
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::registerUi(&ui);
    }
    // Ends the turn of a power as the End Turn button does.
    void endTurnOf(int p) {
        // setTurn must come first, so rollTurn ends the turn of that power and not the current
        // one.
        setTurn(p);
        game().turnPhase = Phases::endTurn;
        game().rollTurn();
    }
    RecordingUi ui;
};
} // namespace

TEST_F(Turns, TheTurnPassesInOrderAndTheRoundAfterAmerica) {
    place({"0~0~0~0~0~0~1~False~~1", "2~2~2~0~0~0~3~False", "5~2~10~0~0~0~2~False~~1~False~False",
           "0~2~-1~0~0~0~1~False~~1~*"});
    game().turnPhase = Phases::endTurn;
    game().rollTurn();
    EXPECT_EQ(game().whoseTurn, 1);
    EXPECT_EQ(game().turnCount, 1);
    EXPECT_EQ(game().turnPhase, Phases::purchaseUnits);
    EXPECT_EQ(BrimholtGlobals::turnTaker, power(1));
    EXPECT_EQ(ui.calls, (QStringList{"centerMapOn Germany", "pressPhaseButton 0"}));
    for (const auto& unit : game().allUnits) EXPECT_EQ(unit->movesUsed, 0) << "every power's units";
    auto transport = std::dynamic_pointer_cast<Transport>(game().allUnits[2]);
    // Only units on the board have their moves reset; cargo keeps its count, while the transport's
    // capacityUsed is counted again from its one cargo unit.
    EXPECT_EQ(transport->cargo[0]->movesUsed, 1) << "cargo is not reset";
    EXPECT_EQ(transport->capacityUsed, 1) << "recounted from its cargo";
    // America is the last power, so ending its turn wraps whoseTurn to 0 and starts round 2.
    endTurnOf(4);
    EXPECT_EQ(game().whoseTurn, 0);
    EXPECT_EQ(game().turnCount, 2);
}

TEST_F(Turns, TheTurnCountStopsWhereASavedGameHoldsIt) {
    // The longest game goes on past the largest count the file holds, still
    // numbered so, and still saves.
    game().turnCount = SavedGameFormat::largestTurnCount - 1;
    // Round one raises the count from largestTurnCount - 1 to the limit; round two shows it stays
    // there. A save and restore must succeed both times.
    for (int round = 0; round < 2; ++round) {
        endTurnOf(Powers::usa);
        EXPECT_EQ(game().whoseTurn, Powers::soviet);
        EXPECT_EQ(game().turnCount, SavedGameFormat::largestTurnCount);
        const QByteArray file = game().savedGameBytes();
        NiceMemoryBlock block(file);
        ASSERT_NO_THROW(game().restore(block, false));
        EXPECT_EQ(game().turnCount, SavedGameFormat::largestTurnCount);
    }
}

TEST_F(Turns, MilitaryVictories) {
    const struct {
        const char* what;
        int turn;
        std::vector<std::pair<int, int>> owners; // zone, owner
        int kind;
    } cases[] = {
        {"nothing", 0, {}, VicTypes::none},
        {"Germany holds Moscow and London", 1, {{0, 1}, {2, 1}}, VicTypes::axisMilitaryVictory},
        {"Japan holds one, Germany another", 3, {{0, 3}, {4, 1}}, VicTypes::axisMilitaryVictory},
        {"one Allied capital is not enough", 1, {{0, 1}}, VicTypes::none},
        {"an Ally ends its turn with two capitals lost", 2, {{0, 1}, {4, 3}}, VicTypes::none},
        {"the Allies hold Berlin and Tokyo", 2, {{1, 0}, {3, 4}}, VicTypes::alliedVictory},
        {"Berlin alone", 0, {{1, 0}}, VicTypes::none},
        {"the Allies hold both at Germany's turn", 1, {{1, 0}, {3, 4}}, VicTypes::none},
    };
    for (const auto& c : cases) {
        // Every case starts from fresh zones, so owners set by an earlier case do not carry over.
        for (const auto& z : BrimholtGlobals::territories) z->initialize();
        for (auto [z, o] : c.owners) zone(z)->owner = o;
        game().whoseTurn = c.turn;
        // In this table the turn decides the result: the same two lost Allied capitals give an
        // Axis win on turns 1 and 3 but not on turn 2, and Berlin and Tokyo give the Allies a win
        // on turn 2 but not on turn 1.
        EXPECT_EQ(game().victoryKind(), c.kind) << c.what;
    }
}

TEST_F(Turns, EconomicVictoryAfterTheAmericansOnly) {
    // Berlin and Tokyo in Allied hands; Germany earns 3 + the neutral's value,
    // Japan 3.
    zone(1)->owner = 0;
    zone(3)->owner = 4;
    // Hands the neutral zone 7 to Germany, so its value, which each case sets, counts toward the
    // Axis income.
    zone(7)->owner = 1;
    const struct {
        int value, turn;
        bool noEcon;
        int kind;
    } cases[] = {
        {78, 4, false, VicTypes::axisEconomicVictory}, // 84: before the Allied test
        {77, 4, false, VicTypes::alliedVictory},       // 83 is not more than 83
        {78, 4, true, VicTypes::alliedVictory},        // the rule switched off
        {78, 2, false, VicTypes::alliedVictory},       // only after the Americans
    };
    // Worked example: with a value of 78 the Axis earn 3 + 78 + 3 = 84, above 83, so they win.
    // With 77 they earn 83, which is not above 83, and the Allied win already set up stands.
    for (const auto& c : cases) {
        zone(7)->IPCValue = c.value;
        game().whoseTurn = c.turn;
        game().noEconVictory = c.noEcon;
        EXPECT_EQ(game().victoryKind(), c.kind) << c.value << " " << c.turn << " " << c.noEcon;
    }
}

TEST_F(Turns, VictoryEndsTheGameWhereItStands) {
    zone(0)->owner = 1;
    zone(2)->owner = 1;
    // An odd count shows that the turn count and whose turn it is stay as they are: rollTurn does
    // not move on to Japan once the game is over.
    game().turnCount = 3;
    endTurnOf(1);
    EXPECT_EQ(game().status, GS::gameOver);
    EXPECT_EQ(ui.victory, VicTypes::axisMilitaryVictory);
    EXPECT_EQ(game().whoseTurn, 1);
    EXPECT_EQ(game().turnCount, 3);
    EXPECT_EQ(game().turnPhase, Phases::endTurn);
    EXPECT_EQ(ui.calls, (QStringList{"hidePhaseButtons", "showGameOverField"}));
}

TEST_F(Turns, SkippingToAnotherBattle) {
    struct MenuUi : RecordingUi {
        QString text;
        // Starts as zone(0) so the test can see the menu reset the tag to nullptr.
        std::shared_ptr<MapZone> tag = zone(0);
        void setSkipToBattleText(const QString& t) override { text = t; }
        void setSkipToBattleTag(const std::shared_ptr<MapZone>& z) override { tag = z; }
    } menu;
    BrimholtGlobals::registerUi(&menu);
    game().battle = std::make_shared<Battle>();
    game().combatStatus = CS::setUp;
    // Three conflict zones with no battle zone set give the general menu text and no tag.
    game().conflictZones = {zone(5), zone(8), zone(11)};
    EXPECT_TRUE(game().canSkipBattle());
    EXPECT_EQ(menu.text, QStringLiteral("Skip to Battle\u2026"));
    EXPECT_EQ(menu.tag, nullptr);
    game().conflictZones = {zone(5), zone(8)};
    game().battle->zone = zone(5);
    EXPECT_TRUE(game().canSkipBattle());
    EXPECT_EQ(menu.text, QStringLiteral("Skip To Battle For Baltic Sea"));
    EXPECT_EQ(menu.tag, zone(8));
    game().battle->zone = zone(8);
    EXPECT_TRUE(game().canSkipBattle());
    EXPECT_EQ(menu.tag, zone(5));
    // A single conflict zone leaves nothing to skip to, and the menu text goes back to the general
    // form.
    game().conflictZones = {zone(5)};
    EXPECT_FALSE(game().canSkipBattle());
    EXPECT_EQ(menu.text, QStringLiteral("Skip to Battle\u2026"));
    game().conflictZones = {zone(5), zone(8)};
    game().combatStatus = CS::attackerFire;
    EXPECT_FALSE(game().canSkipBattle()) << "dice have been rolled";
}

// Ends eight turns in order, checking that each payment is the income of that power at the time.
TEST_F(NewGame, TwoWholeRoundsPayEveryPowerInTurn) {
    game().initialize();
    for (int round = 1; round <= 2; ++round)
        for (int p = 0; p < Powers::playable; ++p) {
            ASSERT_EQ(game().whoseTurn, p);
            ASSERT_EQ(game().turnCount, round);
            const int cash = power(p)->cashOnHand;
            game().turnPhase = Phases::endTurn;
            game().rollTurn();
            EXPECT_EQ(power(p)->cashOnHand, cash + power(p)->getIncome()) << round << " " << p;
        }
    // Worked example: 11 at start-up plus 11 in each of two rounds gives 33.
    EXPECT_EQ(power(0)->cashOnHand, 3 * 11);
    EXPECT_EQ(game().allUnits.size(), 4);
}

// No fixture runs here, so the world is built directly. The game is made with true, which the
// other tests leave false; with it, canSkipBattle refuses even in setUp with two zones.
TEST(SkipToBattle, NeverOnAnotherPlayersMachine) {
    BrimholtGlobals::buildWorld(mapData());
    GameInstance networked(true); // the network layer answers for its players; none here
    networked.combatStatus = CS::setUp;
    networked.conflictZones = {zone(5), zone(8)};
    EXPECT_FALSE(networked.canSkipBattle());
}
