#pragma once
// The anti-aircraft gun. On the map it is its zone's gun (MapZone::AAGun),
// never one of the zone's occupants; a zone has at most one.
#include "pieces/GroundedUnit.h"

class AntiAircraft : public GroundedUnit {
public:
    AntiAircraft(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    void destroySelf() override;
    void enterZone(const std::shared_ptr<MapZone>& zone) override;
    void leaveZone() override;
};
