#include "battlewindows/geometry/RetreatPlacement.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "pieces/GamePiece.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "world/MapZone.h"

#include <algorithm>
#include <optional>

namespace RetreatPlacement {

namespace {
QPointF basePointOf(const MapZone& zone) { return zone.basePoint[std::clamp(BrimholtGlobals::mapSize, 0, 3)]; }
// Every row has been tried this many times over: the zone holds none of the
// walk's points, and the base point has to do.
constexpr int roundsBeforeGivingUp = 3;
// A retreating ship's facing (0 left, 1 right, 2 up, 3 down).
constexpr int facingUp = 2;

QSizeF shownMap() { return QSizeF(BrimholtGlobals::map.size()); }

// A point of this copy's map as fractions of it.
QPointF fractionsOf(const QPointF& point) { return GamePiece::fractionsOf(point, shownMap()); }

// Sets a unit down at a spot: the nearest pixel of this map, the fractions
// kept as they are.
void setDown(Unit& unit, const QPointF& spot, const std::shared_ptr<MapZone>& destination) {
    unit.placeOnMap(GamePiece::mapPointOf(spot, shownMap()), destination, nullptr);
    unit.restAt(spot);
}

// The land layout on this copy's map, one spot per unit.
QVector<QPointF> landLayout(const QVector<std::shared_ptr<Unit>>& units, const MapZone& destination) {
    const QPointF base = basePointOf(destination);
    QVector<QPointF> spots(units.size(), fractionsOf(base));
    std::optional<QPointF> second;
    for (qsizetype i = 1; i < units.size(); ++i) {
        if (units[i]->type == units.first()->type) continue;
        if (!second) {
            second = base;
            for (const QPointF offset : {QPointF(0, 30), QPointF(0, -30), QPointF(-30, 0), QPointF(30, 0)}) {
                if (destination.containsPoint(base + offset)) {
                    second = base + offset;
                    break;
                }
            }
        }
        spots[i] = fractionsOf(*second);
    }
    return spots;
}
} // namespace

QVector<QPointF> placeRetreatingLandUnits(const QVector<std::shared_ptr<Unit>>& units,
                                          const std::shared_ptr<MapZone>& destination, QVector<QPointF> spots) {
    if (units.isEmpty() || !destination) return {};
    if (spots.isEmpty()) spots = landLayout(units, *destination);
    brimholtCheck(spots.size() == units.size(), "retreating units were given spots of another number");
    auto first = std::dynamic_pointer_cast<LandUnit>(units.first());
    setDown(*units.first(), spots.first(), destination);
    std::shared_ptr<LandUnit> second;
    for (qsizetype i = 1; i < units.size(); ++i) {
        auto unit = std::dynamic_pointer_cast<LandUnit>(units[i]);
        if (!unit) continue;
        if (first && unit->type == first->type) {
            first->stackWith(unit, false);
        } else if (!second) {
            setDown(*unit, spots[i], destination);
            second = unit;
        } else {
            second->stackWith(unit, false);
        }
    }
    return spots;
}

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

QVector<QPointF> placeRetreatingSeaUnits(const QVector<std::shared_ptr<Unit>>& units,
                                         const std::shared_ptr<MapZone>& destination, QVector<QPointF> spots) {
    if (units.isEmpty() || !destination) return {};
    if (spots.isEmpty()) {
        const QPointF base = basePointOf(*destination);
        for (const QPointF& offset : seaOffsets(int(units.size()), [&](const QPointF& offset) {
                 return destination->containsPoint(base + offset);
             }))
            spots.append(fractionsOf(base + offset));
    }
    brimholtCheck(spots.size() == units.size(), "retreating ships were given spots of another number");
    for (qsizetype i = 0; i < units.size(); ++i) {
        // Facing up at the map's own size, on every copy alike; a carrier's
        // fighters turn with its deck as it is set down.
        units[i]->setIcon(facingUp, false);
        setDown(*units[i], spots[i], destination);
    }
    return spots;
}

QVector<QPointF> placeRetreatingUnits(const MapZone& battleZone, const QVector<std::shared_ptr<Unit>>& units,
                                      const std::shared_ptr<MapZone>& destination, const QVector<QPointF>& spots) {
    if (battleZone.isSeaZone) return placeRetreatingSeaUnits(units, destination, spots);
    return placeRetreatingLandUnits(units, destination, spots);
}

} // namespace RetreatPlacement
