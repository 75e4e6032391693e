#pragma once
// Where retreating attackers stand on the map in the zone they retreat to.
//
// Land units gather in at most two stacks: the first unit's type at the
// zone's base point, the rest 30 pixels away (below, above, left, right,
// whichever first lies in the zone, else the base point itself). Ships
// spread in rows around the base point, 20 pixels apart sideways and rows 50
// pixels apart, each turned to face up. The retreating player's copy lays the spots out on its own
// map and sends them as fractions of the map with the retreat; every copy
// sets the units down at those fractions, whatever the scale of its map, so
// all copies keep the same spots. The pieces move through their own
// placeOnMap, which changes their zone; the caller redraws.
#include <QPointF>
#include <QVector>
#include <functional>
#include <memory>

class MapZone;
class Unit;

namespace RetreatPlacement {

// Retreating infantry and tanks, at least one, at the spots given (fractions
// of the map, one per unit, a unit that joins a stack given the stack's) or,
// with none, at those this copy's map gives them. Returns the spots.
QVector<QPointF> placeRetreatingLandUnits(const QVector<std::shared_ptr<Unit>>& units,
                                          const std::shared_ptr<MapZone>& destination,
                                          QVector<QPointF> spots = {});
// Retreating ships, at least one, likewise. When no point the walk tries lies
// in the zone, a ship stands at the base point, so the walk always ends.
QVector<QPointF> placeRetreatingSeaUnits(const QVector<std::shared_ptr<Unit>>& units,
                                         const std::shared_ptr<MapZone>& destination, QVector<QPointF> spots = {});

// The units retreating from a battle in the zone fought over: ships after a
// sea battle, land units after one on land.
QVector<QPointF> placeRetreatingUnits(const MapZone& battleZone, const QVector<std::shared_ptr<Unit>>& units,
                                      const std::shared_ptr<MapZone>& destination, const QVector<QPointF>& spots);

// The sea walk's points for a number of ships, by a test of whether a point
// (an offset from the base point) lies in the zone. The placement uses it;
// tests read it.
QVector<QPointF> seaOffsets(int ships, const std::function<bool(const QPointF&)>& inZone);

} // namespace RetreatPlacement
