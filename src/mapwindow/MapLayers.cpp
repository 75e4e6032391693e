/*
 * Reorders the game's unit list into drawing layers. layerOf picks a unit's layer from its dynamic
 * type. sortUnits partitions the list stably by layer, returns where each layer ends, then lets
 * each aboard fighter move itself beside its carrier. updateUnitLayering sorts first, then lifts
 * one unit to the top of its layer, or to the end of the list when it is selected, and finally
 * lets its carrier or fighters follow it.
 */
#include "mapwindow/MapLayers.h"

#include "core/BrimholtError.h"
#include "game/GameInstance.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/GroundedUnit.h"
#include "pieces/SeaUnit.h"

namespace {

enum Layer { ground, ships, emptyCarriers, loadedCarriers, aircraft };

// Grounded is tested first and Carrier before SeaUnit, so a carrier that also casts to SeaUnit
// still gets a carrier layer. A unit that matches none of these counts as aircraft.
Layer layerOf(const std::shared_ptr<Unit>& u) {
    if (std::dynamic_pointer_cast<GroundedUnit>(u)) return ground;
    if (auto carrier = std::dynamic_pointer_cast<Carrier>(u)) return carrier->hasPlanes() ? loadedCarriers : emptyCarriers;
    if (std::dynamic_pointer_cast<SeaUnit>(u)) return ships;
    return aircraft;
}

// A linear search by raw pointer; -1 means the unit is not in the list.
qsizetype indexOf(const QVector<std::shared_ptr<Unit>>& units, const Unit* u) {
    for (qsizetype i = 0; i < units.size(); ++i)
        if (units[i].get() == u) return i;
    return -1;
}

} // namespace

namespace MapLayers {

Boundaries sortUnits(QVector<std::shared_ptr<Unit>>& units) {
    brimholtCheck(BrimholtGlobals::game && &units == &BrimholtGlobals::game->allUnits,
                  "a unit list other than the game's was layered");
    Boundaries b;
    // Each unit in turn from the back goes to the front of its layer, so every
    // layer keeps the order its units had.
    for (qsizetype step = units.size(); step > 0; --step) {
        // The insert index never passes the sorted prefix, so the last unit is always one not yet
        // placed. Example [A(air), G1, S, G2]: G2 gives [G2,A,G1,S]; S goes in at 1 giving
        // [G2,S,A,G1]; G1 goes in at 0 giving [G1,G2,S,A]; A goes in at 3. The ground units keep
        // their order.
        std::shared_ptr<Unit> u = units.takeLast();
        switch (layerOf(u)) {
        case ground:
            units.insert(0, u);
            ++b.groundEnd, ++b.shipEnd, ++b.emptyCarrierEnd, ++b.loadedCarrierEnd;
            break;
        case ships:
            units.insert(b.groundEnd, u);
            ++b.shipEnd, ++b.emptyCarrierEnd, ++b.loadedCarrierEnd;
            break;
        case emptyCarriers:
            units.insert(b.shipEnd, u);
            ++b.emptyCarrierEnd, ++b.loadedCarrierEnd;
            break;
        case loadedCarriers:
            units.insert(b.emptyCarrierEnd, u);
            ++b.loadedCarrierEnd;
            break;
        case aircraft:
            units.insert(b.loadedCarrierEnd, u);
            break;
        }
    }
    // Fighters aboard join their carriers; each moves to an earlier index, so
    // the unit after it is still the next to look at.
    for (qsizetype i = b.loadedCarrierEnd; i < units.size(); ++i) {
        // The type test is a cheap filter. The cast is still checked before the fighter is used.
        if (units[i]->type != UnitTypes::fighter) continue;
        if (auto fighter = std::dynamic_pointer_cast<Fighter>(units[i])) fighter->adjustLayering(b.loadedCarrierEnd);
    }
    return b;
}

void updateUnitLayering(QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<Unit>& unit,
                        const std::shared_ptr<Unit>& selected) {
    // Sorting first makes the boundaries match the list. A unit not found in the list leaves it
    // sorted and unchanged otherwise.
    const Boundaries b = sortUnits(units);
    if (!unit) return;
    const qsizetype at = indexOf(units, unit.get());
    if (at < 0) return;
    units.removeAt(at);
    // The boundaries counted the unit, so one less is the last place of a layer.
    qsizetype to = units.size();
    auto fighter = std::dynamic_pointer_cast<Fighter>(unit);
    if (unit != selected) {
        switch (layerOf(unit)) {
        case ground: to = b.groundEnd - 1; break;
        case ships: to = b.shipEnd - 1; break;
        case emptyCarriers: to = b.emptyCarrierEnd - 1; break;
        case loadedCarriers: to = b.loadedCarrierEnd - 1; break;
        case aircraft:
            // An aboard fighter goes just past the loaded carriers; adjustCarrierLayering below
            // then places it with its carrier.
            if (fighter && fighter->isAboard()) to = std::min(b.loadedCarrierEnd, units.size());
            break;
        }
    }
    // The clamp keeps the insert index inside the shrunken list.
    units.insert(std::clamp<qsizetype>(to, 0, units.size()), unit);

    // The partner pieces move only after the unit has its place, so they can follow it.
    if (auto carrier = std::dynamic_pointer_cast<Carrier>(unit))
        carrier->adjustCargoLayering();
    else if (fighter)
        fighter->adjustCarrierLayering();
}

} // namespace MapLayers
