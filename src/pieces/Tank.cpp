#include "pieces/Tank.h"

Tank::Tank(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : LandUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::tank);
}
