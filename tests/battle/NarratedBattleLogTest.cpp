// The battle log's rows, its panel messages step by step, and the log block
// saved with a battle.
#include "battle/NarratedBattleLog.h"
#include "core/BrimholtError.h"
#include "core/NiceMemoryBlock.h"
#include "support/WorldFixture.h"

#include <QFontMetricsF>
#include <vector>

using BattleNarration::View;

namespace {

// Fixture on the shared test world. sample() gives each test the same three-row log, and saved()
// turns any log into the exact bytes its save writes, so logs can be compared byte for byte.
class Log : public WorldFixture::World {
protected:
    // A log of a few rolls, the second row during the counterattack.
    NarratedBattleLog sample() {
        NarratedBattleLog log;
        // The log gets its zone name and an empty view before any roll. Rows are then appended in
        // the order their rolls are announced, so the defender's roll lands as the second row.
        log.initialize(QStringLiteral("Karelia S.S.R."), View{});
        log.announceResults(CS::attackerFire, 3, 0, 2, 0, 2);
        log.announceResults(CS::defenderFire, 1, 0, 1, 0, 4);
        log.announceResults(CS::attackerFire, 0, 0, 0, 0, 4);
        return log;
    }
    // The status is passed through to save because the block's tail depends on it. The damage
    // cases below show this: a mid-battle block ends in a one-byte mark of hits, and a decided
    // block ends in a two-byte outcome.
    static QByteArray saved(const NarratedBattleLog& log, int status) {
        NiceMemoryBlock out;
        log.save(out, status);
        return out.allData();
    }
};

// A one-line row without a remark has height 26 and the attack colour. A row whose text is wider
// than 263 pixels at the size-11 font, and that carries a remark, is 26 + 16 + 12 = 54 tall. With
// its top at 10, its remark sits at 10 + 50 = 60.
TEST_F(Log, RowsGrowWithTheirTexts) {
    const CombatLogEntry shortRow(0, QStringLiteral("Attacking forces score 1 hit!"), QString(), false);
    EXPECT_EQ(shortRow.height, 26);
    EXPECT_EQ(shortRow.myColor, CombatLogEntry::attackColor);
    const QString longText = QStringLiteral("Attacking forces score 4 hits (2 of which are by submarines)!");
    // This guard stops the test if the machine's font draws the long text no wider than 263
    // pixels, since the row would then not be the growing case the expectations below describe.
    ASSERT_GT(QFontMetricsF(CombatLogEntry::font(11)).horizontalAdvance(longText), 263);
    // The last argument chooses the colour. False gave the attack colour above, and true gives the
    // counterattack colour here.
    const CombatLogEntry longRow(10, longText, QStringLiteral("     (short remark!)"), true);
    EXPECT_EQ(longRow.height, 26 + 16 + 12);
    EXPECT_EQ(longRow.smallY, 10 + 50);
    EXPECT_EQ(longRow.myColor, CombatLogEntry::counterattackColor);
}

// Rows are laid out edge to edge, each top being the previous top plus its height. The colour
// follows the side that fired, so the third row, the attacker firing again, is back in the attack
// colour.
TEST_F(Log, RowsFollowEachOtherAndTheCounterattackKeepsItsColour) {
    NarratedBattleLog log = sample();
    ASSERT_EQ(log.theRows.size(), 3);
    EXPECT_EQ(log.theRows[1].top, log.theRows[0].top + log.theRows[0].height);
    EXPECT_EQ(log.theRows[1].myColor, CombatLogEntry::counterattackColor);
    EXPECT_EQ(log.theRows[2].myColor, CombatLogEntry::attackColor);
    EXPECT_FALSE(log.theRows[0].smallText.isEmpty()); // 3 hits, 2 effective
}

// Follows the panel's three messages through one roll. reportRollage sets the rolling message.
// updateStatus then clears it, fills the count of casualties left and tells the local defender
// what to do. A count of zero turns that instruction into the counterattack prompt.
TEST_F(Log, PanelMessagesThroughARollAndItsCasualties) {
    NarratedBattleLog log = sample();
    View v;
    v.combatStatus = CS::attackerFire;
    log.reportRollage(true);
    EXPECT_EQ(log.mainMsg, QStringLiteral("Rolling the dice…"));
    log.updateStatus(v, 2, 0);
    EXPECT_EQ(log.casualtyMsg, QStringLiteral("Casualties left to remove: 2"));
    EXPECT_EQ(log.subMsg, QStringLiteral("     Defender: Click on units to choose them as casualties."));
    EXPECT_TRUE(log.mainMsg.isEmpty());
    log.updateStatus(v, 0, 0);
    EXPECT_EQ(log.casualtyMsg, QStringLiteral("Casualties left to remove: 0"));
    EXPECT_EQ(log.subMsg, QStringLiteral("     Defender: Time to counterattack!"));

    // Another machine, whose player neither chooses nor acts, waits.
    View elsewhere = v;
    // With neither the defender nor the turn on this machine, no count is shown. The main message
    // instead names what is awaited: casualties while one remains, the counterattack once none do.
    elsewhere.activeDefenderLocal = false;
    elsewhere.turnIsLocal = false;
    log.reportRollage(false);
    log.updateStatus(elsewhere, 1, 0);
    EXPECT_EQ(log.mainMsg, QStringLiteral("Waiting for casualties to be chosen…"));
    EXPECT_TRUE(log.casualtyMsg.isEmpty());
    log.updateStatus(elsewhere, 0, 0);
    EXPECT_EQ(log.mainMsg, QStringLiteral("Waiting for counterattack…"));

    // Every defender taken by the engine itself.
    log.reportRollage(true);
    // A count of -1 reports that the casualties were taken without any click, and the
    // counterattack prompt follows just as it does after a count of 0.
    log.updateStatus(v, -1, 0);
    EXPECT_EQ(log.casualtyMsg, QStringLiteral("(Casualties have been removed.)"));
    EXPECT_EQ(log.subMsg, QStringLiteral("     Defender: Time to counterattack!"));
}

// Three battles are pending, zone 5 among them. A win declared on the turn player's machine sets
// the game's status to decided, shows the capture message, offers both Next and Skip, and leaves a
// 244-pixel canvas.
TEST_F(Log, OutcomeOnTheTurnPlayersMachineOffersTheButtons) {
    setTurn(Powers::germany);
    game().conflictZones = {WorldFixture::zone(5), WorldFixture::zone(0), WorldFixture::zone(6)};
    NarratedBattleLog log = sample();
    View v;
    v.whoseTurn = Powers::germany;
    v.zoneStartingOwner = Powers::soviet;
    v.zoneOwner = Powers::germany;
    log.declareVictory(BattRslt::attackerWins, v, WorldFixture::zone(5));
    EXPECT_EQ(game().combatStatus, CS::decided);
    EXPECT_EQ(log.mainMsg, QStringLiteral("Attacker (Germany) captures the territory!"));
    EXPECT_TRUE(log.buttonsShown);
    EXPECT_TRUE(log.buttons.next);
    EXPECT_TRUE(log.buttons.skip);
    EXPECT_EQ(log.canvasHeight(), 244);

    // Elsewhere the outcome shows, no button.
    NarratedBattleLog other = sample();
    v.turnIsLocal = false;
    // The same outcome on a machine whose turn is not local shows the message but no buttons.
    other.declareVictory(BattRslt::attackerWins, v, WorldFixture::zone(5));
    EXPECT_FALSE(other.buttonsShown);
    // A later check of the buttons on that machine still leaves Next off.
    other.checkButtons(CS::decided, false, 3, false);
    EXPECT_FALSE(other.buttons.next);

    // A battle added later: only where buttons show, and stranded fighters first.
    NarratedBattleLog alone = sample();
    v.turnIsLocal = true;
    // With zone 5 as the only pending battle, the decided log offers Dismiss instead of Next.
    game().conflictZones = {WorldFixture::zone(5)};
    alone.declareVictory(BattRslt::attackerWins, v, WorldFixture::zone(5));
    EXPECT_TRUE(alone.buttons.dismiss);
    // While the last flag is true, Dismiss stays and Next stays off. The same call with the flag
    // false turns Next on.
    alone.checkButtons(CS::decided, true, 2, true);
    EXPECT_TRUE(alone.buttons.dismiss);
    EXPECT_FALSE(alone.buttons.next);
    alone.checkButtons(CS::decided, true, 2, false);
    EXPECT_TRUE(alone.buttons.next);
}

// Each status saves the sample, restores it into an empty log, and expects the same rows back with
// the same texts, heights and colours.
TEST_F(Log, SavedMidBattleAndAfterTheDecisionToTheSameRowsAndBytes) {
    for (int status : {CS::attackerFire, CS::defenderFire, CS::decided}) {
        NarratedBattleLog log = sample();
        // Both fields are set away from their defaults, so the test can see which one comes back
        // at each status.
        log.hadHits = true;
        log.storedOutcome = BattRslt::defenderWins;
        const QByteArray bytes = saved(log, status);
        NarratedBattleLog back;
        NiceMemoryBlock in(bytes);
        back.restore(in, status, QStringLiteral("Karelia S.S.R."));
        // The restore must use up every byte of the block, leaving nothing behind for whatever
        // reads the stream next.
        EXPECT_TRUE(in.atEnd());
        ASSERT_EQ(back.theRows.size(), 3) << status;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(back.theRows[i].mainText, log.theRows[i].mainText);
            EXPECT_EQ(back.theRows[i].height, log.theRows[i].height);
            EXPECT_EQ(back.theRows[i].myColor, log.theRows[i].myColor);
        }
        // Saving the restored log must reproduce the bytes it was read from exactly.
        EXPECT_EQ(saved(back, status), bytes) << status;
        if (status == CS::decided)
            EXPECT_EQ(back.storedOutcome, BattRslt::defenderWins);
        else
            EXPECT_TRUE(back.hadHits);
    }
    NarratedBattleLog empty;
    // Even a log with no rows writes this fixed three-byte block.
    EXPECT_EQ(saved(empty, CS::attackerFire), QByteArray::fromHex("ffff00"));
}

// Saved tops are not kept. A restored log is laid out again from a top of 0 and then scrolled to
// its end, which moves nothing when the rows fit.
TEST_F(Log, ARestoredLogShowsItsFirstRowAndScrollsToItsEnd) {
    NarratedBattleLog log = sample();
    log.scrollTo(40); // saved while scrolled: tops negative
    ASSERT_LT(log.theRows[0].top, 0);
    NarratedBattleLog back;
    NiceMemoryBlock in(saved(log, CS::attackerFire));
    back.restore(in, CS::attackerFire, QStringLiteral("Poland"));
    EXPECT_EQ(back.theRows[0].top, 0); // three short rows fit: nothing to scroll
    EXPECT_EQ(back.theRows[1].top, back.theRows[0].height);

    NarratedBattleLog longLog;
    // Twenty rows are too many for the canvas, so after the restore the last row's bottom sits
    // exactly on the canvas's bottom edge.
    for (int i = 0; i < 20; ++i) longLog.announceResults(CS::attackerFire, 1, 0, 1, 0, 3);
    NarratedBattleLog longBack;
    NiceMemoryBlock in2(saved(longLog, CS::attackerFire));
    longBack.restore(in2, CS::attackerFire, QStringLiteral("Poland"));
    EXPECT_EQ(longBack.theRows.last().top + longBack.theRows.last().height, NarratedBattleLog::logCanvasHeight);
}

// The 200 ellipses take 600 bytes in UTF-8 and come back as 85 of them, 255 bytes. The text is cut
// between whole three-byte characters, never inside one.
TEST_F(Log, ALongTextIsCutAtACharacterBeforeItIsSaved) {
    NarratedBattleLog log;
    log.announceResults(CS::attackerFire, 1, 0, 1, 0, 3);
    log.theRows[0].mainText = QString(200, QChar(0x2026)); // 600 bytes of ellipses
    NarratedBattleLog back;
    NiceMemoryBlock in(saved(log, CS::attackerFire));
    back.restore(in, CS::attackerFire, QStringLiteral("Poland"));
    EXPECT_EQ(back.theRows[0].mainText, QString(85, QChar(0x2026)));
}

// Every damaged block below must throw ReadError with its case's message. The log it was read into
// must keep the bytes it had before.
TEST_F(Log, DamagedLogBlocksAreRefusedWhole) {
    const QByteArray good = saved(sample(), CS::attackerFire);
    const QByteArray decided = saved(sample(), CS::decided);
    const auto patched = [](QByteArray b, int at, QByteArray bytes) { return b.replace(at, bytes.size(), bytes); };
    // Where the second and third rows start: after the count and the rows before.
    const auto rowBytes = [](const CombatLogEntry& row) {
        NiceMemoryBlock out;
        row.save(out);
        return int(out.size());
    };
    const NarratedBattleLog three = sample();
    const int second = 2 + rowBytes(three.theRows[0]);
    const int third = second + rowBytes(three.theRows[1]);
    // Writes a value as two big-endian bytes, a negative value as its 16-bit form. For example,
    // 5000 becomes 13 88 and -1 becomes ff ff.
    const auto shortBytes = [](int v) { return QByteArray::fromHex(QByteArray::number(quint16(v), 16).rightJustified(4, '0')); };
    // Forty rows of a thousand pixels each, one under the other.
    NarratedBattleLog tall;
    // Tops run from -20000 in steps of 1000, so each row starts where the one before ends. Only
    // the total height, 40 rows × 1000 = 40000, is wrong.
    for (int i = 0; i < 40; ++i) {
        CombatLogEntry row(-20000 + 1000 * i, QStringLiteral("Attacking forces score 1 hit!"), QString(), false);
        row.height = 1000;
        tall.theRows.append(row);
    }
    const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
    // Overwrites bytes of the mid-battle block in place, keeping its length. The offsets used in
    // the cases put the first row's height at 4, its remark's position at 6, its colour parts at 8
    // and 12, and a byte of its text at 15.
    const auto at = [&](int offset, const QByteArray& bytes) { return patched(good, offset, bytes); };
    // Each refusal the player reads, with the damages that earn it.
    struct Damage {
        const char* what;
        QByteArray bytes;
    };
    const struct {
        const char* reason;
        std::vector<Damage> damages;
        int status = CS::attackerFire;
    } cases[] = {
        {"The battle log's number of rows is out of range.",
         {{"too few rows", hex("fffe00")}, {"too many rows", hex("7fff")}}},
        {"The data ends too soon.",
         {{"more rows than bytes", at(0, hex("0009"))}, {"cut short", good.left(good.size() - 1)}, {"empty", {}}}},
        {"The battle log ends too early.", {{"more rows than even the smallest fit", at(0, hex("0090"))}}},
        {"A battle log row's colour is out of range.",
         {{"a red of 300", at(8, hex("012c"))}, {"a blue below 0", at(12, hex("ffff"))}}},
        {"A battle log row has no height.", {{"a row without height", at(4, hex("0000"))}}},
        {"A battle log row's text is not UTF-8.", {{"a text that is not UTF-8", at(15, hex("ff"))}}},
        {"The battle log's mark of hits is out of range.",
         {{"a mark of hits of 2", at(good.size() - 1, hex("02"))}}},
        {"The battle log's outcome is out of range.",
         {{"an outcome of 6", patched(decided, decided.size() - 2, hex("0006"))}}, CS::decided},
        // Rows the log did not lay out would be moved on reading and saved
        // to other bytes.
        {"The battle log's rows do not follow one another.",
         {{"a row a pixel below the one before", at(second, shortBytes(three.theRows[1].top + 1))},
          {"a row over the one before", at(third, shortBytes(0))}}},
        {"A battle log row is taller than any row can be.", {{"a last row 5000 pixels tall", at(third + 2, shortBytes(5000))}}},
        {"A battle log row's remark stands outside its row.", {{"a remark above its row", at(6, shortBytes(-1))}}},
        {"The battle log is taller than any battle's.", {{"a log 40000 pixels tall", saved(tall, CS::attackerFire)}}},
    };
    // Each damage is read into a fresh sample log, so one refused read cannot affect the next.
    for (const auto& c : cases)
        for (const Damage& d : c.damages) {
            NarratedBattleLog log = sample();
            const QByteArray before = saved(log, c.status);
            NiceMemoryBlock in(d.bytes);
            try {
                log.restore(in, c.status, QStringLiteral("Poland"));
                ADD_FAILURE() << d.what << " was read";
            } catch (const ReadError& e) {
                EXPECT_STREQ(e.what(), c.reason) << d.what;
            }
            // Comparing the saved bytes before and after the read shows that a refused block
            // changed nothing in the log it was read into.
            EXPECT_EQ(saved(log, c.status), before) << d.what; // untouched
        }
}

// A name that fits in 250 pixels stays as it is. A wider name of several words is split at a space
// near its middle, with a carriage return between the halves. A single word too long to split is
// cut with an ellipsis until it is narrower than 250.
TEST_F(Log, ZoneNamesTooWideSplitNearTheMiddleOrAreElided) {
    const QFont f = NarratedBattleLog::zoneNameFont();
    EXPECT_EQ(NarratedBattleLog::layoutZoneName(QStringLiteral("Poland"), f, 250), QStringLiteral("Poland"));
    const QString split = NarratedBattleLog::layoutZoneName(QStringLiteral("Anglo-Egyptian Sudan Territory"), f, 250);
    EXPECT_EQ(split, QStringLiteral("Anglo-Egyptian") + QChar(13) + QStringLiteral("Sudan Territory"));
    const QString oneWord = NarratedBattleLog::layoutZoneName(QString(60, QLatin1Char('W')), f, 250);
    EXPECT_FALSE(oneWord.contains(QChar(13)));
    EXPECT_TRUE(oneWord.endsWith(QChar(0x2026)));
    EXPECT_LT(QFontMetricsF(f).horizontalAdvance(oneWord), 250);
}

} // namespace
