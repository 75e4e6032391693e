#pragma once
// Where retreating attackers stand on the map in the zone they retreat to:
// places only. The battle sets the units down at them and gathers the land
// units into their stacks (Retreat); nothing here changes the game.
//
// Land units stand in at most two stacks: the first unit's type at the
// zone's base point, the rest 30 pixels away (below, above, left, right,
// whichever first lies in the zone, else the base point itself). Ships
// spread in rows around the base point, 20 pixels apart sideways and rows 50
// pixels apart. The retreating player's copy lays the spots out on its own
// map, as fractions of it, and sends them with the retreat, so every copy
// keeps the same spots whatever the scale of its map.
#include <QPointF>
#include <QVector>
#include <functional>
#include <memory>

class MapZone;
class Unit;

namespace RetreatPlacement {

// Retreating infantry and tanks, at least one: a spot per unit (fractions of
// this copy's map), a unit that joins a stack given the stack's.
QVector<QPointF> landSpots(const QVector<std::shared_ptr<Unit>>& units, const MapZone& destination);
// Retreating ships, at least one, likewise. When no point the walk tries lies
// in the zone, a ship stands at the base point, so the walk always ends.
QVector<QPointF> seaSpots(qsizetype ships, const MapZone& destination);

// The spots of the units retreating from a battle in the zone fought over:
// ships after a sea battle, land units after one on land. None without a map
// picture to lay them out on.
QVector<QPointF> spots(const MapZone& battleZone, const QVector<std::shared_ptr<Unit>>& units,
                       const MapZone& destination);

// The sea walk's points for a number of ships, by a test of whether a point
// (an offset from the base point) lies in the zone.
QVector<QPointF> seaOffsets(int ships, const std::function<bool(const QPointF&)>& inZone);

} // namespace RetreatPlacement
