#pragma once
#include "pieces/LandUnit.h"

class Infantry : public LandUnit {
public:
    Infantry(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // A second infantry aboard one transport finds it two units back.
    void readExtra(const std::optional<QString>& extra) override;
    // Two infantry of one power aboard one transport are written as a pair.
    QString flatten() const override;
};
