#include "mapwindow/MapLayers.h"

#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/GroundedUnit.h"
#include "pieces/SeaUnit.h"

namespace {

enum Layer { ground, ships, emptyCarriers, loadedCarriers, aircraft };

Layer layerOf(const std::shared_ptr<Unit>& u) {
    if (std::dynamic_pointer_cast<GroundedUnit>(u)) return ground;
    if (auto carrier = std::dynamic_pointer_cast<Carrier>(u)) return carrier->hasPlanes() ? loadedCarriers : emptyCarriers;
    if (std::dynamic_pointer_cast<SeaUnit>(u)) return ships;
    return aircraft;
}

qsizetype indexOf(const QVector<std::shared_ptr<Unit>>& units, const Unit* u) {
    for (qsizetype i = 0; i < units.size(); ++i)
        if (units[i].get() == u) return i;
    return -1;
}

// An aboard fighter not standing directly after its carrier moves there; the
// layer boundary after it grows by one.
void attachToCarrier(QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<Fighter>& fighter,
                     qsizetype& boundary) {
    const auto carrier = fighter->myCarrier.lock();
    if (!carrier) return;
    const qsizetype at = indexOf(units, fighter.get());
    const qsizetype c = indexOf(units, carrier.get());
    if (at < 0 || c < 0 || at == c + 1) return;
    units.removeAt(at);
    units.insert(indexOf(units, carrier.get()) + 1, fighter);
    ++boundary;
}

// An aboard fighter brings its carrier to stand directly before it, and the
// carrier's other fighter to stand directly after it.
void attachCarrierTo(QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<Fighter>& fighter) {
    const auto carrier = fighter->myCarrier.lock();
    if (!carrier) return;
    qsizetype at = indexOf(units, fighter.get());
    const qsizetype c = indexOf(units, carrier.get());
    if (at < 0 || c < 0) return;
    if (c != at - 1) {
        units.removeAt(c);
        at = indexOf(units, fighter.get());
        units.insert(at, carrier);
        ++at;
    }
    for (const auto& other : carrier->cargo) {
        if (!other || other == fighter) continue;
        const qsizetype o = indexOf(units, other.get());
        if (o < 0 || o == at + 1) continue;
        units.removeAt(o);
        units.insert(indexOf(units, fighter.get()) + 1, other);
    }
}

} // namespace

namespace MapLayers {

Boundaries sortUnits(QVector<std::shared_ptr<Unit>>& units) {
    Boundaries b;
    // Each unit in turn from the back goes to the front of its layer, so every
    // layer keeps the order its units had.
    for (qsizetype step = units.size(); step > 0; --step) {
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
        if (units[i]->type != UnitTypes::fighter) continue;
        if (auto fighter = std::dynamic_pointer_cast<Fighter>(units[i])) attachToCarrier(units, fighter, b.loadedCarrierEnd);
    }
    return b;
}

void updateUnitLayering(QVector<std::shared_ptr<Unit>>& units, const std::shared_ptr<Unit>& unit,
                        const std::shared_ptr<Unit>& selected) {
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
            if (fighter && fighter->isAboard()) to = std::min(b.loadedCarrierEnd, units.size());
            break;
        }
    }
    units.insert(std::clamp<qsizetype>(to, 0, units.size()), unit);

    if (auto carrier = std::dynamic_pointer_cast<Carrier>(unit)) {
        qsizetype ignored = 0;
        for (const auto& aboard : carrier->cargo)
            if (aboard) attachToCarrier(units, aboard, ignored);
    } else if (fighter) {
        attachCarrierTo(units, fighter);
    }
}

} // namespace MapLayers
