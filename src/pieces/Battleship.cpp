/*
 * A battleship whose record carries one extra flag, cantBombard, written after the SeaUnit part
 * and cleared by every turn roll.
 */
#include "pieces/Battleship.h"

#include "core/UnitRecord.h"

Battleship::Battleship(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty,
                       bool cantBombard)
    : SeaUnit(owner, percentX, percentY, facing, movesUsed, isCasualty), cantBombard(cantBombard) {
    setStatistics(UnitTypes::battleship);
}

// With no class part the flag is false; otherwise UnitRecord::readFlag decides it.
void Battleship::readExtra(std::optional<QStringView> extra) { cantBombard = extra && UnitRecord::readFlag(*extra); }

void Battleship::appendRecord(std::string& text) const {
    SeaUnit::appendRecord(text);
    UnitRecord::appendExtraSeparator(text);
    UnitRecord::appendFlag(text, cantBombard);
}

void Battleship::rollTurn() {
    SeaUnit::rollTurn();
    cantBombard = false;
}
