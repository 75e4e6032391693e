#pragma once
// A unit that moves over land and can ride a transport: the anti-aircraft gun
// and the land stacks. Aboard, it stands in no zone and in no list of the
// game; its transport alone holds it.
#include "pieces/Unit.h"

class Transport;

class GroundedUnit : public Unit {
public:
    using Unit::Unit;

    // A final "*" puts the unit aboard the transport made just before it.
    void readExtra(const std::optional<QString>& extra) override;
    // Appends "~~*" while aboard.
    QString flatten() const override;

    bool isAboard() const { return !myTransport.expired(); }

    std::weak_ptr<Transport> myTransport;

protected:
    // Boards the transport with the given unit ID into a cargo slot; a unit
    // that is no transport makes the record unreadable.
    void boardFromRecord(int transportID, int slot);
};
