/*
 * A bomber whose record carries the raid flag bombedAComplex, written after the AirUnit part and
 * cleared by every turn roll.
 */
#include "pieces/Bomber.h"

#include "core/UnitRecord.h"

Bomber::Bomber(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty,
               bool bombedAComplex)
    : AirUnit(owner, percentX, percentY, facing, movesUsed, isCasualty), bombedAComplex(bombedAComplex) {
    setStatistics(UnitTypes::bomber);
}

// With no class part the flag is false; otherwise UnitRecord::readFlag decides it.
void Bomber::readExtra(std::optional<QStringView> extra) { bombedAComplex = extra && UnitRecord::readFlag(*extra); }

void Bomber::appendRecord(std::string& text) const {
    AirUnit::appendRecord(text);
    UnitRecord::appendExtraSeparator(text);
    UnitRecord::appendFlag(text, bombedAComplex);
}

void Bomber::rollTurn() {
    AirUnit::rollTurn();
    bombedAComplex = false;
}
