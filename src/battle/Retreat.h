#pragma once
// How retreating attackers come down in the zone they retreat to, on every
// copy, with windows or without.
//
// Land units gather into at most two stacks: every unit of the first unit's
// type joins the first unit, every other unit the first one not of that type.
// They never join pieces already standing in the zone. Each unit is set down
// at its spot, fractions of the map laid out by the retreating player's map
// and sent with the retreat (a unit that joins a stack is given the stack's),
// so that copies at any scale keep the same places; a copy given no spots
// moves the units into the zone where they stand. Ships turn to face up, and
// a carrier's fighters with it.
#include <QPointF>
#include <QVector>
#include <memory>

class MapZone;
class Unit;

namespace Retreat {

// For each retreating land unit, the index in units of the unit whose stack
// it ends in (its own for the first unit of each stack).
QVector<qsizetype> landStacks(const QVector<std::shared_ptr<Unit>>& units);

// Sets the units down in the destination, ships after a battle at sea, land
// units after one on land; spots: none, or one per unit.
void setDown(bool atSea, const QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<MapZone>& destination,
             const QVector<QPointF>& spots);

} // namespace Retreat
