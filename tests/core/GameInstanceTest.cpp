/*
 * Runs the game's start, restart and shutdown on the WorldFixture world. A temporary resources
 * folder holds a StartingUnitsData file, and a RecordingUi logs each window call as text. The
 * tests check the turn state, the cash each power starts with, how units are numbered and which
 * are listed, and what terminate clears with or without the map.
 */
#include "core/BrimholtError.h"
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
    // Each entry is the method name, with its argument appended where it has one, e.g.
    // "displayGame 1".
    QStringList calls;
    // The kind last passed to announceVictory.
    int victory = VicTypes::none;
    // What autoStackPref answers when the game asks.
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

class NewGame : public World {
protected:
    // The folder is set, then the readers are reset, and only then is the file written. So the
    // starting units are read later, when a test calls initialize.
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::setResourcesFolder(folder.path());
        BrimholtGlobals::resetDataFileReaders();
        QFile file(QDir(folder.path()).filePath(QStringLiteral("StartingUnitsData")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Records are separated by carriage return, character 13.
        file.write(startingUnits.join(QChar(13)).toUtf8());
    }
    // The folder is cleared and the readers reset again, so that later tests do not read from this
    // temporary folder.
    void TearDown() override {
        World::TearDown();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
    // Removed with its file when the fixture is destroyed, which happens after TearDown.
    QTemporaryDir folder;
};

} // namespace

TEST_F(NewGame, StartsWithTheSovietsToBuyAndEveryPowerPaid) {
    RecordingUi ui;
    BrimholtGlobals::registerUi(&ui);
    zone(5)->owner = 1; // left over from an earlier game
    // Marked as changed beforehand, so the test can see initialize clear the flag.
    game().changed = true;
    game().initialize();
    EXPECT_EQ(game().turnCount, 1);
    EXPECT_EQ(game().whoseTurn, Powers::soviet);
    EXPECT_EQ(game().turnPhase, Phases::purchaseUnits);
    EXPECT_EQ(BrimholtGlobals::turnTaker, power(0));
    EXPECT_EQ(game().iteration, 1);
    EXPECT_FALSE(game().changed);
    // The expected cash for powers 0 to 4, in that order.
    const int income[] = {11, 13, 8, 11, 12};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(power(p)->cashOnHand, income[p]) << p;
    EXPECT_EQ(zone(5)->owner, 0);
    // Units numbered in file order, cargo included; complexes take no number.
    EXPECT_EQ(game().lastUnitID, 6);
    // Only the four top-level units are listed; the two infantry aboard still take IDs 5 and 6.
    ASSERT_EQ(game().allUnits.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game().allUnits[i]->ID, i + 1);
    EXPECT_EQ(game().getUnit(5), nullptr) << "a unit aboard is never found";
    EXPECT_TRUE(zone(0)->complex && zone(1)->complex);
    EXPECT_EQ(ui.calls, QStringList{"openMapWindow"}) << "no map picture yet: the window opens";
}

TEST_F(NewGame, RestartNumbersTheUnitsAgainFromOne) {
    game().initialize();
    // terminate(false) empties the units, occupants and guns, but the game object stays
    // registered.
    game().terminate(false);
    EXPECT_TRUE(game().allUnits.isEmpty());
    EXPECT_EQ(zone(0)->occupants.size(), 0);
    EXPECT_EQ(zone(1)->AAGun, nullptr);
    EXPECT_EQ(game().status, GS::terminated);
    EXPECT_NE(BrimholtGlobals::game, nullptr);
    game().initialize();
    // Each initialize on the same game raises the iteration, while unit IDs start again from 1.
    EXPECT_EQ(game().iteration, 2);
    EXPECT_EQ(game().allUnits.first()->ID, 1);
    EXPECT_EQ(game().lastUnitID, 6);
}

TEST_F(NewGame, TerminateWithTheMapDropsTheGame) {
    game().initialize();
    // The copied pointer lets the test inspect the game after terminate(true) clears the global
    // one.
    auto keep = BrimholtGlobals::game;
    keep->terminate(true);
    EXPECT_EQ(BrimholtGlobals::game, nullptr);
    EXPECT_TRUE(BrimholtGlobals::map.isNull());
    EXPECT_EQ(zone(0)->owner, 0) << "zones keep their owners";
    EXPECT_TRUE(keep->allUnits.isEmpty());
}
