#pragma once
// The drawing layers of the game's unit list: the map draws it from first to
// last and hit-testing searches it from last to first, so its order is what
// lies on top. Bottom to top: ground units, ships, empty carriers, loaded
// carriers each followed by its fighters, aircraft. The selected unit is
// lifted to the very top with its carrier or its fighters.
//
// Both operations reorder the game's unit list in place (the fighters and
// carriers move themselves within it) and never add or drop a unit.
#include <QVector>
#include <memory>

class Unit;

namespace MapLayers {

// The index of the first unit after each layer.
struct Boundaries {
    qsizetype groundEnd = 0;
    qsizetype shipEnd = 0;
    qsizetype emptyCarrierEnd = 0;
    qsizetype loadedCarrierEnd = 0;
};

// A stable partition of the list into the layers, then each aboard fighter
// moved next to its carrier.
Boundaries sortUnits(QVector<std::shared_ptr<Unit>>& units);

// Re-sorts the list and puts the unit at the top of its layer, or at the end
// of the list when it is the selected unit; its carrier or fighters follow it.
// With no unit it only re-sorts.
void updateUnitLayering(QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<Unit>& unit,
                        const std::shared_ptr<Unit>& selected);

} // namespace MapLayers
