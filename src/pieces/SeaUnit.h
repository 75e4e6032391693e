#pragma once
// A ship: submarine, transport, battleship or carrier. Ships sail only through
// sea zones, never on out of a zone that holds enemy units, into one only in
// Combat Movement, and through a canal only while their side has held its
// land since the turn began.
#include "pieces/Unit.h"

#include <array>

// A canal joins two sea zones through land that must be held to pass.
struct Canal {
    int seaA;
    int seaB;
    std::array<int, 2> lands; // -1: no second territory
};

// By zone ID of the shipped map.
inline constexpr Canal canals[] = {
    {83, 92, {22, 28}},
    {89, 103, {51, -1}},
};

class SeaUnit : public Unit {
public:
    using Unit::Unit;

    bool canMoveTo(const std::shared_ptr<MapZone>& zone) override;
    // Four pictures: left, right, up, down, by the leg's main direction.
    int facingAfterLeg(int from, const QPointF& delta) const override;
    // The turned picture stays centred on the same spot, and the fractions
    // stay as they were.
    void turnTo(int newFacing) override;
    // True when a ship may not sail from one zone into the neighbouring other.
    virtual bool illegalShipMove(const MapZone& from, const MapZone& to) const;

    // Whether the ship's side holds a territory for a canal: holds it now and
    // held it when the turn began. A territory not on the map is not held.
    bool holdsCanalLand(int territoryID) const;
};
