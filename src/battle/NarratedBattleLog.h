#pragma once
// The battle log's state: its rows, the three messages of its panel, and the
// few flags the narration keeps between calls. The battle (Battle::log)
// tells it every step (initialize, reportRollage, announceResults,
// updateStatus, declareVictory) on every machine; the log window only draws
// it and forwards clicks. The rows travel inside the saved battle block.
#include "battle/BattleNarration.h"
#include "battle/CombatLogEntry.h"

#include <QFont>
#include <QVector>
#include <memory>

class MapZone;
class NiceMemoryBlock;

class NarratedBattleLog {
public:
    // Panel layouts: the log canvas is this much shorter, and the panel this
    // much higher, while the end-of-battle buttons show.
    static constexpr int buttonsRoom = 30;
    static constexpr int logCanvasHeight = 274;

    // A new battle: the zone's name, no rows, the first message; the buttons
    // of the battle before go away.
    void initialize(const QString& zoneName, const BattleNarration::View& view);
    // The dice are rolling; localDefenders: a defender on the board plays here.
    void reportRollage(bool localDefenders);
    // The row of one roll.
    void announceResults(int combatStatus, int hits, int subHits, int effectiveHits, int effectiveSubHits,
                         int targets);
    // After a roll, a casualty choice or a withdrawal step: the casualty line
    // and what comes next, for this machine.
    void updateStatus(const BattleNarration::View& view, int hitsLeft, int subHits);
    // The outcome. Marks the battle decided and, where the turn is played,
    // checks the zone for stranded fighters and offers the end-of-battle
    // buttons (pendingBattles: battles of the turn still listed, this one
    // included).
    void declareVictory(int outcome, const BattleNarration::View& view, const std::shared_ptr<MapZone>& zone);
    // A battle was added to the turn's list while this one is shown; only the
    // machine whose turn it is offers buttons.
    void checkButtons(int combatStatus, bool turnIsLocal, int pendingBattles, bool strandedFightersPending);

    // Scrolling: the height of all rows, and moving them so the first row's
    // top is -value.
    int contentHeight() const;
    void scrollTo(int value);
    // The largest scroll value for a canvas height.
    int maxScroll(int canvasHeight) const;
    int canvasHeight() const { return buttonsShown ? logCanvasHeight - buttonsRoom : logCanvasHeight; }

    // The saved battle log block; combatStatus decides whether the outcome or
    // the had-hits flag closes it.
    void save(NiceMemoryBlock& out, int combatStatus) const;
    // Reads the block into a log of its own, checking every value; throws
    // ReadError and leaves this log untouched on a damaged block. The texts
    // are composed again by the caller (declareVictory or updateStatus).
    void restore(NiceMemoryBlock& block, int combatStatus, const QString& zoneName);

    // The zone's name in the header: one line, or split at the blank nearest
    // the middle, each line elided when it still does not fit; measured in
    // the bold face it is drawn in.
    static QString layoutZoneName(const QString& name, const QFont& font, int width);
    static QFont zoneNameFont();
    static constexpr int zoneNameWidth = 250;

    QVector<CombatLogEntry> theRows;
    QString zoneName; // as laid out for the header, CR between lines
    QString mainMsg;
    QString subMsg;
    QString casualtyMsg;
    bool localDefendersExisted = false;
    bool hadHits = false;
    int storedOutcome = 0;
    bool buttonsShown = false;
    BattleNarration::EndButtons buttons;

private:
    void addRow(const QString& mainText, const QString& smallText, bool counterattack);
};
