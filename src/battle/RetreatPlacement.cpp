/*
 * Sets retreating units down in their destination zone on the map, all measured from the zone's
 * base point for the current map size. Land units end in at most two stacks: the first unit stands
 * on the base point, and the second stack's head stands on the first nearby point that lies in the
 * zone. Ships take one offset each from seaOffsets, which spreads them sideways along rows of the
 * zone, and then turn to face away from the zone they left.
 */
#include "battle/RetreatPlacement.h"

#include "core/BrimholtGlobals.h"
#include "pieces/LandUnit.h"
#include "pieces/SeaUnit.h"
#include "pieces/Unit.h"
#include "world/MapZone.h"

#include <algorithm>

namespace RetreatPlacement {

namespace {
// The map size is clamped to the indices 0 to 3 before it picks the entry of basePoint, so an
// out-of-range setting still reads one of those entries.
QPointF basePointOf(const MapZone& zone) { return zone.basePoint[std::clamp(BrimholtGlobals::mapSize, 0, 3)]; }
// Every row has been tried this many times over: the zone holds none of the
// walk's points, and the base point has to do.
constexpr int roundsBeforeGivingUp = 3;
} // namespace

// The first unit is placed even if it is not a land unit; in that case first is null, and every
// later land unit falls to the second stack. Later units that are not land units are skipped and
// never placed.
void placeRetreatingLandUnits(const QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<MapZone>& destination) {
    if (units.isEmpty() || !destination) return;
    const QPointF base = basePointOf(*destination);
    auto first = std::dynamic_pointer_cast<LandUnit>(units.first());
    units.first()->placeOnMap(base, destination, nullptr);
    std::shared_ptr<LandUnit> second;
    for (qsizetype i = 1; i < units.size(); ++i) {
        auto unit = std::dynamic_pointer_cast<LandUnit>(units[i]);
        if (!unit) continue;
        if (first && unit->type == first->type) {
            first->stackWith(unit, false);
        } else if (!second) {
            QPointF at = base;
            // Tried in order 30 pixels below, above, left and right of the base point; when none
            // lies in the zone, the second stack shares the base point.
            for (const QPointF offset : {QPointF(0, 30), QPointF(0, -30), QPointF(-30, 0), QPointF(30, 0)}) {
                if (destination->containsPoint(base + offset)) {
                    at = base + offset;
                    break;
                }
            }
            unit->placeOnMap(at, destination, nullptr);
            second = unit;
        } else {
            second->stackWith(unit, false);
        }
    }
}

// g, s and r carry over from ship to ship, so ships fill outward along a row in 20-pixel steps,
// alternating right and left, in rows 50 pixels apart. For example, three ships that all fit get
// (0,0), (-20,0) and (20,0). After two misses in a row, the walk restarts at the row's centre on
// the next row, in the order 0, 1, -1, 0. Each k appends exactly one spot, so the result always
// holds one entry per ship.
QVector<QPointF> seaOffsets(int ships, const std::function<bool(const QPointF&)>& inZone) {
    QVector<QPointF> spots;
    int g = 0, r = 0, s = -1;
    bool miss = false;
    for (int k = 0; k < ships; ++k) {
        int rowsTried = 0;
        for (;;) {
            if (k > 0 && s == 1) ++g;
            s = -s;
            const QPointF offset(g * s * 20, r * 50);
            if (inZone(offset)) {
                spots.append(offset);
                miss = false;
                break;
            }
            if (!miss) {
                miss = true;
                continue;
            }
            g = 0;
            s = -1;
            miss = false;
            r = r == 1 ? -1 : r + 1;
            // Rows run 0, 1, -1, 0 ...; a ship that finds nothing in a few
            // rounds of them stands at the base point.
            if (++rowsTried >= 3 * roundsBeforeGivingUp) {
                spots.append(QPointF(0, 0));
                break;
            }
        }
    }
    return spots;
}

// spots[i] is always valid here, because seaOffsets returns exactly units.size() offsets.
void placeRetreatingSeaUnits(const QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<MapZone>& destination) {
    if (units.isEmpty() || !destination) return;
    const QPointF base = basePointOf(*destination);
    const QVector<QPointF> spots =
        seaOffsets(int(units.size()), [&](const QPointF& offset) { return destination->containsPoint(base + offset); });
    for (qsizetype i = 0; i < units.size(); ++i) {
        // Off the battle board, back to the ship's own facing on the map.
        const auto from = units[i]->zone.lock();
        units[i]->setIcon(-1, false);
        units[i]->placeOnMap(base + spots[i], destination, nullptr);
        if (auto* ship = dynamic_cast<SeaUnit*>(units[i].get()); ship && from) ship->faceAcrossFrom(*from);
    }
}

} // namespace RetreatPlacement
