#pragma once
#include "pieces/SeaUnit.h"

class Submarine : public SeaUnit {
public:
    Submarine(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // Only submarines may withdraw from a battle; the rule comes with the
    // battle engine.
    bool withdrawable() const override { return false; }
};
