#include "pieces/AntiAircraft.h"

#include "world/MapZone.h"

AntiAircraft::AntiAircraft(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : GroundedUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::antiAircraft);
}

void AntiAircraft::destroySelf() {
    // The gun is no occupant: clear its place first so the base finds no zone.
    leaveZone();
    zone.reset();
    GroundedUnit::destroySelf();
}

void AntiAircraft::enterZone(const std::shared_ptr<MapZone>& newZone) {
    zone = newZone;
    if (newZone) newZone->AAGun = std::static_pointer_cast<AntiAircraft>(shared_from_this());
}

void AntiAircraft::leaveZone() {
    auto z = zone.lock();
    if (z && z->AAGun.get() == this) z->AAGun.reset();
}
