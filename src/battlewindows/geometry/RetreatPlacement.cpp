#include "battlewindows/geometry/RetreatPlacement.h"

#include "battle/Retreat.h"
#include "core/BrimholtGlobals.h"
#include "pieces/GamePiece.h"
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

// A point of this copy's map as fractions of it.
QPointF fractionsOf(const QPointF& point) {
    return GamePiece::fractionsOf(point, QSizeF(BrimholtGlobals::map.size()));
}
} // namespace

QVector<QPointF> landSpots(const QVector<std::shared_ptr<Unit>>& units, const MapZone& destination) {
    const QPointF base = basePointOf(destination);
    QVector<QPointF> spots(units.size(), fractionsOf(base));
    // The first stack at the base point, the second beside it.
    const QVector<qsizetype> stacks = Retreat::landStacks(units);
    std::optional<QPointF> second;
    for (qsizetype i = 1; i < units.size(); ++i) {
        if (stacks[i] == 0) continue;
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

QVector<QPointF> seaSpots(qsizetype ships, const MapZone& destination) {
    const QPointF base = basePointOf(destination);
    QVector<QPointF> spots;
    for (const QPointF& offset :
         seaOffsets(int(ships), [&](const QPointF& offset) { return destination.containsPoint(base + offset); }))
        spots.append(fractionsOf(base + offset));
    return spots;
}

QVector<QPointF> spots(const MapZone& battleZone, const QVector<std::shared_ptr<Unit>>& units,
                       const MapZone& destination) {
    if (units.isEmpty() || BrimholtGlobals::map.isNull()) return {};
    if (battleZone.isSeaZone) return seaSpots(units.size(), destination);
    return landSpots(units, destination);
}

} // namespace RetreatPlacement
