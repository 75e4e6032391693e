// The battle log's words, exactly as players read them.
#include "battle/BattleNarration.h"
#include "core/BrimholtGlobals.h"

#include <gtest/gtest.h>

using namespace BattleNarration;

namespace {

// Joins two UTF-8 pieces with a carriage return (QChar 13), the break the narration puts between
// the two lines of a two-line message. For example, cr("a", "b") gives "a\rb".
QString cr(const char* a, const char* b) { return QString::fromUtf8(a) + QChar(13) + QString::fromUtf8(b); }

// The expected texts map the two flags to three openings. With neither flag set, it waits for the
// first attack. With only the first flag set, it gives the two-line note that the attacker has
// nothing offensive. With both flags set, it waits for the naval bombardment.
TEST(BattleNarration, FirstMessageOfABattle) {
    EXPECT_EQ(initialMessage(false, false), QStringLiteral("Waiting for first attack…"));
    EXPECT_EQ(initialMessage(true, false),
              cr("Attacker has no offensive units in", "the battle; waiting for defender to fire…"));
    EXPECT_EQ(initialMessage(true, true), QStringLiteral("Waiting for naval bombardment…"));
}

TEST(BattleNarration, RowOfEachRoll) {
    // Each row holds the step, the hits rolled, how many of those came from submarines, how many
    // are effective, and how many units could be hit. The small line stays empty whenever every
    // hit counts. Otherwise it names the reason. For example, 3 hits with 2 effective and 2
    // targets gives "Only 2 hits ... only 2 defending units". 4 hits, 2 by subs, 1 effective and 3
    // targets joins both reasons with "--and also".
    const struct { int status, hits, subs, effective, targets; const char* main; const char* small; } cases[] = {
        {CS::attackerFire, 0, 0, 0, 3, "Attacking forces score 0 hits.", ""},
        {CS::attackerFire, 1, 0, 1, 3, "Attacking forces score 1 hit!", ""},
        {CS::bombardment, 0, 0, 0, 3, "Naval bombardment in support of the attack yields 0 hits.", ""},
        {CS::bombardment, 1, 0, 1, 3, "Naval bombardment in support of the attack yields 1 hit!", ""},
        {CS::defenderFire, 3, 1, 3, 5, "Defending forces counterattack and score 3 hits (1 of which is by a submarine)!", ""},
        {CS::defenderFire, 3, 2, 3, 5, "Defending forces counterattack and score 3 hits (2 of which are by submarines)!", ""},
        {CS::attackerFire, 1, 1, 0, 2, "One attacking submarine scores a hit!",
         "     (The hit achieves nothing, however, because submarines cannot hit air units!)"},
        {CS::defenderFire, 2, 2, 2, 4, "Defending submarines score 2 hits!", ""},
        {CS::attackerFire, 3, 0, 2, 2, "Attacking forces score 3 hits!",
         "     (Only 2 hits are actually effective, though, because there are only 2 defending units to hit!)"},
        {CS::attackerFire, 3, 0, 1, 1, "Attacking forces score 3 hits!",
         "     (Only 1 hit is actually effective, though, because there is only 1 defending unit to hit!)"},
        {CS::attackerFire, 4, 2, 1, 3, "Attacking forces score 4 hits (2 of which are by submarines)!",
         "     (Only 1 hit is actually effective, though, because there are only 3 defending units to hit--and also "
         "because submarines cannot hit air units!)"},
        {CS::defenderFire, 2, 2, 0, 1, "Defending submarines score 2 hits!",
         "     (The hits achieve nothing, however, because submarines cannot hit air units!)"},
        {CS::attackerFire, 1, 0, 0, 0, "Attacking forces score 1 hit!",
         "     (The hit achieves nothing, however, because there are no defending units to hit!)"},
        {CS::defenderFire, 2, 1, 0, 0, "Defending forces counterattack and score 2 hits (1 of which is by a submarine)!",
         "     (The hits achieve nothing, however, because there are no attacking units to hit!)"},
    };
    // The fifth argument of rollRow is 0 in every case, so only the other five inputs decide the
    // texts.
    for (const auto& c : cases) {
        const RowTexts row = rollRow(c.status, c.hits, c.subs, c.effective, 0, c.targets);
        EXPECT_EQ(row.mainText, QString::fromUtf8(c.main));
        // The main text is streamed so that a wrong small line can be traced to its row.
        EXPECT_EQ(row.smallText, QString::fromUtf8(c.small)) << c.main;
    }
}

// The firing step decides who reads the instruction. After the attacker fires, the Defender
// chooses. After the defender fires, the Attacker chooses. A non-zero third argument switches to
// the submarine wording. At the attacker's fire, that wording adds the first-strike note. At the
// defender's fire, it shows "(1 more)" sea units to pick first.
TEST(BattleNarration, CasualtyInstructions) {
    EXPECT_EQ(composeChooseInstructions(CS::attackerFire, 2, 0),
              QStringLiteral("     Defender: Click on units to choose them as casualties."));
    EXPECT_EQ(composeChooseInstructions(CS::defenderFire, 1, 0),
              QStringLiteral("     Attacker: Click on units to choose them as casualties."));
    EXPECT_EQ(composeChooseInstructions(CS::attackerFire, 1, 1),
              QStringLiteral("     Defender: Click on sea units to choose them as casualties of attacking subs.  "
                             "(Due to the subs' \"first strike\" ability, these casualties will get no counterattack!)"));
    EXPECT_EQ(composeChooseInstructions(CS::defenderFire, 3, 1),
              QStringLiteral("     Attacker: Click on sea units first (1 more) to choose them as casualties of "
                             "defending submarines."));
}

// In each case, the second argument of composeStatusMsg picks between two texts. True gives the
// instruction for the player who must act. False gives the waiting text shown to everyone else.
// When the last flag is set, the message comes on one line, indented by five spaces. Without it, a
// "\r" splits it in two. The withdrawal rows show both forms of the same sentence.
TEST(BattleNarration, NextStepAsInstructionAndAsWaitingText) {
    View v;
    struct Case { int status; int ws; bool cantAttack, cantDefend, retreat, noReal, counter, casualty; const char* instr; const char* wait; };
    const Case cases[] = {
        {CS::bombardment, 0, false, false, false, false, false, false, "Attacker: Time to start the land battle!", "Waiting for next attack…"},
        {CS::bombardment, 0, false, false, false, false, true, true, "     Defender: Time to counterattack!", "Waiting for counterattack…"},
        {CS::attackerFire, 0, false, false, false, false, false, false, "Defender: Time to counterattack!", "Waiting for counterattack…"},
        {CS::defenderFire, 0, true, false, false, true, false, false,
         "Attacker: You have no units in the battle\rthat are capable of attacking.  Time to retreat!", "Waiting for attacker to retreat…"},
        {CS::defenderFire, 0, true, false, false, false, false, true,
         "     Attacker: You have no units in the battle that can fire on air units.  Time to retreat!", "Waiting for attacker to retreat…"},
        {CS::defenderFire, WS::attackerFirst, false, false, false, false, false, false,
         "Attacker: You may now withdraw submarines, if\ryou wish (or click here to waive and continue).",
         "Allowing attacker a chance\rto withdraw subs…"},
        {CS::defenderFire, WS::attackerFirst, false, false, false, false, false, true,
         "     Attacker: You may now withdraw submarines, if you wish (or click here to waive and continue).",
         "Allowing attacker a chance to withdraw subs…"},
        {CS::defenderFire, WS::defenderDecides, false, true, false, false, false, false,
         "Defender: Your submarines are defenseless\ragainst attacking air units.  Time to withdraw!",
         "Allowing defender(s) a chance\rto withdraw subs…"},
        {CS::defenderFire, 0, false, false, true, false, false, false,
         "Attacker: You may now either\rattack again or retreat.", "Waiting for next attack…"},
        {CS::defenderFire, 0, false, false, false, false, false, false, "Attacker: Time to attack again!", "Waiting for next attack…"},
    };
    // One View serves every row, so each field a row varies is set again on each pass. The fields
    // no row names keep their default values throughout.
    for (const auto& c : cases) {
        v.combatStatus = c.status;
        v.withdrawStatus = c.ws;
        v.cantAttack = c.cantAttack;
        v.cantDefend = c.cantDefend;
        v.retreatEnabled = c.retreat;
        v.noRealAttackers = c.noReal;
        // The counter flag turns the bombardment rows from "start the land battle" into
        // "counterattack". That is the only difference between the first two cases.
        EXPECT_EQ(composeStatusMsg(v, true, c.counter, c.casualty), QString::fromUtf8(c.instr));
        EXPECT_EQ(composeStatusMsg(v, false, c.counter, c.casualty), QString::fromUtf8(c.wait)) << c.instr;
    }
}

// The last two arguments are the attacker's name and the adjective used for the zone's owner. An
// attacker that ends up owning the zone captures it. A zone that stays with its starting owner
// counts as a failure. Whether that failure reads "capture" or "liberate" depends on whether the
// starting owner is the attacker's own power.
TEST(BattleNarration, Outcomes) {
    View v;
    v.whoseTurn = Powers::britain;
    v.zoneStartingOwner = Powers::soviet;
    v.zoneOwner = Powers::soviet;
    EXPECT_EQ(outcomeMessage(BattRslt::attackerWins, v, "UK", "Russian"),
              cr("Attacker (UK) liberates the territory", "(restoring it to Russian control)!"));
    v.whoseTurn = Powers::germany;
    v.zoneStartingOwner = Powers::soviet;
    v.zoneOwner = Powers::germany;
    EXPECT_EQ(outcomeMessage(BattRslt::attackerWinsOutright, v, "Germany", "German"),
              QStringLiteral("Attacker (Germany) captures the territory!"));
    v.zoneOwner = Powers::soviet;
    EXPECT_EQ(outcomeMessage(BattRslt::attackerWins, v, "Germany", "Russian"),
              cr("Attacker (Germany) wins the battle,", "but fails to capture the territory!"));
    v.zoneStartingOwner = Powers::germany;
    EXPECT_EQ(outcomeMessage(BattRslt::attackerWins, v, "Germany", "Russian"),
              cr("Attacker (Germany) wins the battle,", "but fails to liberate the territory!"));
    v.seaZone = true;
    // In a sea zone, the land wording gives way to a plain "wins the battle", and the owner
    // adjective goes unused.
    EXPECT_EQ(outcomeMessage(BattRslt::attackerWins, v, "Japan", ""), QStringLiteral("Attacker (Japan) wins the battle!"));
    const std::pair<int, const char*> others[] = {
        {BattRslt::defenderWins, "Defender wins the battle!"},
        {BattRslt::mutualAnnihilation, "The battle ends in mutual annihilation!"},
        {BattRslt::attackerRetreats, "Attacker retreats from the battle!"},
        {BattRslt::defenderWithdraws, "Defender withdraws from the battle zone!"},
    };
    // These outcomes name neither side's power, so their text does not depend on the names passed.
    for (auto [outcome, text] : others) EXPECT_EQ(outcomeMessage(outcome, v, "Japan", ""), QString::fromUtf8(text));
}

// The third argument picks whose remark it is. True addresses the Defender, false the Attacker.
// With cantDefend set, the defender's remark blames the units' inability to counterattack. Without
// it, the remark blames the attacking submarines.
TEST(BattleNarration, OutcomeRemarks) {
    View v;
    v.cantDefend = true;
    EXPECT_EQ(outcomeRemark(BattRslt::attackerWinsOutright, v, true),
              QStringLiteral("     Defender: Since all of your remaining units have been destroyed and cannot "
                             "counterattack, they have been automatically cleared from the battle board."));
    v.cantDefend = false;
    EXPECT_EQ(outcomeRemark(BattRslt::attackerWinsOutright, v, true),
              QStringLiteral("     Defender: Since all of your remaining units have been destroyed by attacking "
                             "submarines, they have been automatically cleared from the battle board."));
    EXPECT_EQ(outcomeRemark(BattRslt::mutualAnnihilation, v, false),
              QStringLiteral("     Attacker: Since all of your remaining units have been destroyed by the "
                             "defender's counterattack, they have been automatically cleared from the battle board."));
    v.turnIsLocal = false;
    // Once turnIsLocal is false, neither of these two cases produces a remark.
    EXPECT_TRUE(outcomeRemark(BattRslt::defenderWins, v, false).isEmpty());
    EXPECT_TRUE(outcomeRemark(BattRslt::attackerWinsOutright, v, false).isEmpty());
}

// The rows trace endButtons by the number of pending battles. One pending battle offers only
// dismiss. Two offer next. Three or more offer next and skip. Any stranded fighters fall back to
// dismiss alone, whatever the count, as the rows for 3 and 1 show.
TEST(BattleNarration, EndOfBattleButtonsByPendingBattlesAndStrandedFighters) {
    const struct { int pending; bool stranded; bool dismiss, next, skip; } cases[] = {
        {1, false, true, false, false}, {2, false, false, true, false}, {3, false, false, true, true},
        {5, false, false, true, true},  {3, true, true, false, false},  {1, true, true, false, false},
    };
    for (const auto& c : cases) {
        const EndButtons b = endButtons(c.pending, c.stranded);
        EXPECT_EQ(b.dismiss, c.dismiss) << c.pending << c.stranded;
        EXPECT_EQ(b.next, c.next) << c.pending << c.stranded;
        EXPECT_EQ(b.skip, c.skip) << c.pending << c.stranded;
    }
}

// This machine does not hold the turn, but it does hold the active defender. At the attacker's
// fire it both chooses casualties, with 2 as the second argument, and acts, with 0. At the
// defender's fire, with 1 as the second argument, it does not choose. Once the defender decides on
// withdrawal and local submarines can withdraw, it acts again. During set-up it chooses nothing.
TEST(BattleNarration, WhoChoosesAndWhoActsPerMachine) {
    View v;
    v.turnIsLocal = false;
    v.activeDefenderLocal = true;
    v.combatStatus = CS::attackerFire;
    EXPECT_TRUE(roles(v, 2, true).chooser);
    EXPECT_TRUE(roles(v, 0, true).actor);
    v.combatStatus = CS::bombardment;
    EXPECT_FALSE(roles(v, 0, true).actor); // the attacker goes on after a bombardment
    EXPECT_TRUE(roles(v, -1, true).actor); // unless it took every defender: counterattack
    v.combatStatus = CS::defenderFire;
    EXPECT_FALSE(roles(v, 1, true).chooser);
    v.withdrawStatus = WS::defenderDecides;
    v.localWithdrawableSubs = true;
    EXPECT_TRUE(roles(v, 0, true).actor);
    v.combatStatus = CS::setUp;
    EXPECT_FALSE(roles(v, 0, true).chooser);
}

} // namespace
