#pragma once
#include "pieces/SeaUnit.h"

class Battleship : public SeaUnit {
public:
    Battleship(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty,
               bool cantBombard = false);

    // The class part is the bombardment flag, "True" or "False".
    void readExtra(std::optional<QStringView> extra) override;
    void appendRecord(std::string& text) const override;
    void rollTurn() override;

    bool cantBombard; // may not bombard (again) this turn
};
