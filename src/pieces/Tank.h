#pragma once
#include "pieces/LandUnit.h"

class Tank : public LandUnit {
public:
    Tank(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);
};
