#include "pieces/Tank.h"

#include "world/MapZone.h"

#include <cmath>

Tank::Tank(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : LandUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::tank);
}

bool Tank::canMoveTo(const std::shared_ptr<MapZone>& target) {
    if (!LandUnit::canMoveTo(target)) return false;
    // The zone the tank would leave: its own on the first leg.
    const auto from = pathZone(path.size() - 1);
    return !from->enemyOccupied(owner) && !from->isSeaZone && from->turnStartOwner < Powers::neutral;
}

void Tank::getDrawingPoints(const KestRect& rect, QPointF& badge, QPointF& selection, const QFont&,
                            const QPaintDevice*) const {
    const bool left = facingFor(rect) == 0;
    const bool narrow = rect.width == 20;
    // The badge sits above the middle of the tank.
    const double badgeX = std::trunc(double(rect.width) / 2 - (left ? 7 : 6));
    const QPointF corner = rect.startPoint();
    badge = corner + QPointF(badgeX, narrow ? -7 : -4);
    selection = corner + (narrow ? QPointF(19, 1) : QPointF(left ? 24 : 25, 4));
}
