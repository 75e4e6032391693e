#pragma once
// A ship: submarine, transport, battleship or carrier.
#include "pieces/Unit.h"

class SeaUnit : public Unit {
public:
    using Unit::Unit;
};
