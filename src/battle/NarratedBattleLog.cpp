#include "battle/NarratedBattleLog.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cstdlib>

using namespace BattleNarration;

namespace {
// Far beyond any battle (one row a roll), small enough to read quickly.
constexpr int maxRows = 2000;
// The smallest a row record can be: six shorts and two empty texts.
constexpr int minRowBytes = 14;
// Far beyond any row (its height, and how far below its top the remark
// stands), and beyond any whole log, yet small enough that a log put back at
// the bottom still has every position a short.
constexpr int tallestRow = 1000;
constexpr int tallestLog = 30000;

// The rows of a saved log, as the log lays them out: one right under the
// other, each no taller than any row can be.
void checkLayout(const QVector<CombatLogEntry>& rows) {
    int total = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CombatLogEntry& row = rows[i];
        if (row.height > tallestRow) throw ReadError("A battle log row is taller than any row can be.");
        if (row.smallY < row.top || row.smallY - row.top > tallestRow)
            throw ReadError("A battle log row's remark stands outside its row.");
        if (i > 0 && row.top != rows[i - 1].top + rows[i - 1].height)
            throw ReadError("The battle log's rows do not follow one another.");
        total += row.height;
    }
    if (total > tallestLog) throw ReadError("The battle log is taller than any battle's.");
}
} // namespace

void NarratedBattleLog::initialize(const QString& name, const View& view) {
    zoneName = layoutZoneName(name, zoneNameFont(), zoneNameWidth);
    mainMsg = initialMessage(view.cantAttack, view.bombarding);
    theRows.clear();
    subMsg.clear();
    buttonsShown = false;
    buttons = {};
}

void NarratedBattleLog::reportRollage(bool localDefenders) {
    localDefendersExisted = localDefenders;
    hadHits = false;
    mainMsg = QStringLiteral("Rolling the dice…");
    casualtyMsg.clear();
    subMsg.clear();
}

void NarratedBattleLog::announceResults(int combatStatus, int hits, int subHits, int effectiveHits, int effectiveSubHits,
                                int targets) {
    const RowTexts row = rollRow(combatStatus, hits, subHits, effectiveHits, effectiveSubHits, targets);
    addRow(row.mainText, row.smallText, combatStatus == CS::defenderFire);
}

void NarratedBattleLog::addRow(const QString& mainText, const QString& smallText, bool counterattack) {
    const int top = theRows.isEmpty() ? 0 : theRows.last().top + theRows.last().height;
    theRows.append(CombatLogEntry(top, mainText, smallText, counterattack));
}

void NarratedBattleLog::updateStatus(const View& view, int hitsLeft, int subHits) {
    if (hitsLeft != 0) hadHits = true;
    mainMsg.clear();
    subMsg.clear();
    const Roles who = roles(view, hitsLeft, localDefendersExisted);
    if (hadHits && who.chooser)
        casualtyMsg = hitsLeft == -1 ? QStringLiteral("(Casualties have been removed.)")
                                     : QStringLiteral("Casualties left to remove: ") + QString::number(hitsLeft);
    if (hitsLeft >= 1) {
        if (who.chooser)
            subMsg = composeChooseInstructions(view.combatStatus, hitsLeft, subHits);
        else
            mainMsg = QStringLiteral("Waiting for casualties to be chosen…");
    } else if (!casualtyMsg.isEmpty()) {
        subMsg = composeStatusMsg(view, who.actor, hitsLeft == -1, true);
    } else {
        mainMsg = composeStatusMsg(view, who.actor, false, false);
    }
}

void NarratedBattleLog::declareVictory(int outcome, const View& view, const std::shared_ptr<MapZone>& zone) {
    storedOutcome = outcome;
    casualtyMsg.clear();
    const QString attacker = BrimholtGlobals::turnTaker ? BrimholtGlobals::turnTaker->countryName : QString();
    QString adjective;
    if (view.zoneOwner >= 0 && view.zoneOwner < Powers::count)
        adjective = BrimholtGlobals::country(view.zoneOwner)->adjective;
    mainMsg = outcomeMessage(outcome, view, attacker, adjective);
    subMsg = outcomeRemark(outcome, view, localDefendersExisted);
    if (BrimholtGlobals::game) BrimholtGlobals::game->combatStatus = CS::decided;
    if (!view.turnIsLocal) return;
    if (zone && (outcome == BattRslt::defenderWins || outcome == BattRslt::attackerRetreats))
        zone->strandedFighterCheck();
    const auto& game = BrimholtGlobals::game;
    buttons = endButtons(game ? int(game->conflictZones.size()) : 1, game && game->strandedFighterZone);
    buttonsShown = true;
}

void NarratedBattleLog::checkButtons(int combatStatus, bool turnIsLocal, int pendingBattles, bool strandedFightersPending) {
    // Only the machine whose turn it is shows buttons; a zone added there
    // while stranded fighters wait still leaves only the dismissal.
    if (combatStatus != CS::decided || !turnIsLocal || !buttonsShown) return;
    buttons = endButtons(pendingBattles, strandedFightersPending);
}

int NarratedBattleLog::contentHeight() const {
    if (theRows.isEmpty()) return 0;
    return theRows.last().top + theRows.last().height - theRows.first().top;
}

int NarratedBattleLog::maxScroll(int height) const { return std::max(0, contentHeight() - height); }

void NarratedBattleLog::scrollTo(int value) {
    if (theRows.isEmpty()) return;
    const int d = -value - theRows.first().top;
    for (auto& row : theRows) {
        row.top += d;
        row.smallY += d;
    }
}

void NarratedBattleLog::save(NiceMemoryBlock& out, int combatStatus) const {
    out.writeShort(int(theRows.size()) - 1);
    for (const auto& row : theRows) row.save(out);
    if (combatStatus >= CS::decided)
        out.writeShort(storedOutcome);
    else
        out.writeBoolean(hadHits);
}

void NarratedBattleLog::restore(NiceMemoryBlock& block, int combatStatus, const QString& name) {
    const int upper = block.readShort();
    if (upper < -1 || upper >= maxRows) throw ReadError("The battle log's number of rows is out of range.");
    if (int64_t(upper + 1) * minRowBytes > block.remaining()) throw ReadError("The battle log ends too early.");
    QVector<CombatLogEntry> rows;
    rows.reserve(upper + 1);
    for (int i = 0; i <= upper; ++i) rows.append(CombatLogEntry(block));
    // Rows laid out otherwise would be moved by the scroll below, and the
    // game would save to other bytes than it was read from.
    checkLayout(rows);
    int outcome = storedOutcome;
    bool hits = hadHits;
    if (combatStatus >= CS::decided) {
        outcome = block.readShort();
        if (outcome < BattRslt::attackerWins || outcome > BattRslt::defenderWithdraws)
            throw ReadError("The battle log's outcome is out of range.");
    } else {
        // Written as 0 or 1: any other byte is damage, not a second "true".
        const int mark = block.readByte();
        if (mark > 1) throw ReadError("The battle log's mark of hits is out of range.");
        hits = mark == 1;
    }
    // Everything is read: only now does the log change.
    zoneName = layoutZoneName(name, zoneNameFont(), zoneNameWidth);
    theRows = std::move(rows);
    mainMsg.clear();
    subMsg.clear();
    casualtyMsg.clear();
    buttonsShown = false;
    buttons = {};
    storedOutcome = outcome;
    hadHits = hits;
    if (combatStatus >= CS::decided) localDefendersExisted = false;
    // Rows are stored where they stood when the game was saved, maybe
    // scrolled; put them back at the bottom of the log whatever the scroll
    // bar did before.
    scrollTo(maxScroll(canvasHeight()));
}

QFont NarratedBattleLog::zoneNameFont() {
    QFont f(BrimholtGlobals::ui().contentFontFamily());
    f.setPixelSize(18);
    f.setBold(true);
    return f;
}

QString NarratedBattleLog::layoutZoneName(const QString& name, const QFont& font, int width) {
    const QFontMetricsF m(font);
    // A little room for the label's own margins.
    const double room = width - 5;
    if (m.horizontalAdvance(name) < room) return name;
    // Split at the blank nearest the middle; of two as near, the earlier.
    const qsizetype middle = name.size() / 2;
    qsizetype split = -1;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] != QLatin1Char(' ')) continue;
        if (split < 0 || std::abs(middle - (i + 1)) < std::abs(middle - (split + 1))) split = i;
    }
    const auto fit = [&](const QString& line) { return m.elidedText(line, Qt::ElideRight, room); };
    if (split <= 0) return fit(name);
    return fit(name.left(split)) + QChar(13) + fit(name.mid(split + 1));
}
