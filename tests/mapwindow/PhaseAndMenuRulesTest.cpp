// The phase buttons' enabling, the turn banner, and the enabling of the main
// window's menus.
#include "core/BrimholtGlobals.h"
#include "mapwindow/MapMenuRules.h"
#include "mapwindow/PhaseRules.h"

#include <gtest/gtest.h>

TEST(PhaseRules, LaterPhasesOpenAsTheTurnAllows) {
    using PhaseRules::State;
    struct Case {
        const char* what;
        State state;
        std::array<bool, 6> want;
    } cases[] = {
        {"a quiet turn", {0, false, 0, false, false}, {false, true, false, true, false, true}},
        {"battles pending", {1, true, 0, false, false}, {false, true, true, false, false, false}},
        {"a battle on the board", {2, true, CS::setUp, false, false}, {false, true, false, false, false, false}},
        {"units bought", {3, false, 0, false, true}, {false, true, false, true, true, false}},
        {"planes aloft", {3, false, 0, true, true}, {false, true, false, true, false, false}},
        {"research unsettled", {0, false, 0, false, false, true}, {false, false, false, false, false, false}},
        {"research unsettled, later", {1, false, 0, false, false, true}, {false, true, false, true, false, true}},
    };
    // Each case's state is checked at all six button indices, and a failure names the case and the
    // index.
    for (const auto& c : cases)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(PhaseRules::enables(i, c.state), c.want[i]) << c.what << ", button " << i;
    // These two states differ only in their first value (2 against 1), so in these cases that
    // value alone decides whether the next-battle control shows.
    EXPECT_TRUE(PhaseRules::showsNextBattle({2, true, 0, false, false}));
    EXPECT_FALSE(PhaseRules::showsNextBattle({1, true, 0, false, false}));
}

TEST(PhaseRules, BannerReadsPowerAndOrdinalTurn) {
    // The banner name is the power's name with "'s" appended.
    EXPECT_EQ(PhaseRules::bannerName(QStringLiteral("USSR")), QStringLiteral("USSR's"));
    // The turn numbers 11, 12 and 13 end in 1, 2 and 3 but take "th", while 21 takes "st" again,
    // so the suffix cannot be chosen from the last digit alone.
    const std::pair<int, const char*> cases[] = {{1, "1st Turn"},   {2, "2nd Turn"},   {3, "3rd Turn"},
                                                 {11, "11th Turn"}, {12, "12th Turn"}, {13, "13th Turn"},
                                                 {21, "21st Turn"}};
    for (auto [n, want] : cases) EXPECT_EQ(PhaseRules::bannerTurn(n), QString::fromLatin1(want)) << n;
}

TEST(MapMenuRules, EnablingMatrix) {
    using MapMenuRules::State;
    // This list fixes the order in which the enabled entries are gathered, so each got list
    // matches its want list in this order whatever the order inside r.enabled.
    const QStringList files{"FileNewGame", "FileLoadGame", "FileRestoreAutoSave", "FileSaveGame", "FileRevert",
                            "FileExit",    "Preferences"};
    struct Case {
        const char* what;
        State state;
        QStringList want;
    } cases[] = {
        {"local, changed, never saved",
         {false, false, false, GS::inProgress, true, false, false},
         {"FileNewGame", "FileLoadGame", "FileSaveGame", "FileExit", "Preferences"}},
        {"local with automatic saves",
         {false, false, false, GS::inProgress, false, true, true},
         {"FileNewGame", "FileLoadGame", "FileRestoreAutoSave", "FileExit", "Preferences"}},
        {"network, not hosting", {false, true, false, GS::inProgress, true, true, true}, {"FileExit", "Preferences"}},
        {"network, hosting, changed",
         {false, true, true, GS::inProgress, true, true, true},
         {"FileNewGame", "FileSaveGame", "FileRevert", "FileExit", "Preferences"}},
        {"local, game over, changed",
         {false, false, false, GS::gameOver, true, true, false},
         {"FileNewGame", "FileLoadGame", "FileRevert", "FileExit", "Preferences"}},
        {"dice rolling", {true, false, false, GS::inProgress, true, true, true}, {}},
    };
    for (const auto& c : cases) {
        const auto r = MapMenuRules::evaluate(c.state);
        QStringList got;
        // Only these seven file entries are compared; any other names in r.enabled are ignored
        // here.
        for (const auto& f : files)
            if (r.enabled.contains(f)) got << f;
        EXPECT_EQ(got, c.want) << c.what;
    }
    // Apart from networked, every field keeps its default, so the exit and new-game captions shown
    // here follow from networking alone.
    State net;
    net.networked = true;
    EXPECT_EQ(MapMenuRules::evaluate(net).captions.value("FileExit"), QStringLiteral("Exit To Setup"));
    EXPECT_EQ(MapMenuRules::evaluate(net).captions.value("FileNewGame"), QStringLiteral("Restart Game"));
}

TEST(MapMenuRules, NextPlaneOnlyWithAnotherPlaneToGoTo) {
    MapMenuRules::State s;
    s.turnPhase = Phases::nonCombatMovement;
    s.airbornePlanes = 1;
    EXPECT_TRUE(MapMenuRules::evaluate(s).enabled.contains("NextPlane"));
    // With one plane airborne and that plane selected, there is no other plane to go to, so
    // NextPlane turns off.
    s.onlyAirborneIsSelected = true;
    EXPECT_FALSE(MapMenuRules::evaluate(s).enabled.contains("NextPlane"));
    // The flag is cleared again so that the last check turns on the phase alone: during combat
    // movement NextPlane stays off even with a plane airborne.
    s.onlyAirborneIsSelected = false;
    s.turnPhase = Phases::combatMovement;
    EXPECT_FALSE(MapMenuRules::evaluate(s).enabled.contains("NextPlane"));
}
