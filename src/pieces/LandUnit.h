#pragma once
// A stack of identical infantry or tanks of one power, shown as one piece.
#include "pieces/GroundedUnit.h"

class LandUnit : public GroundedUnit {
public:
    using GroundedUnit::GroundedUnit;

    // The class part: the count, then "~*" when aboard; empty means 1.
    void readExtra(const std::optional<QString>& extra) override;
    QString flatten() const override;
    // Moves back to 0; the ending power's stacks then merge by its
    // automatic-stacking preference.
    void rollTurn() override;

    // Takes the other stack in; it leaves the board.
    void stackWith(const std::shared_ptr<LandUnit>& other, bool takeFacing);

    int count = 1;
    int numSelected = 0;

protected:
    // The record with a given count in place of the stack's own.
    QString flattenWithCount(int n) const;
};
