#include "pieces/AntiAircraft.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/UnitRecord.h"
#include "game/GameGlobals.h"
#include "world/MapZone.h"

#include <QSet>

AntiAircraft::AntiAircraft(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : GroundedUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::antiAircraft);
}

void AntiAircraft::readExtra(std::optional<QStringView> extra) {
    // A gun's class part is the aboard mark alone.
    if (extra && !(extra->size() == 1 && extra->front() == QLatin1Char(UnitRecord::aboardMark)))
        throw ReadError("A unit record of an anti-aircraft gun holds a class part other than \"*\" for a gun aboard.");
    GroundedUnit::readExtra(extra);
}

bool AntiAircraft::canMoveTo(const std::shared_ptr<MapZone>& target) {
    // A zone holding this gun has a gun too. Neutral land is enemy land.
    return GroundedUnit::canMoveTo(target) && !target->AAGun && !target->enemyControlled(owner);
}

void AntiAircraft::destroySelf() {
    // The gun is no occupant: clear its place first so the base finds no zone.
    leaveZone();
    zone.reset();
    GroundedUnit::destroySelf();
}

void AntiAircraft::enterZone(const std::shared_ptr<MapZone>& newZone) {
    zone = newZone;
    if (newZone) newZone->AAGun = std::static_pointer_cast<AntiAircraft>(shared_from_this());
}

void AntiAircraft::leaveZone() {
    auto z = zone.lock();
    if (z && z->AAGun.get() == this) z->AAGun.reset();
}

bool AntiAircraft::canLaunchRocketAttack(const std::shared_ptr<MapZone>& target) const {
    auto isTarget = [this](const MapZone& z) {
        return z.complex && z.enemyControlled(owner) && inRocketRangeOf(z);
    };
    if (target) return isTarget(*target);
    for (const auto& z : BrimholtGlobals::territories)
        if (isTarget(*z)) return true;
    return false;
}

bool AntiAircraft::inRocketRangeOf(const MapZone& from, int depth) const {
    const auto home = zone.lock();
    if (!home) return false; // aboard a transport: no rockets
    // Breadth first from the target: the same answer as trying every walk of
    // up to depth steps, each zone looked at once.
    QSet<const MapZone*> seen{&from};
    QVector<const MapZone*> frontier{&from};
    for (int step = 0;; ++step) {
        for (const MapZone* z : frontier)
            if (z == home.get()) return true;
        if (step == depth) return false;
        QVector<const MapZone*> next;
        for (const MapZone* z : frontier)
            for (const auto& n : z->adjacents)
                if (auto neighbour = n.lock(); neighbour && !seen.contains(neighbour.get())) {
                    seen.insert(neighbour.get());
                    next.append(neighbour.get());
                }
        frontier = next;
    }
}
