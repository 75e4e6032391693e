#include "pieces/SeaUnit.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/AnimationTimer.h"
#include "world/MapZone.h"

#include <algorithm>
#include <cmath>

bool SeaUnit::canMoveTo(const std::shared_ptr<MapZone>& zone) {
    if (!Unit::canMoveTo(zone)) return false;
    const auto last = path.last().lock();
    // No ship sails on out of a zone where enemy units stand.
    if (!last || last->enemyOccupied(owner)) return false;
    return !illegalShipMove(*last, *zone);
}

bool SeaUnit::illegalShipMove(const MapZone& from, const MapZone& to) const {
    if (!to.isSeaZone) return true;
    if (BrimholtGlobals::game->turnPhase != Phases::combatMovement && to.enemyOccupied(owner)) return true;
    for (const Canal& canal : canals) {
        const bool through = (from.ID == canal.seaA && to.ID == canal.seaB) ||
                             (from.ID == canal.seaB && to.ID == canal.seaA);
        if (!through) continue;
        for (int land : canal.lands)
            if (land >= 0 && !holdsCanalLand(land)) return true;
    }
    return false;
}

bool SeaUnit::holdsCanalLand(int territoryID) const {
    if (territoryID < 0 || territoryID >= BrimholtGlobals::territories.size()) return false;
    const MapZone& land = *BrimholtGlobals::territories[territoryID];
    // Taken this turn is not held: it must have been the side's at the start.
    return !land.enemyControlled(owner) && !land.isSeaZone && BrimholtGlobals::friendly(owner, land.turnStartOwner);
}

int SeaUnit::facingAfterLeg(int, const QPointF& delta) const {
    const double dx = delta.x(), dy = delta.y();
    // A tie goes to the horizontal pictures; a leg of no length faces right.
    return std::abs(dx) >= std::abs(dy) ? (dx < 0 ? 0 : 1) : (dy < 0 ? 2 : 3);
}

void SeaUnit::turnTo(int newFacing) {
    if (newFacing == facing) return;
    const QPointF mid = area.midPoint();
    const QPointF spot(percentX, percentY);
    setIcon(newFacing, false);
    placeOnMap(mid, nullptr, nullptr);
    // Turned where it stands: it keeps its spot as every copy has it.
    restAt(spot);
}

void SeaUnit::faceAcrossFrom(const MapZone& from) {
    if (facing < 2) return;
    const auto to = zone.lock();
    // As every copy has it, whatever the scale of its map.
    const double dx = to ? to->sharedPoint().x() - from.sharedPoint().x() : 0;
    // The shorter way round the world.
    turnTo(AnimationTimer::shorterWayAcross(dx, BrimholtGlobals::fullMapSize().width()) < 0 ? 0 : 1);
}
