#pragma once
// The anti-aircraft gun. On the map it is its zone's gun (MapZone::AAGun),
// never one of the zone's occupants; a zone has at most one. It moves one zone
// a turn, never into enemy land or beside another gun, and with Rockets fires
// at enemy industrial complexes within rocketRange zones.
#include "pieces/GroundedUnit.h"

class AntiAircraft : public GroundedUnit {
public:
    AntiAircraft(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // Zones between a gun and the complex its rocket can reach, at most.
    static constexpr int rocketRange = 3;

    void readExtra(std::optional<QStringView> extra) override;
    bool canMoveTo(const std::shared_ptr<MapZone>& zone) override;
    void destroySelf() override;
    void enterZone(const std::shared_ptr<MapZone>& zone) override;
    void leaveZone() override;

    // Whether the target, or with none any zone of the map, is an enemy-held
    // zone with a complex within rocket range. The Rockets advance, the phase
    // and the one attack a turn are the caller's to test.
    bool canLaunchRocketAttack(const std::shared_ptr<MapZone>& target) const;

private:
    // Whether the gun's zone is at most depth steps from the zone, following
    // each zone's neighbours; every step counts alike, sea or land.
    bool inRocketRangeOf(const MapZone& zone, int depth = rocketRange) const;
};
