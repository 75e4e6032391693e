#include "pieces/Submarine.h"

Submarine::Submarine(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : SeaUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::submarine);
}
