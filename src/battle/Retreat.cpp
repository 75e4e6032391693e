#include "battle/Retreat.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "world/MapZone.h"

#include <optional>

namespace Retreat {

namespace {

// A unit's facing: 0 left, 1 right, 2 up, 3 down.
constexpr int facingUp = 2;

// Into the zone where the unit stands, a carrier's fighters along with it.
void moveInto(Unit& unit, const std::shared_ptr<MapZone>& destination) {
    unit.leaveZone();
    unit.enterZone(destination);
    if (const auto* carrier = dynamic_cast<const Carrier*>(&unit))
        for (const auto& fighter : carrier->cargo)
            if (fighter) {
                fighter->leaveZone();
                fighter->enterZone(destination);
                fighter->setIcon(carrier->facing, false);
            }
}

void setDownOne(Unit& unit, const std::shared_ptr<MapZone>& destination, const std::optional<QPointF>& spot,
                bool ship) {
    // Turned before it is set down: the picture's size centres it.
    if (ship) unit.setIcon(facingUp, false);
    if (spot && !BrimholtGlobals::map.isNull())
        unit.placeOnMap(GamePiece::mapPointOf(*spot, QSizeF(BrimholtGlobals::map.size())), destination, nullptr);
    else
        moveInto(unit, destination);
    // The fractions as sent, not this map's pixel turned back into them.
    if (spot) unit.restAt(*spot);
}

} // namespace

QVector<qsizetype> landStacks(const QVector<std::shared_ptr<Unit>>& units) {
    QVector<qsizetype> stacks(units.size(), 0);
    std::optional<qsizetype> second;
    for (qsizetype i = 1; i < units.size(); ++i) {
        if (units[i]->type == units.first()->type) continue;
        if (!second) second = i;
        stacks[i] = *second;
    }
    return stacks;
}

void setDown(bool atSea, const QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<MapZone>& destination,
             const QVector<QPointF>& spots) {
    if (units.isEmpty() || !destination) return;
    brimholtCheck(spots.isEmpty() || spots.size() == units.size(),
                  "retreating units were given spots of another number");
    const auto spotOf = [&](qsizetype i) { return spots.isEmpty() ? std::nullopt : std::optional(spots[i]); };
    if (atSea) {
        for (qsizetype i = 0; i < units.size(); ++i) setDownOne(*units[i], destination, spotOf(i), true);
        return;
    }
    const QVector<qsizetype> stacks = landStacks(units);
    for (qsizetype i = 0; i < units.size(); ++i) {
        // The stack it joins is already down: it comes first.
        const auto stack = std::dynamic_pointer_cast<LandUnit>(units[stacks[i]]);
        const auto unit = std::dynamic_pointer_cast<LandUnit>(units[i]);
        if (stacks[i] != i && stack && unit && stack->type == unit->type) {
            stack->stackWith(unit, false);
            continue;
        }
        setDownOne(*units[i], destination, spotOf(i), false);
    }
}

} // namespace Retreat
