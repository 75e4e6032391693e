// Whole battles fought with no window, told by the battle log as players
// read it: the row of every roll, the panel after each step, the outcome.
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "battle/Die.h"
#include "core/NiceMemoryBlock.h"
#include "pieces/Unit.h"
#include "support/BattleFixture.h"
#include "support/WorldFixture.h"

#include <functional>

using namespace WorldFixture;

namespace {

using BattleDice::faceFor;

// Battles fought on the board without any window. rows() turns each log row into its main text,
// plus " | " and the remark when the row has one, so a whole battle's log compares as one list of
// strings.
class Told : public BattleOnTheBoard {
protected:
    static const NarratedBattleLog& log() { return battle().log; }
    static QStringList rows() {
        QStringList out;
        for (const auto& r : log().theRows) out << (r.smallText.isEmpty() ? r.mainText : r.mainText + " | " + r.smallText);
        return out;
    }
};

// One battle to tell: the units placed, whose turn it is, the zone, an optional step run before
// the battle opens, the fight itself, and the rows, main message and remark expected once it is
// decided.
struct Telling {
    const char* name;
    QStringList units;
    int turn;
    int zoneID;
    std::function<void()> prepare;
    std::function<void()> fight;
    QStringList rows;
    QString outcome;
    QString remark;
};

// Joins two lines with a carriage return, the break the log uses in its two-line messages.
QString cr(const char* a, const char* b) { return QString::fromUtf8(a) + QChar(13) + QString::fromUtf8(b); }

TEST_F(Told, EveryBattleIsToldStepByStep) {
    const Telling battles[] = {
        {"a land battle won outright by the attacker's fire",
         {"0~0~11~0.1~0.1~0~1~False~~2", "1~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"}, Powers::soviet, 11,
         [] { zone(11)->invadedFrom = {zone(5)}; },
         [] {
             EXPECT_EQ(log().mainMsg, QStringLiteral("Waiting for first attack…"));
             // Pips 1 and 3 hit and 6 misses, giving two hits. The single defender can take only
             // one of them, so the row gets its remark and the casualty is removed without a
             // click.
             roll(CS::attackerFire, {1, 6, 3});
             EXPECT_EQ(log().casualtyMsg, QStringLiteral("(Casualties have been removed.)"));
             EXPECT_EQ(log().subMsg, QStringLiteral("     Defender: Time to counterattack!"));
             roll(CS::defenderFire, {6});
         },
         {"Attacking forces score 2 hits! |      (Only 1 hit is actually effective, though, because there is only 1 "
          "defending unit to hit!)",
          "Defending forces counterattack and score 0 hits."},
         QStringLiteral("Attacker (USSR) captures the territory!"), QString()},
        {"a liberation", {"1~2~5~0.1~0.1~0~1~False", "0~1~5~0.1~0.1~0~0~False"}, Powers::britain, 5,
         [] { zone(5)->owner = Powers::germany; },
         [] {
             roll(CS::attackerFire, {1});
             roll(CS::defenderFire, {6});
         },
         {"Attacking forces score 1 hit!", "Defending forces counterattack and score 0 hits."},
         cr("Attacker (UK) liberates the territory", "(restoring it to Russian control)!"), QString()},
        {"planes alone fail to capture", {"2~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"}, Powers::soviet, 11,
         nullptr,
         [] {
             roll(CS::attackerFire, {1});
             roll(CS::defenderFire, {6});
         },
         {"Attacking forces score 1 hit!", "Defending forces counterattack and score 0 hits."},
         cr("Attacker (USSR) wins the battle,", "but fails to capture the territory!"), QString()},
        {"mutual annihilation", {"0~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"}, Powers::soviet, 11, nullptr,
         [] {
             roll(CS::attackerFire, {1});
             roll(CS::defenderFire, {1});
         },
         {"Attacking forces score 1 hit!", "Defending forces counterattack and score 1 hit!"},
         QStringLiteral("The battle ends in mutual annihilation!"),
         QStringLiteral("     Attacker: Since all of your remaining units have been destroyed by the defender's "
                        "counterattack, they have been automatically cleared from the battle board.")},
        {"the defender holds", {"0~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False"}, Powers::soviet, 11, nullptr,
         [] {
             roll(CS::attackerFire, {6});
             EXPECT_EQ(log().mainMsg, QStringLiteral("Defender: Time to counterattack!"));
             roll(CS::defenderFire, {1});
         },
         {"Attacking forces score 0 hits.", "Defending forces counterattack and score 1 hit!"},
         QStringLiteral("Defender wins the battle!"),
         QStringLiteral("     Attacker: Since all of your remaining units have been destroyed by the defender's "
                        "counterattack, they have been automatically cleared from the battle board.")},
        {"a submarine's hit at sea, chosen by a click",
         {"6~2~10~0.1~0.1~0~1~False", "2~2~10~0.1~0.1~0~1~False", "4~1~10~0.1~0.1~0~0~False",
          "5~1~10~0.1~0.1~0~0~False~~0~False~False"},
         Powers::britain, 10, nullptr,
         [] {
             // Both attacking pips hit, and the casualties are removed without a click. The
             // defenders' 6 misses and their 1 leaves one hit for the attacker to choose.
             roll(CS::attackerFire, {1, 1});
             EXPECT_EQ(log().casualtyMsg, QStringLiteral("(Casualties have been removed.)"));
             roll(CS::defenderFire, {6, 1});
             EXPECT_EQ(log().casualtyMsg, QStringLiteral("Casualties left to remove: 1"));
             EXPECT_EQ(log().subMsg, QStringLiteral("     Attacker: Click on sea units to choose them as casualties "
                                                    "of defending submarines."));
             // Clicks the battleship, which is the first attacker if it is a battleship, and
             // otherwise the last.
             battle().chooseCasualty(Battle::current()->attackers.first()->type == UnitTypes::battleship
                                         ? Battle::current()->attackers.first()
                                         : Battle::current()->attackers.last());
         },
         {"Attacking forces score 2 hits!", "One defending submarine scores a hit!"},
         QStringLiteral("Attacker (UK) wins the battle!"), QString()},
        {"a retreat", {"1~0~11~0.1~0.1~0~1~False", "0~1~11~0.1~0.1~0~0~False~~2"}, Powers::soviet, 11,
         [] { zone(11)->invadedFrom = {zone(5)}; },
         [] {
             roll(CS::attackerFire, {6});
             roll(CS::defenderFire, {6, 6});
             // Neither side hit, so the attacker is offered another attack or a retreat back to
             // zone 5, the zone set as invadedFrom.
             EXPECT_EQ(log().mainMsg, cr("Attacker: You may now either", "attack again or retreat."));
             battle().retreat(zone(5));
         },
         {"Attacking forces score 0 hits.", "Defending forces counterattack and score 0 hits."},
         QStringLiteral("Attacker retreats from the battle!"), QString()},
    };
    // Every battle starts from a fresh fixture. TearDown and SetUp are called by hand because all
    // the battles share one test.
    for (const Telling& t : battles) {
        TearDown();
        SetUp();
        place(t.units);
        // The extra step runs before open, so the invasion source or the zone's owner is already
        // set when the battle is set up.
        if (t.prepare) t.prepare();
        open(t.zoneID, t.turn);
        t.fight();
        ASSERT_TRUE(Battle::current()) << t.name;
        EXPECT_EQ(rows(), t.rows) << t.name;
        EXPECT_EQ(log().mainMsg, t.outcome) << t.name;
        EXPECT_EQ(log().subMsg, t.remark) << t.name;
        EXPECT_EQ(game().combatStatus, CS::decided) << t.name;
        EXPECT_TRUE(log().buttonsShown) << t.name;
        // Each of these battles is the only one pending, so the decided log offers Dismiss.
        EXPECT_TRUE(log().buttons.dismiss) << t.name << ": the only battle";
    }
}

// Saves the whole game after a roll that leaves casualties to choose, then restores it in place.
TEST_F(Told, TheLogOfABattleComesBackWithItsGame) {
    place({"0~0~11~0.1~0.1~0~1~False~~3", "0~1~11~0.1~0.1~0~0~False~~2"});
    open(11, Powers::soviet);
    roll(CS::attackerFire, {1, 6, 6});
    const QByteArray mid = game().savedGameBytes();
    const QStringList before = rows();
    const QString casualty = log().casualtyMsg;
    ASSERT_FALSE(casualty.isEmpty());
    NiceMemoryBlock in(mid);
    ASSERT_NO_THROW(game().restore(in, false));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(log().casualtyMsg, casualty);
    // Saving again after the restore yields the same bytes, so the log block and the game around
    // it come back exactly.
    EXPECT_EQ(game().savedGameBytes(), mid);
}

} // namespace
