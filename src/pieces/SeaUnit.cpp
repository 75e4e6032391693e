#include "pieces/SeaUnit.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "world/MapZone.h"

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
