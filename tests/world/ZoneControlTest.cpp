/*
 * Tests who holds a zone and what a capture does. It checks enemy occupation and control, whether
 * a sea zone has real attackers, and changeHands, which sets the new owner, turns over the
 * anti-aircraft gun and, for a capital, its cash and lands. ColourUi reports a map-style
 * preference and counts redraws, so each test can check which displays a capture refreshed.
 */
#include "core/BrimholtError.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
struct ColourUi : GameUi {
    // With the by-colour style a capture redraws the mini map; with the hybrid style it does not,
    // though the production chart still refreshes.
    int style = MapStyles::byColor;
    int miniMaps = 0, charts = 0, cashBoxes = 0;
    int territoryControlDisplayPref() override { return style; }
    void drawMiniMap() override { ++miniMaps; }
    void refreshProductionChart() override { ++charts; }
    void refreshMoneyCanv() override { ++cashBoxes; }
};
} // namespace

TEST_F(World, EnemyOccupationAndControl) {
    place({"3~1~8~0~0~0~0~False~~True"}); // a German bomber back from its raid
    EXPECT_FALSE(zone(8)->enemyOccupied(0)) << "a bomber that has raided holds nothing";
    EXPECT_FALSE(zone(8)->enemyControlled(0));
    // Once the second unit is placed in zone 8, the zone counts as enemy occupied for power 0 and
    // as enemy controlled for power 2, but not for power 1.
    place({"3~1~8~0~0~0~0~False~~True", "4~3~8~0~0~0~0~False"});
    EXPECT_TRUE(zone(8)->enemyOccupied(0));
    EXPECT_TRUE(zone(8)->enemyControlled(2));
    EXPECT_FALSE(zone(8)->enemyControlled(1)) << "a sea zone with only friendly units";
    EXPECT_TRUE(zone(1)->enemyControlled(0)) << "enemy land, nobody in it";
    EXPECT_FALSE(zone(11)->enemyOccupied(0));
    // Each of powers 0 to 4 sees neutral zone 7 as enemy controlled.
    for (int p = 0; p < 5; ++p) EXPECT_TRUE(zone(7)->enemyControlled(p)) << "neutral land, power " << p;
}

TEST_F(World, OnlyTransportsAreNoRealAttackers) {
    place({"5~0~8~0~0~0~0~False~~0~False~False", "6~2~8~0~0~0~0~False~~False"});
    setTurn(0);
    EXPECT_TRUE(zone(8)->noRealAttackers()) << "own transports, an ally's battleship";
    EXPECT_TRUE(zone(10)->noRealAttackers()) << "nothing at all";
    setTurn(2);
    EXPECT_FALSE(zone(8)->noRealAttackers());
}

TEST_F(World, TakingAnAllysZoneWhileItsCapitalIsLost) {
    ColourUi ui;
    BrimholtGlobals::registerUi(&ui);
    place({"8~1~5~0~0~0~0~False"}); // a German gun in karelia
    zone(0)->owner = 1;             // Moscow is German
    zone(5)->owner = 1;
    setTurn(2);
    // Germany holds zone 0, so the zone goes to power 2, not back to 0. The gun goes to power 0
    // with movesUsed equal to its range, so it has no moves left.
    zone(5)->changeHands();
    EXPECT_EQ(zone(5)->owner, 2) << "Britain keeps it until Moscow is free";
    ASSERT_NE(zone(5)->AAGun, nullptr);
    EXPECT_EQ(zone(5)->AAGun->owner, 0) << "the gun goes back to its ally's side";
    EXPECT_EQ(zone(5)->AAGun->movesUsed, zone(5)->AAGun->range);
    EXPECT_EQ(ui.miniMaps, 1);
    EXPECT_EQ(ui.charts, 1);
}

TEST_F(World, TakingAnAllysZoneWhileItsCapitalStands) {
    place({"8~1~5~0~0~0~0~False"});
    zone(5)->owner = 1;
    setTurn(2);
    zone(5)->changeHands();
    // Zone 0 stays with power 0 here, so the zone returns to power 0.
    EXPECT_EQ(zone(5)->owner, 0);
    EXPECT_EQ(zone(5)->AAGun->owner, 0);
}

TEST_F(World, CapturedCapitalHandsOverCashAndLiberationBringsItsLandsBack) {
    ColourUi ui;
    BrimholtGlobals::registerUi(&ui);
    power(0)->cashOnHand = 20;
    power(1)->cashOnHand = 7;
    setTurn(1);
    zone(5)->changeHands(); // Germany takes karelia
    // Capturing zone 0 hands its owner's cash to the captor: 7 + 20 = 27, leaving power 0 with 0
    // and one cash-box refresh.
    zone(0)->changeHands(); // and Moscow
    EXPECT_EQ(zone(0)->owner, 1);
    EXPECT_EQ(power(1)->cashOnHand, 27);
    EXPECT_EQ(power(0)->cashOnHand, 0);
    EXPECT_EQ(ui.cashBoxes, 1);
    setTurn(2);
    zone(6)->owner = 1;
    zone(6)->changeHands(); // Britain takes archangel while Moscow is German
    EXPECT_EQ(zone(6)->owner, 2) << "Moscow lost: Britain keeps it";
    setTurn(4);
    // Zone 0 returns to power 0. Zone 6, held by ally 2, returns with it; zone 5, held by power 1,
    // stays.
    zone(0)->changeHands(); // America frees Moscow
    EXPECT_EQ(zone(0)->owner, 0);
    EXPECT_EQ(zone(6)->owner, 0) << "held by an ally: handed back";
    EXPECT_EQ(zone(5)->owner, 1) << "held by the enemy: stays";
    EXPECT_EQ(power(0)->cashOnHand, 0) << "the lost cash stays lost";
}

TEST_F(World, RetakingOwnCapitalBringsAlliedHeldLandsBack) {
    zone(0)->owner = 3;
    zone(6)->owner = 4;
    setTurn(0);
    // Zones that allies 3 and 4 held return with the capital.
    zone(0)->changeHands();
    EXPECT_EQ(zone(0)->owner, 0);
    EXPECT_EQ(zone(6)->owner, 0);
}

TEST_F(World, NeutralLandGoesToItsConquerorForGood) {
    setTurn(3);
    // A neutral zone goes to whoever takes it; a later capture by power 2 gives it to 2.
    zone(7)->changeHands();
    EXPECT_EQ(zone(7)->owner, 3);
    setTurn(2);
    zone(7)->changeHands();
    EXPECT_EQ(zone(7)->owner, 2);
}

TEST_F(World, SymbolStylesLeaveTheMapAlone) {
    ColourUi ui;
    ui.style = MapStyles::hybrid;
    BrimholtGlobals::registerUi(&ui);
    setTurn(1);
    zone(5)->changeHands();
    EXPECT_EQ(ui.miniMaps, 0);
    EXPECT_EQ(ui.charts, 1);
}

TEST_F(World, TheSeaNeverChangesHands) {
    setTurn(1);
    // A sea zone throws BrimholtError and keeps its owner.
    EXPECT_THROW(zone(8)->changeHands(), BrimholtError);
    EXPECT_EQ(zone(8)->owner, 0);
}
