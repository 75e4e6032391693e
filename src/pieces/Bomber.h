#pragma once
#include "pieces/AirUnit.h"

class Bomber : public AirUnit {
public:
    Bomber(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty,
           bool bombedAComplex = false);

    // The class part is the raid flag, "True" or "False".
    void readExtra(std::optional<QStringView> extra) override;
    void appendRecord(std::string& text) const override;
    void rollTurn() override;

    // Has made its raid this turn; such a bomber occupies no zone.
    bool bombedAComplex;
};
