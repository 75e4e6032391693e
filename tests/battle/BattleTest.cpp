// Whole battles fought with no window, through the engine's own actions, with
// the dice given face by face.
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "battle/BattleObserver.h"
#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/GameMessageApply.h"
#include "core/NiceMemoryBlock.h"
#include "pieces/Battleship.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/LandUnit.h"
#include "pieces/Submarine.h"
#include "support/BattleFixture.h"
#include "support/TestSupport.h"
#include "support/WorldFixture.h"

#include <functional>

using namespace WorldFixture;

namespace {

using BattleDice::faceFor;

// Adds unit lookup by id, a piece count, a submarine withdrawal and the saved-game bytes to
// BattleOnTheBoard's battle, open and roll.
class Battles : public BattleOnTheBoard {
public:
    using BattleOnTheBoard::battle;
    using BattleOnTheBoard::open;
    using BattleOnTheBoard::roll;
    std::shared_ptr<Unit> unit(int id) { return game().getUnit(id); }
    // Counts a land unit by its stack count and every other unit as one. For example, an infantry
    // stack of 2 plus a tank gives 3, the count the first script expects.
    int pieces(const Battle::UnitList& list) {
        int n = 0;
        for (const auto& u : list)
            n += dynamic_cast<const LandUnit*>(u.get()) ? static_cast<const LandUnit&>(*u).count : 1;
        return n;
    }
    // The submarine leaves its zone before entering the new one. handleSubWithdrawal is then told,
    // so the battle sees the move only once the unit already stands in its new zone.
    void withdraw(int submarineID, int to) {
        auto sub = std::static_pointer_cast<Submarine>(unit(submarineID));
        sub->leaveZone();
        sub->enterZone(zone(to));
        battle().handleSubWithdrawal(*sub);
    }
    // Comparing these bytes before and after an action shows whether anything in the game changed.
    QByteArray saved() { return game().savedGameBytes(); }
};

// --- Whole battles.

struct Script {
    const char* name;
    QStringList units;
    int turn;
    int zoneID;
    // Runs after the units are placed but before the battle opens, so zone marks such as
    // invadedFrom are in place when the board is set up.
    std::function<void()> prepare; // zone marks before the set-up
    std::function<void(Battles&)> fight;
    int outcome;
    // Counted with pieces(), so a stack counts by its size.
    int attackerPieces; // left on the board's attacking side
    // A value of -1 skips the owner check; the sea-zone scripts use it.
    int owner;          // of the zone afterwards (-1: a sea zone)
};

} // namespace

class WholeBattles : public Battles {
public:
    // Places the units, applies the zone marks, opens the battle for the turn's power and plays
    // the script. It then checks that the battle is decided with the expected outcome, attackers
    // left and owner. A decided battle must leave every button disabled.
    void run(const Script& s) {
        place(s.units);
        if (s.prepare) s.prepare();
        open(s.zoneID, s.turn);
        s.fight(*this);
        // Stops this script at once if no battle is left, since every check after it reads the
        // current battle.
        ASSERT_TRUE(Battle::current()) << s.name;
        EXPECT_EQ(game().combatStatus, CS::decided) << s.name;
        EXPECT_EQ(battle().outcome, s.outcome) << s.name;
        EXPECT_EQ(pieces(battle().attackers), s.attackerPieces) << s.name;
        if (s.owner >= 0) {
            EXPECT_EQ(zone(s.zoneID)->owner, s.owner) << s.name;
        }
        for (const auto& b : battle().buttons) EXPECT_FALSE(b.enabled) << s.name << ": a decided battle offers no roll";
    }
};

// All the scripts share one test. Each rebuilds the world first, so no script sees another's units
// or zone marks.
TEST_F(WholeBattles, EveryKindOfBattleEndsAsTheRulesSay) {
    const Script scripts[] = {
        {"land battle won and the zone taken",
         {"0~0~11~0.1~0.1~0~1~False~~2", "1~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"},
         Powers::soviet, 11, []() { zone(11)->invadedFrom = {zone(5)}; },
         [](Battles& t) {
             // Infantry at 1, 1 and the tank at 3: two hits on one defender.
             t.roll(CS::attackerFire, {1, 6, 3});
             EXPECT_EQ(t.battle().casualties.size(), 1) << "taken without a click";
             EXPECT_TRUE(t.battle().buttons[Battle::defendButton].enabled);
             // A 6 misses, so the 2 infantry and the tank all stay: 3 pieces.
             t.roll(CS::defenderFire, {6});
         },
         BattRslt::attackerWins, 3, Powers::soviet},
        {"sea battle: a submarine's hit spares the fighter",
         {"6~2~10~0.1~0.1~0~1~False", "2~2~10~0.1~0.1~0~1~False", "4~1~10~0.1~0.1~0~0~False",
          "5~1~10~0.1~0.1~0~0~False~~0~False~False"},
         Powers::britain, 10, nullptr,
         [](Battles& t) {
             t.roll(CS::attackerFire, {1, 1}); // fighter and battleship both hit
             // Transport at 1 misses, submarine at 2 hits.
             t.roll(CS::defenderFire, {6, 1});
             EXPECT_EQ(t.battle().defenseHits, 1);
             EXPECT_EQ(t.battle().subHits, 1);
             // Only the battleship is left to take the submarine's hit, and the outcome is an
             // attacker win with 1 piece left.
             EXPECT_FALSE(t.battle().chooseCasualty(t.unit(2))) << "a plane never takes a submarine's hit";
             EXPECT_TRUE(t.battle().chooseCasualty(t.unit(1)));
         },
         BattRslt::attackerWins, 1, -1},
        {"amphibious assault with bombardment",
         {"0~0~11~0.1~0.1~0~1~False", "6~0~8~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~2"}, Powers::soviet, 11,
         []() {
             // Marking zone 8 as an amphibious source is what makes the battleship standing there
             // a bombarder.
             zone(11)->invadedFrom = {zone(8)};
             zone(11)->amphibAssaultFrom = {zone(8)};
         },
         [](Battles& t) {
             Battle& b = t.battle();
             ASSERT_EQ(b.bombarders.size(), 1);
             EXPECT_TRUE(b.buttons[Battle::bombardButton].pressable());
             EXPECT_FALSE(b.buttons[Battle::attackButton].shown);
             // A 1 at the bombardment gives one hit. After the roll, the battleship is spent: it
             // cannot bombard again, and all its moves are used.
             t.roll(CS::bombardment, {1});
             EXPECT_TRUE(b.bombarders.isEmpty());
             auto ship = std::static_pointer_cast<Battleship>(t.unit(2));
             EXPECT_TRUE(ship->cantBombard);
             EXPECT_EQ(ship->movesUsed, ship->range);
             ASSERT_EQ(b.attackHits, 1);
             EXPECT_TRUE(b.chooseCasualty(t.unit(3))); // one of the stack goes behind the line
             EXPECT_EQ(std::static_pointer_cast<LandUnit>(t.unit(3))->count, 1);
             EXPECT_TRUE(b.buttons[Battle::attackButton].pressable()) << "Attack takes the bombardment's place";
             // One hit on the one infantry still on the board: it joins the line.
             t.roll(CS::attackerFire, {1});
             ASSERT_EQ(b.casualties.size(), 1);
             // The two infantry taken by the bombardment and the attack stand as one stack of 2 on
             // the casualty line.
             EXPECT_EQ(std::static_pointer_cast<LandUnit>(b.casualties[0])->count, 2);
             EXPECT_FALSE(b.buttons[Battle::retreatButton].enabled);
             t.roll(CS::defenderFire, {6, 6});
         },
         BattRslt::attackerWins, 1, Powers::soviet},
        {"submarines: withdrawal, then a first strike",
         {"4~1~10~0.1~0.1~0~1~False", "5~2~10~0.1~0.1~0~0~False~~0~False~False", "4~2~10~0.1~0.1~0~0~False"},
         Powers::germany, 10, []() { zone(10)->invadedFrom = {zone(8)}; },
         [](Battles& t) {
             // Both sides miss, so the attacker's submarine decides first, and every button waits.
             // Its waiver passes the decision to the defender. The British submarine's withdrawal
             // to zone 8 closes the stage. The next hit then sinks the lone transport, giving an
             // outright win.
             Battle& b = t.battle();
             t.roll(CS::attackerFire, {6});
             t.roll(CS::defenderFire, {6, 6});
             EXPECT_EQ(b.withdrawStatus, WS::attackerFirst);
             for (const auto& button : b.buttons) EXPECT_FALSE(button.enabled) << "a withdrawal decision is pending";
             EXPECT_TRUE(b.waiveSubWithdrawal());
             EXPECT_EQ(b.withdrawStatus, WS::defenderDecides);
             t.withdraw(3, 8);
             EXPECT_EQ(b.defendingSubWithdrawalZone, zone(8));
             EXPECT_EQ(b.withdrawStatus, WS::defenderDone);
             EXPECT_TRUE(b.buttons[Battle::attackButton].pressable());
             t.roll(CS::attackerFire, {1});
         },
         BattRslt::attackerWinsOutright, 1, -1},
        {"retreat: the tank leaves, the fighter stays",
         {"1~0~11~0.1~0.1~0~1~False", "2~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~2"}, Powers::soviet, 11,
         []() { zone(11)->invadedFrom = {zone(5)}; },
         [](Battles& t) {
             // A tank and a fighter face a stack of 2 infantry; after two rounds of misses, the
             // only retreat zone is 5, the zone the attack came from.
             Battle& b = t.battle();
             EXPECT_FALSE(b.buttons[Battle::retreatButton].enabled) << "no retreat before the first roll";
             t.roll(CS::attackerFire, {6, 6});
             t.roll(CS::defenderFire, {6, 6});
             EXPECT_EQ(b.retreatZones(), (QVector<std::shared_ptr<MapZone>>{zone(5)}));
             EXPECT_FALSE(b.retreat(zone(1))) << "not whence the attack came";
             EXPECT_TRUE(b.retreat(zone(5)));
             EXPECT_EQ(t.unit(1)->zone.lock(), zone(5));
             // After the retreat, no attacker counts on the board's side, hence 0 pieces. The
             // fighter still stands in zone 11.
             EXPECT_EQ(t.unit(2)->zone.lock(), zone(11)) << "planes stay where they are";
         },
         BattRslt::attackerRetreats, 0, Powers::germany},
        {"attacker wiped out",
         {"0~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"}, Powers::soviet, 11, nullptr,
         [](Battles& t) {
             // The attacker misses, and the defender's 1 destroys its only infantry. The zone
             // stays German.
             t.roll(CS::attackerFire, {6});
             t.roll(CS::defenderFire, {1});
         },
         BattRslt::defenderWins, 0, Powers::germany},
        {"defender wiped out: the zone goes back to its first owner",
         {"1~2~5~0.1~0.1~0~1~False", "0~1~5~0.1~0.1~0~0~False"}, Powers::britain, 5,
         []() { zone(5)->owner = Powers::germany; },
         [](Battles& t) {
             t.roll(CS::attackerFire, {1});
             t.roll(CS::defenderFire, {6});
         },
         BattRslt::attackerWins, 1, Powers::soviet},
        {"mutual annihilation",
         {"0~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"}, Powers::soviet, 11, nullptr,
         [](Battles& t) {
             // Each side hits with its only unit, so both sides are emptied in the same round.
             t.roll(CS::attackerFire, {1});
             t.roll(CS::defenderFire, {1});
         },
         BattRslt::mutualAnnihilation, 0, Powers::germany},
        {"planes alone take no territory",
         {"2~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"}, Powers::soviet, 11, nullptr,
         [](Battles& t) {
             // The fighter wins the battle, but the zone's owner is still Germany afterwards.
             t.roll(CS::attackerFire, {1});
             t.roll(CS::defenderFire, {6});
         },
         BattRslt::attackerWins, 1, Powers::germany},
    };
    for (const Script& s : scripts) {
        TearDown();
        SetUp();
        run(s);
    }
}

// The hit sinks carrier 5. That leaves one carrier for three fighters: two British and one
// American. After the attacker retreats and the board is dismissed, no fighter is aboard any more.
// The zone is marked as having had a sea battle, leaves the pending list, and combat returns to
// noBattle.
TEST_F(Battles, FightersAreReleasedWhenALostCarrierLeavesTooFewPlaces) {
    place({"6~1~10~0.1~0.1~0~1~False",                 // 1 German battleship attacks
           "7~2~10~0.2~0.2~0~0~False",                 // 2 British carrier
           "2~2~10~0.2~0.2~0~0~False~~0",              // 3 British fighter aboard
           "2~4~10~0.2~0.2~0~0~False~~1",              // 4 American fighter aboard
           "7~2~10~0.3~0.3~0~0~False",                 // 5 British carrier
           "2~2~10~0.3~0.3~0~0~False~~0"});            // 6 British fighter aboard
    zone(10)->invadedFrom = {zone(8)};
    Battle& b = open(10, Powers::germany);
    roll(CS::attackerFire, {1});
    ASSERT_TRUE(b.chooseCasualty(unit(5)));
    roll(CS::defenderFire, {6, 6, 6, 6, 6});
    EXPECT_FALSE(game().allUnits.contains(unit(5)));
    ASSERT_TRUE(b.retreat(zone(8)));
    ASSERT_TRUE(std::static_pointer_cast<Fighter>(unit(3))->isAboard());
    ASSERT_TRUE(b.dismissOrReset(nullptr));
    EXPECT_TRUE(zone(10)->seaBattleHappened);
    EXPECT_FALSE(game().conflictZones.contains(zone(10)));
    for (int id : {3, 4, 6}) EXPECT_FALSE(std::static_pointer_cast<Fighter>(unit(id))->isAboard()) << id;
    EXPECT_EQ(Battle::current(), nullptr);
    EXPECT_EQ(game().combatStatus, CS::noBattle);
}

// The same set-up, with British fighters only and no carrier lost. Fighter 3 is still aboard after
// the board is dismissed.
TEST_F(Battles, OneFighterPowerKeepsItsSeats) {
    place({"6~1~10~0.1~0.1~0~1~False", "7~2~10~0.2~0.2~0~0~False", "2~2~10~0.2~0.2~0~0~False~~0",
           "2~2~10~0.2~0.2~0~0~False~~1", "2~2~10~0.3~0.3~0~0~False"});
    zone(10)->invadedFrom = {zone(8)};
    Battle& b = open(10, Powers::germany);
    roll(CS::attackerFire, {6});
    roll(CS::defenderFire, {6, 6, 6, 6});
    ASSERT_TRUE(b.retreat(zone(8)));
    ASSERT_TRUE(b.dismissOrReset(nullptr));
    EXPECT_TRUE(std::static_pointer_cast<Fighter>(unit(3))->isAboard());
}

TEST_F(Battles, ATransportThatCannotFireGoesBackEvenPastEnemySubmarines) {
    // A German transport sails from the baltic, where a British submarine
    // lies, onto a British transport: it cannot attack, and the only way out
    // is back into the submarine's zone. Refusing that held Combat for ever.
    place({"5~1~10~0.1~0.1~0~1~False~~0~False~False",  // 1 German transport attacks
           "5~2~10~0.2~0.2~0~0~False~~0~False~False",  // 2 British transport
           "4~2~8~0.3~0.3~0~0~False"});                // 3 British submarine in the baltic
    zone(10)->invadedFrom = {zone(8)};
    Battle& b = open(10, Powers::germany);
    // A lone transport cannot attack, so the defender rolls first. Zone 8 is the only way out,
    // even though a British submarine lies there.
    ASSERT_TRUE(b.cantAttack());
    EXPECT_FALSE(b.buttons[Battle::attackButton].enabled);
    roll(CS::defenderFire, {6});
    EXPECT_EQ(b.retreatZones(), QVector<std::shared_ptr<MapZone>>{zone(8)});
    EXPECT_TRUE(b.buttons[Battle::retreatButton].enabled);
    ASSERT_TRUE(b.retreat(zone(8)));
    EXPECT_EQ(unit(1)->zone.lock(), zone(8));
    EXPECT_TRUE(b.dismissOrReset(nullptr));
}

// --- The effective hits.

TEST_F(Battles, EffectiveHitsFollowTheSubmarineAndAirRules) {
    // Each case places one attacking unit per attacker string, then the defenders. It rolls the
    // given pips and checks the hits left to assign, the submarine share, the outcome (-1 while
    // undecided) and the size of the casualty line.
    struct Case {
        const char* name;
        QStringList defenders; // placed after one attacking unit of each kind listed
        QStringList attackers;
        QVector<int> pips;     // the attackers' dice
        int attackHits, subHits, outcome, onTheLine;
    };
    // Among the cases, five hits on a stack of two take both defenders with nothing left to
    // assign, and the casualty line holds one entry, the stack. Three submarine hits on a fighter
    // and a battleship leave one hit to assign, and it goes on the ship. When the only target is a
    // plane, a submarine's hit is lost.
    const Case cases[] = {
        {"three submarine hits on a fighter and a battleship: one, on the ship",
         {"2~1~10~0~0~0~0~False", "6~1~10~0~0~0~0~False"},
         {"4~0~10~0~0~0~0~False", "4~0~10~0~0~0~0~False", "4~0~10~0~0~0~0~False"}, {1, 1, 1}, 1, 1, -1, 0},
        {"five hits on two units take both, with no click",
         {"0~1~11~0~0~0~0~False~~2"}, {"0~0~11~0~0~0~0~False~~5"}, {1, 1, 1, 1, 1}, 0, 0, -1, 1},
        {"two submarine hits sink two transports outright",
         {"5~1~10~0~0~0~0~False~~0~False~False", "5~1~10~0~0~0~0~False~~0~False~False"},
         {"4~0~10~0~0~0~0~False", "4~0~10~0~0~0~0~False"}, {1, 1}, 0, 0, BattRslt::attackerWinsOutright, 0},
        {"fighters sink submarines that cannot fire back",
         {"4~1~10~0~0~0~0~False", "4~1~10~0~0~0~0~False"},
         {"2~0~10~0~0~0~0~False", "2~0~10~0~0~0~0~False"}, {1, 1}, 0, 0, BattRslt::attackerWinsOutright, 0},
        {"submarine hits with only planes to hit are lost",
         {"2~1~10~0~0~0~0~False"}, {"4~0~10~0~0~0~0~False", "6~0~10~0~0~0~0~False"}, {1, 6}, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The attackers come first, so they get the lowest unit ids.
        QStringList all = c.attackers;
        all += c.defenders;
        place(all);
        // The zone is the third field of the first attacker's string.
        const int where = c.attackers[0].split('~')[2].toInt();
        Battle& b = open(where, Powers::soviet);
        roll(CS::attackerFire, c.pips);
        EXPECT_EQ(b.attackHits, c.attackHits) << c.name;
        EXPECT_EQ(b.subHits, c.subHits) << c.name;
        EXPECT_EQ(b.outcome, c.outcome) << c.name;
        EXPECT_EQ(b.casualties.size(), c.onTheLine) << c.name;
    }
}

// The fighter attacks two submarines, which cannot hit air, so the defence cannot fire. A hit on
// one of them removes it from the game at once.
TEST_F(Battles, AHitOnASubmarineThatCannotFireBackSinksIt) {
    place({"2~0~10~0~0~0~0~False", "4~1~10~0~0~0~0~False", "4~1~10~0~0~0~0~False"});
    Battle& b = open(10, Powers::soviet);
    EXPECT_TRUE(b.cantDefend());
    roll(CS::attackerFire, {1});
    ASSERT_EQ(b.attackHits, 1);
    ASSERT_TRUE(b.chooseCasualty(unit(2)));
    EXPECT_FALSE(game().allUnits.contains(unit(2))) << "no casualty line for it";
    EXPECT_EQ(game().combatStatus, CS::defenderFire) << "the defence that cannot fire is passed over";
}

// A stack of 3 takes each hit as one unit. After the n-th choice, 3 - n stay on the board, the
// stack on the casualty line holds n, and 3 - n hits are left. The third choice removes the board
// stack, so its count is checked only for the first two.
TEST_F(Battles, AStackTakesItsHitsOneUnitAtATime) {
    place({"0~0~11~0~0~0~0~False~~3", "0~1~11~0~0~0~0~False~~3", "1~1~11~0~0~0~0~False"});
    Battle& b = open(11, Powers::soviet);
    roll(CS::attackerFire, {1, 1, 1});
    ASSERT_EQ(b.attackHits, 3);
    auto stack = std::static_pointer_cast<LandUnit>(unit(2));
    for (int taken = 1; taken <= 3; ++taken) {
        ASSERT_TRUE(b.chooseCasualty(stack)) << taken;
        if (taken < 3) {
            EXPECT_EQ(stack->count, 3 - taken);
        }
        ASSERT_EQ(b.casualties.size(), 1);
        EXPECT_EQ(std::static_pointer_cast<LandUnit>(b.casualties[0])->count, taken);
        EXPECT_EQ(b.attackHits, 3 - taken);
    }
    // With no hit left, the tank cannot be chosen, and Defend is enabled.
    EXPECT_FALSE(game().allUnits.contains(stack)) << "the last one joined the stack on the line";
    EXPECT_FALSE(b.chooseCasualty(unit(3))) << "no hit left to take";
    EXPECT_TRUE(b.buttons[Battle::defendButton].enabled);
}

// Of the two fighters, the one with 3 moves used is lost even though fighter 1 was clicked, and
// fighter 1 stays an attacker. The bomber, with 4 moves used, is not considered.
TEST_F(Battles, ThePlaneWithTheMostMovesUsedIsLost) {
    place({"2~0~11~0~0~0~1~False", "2~0~11~0~0~0~3~False", "3~0~11~0~0~0~4~False", "0~1~11~0~0~0~0~False~~3"});
    Battle& b = open(11, Powers::soviet);
    roll(CS::attackerFire, {6, 6, 6});
    roll(CS::defenderFire, {1, 6, 6});
    ASSERT_EQ(b.defenseHits, 1);
    ASSERT_TRUE(b.chooseCasualty(unit(1)));
    EXPECT_TRUE(b.isAttacker(*unit(1)));
    EXPECT_FALSE(game().allUnits.contains(unit(2))) << "the fighter with 3 moves used goes";
    EXPECT_TRUE(b.isAttacker(*unit(3))) << "a bomber is no fighter";
}

// --- Buttons and the order of a battle.

TEST_F(Battles, ADefenderWithNothingToFireAtStillFiresFirst) {
    // A transport attacking a submarine has nothing to roll, so Attack stays off and Defend is
    // offered at once.
    place({"5~0~10~0~0~0~0~False~~0~False~False", "4~1~10~0~0~0~0~False"});
    Battle& b = open(10, Powers::soviet);
    EXPECT_TRUE(b.cantAttack());
    EXPECT_FALSE(b.buttons[Battle::attackButton].enabled);
    EXPECT_TRUE(b.buttons[Battle::defendButton].pressable());
    EXPECT_FALSE(b.roll(CS::attackerFire)) << "transports throw no dice";
}

// The attack came only from zone 5, which is made German and holds a unit of the defenders' owner.
// No retreat zone is left, so after a round of misses only Attack is offered.
TEST_F(Battles, NoRetreatWhereNoZoneTakesTheUnits) {
    place({"0~0~11~0~0~0~0~False", "0~1~11~0~0~0~0~False~~3", "0~1~5~0~0~0~0~False"});
    zone(11)->invadedFrom = {zone(5)};
    zone(5)->owner = Powers::germany;
    Battle& b = open(11, Powers::soviet);
    roll(CS::attackerFire, {6});
    roll(CS::defenderFire, {6, 6, 6});
    EXPECT_TRUE(b.retreatZones().isEmpty());
    EXPECT_FALSE(b.buttons[Battle::retreatButton].enabled);
    EXPECT_TRUE(b.buttons[Battle::attackButton].pressable());
}

// The seed fixes the local dice. Defence is refused before the attack. The attack throws 2 dice
// for the stack of 2, each resting on a result face. The roll is finished when roll() returns, and
// the close box is gone.
TEST_F(Battles, ALocalRollDecidesItsOwnDice) {
    place({"0~0~11~0~0~0~0~False~~2", "0~1~11~0~0~0~0~False"});
    StandardGlobals::seedRandom(7);
    Battle& b = open(11, Powers::soviet);
    EXPECT_FALSE(b.roll(CS::defenderFire)) << "not offered yet";
    ASSERT_TRUE(b.roll(CS::attackerFire));
    ASSERT_EQ(b.dice().size(), 2);
    for (const auto& die : b.dice()) EXPECT_TRUE(Die::isResultFace(die->restingIndex, false));
    EXPECT_FALSE(b.rolling());
    EXPECT_FALSE(b.dismissBoxShown) << "the close box goes with the first roll";
}

// Closing before the first roll with another zone named moves the board to that zone in set-up.
// Both battles stay pending, in their order. Closing again with no zone still leaves both pending.
TEST_F(Battles, PuttingABattleAsideKeepsItPending) {
    place({"0~0~11~0~0~0~0~False", "0~1~11~0~0~0~0~False", "0~0~5~0~0~0~0~False", "0~1~5~0~0~0~0~False"});
    game().conflictZones = {zone(11), zone(5)};
    Battle& b = open(11, Powers::soviet);
    ASSERT_TRUE(b.dismissOrReset(zone(5)));
    EXPECT_EQ(game().conflictZones, (QVector<std::shared_ptr<MapZone>>{zone(11), zone(5)}));
    EXPECT_EQ(battle().zone, zone(5));
    EXPECT_EQ(game().combatStatus, CS::setUp);
    ASSERT_TRUE(battle().dismissOrReset(nullptr));
    EXPECT_EQ(game().conflictZones.size(), 2);
}

// Switching zones clears both withdrawal zones. The battle that follows saves, restores, and saves
// again to the same bytes.
TEST_F(Battles, TheNextBattleKeepsNoSubmarineWayOutOfTheLastOne) {
    // Zones a submarine withdrew to from the battle before are no way out of
    // this one, and would make its saved game unreadable.
    place({"0~0~11~0~0~0~0~False", "0~1~11~0~0~0~0~False", "0~0~5~0~0~0~0~False", "0~1~5~0~0~0~0~False"});
    game().conflictZones = {zone(11), zone(5)};
    Battle& b = open(11, Powers::soviet);
    b.attackingSubWithdrawalZone = zone(8);
    b.defendingSubWithdrawalZone = zone(10);
    ASSERT_TRUE(b.dismissOrReset(zone(5)));
    EXPECT_EQ(battle().attackingSubWithdrawalZone, nullptr);
    EXPECT_EQ(battle().defendingSubWithdrawalZone, nullptr);
    roll(CS::attackerFire, {6});
    roll(CS::defenderFire, {6});
    const QByteArray file = saved();
    NiceMemoryBlock block(file);
    ASSERT_NO_THROW(game().restore(block, false));
    EXPECT_EQ(saved(), file);
}

// Closed before the first roll, the battle stays pending. Reopened, the attack roll decides it as
// an outright win against no defenders.
TEST_F(Battles, ABattleWithNobodyDefendingIsFoughtNotDropped) {
    place({"0~0~11~0~0~0~0~False"});
    Battle& b = open(11, Powers::soviet);
    ASSERT_TRUE(b.defenders.isEmpty());
    ASSERT_TRUE(b.dismissOrReset(nullptr));
    EXPECT_TRUE(game().conflictZones.contains(zone(11))) << "closed before the first roll, it stays pending";
    Battle& again = Battle::open(zone(11));
    ASSERT_TRUE(again.roll(CS::attackerFire));
    EXPECT_EQ(again.outcome, BattRslt::attackerWinsOutright);
    EXPECT_EQ(zone(11)->owner, Powers::soviet) << "an outright win takes the zone too";
}

// addOrDropBombarder toggles the battleship. Dropping it hides Bombard and offers Attack, and
// adding it back reverses that. After the bombardment roll the toggle is refused.
TEST_F(Battles, TakingABombarderOutGivesBackTheAttack) {
    place({"0~0~11~0~0~0~1~False", "6~0~8~0~0~0~1~False", "0~1~11~0~0~0~0~False"});
    zone(11)->amphibAssaultFrom = {zone(8)};
    Battle& b = open(11, Powers::soviet);
    ASSERT_TRUE(b.addOrDropBombarder(unit(2)));
    EXPECT_TRUE(b.bombarders.isEmpty());
    EXPECT_FALSE(b.buttons[Battle::bombardButton].shown);
    EXPECT_TRUE(b.buttons[Battle::attackButton].pressable());
    ASSERT_TRUE(b.addOrDropBombarder(unit(2)));
    EXPECT_TRUE(b.buttons[Battle::bombardButton].pressable());
    EXPECT_FALSE(b.buttons[Battle::attackButton].shown);
    roll(CS::bombardment, {6});
    EXPECT_FALSE(b.addOrDropBombarder(unit(2))) << "only before the first roll";
}

// --- Saving.

TEST_F(Battles, ABattleSavedAtEveryStepComesBackTheSame) {
    place({"0~0~11~0.1~0.1~0~1~False~~2", "6~0~8~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~3",
           "1~1~11~0.1~0.1~0~0~False"});
    zone(11)->invadedFrom = {zone(8)};
    zone(11)->amphibAssaultFrom = {zone(8)};
    open(11, Powers::soviet);
    // Records the step, the buttons, the hits left and the casualty count, then restores from the
    // saved bytes. It requires the same save bytes and the same state, so every stage of the
    // battle must round-trip exactly.
    auto roundTrip = [&](const char* step) {
        const QByteArray before = saved();
        const int status = game().combatStatus;
        const auto buttons = battle().buttons;
        const int hits = battle().hitsLeft();
        const auto casualties = battle().casualties.size();
        NiceMemoryBlock block(before);
        game().restore(block, false);
        ASSERT_TRUE(Battle::current()) << step;
        EXPECT_EQ(saved(), before) << step;
        EXPECT_EQ(game().combatStatus, status) << step;
        EXPECT_EQ(battle().hitsLeft(), hits) << step;
        EXPECT_EQ(battle().casualties.size(), casualties) << step;
        for (int i = 0; i < Battle::buttonCount; ++i) {
            EXPECT_EQ(battle().buttons[i].enabled, buttons[i].enabled) << step << " button " << i;
            // While the bombardment's hits are chosen a restored board already
            // shows "Attack" in the bombardment's place.
            if (status != CS::bombardment || hits == 0) {
                EXPECT_EQ(battle().buttons[i].shown, buttons[i].shown) << step << " button " << i;
            }
        }
    };
    // The steps follow one battle through the bombardment, the attack and the defence, each with
    // its hit pending and then assigned, and end with a defender win.
    roundTrip("set up");
    roll(CS::bombardment, {1});
    roundTrip("bombardment's hit pending");
    ASSERT_TRUE(battle().chooseCasualty(unit(4)));
    roundTrip("after the bombardment");
    roll(CS::attackerFire, {1, 6});
    roundTrip("attacker's hit pending");
    ASSERT_TRUE(battle().chooseCasualty(unit(3)));
    roundTrip("after the attack");
    roll(CS::defenderFire, {1, 6, 6, 6});
    roundTrip("defender's hit pending");
    ASSERT_TRUE(battle().chooseCasualty(unit(1)));
    roundTrip("after the defence");
    roll(CS::attackerFire, {6});
    roll(CS::defenderFire, {1, 1});
    EXPECT_EQ(battle().outcome, BattRslt::defenderWins);
    roundTrip("decided");
}

// Restored while the bombardment's hit waits, the battle still offers Attack once that hit is
// assigned.
TEST_F(Battles, ABattleRestoredWithTheBombardmentsHitsPendingCanStillAttack) {
    place({"0~0~11~0.1~0.1~0~1~False", "6~0~8~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~3"});
    zone(11)->amphibAssaultFrom = {zone(8)};
    open(11, Powers::soviet);
    roll(CS::bombardment, {1});
    NiceMemoryBlock block(saved());
    game().restore(block, false);
    ASSERT_TRUE(battle().chooseCasualty(unit(3)));
    EXPECT_TRUE(battle().buttons[Battle::attackButton].pressable());
}

TEST_F(Battles, AWithdrawnSubmarineKeepsTheFacingItsMoveGaveIt) {
    place({"4~1~10~0.1~0.1~0~1~False", "5~2~10~0.1~0.1~0~0~False~~0~False~False", "4~2~10~0.1~0.1~0~0~False"});
    zone(10)->invadedFrom = {zone(8)};
    Battle& b = open(10, Powers::germany);
    roll(CS::attackerFire, {6});
    roll(CS::defenderFire, {6, 6});
    ASSERT_TRUE(b.waiveSubWithdrawal());
    // The move to the Baltic (west of the North Sea) ended heading up.
    BrimholtGlobals::map = QImage(1000, 500, QImage::Format_RGB32);
    auto sub = std::static_pointer_cast<Submarine>(unit(3));
    sub->setIcon(2, false);
    sub->moveToZone(zone(8), zone(8)->basePoint[0], nullptr);
    BrimholtGlobals::map = QImage();
    EXPECT_EQ(b.defendingSubWithdrawalZone, zone(8));
    EXPECT_EQ(sub->facing, 2) << "an ordinary move: no turn of its own after it";
}

// Setting the status by hand leaves the bombarders untouched. Restoring from that state still
// empties them and spends the battleship, and offers Attack.
TEST_F(Battles, ABattleSavedWhileTheBombardmentRollsRetiresItsBattleships) {
    place({"0~0~11~0.1~0.1~0~1~False", "6~0~8~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~3"});
    zone(11)->amphibAssaultFrom = {zone(8)};
    open(11, Powers::soviet);
    // The bombardment's dice are in the air: nothing is handled yet.
    game().combatStatus = CS::bombardment;
    NiceMemoryBlock block(saved());
    game().restore(block, false);
    auto ship = std::static_pointer_cast<Battleship>(unit(2));
    EXPECT_TRUE(battle().bombarders.isEmpty());
    EXPECT_TRUE(ship->cantBombard) << "it may not bombard again this turn";
    EXPECT_EQ(ship->movesUsed, ship->range) << "nor move";
    EXPECT_TRUE(battle().buttons[Battle::attackButton].pressable());
}

// Cuts the battle's block from the end of the saved game and writes damaged versions of it. Each
// must make game().read throw, and the save must still be byte for byte what it was, so a failed
// read changes nothing.
TEST_F(Battles, DamagedBattleBlocksAreRefusedWhole) {
    place({"0~0~11~0.1~0.1~0~1~False~~2", "0~1~11~0.1~0.1~0~0~False~~3", "4~1~8~0~0~0~0~False"});
    open(11, Powers::soviet);
    roll(CS::attackerFire, {1, 6});
    ASSERT_EQ(battle().attackHits, 1);
    const QByteArray file = saved();
    NiceMemoryBlock blockOut;
    battle().save(blockOut);
    const QByteArray good = blockOut.allData();
    const QByteArray head = file.left(file.size() - good.size());
    // zone, active defender, attack hits, defense hits, submarine hits, then the log.
    const QByteArray log = good.mid(10);
    auto block = [&](int zoneID, int defender, int attack, int defense, int sub, const QByteArray& tail) {
        NiceMemoryBlock b;
        for (int v : {zoneID, defender, attack, defense, sub}) b.writeShort(v);
        return b.allData() + tail;
    };
    const std::pair<const char*, QByteArray> damaged[] = {
        {"a zone off the map", block(99, 1, 1, 0, 0, log)},
        {"a zone with no battle pending", block(5, 1, 1, 0, 0, log)},
        {"an active defender who is no power", block(11, 7, 1, 0, 0, log)},
        {"more hits than defenders", block(11, 1, 4, 0, 0, log)},
        {"hits on the attackers before the defence", block(11, 1, 0, 1, 0, log)},
        {"more submarine hits than hits", block(11, 1, 1, 0, 2, log)},
        {"a log cut short", block(11, 1, 1, 0, 0, log.left(1))},
        {"bytes after the log", block(11, 1, 1, 0, 0, log + "x")},
    };
    NiceMemoryBlock whole(file);
    EXPECT_NO_THROW(game().read(whole)) << "the block as saved reads";
    for (const auto& [what, body] : damaged) {
        NiceMemoryBlock in(head + body);
        EXPECT_THROW(game().read(in), ReadError) << what;
        EXPECT_EQ(saved(), file) << what << ": the game is untouched";
    }
    // At the defender's fire: the withdrawal step and its zones are checked too.
    QByteArray fire = head;
    // The test rewrites the last byte of the head to defenderFire. The block is then read as saved
    // at the defender's fire, with three more shorts: the withdrawal step, the attacking
    // submarines' zone and the defending submarines' zone.
    fire[fire.size() - 1] = char(CS::defenderFire);
    auto atFire = [&](int step, int attackZone, int defenseZone, int defenseHits = 0) {
        NiceMemoryBlock b;
        for (int v : {11, 1, 0, defenseHits, 0, step, attackZone, defenseZone}) b.writeShort(v);
        return b.allData() + log;
    };
    // The accepted forms: no withdrawal with the defence gone to zone 8, and no withdrawal zones
    // with one defence hit pending.
    for (const QByteArray& body : {atFire(WS::none, -1, 8), atFire(WS::none, -1, -1, 1)}) {
        NiceMemoryBlock fine(fire + body);
        EXPECT_NO_THROW(game().read(fine));
    }
    const std::pair<const char*, QByteArray> damagedAtFire[] = {
        {"a withdrawal step beyond the last", atFire(9, -1, -1)},
        {"a withdrawal onto land", atFire(WS::none, 5, -1)},
        {"a withdrawal to a zone out of reach", atFire(WS::none, -1, 10)},
        {"a withdrawal before the attackers take their hits", atFire(WS::attackerOnly, -1, -1, 1)},
        {"a hit for every attacker still to be taken", atFire(WS::none, -1, -1, 2)},
    };
    for (const auto& [what, body] : damagedAtFire) {
        NiceMemoryBlock in(fire + body);
        EXPECT_THROW(game().read(in), ReadError) << what;
    }
}

// --- Message bodies.

TEST_F(Battles, BadMessageBodiesAreRefusedAndChangeNothing) {
    // Each bad body must throw a ReadError and leave the saved game and the board exactly as they
    // were. The good bodies then go through on the same battle.
    place({"0~0~11~0.1~0.1~0~1~False~~2", "6~0~8~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~3",
           "2~1~11~0.1~0.1~0~0~False"});
    zone(11)->amphibAssaultFrom = {zone(8)};
    zone(11)->invadedFrom = {zone(8)};
    Battle& b = open(11, Powers::soviet);
    using Receive = std::function<void(Battle&, const QByteArray&)>;
    const Receive dice = [](Battle& x, const QByteArray& body) { x.receiveRoll(body); };
    const Receive casualty = [](Battle& x, const QByteArray& body) { x.receiveCasualtyChoice(body); };
    const Receive retreat = [](Battle& x, const QByteArray& body) { x.receiveRetreat(body); };
    const Receive bombarder = [](Battle& x, const QByteArray& body) { x.receiveBombarder(body); };
    const Receive next = [](Battle& x, const QByteArray& body) { x.receiveDismissOrReset(body); };
    const Receive waiver = [](Battle& x, const QByteArray& body) { x.receiveWaiver(body, nullptr); };
    struct Case {
        const char* what;
        Receive receive;
        QByteArray body;
    };
    const Case cases[] = {
        {"a roll of no step", dice, bytes({0, 5, 0, 0})},
        {"a roll with no dice", dice, bytes({0, 2})},
        {"a roll with too few dice", dice, bytes({0, 3, 0, 0})},
        {"a roll with too many dice", dice, bytes({0, 2, 0, 0, 0, 0})},
        {"a roll on a defender's face", dice, bytes({0, 2, 0, 30})},
        {"a roll of odd length", dice, bytes({0, 2, 0})},
        {"a casualty while no hit is pending", casualty, "3"},
        {"a casualty that is not a number", casualty, "3x"},
        {"a casualty with more fields", casualty, "3,4"},
        {"a retreat before any roll", retreat, "8"},
        {"a retreat to no zone", retreat, "-4"},
        {"a bombarder that is no battleship", bombarder, "1"},
        {"a bombarder that is no unit", bombarder, "77"},
        {"a next battle that is not pending", next, "5"},
        {"a next battle that is the one on the board", next, "11"},
        {"a next battle off the map", next, "400"},
        {"a next battle with a blank", next, " 8"},
        {"a waiver with words", waiver, "x"},
        {"a waiver when nobody decides", waiver, ""},
    };
    for (const Case& c : cases) {
        const QByteArray before = saved();
        EXPECT_THROW(c.receive(b, c.body), ReadError) << c.what;
        EXPECT_EQ(saved(), before) << c.what;
        ASSERT_EQ(Battle::current(), &b) << c.what;
    }
    // And the good ones go through.
    EXPECT_NO_THROW(bombarder(b, "2"));
    EXPECT_TRUE(b.bombarders.isEmpty());
    EXPECT_NO_THROW(dice(b, BattleMessages::encodeDiceResults(CS::attackerFire, {0, 0})));
    ASSERT_EQ(b.attackHits, 2);
    EXPECT_NO_THROW(casualty(b, "3,"));
    EXPECT_EQ(b.attackHits, 1);
}

// Without a battle, a dice message throws and opens no board. A chat message is refused as not a
// game message. Once a battle is open, the same dice body applies.
TEST_F(Battles, BattleMessagesNeedABattleOnTheBoard) {
    place({"0~0~11~0~0~0~0~False", "0~1~11~0~0~0~0~False"});
    EXPECT_THROW(GameMessageApply::apply(game(), nullptr, GM::diceResults, bytes({0, 3, 0, 0})), ReadError);
    EXPECT_EQ(Battle::current(), nullptr) << "no board is made for it";
    EXPECT_THROW(GameMessageApply::apply(game(), nullptr, GM::chat, "hello"), ReadError) << "not a game message";
    open(11, Powers::soviet);
    EXPECT_NO_THROW(GameMessageApply::apply(game(), nullptr, GM::diceResults, bytes({0, 3, 0, 0})));
    EXPECT_EQ(battle().outcome, -1);
    EXPECT_TRUE(battle().buttons[Battle::defendButton].enabled) << "the one defender is behind the line";
}

// A battleship dropped before the attack stays out of the bombarders after a restore. The restored
// save is identical, and the attack can go on after the defence.
TEST_F(Battles, ABattleshipLeftOutOfTheBombardmentStaysOutWhenRestored) {
    place({"0~0~11~0.1~0.1~0~1~False", "6~0~8~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~3"});
    zone(11)->amphibAssaultFrom = {zone(8)};
    Battle& b = open(11, Powers::soviet);
    ASSERT_TRUE(b.addOrDropBombarder(unit(2)));
    roll(CS::attackerFire, {6});
    const QByteArray file = saved();
    NiceMemoryBlock block(file);
    game().restore(block, false);
    EXPECT_TRUE(battle().bombarders.isEmpty());
    EXPECT_EQ(saved(), file);
    roll(CS::defenderFire, {6, 6, 6});
    EXPECT_TRUE(battle().buttons[Battle::attackButton].pressable()) << "the attack goes on";
}

TEST_F(Battles, TheNextBattleFollowsADecidedOneOnAFreshBoard) {
    // With jet power, the board in Poland opens with 5 columns. In Karelia, the next board opens
    // with 4.
    power(Powers::germany)->advances = {Weaps::jetPower};
    place({"0~0~11~0~0~0~0~False", "2~1~11~0~0~0~0~False", // poland: a jet fighter defends at 5
           "0~0~5~0~0~0~0~False", "0~1~5~0~0~0~0~False",   // karelia
           "4~0~8~0~0~0~0~False", "4~1~8~0~0~0~0~False"}); // the baltic
    game().conflictZones = {zone(5), zone(11), zone(8)};
    Battle& b = open(11, Powers::soviet);
    EXPECT_EQ(b.numCols, 5);
    // A decided battle is the only one that can pass the board on, and it can only pass to another
    // pending zone.
    EXPECT_FALSE(b.dismissOrReset(zone(11))) << "not the battle on the board";
    roll(CS::attackerFire, {6});
    EXPECT_FALSE(b.dismissOrReset(zone(5))) << "not in the middle of a battle";
    roll(CS::defenderFire, {1});
    ASSERT_TRUE(b.decided());
    // The decided zone leaves the pending list while the rest keep their order. The fresh board
    // starts undecided, in set-up, with its close box shown.
    ASSERT_TRUE(b.dismissOrReset(zone(5)));
    EXPECT_EQ(game().conflictZones, (QVector<std::shared_ptr<MapZone>>{zone(5), zone(8)}));
    EXPECT_FALSE(zone(11)->seaBattleHappened) << "a land battle";
    EXPECT_EQ(battle().zone, zone(5));
    EXPECT_EQ(battle().numCols, 4);
    EXPECT_EQ(battle().outcome, -1);
    EXPECT_EQ(game().combatStatus, CS::setUp);
    EXPECT_TRUE(battle().dismissBoxShown);
    roll(CS::attackerFire, {1});
    roll(CS::defenderFire, {6});
    ASSERT_TRUE(battle().dismissOrReset(zone(8)));
    EXPECT_EQ(game().conflictZones, (QVector<std::shared_ptr<MapZone>>{zone(8)}));
    roll(CS::attackerFire, {1});
    ASSERT_TRUE(battle().decided());
    ASSERT_TRUE(battle().dismissOrReset(nullptr));
    // Only the sea battle in zone 8 marks its zone, and the pending list ends empty with no board.
    EXPECT_TRUE(zone(8)->seaBattleHappened);
    EXPECT_TRUE(game().conflictZones.isEmpty());
    EXPECT_EQ(Battle::current(), nullptr);
}

class BattleTestAccess {
public:
    // Lets the table test below run setSubWithdrawalStatus directly on a battle whose status it
    // has set by hand.
    static void evaluateWithdrawal(Battle& battle) { battle.setSubWithdrawalStatus(); }
};

// Each row sets the stage, chooses a German submarine or a battleship as the attacker, and opens
// or closes the defender's way out. It then runs one evaluation. From none, the stage goes to
// attackerOnly, attackerFirst or defenderDecides. attackerOnly and defenderDone stay as they are.
// attackerFirst without an attacking submarine moves to defenderDecides. defenderDecides with no
// way out ends at defenderDone.
TEST_F(Battles, TheWithdrawalStageMovesByItsTable) {
    struct Case {
        int before;
        bool attackingSub, defenderMayGo;
        int after;
    };
    const Case cases[] = {
        {WS::none, false, false, WS::none},
        {WS::none, true, false, WS::attackerOnly},
        {WS::none, true, true, WS::attackerFirst},
        {WS::none, false, true, WS::defenderDecides},
        {WS::attackerOnly, true, true, WS::attackerOnly},
        {WS::defenderDone, false, true, WS::defenderDone},
        {WS::attackerFirst, true, true, WS::attackerFirst},
        {WS::attackerFirst, false, true, WS::defenderDecides},
        {WS::attackerFirst, true, false, WS::attackerFirst},
        {WS::defenderDecides, false, true, WS::defenderDecides},
        {WS::defenderDecides, true, false, WS::defenderDone},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The north sea 10; its one sea neighbour is the baltic 8.
        place({c.attackingSub ? "4~1~10~0~0~0~0~False" : "6~1~10~0~0~0~0~False", "4~2~10~0~0~0~0~False",
               "6~2~10~0~0~0~0~False"});
        // A sea battle already fought in zone 8 closes the defender's one way out; that is how
        // defenderMayGo is set.
        zone(8)->seaBattleHappened = !c.defenderMayGo;
        Battle& b = open(10, Powers::germany);
        game().combatStatus = CS::defenderFire;
        b.withdrawStatus = c.before;
        BattleTestAccess::evaluateWithdrawal(b);
        EXPECT_EQ(b.withdrawStatus, c.after) << c.before << c.attackingSub << c.defenderMayGo;
    }
    // An attacker left with nothing but transports has no stage at all.
    TearDown();
    SetUp();
    place({"5~1~10~0~0~0~0~False~~0~False~False", "4~2~10~0~0~0~0~False"});
    Battle& b = open(10, Powers::germany);
    game().combatStatus = CS::defenderFire;
    b.withdrawStatus = WS::defenderDecides;
    BattleTestAccess::evaluateWithdrawal(b);
    EXPECT_EQ(b.withdrawStatus, WS::none);
}
