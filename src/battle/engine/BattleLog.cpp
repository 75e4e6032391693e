/*
 * A base battle log that keeps only what a saved battle needs. restore validates the saved rows
 * and captures them byte for byte into keptRows, and save writes those same bytes back.
 * announceResults accumulates hadHits across one roll, and reportRollage clears it when a new roll
 * starts. save and restore write or read either the outcome or hadHits, chosen by the same
 * combat-status test, so the two must stay in step. make builds the log through the maker
 * installed with setMaker, or builds this base when none is installed.
 */
#include "battle/engine/BattleLog.h"

#include "battle/engine/Battle.h"
#include "core/BrimholtError.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/SavedGameFormat.h"

namespace {

// The maker lives in a function-local static, so it stays empty until setMaker fills it, and make
// falls back to the base class.
std::function<std::unique_ptr<BattleLog>()>& maker() {
    static std::function<std::unique_ptr<BattleLog>()> m;
    return m;
}

// With no game the status counts as no battle, so save and restore then deal with the had-hits
// flag rather than the outcome.
int combatStatus() { return BrimholtGlobals::game ? BrimholtGlobals::game->combatStatus : CS::noBattle; }

// A row: six shorts (top, height, smallY, red, green, blue), two texts.
void skipRow(NiceMemoryBlock& in) {
    using SavedGameFormat::readShort;
    readShort(in, -32768, 32767, "top of a battle log row");
    readShort(in, -32768, 32767, "height of a battle log row");
    readShort(in, -32768, 32767, "place of a battle log row's remark");
    readShort(in, 0, 255, "red of a battle log row");
    readShort(in, 0, 255, "green of a battle log row");
    readShort(in, 0, 255, "blue of a battle log row");
    for (int text = 0; text < 2; ++text) {
        if (in.remaining() < 1) throw ReadError("The file ends inside the battle log.");
        const int length = static_cast<unsigned char>(in.readData(1).at(0));
        if (in.remaining() < length) throw ReadError("The file ends inside the battle log.");
        in.readData(length);
    }
}

} // namespace

std::unique_ptr<BattleLog> BattleLog::make() { return maker() ? maker()() : std::make_unique<BattleLog>(); }

void BattleLog::setMaker(std::function<std::unique_ptr<BattleLog>()> m) { maker() = std::move(m); }

void BattleLog::initialize(Battle&) {
    keptRows.clear();
    hadHits = false;
}

void BattleLog::reportRollage(Battle&) { hadHits = false; }

void BattleLog::announceResults(Battle&, int, int, int effectiveHits, int, int) {
    // The flag is an OR over the roll's announcements, so one announcement with effective hits
    // keeps it true until the next reportRollage.
    hadHits = hadHits || effectiveHits > 0;
}

void BattleLog::updateStatus(Battle&, int, int) {}

void BattleLog::declareVictory(Battle&, int) {}

void BattleLog::save(NiceMemoryBlock& out, const Battle& battle) const {
    // An empty keptRows is written as an upper bound of -1, meaning no rows. Otherwise the
    // captured bytes already begin with their own upper bound.
    if (keptRows.isEmpty())
        out.writeShort(-1);
    else
        out.writeData(keptRows);
    if (combatStatus() >= CS::decided)
        out.writeShort(battle.outcome);
    else
        out.writeBoolean(hadHits);
}

void BattleLog::restore(NiceMemoryBlock& in, Battle& battle) {
    using namespace SavedGameFormat;
    // The rows are first skipped to check them and to find where they end. The position then
    // rewinds to start, so the whole block, upper bound included, is read again as raw bytes into
    // keptRows.
    const int64_t start = in.position;
    const int upper = readShort(in, -1, 32767, "rows of the battle log");
    // upper is the last row's index: 0 means one row, and -1 runs the loop zero times.
    for (int row = 0; row <= upper; ++row) skipRow(in);
    const int64_t end = in.position;
    in.position = start;
    keptRows = in.readData(end - start);
    if (combatStatus() >= CS::decided)
        battle.outcome = readShort(in, BattRslt::attackerWins, BattRslt::defenderWithdraws, "outcome of the battle");
    else
        hadHits = readBoolean(in, "hits of the battle's last roll");
}
