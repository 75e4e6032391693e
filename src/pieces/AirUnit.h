#pragma once
// A plane: fighter or bomber.
#include "pieces/Unit.h"

#include <QVector>

class AirUnit : public Unit {
public:
    using Unit::Unit;

    int pathCost = 0; // I.P.C.s owed for neutral zones on the move being tested
    QVector<int> potShotResult; // anti-aircraft dice of the current move, in path order
    bool survivedPotshot = false;
};
