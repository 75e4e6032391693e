#pragma once
// The battle log's part of a battle: what the engine tells the log, step by
// step, and the log's own record at the end of the saved battle block.
//
// The engine owns one log per battle (Battle::log) and calls it at each step
// of the narration. This base keeps only what the saved block needs: the
// rows as the file held them (written back unchanged), the outcome and the
// had-hits flag. The battle log's narration subclasses it and installs its
// own maker with BattleLog::setMaker.
//
// The log block: the rows' upper bound (short, -1 for none), each row (six
// shorts: top, height, smallY, red, green, blue; then two texts, each a
// length byte and its UTF-8 bytes), then the outcome (short) once the battle
// is decided, else the had-hits flag (one byte).
#include <QByteArray>
#include <functional>
#include <memory>

class Battle;
class MapZone;
class NiceMemoryBlock;

class BattleLog {
public:
    virtual ~BattleLog() = default;

    // A new battle on the board (logWindow.initialize).
    virtual void initialize(Battle& battle);
    // A roll has started (logWindow.reportRollage).
    virtual void reportRollage(Battle& battle);
    // The roll's hits and what they achieve (logWindow.announceResults).
    virtual void announceResults(Battle& battle, int hits, int subHits, int effectiveHits, int effectiveSubHits,
                                 int targets);
    // Hits still to be chosen, or the next step (logWindow.updateStatus).
    virtual void updateStatus(Battle& battle, int hitsLeft, int subHits);
    // The battle is decided with a BattRslt (logWindow.declareVictory). The
    // engine has set the combat status and the outcome already.
    virtual void declareVictory(Battle& battle, int outcome);

    // Writes the log block; the engine's fields are already written.
    virtual void save(NiceMemoryBlock& out, const Battle& battle) const;
    // Reads and checks the log block of a game being read, and gives a decided
    // battle its outcome (Battle::outcome): a damaged block throws ReadError.
    // The game is not in progress yet; nothing is shown.
    virtual void restore(NiceMemoryBlock& in, Battle& battle);
    // The restored game is in play: the narration resumes with the restored
    // counters (or the outcome of a decided battle).
    virtual void restored(Battle& battle, int hitsLeft, int subHits) {}

    // The logs the engine makes; the default makes this base.
    static std::unique_ptr<BattleLog> make();
    static void setMaker(std::function<std::unique_ptr<BattleLog>()> maker);

    bool hadHits = false;

protected:
    // The rows as read from a saved game, the upper bound first; empty for a
    // log that was never saved (written as no rows).
    QByteArray keptRows;
};
