#include "pieces/GroundedUnit.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/UnitRecord.h"
#include "pieces/Transport.h"
#include "world/MapZone.h"

void GroundedUnit::readExtra(std::optional<QStringView> extra) {
    if (!extra || !extra->endsWith(QLatin1Char(UnitRecord::aboardMark))) return;
    // An infantry taking a transport's second slot has boarded already.
    if (myTransport.expired()) boardFromRecord(ID - 1, 0);
    movesUsed = range;
}

void GroundedUnit::appendRecord(std::string& text) const {
    Unit::appendRecord(text);
    if (!isAboard()) return;
    UnitRecord::appendExtraSeparator(text);
    text += UnitRecord::aboardMark;
}

void GroundedUnit::boardFromRecord(int transportID, int slot) {
    auto transport = std::dynamic_pointer_cast<Transport>(BrimholtGlobals::game->getUnit(transportID));
    if (!transport)
        throw ReadError("A unit record puts a unit aboard, but no transport comes before it.");
    if (transport->cargo[slot] || (slot == 1 && !transport->cargo[0]))
        throw ReadError("A unit record puts a unit aboard a transport whose place is already taken.");
    myTransport = transport;
    transport->cargo[slot] = std::static_pointer_cast<GroundedUnit>(shared_from_this());
    // Room is taken on boarding and given back only at the turn change, so a
    // transport never records less than it carries. One that did would let
    // another unit board over the one aboard.
    if (transport->capacityUsed < transport->loadAboard()) {
        transport->cargo[slot].reset();
        myTransport.reset();
        throw ReadError("A unit record puts more aboard a transport than its load allows.");
    }
}

bool GroundedUnit::canMoveTo(const std::shared_ptr<MapZone>& target) {
    return Unit::canMoveTo(target) && !target->isSeaZone;
}

bool GroundedUnit::canBoardTransport(const Transport& transport) const {
    const int phase = BrimholtGlobals::game->turnPhase;
    if (phase != Phases::combatMovement && phase != Phases::nonCombatMovement) return false;
    if (movesUsed > 0) return false;
    const auto here = zone.lock();
    const auto there = transport.zone.lock();
    brimholtCheck(here != nullptr, "a unit that stands in no zone was asked to board");
    if (!there || !here->isAdjacentTo(*there)) return false;
    return fitsOnTransport(transport);
}

bool GroundedUnit::fitsOnTransport(const Transport& transport) const { return transport.capacityUsed == 0; }

void GroundedUnit::boardTransport(const std::shared_ptr<Transport>& transport) {
    auto self = std::static_pointer_cast<GroundedUnit>(shared_from_this());
    destroySelf();
    zone.reset();
    movesUsed = range;
    if (myTransport.expired()) {
        myTransport = transport;
        transport->cargo[0] = self;
        transport->capacityUsed = 2;
    }
    // An ally aboard: the transport may not unload this turn.
    if (transport->owner != owner) transport->noUnloading = true;
}

void GroundedUnit::disembark() {
    auto self = std::static_pointer_cast<GroundedUnit>(shared_from_this());
    auto transport = myTransport.lock();
    brimholtCheck(transport != nullptr, "a unit left a transport it was not aboard");
    // A transport that has unloaded stays where it is this turn. Its load is
    // worked out afresh when the turn rolls over.
    transport->movesUsed = transport->range;
    if (transport->cargo[0] == self) transport->cargo[0] = transport->cargo[1];
    transport->cargo[1].reset();
    myTransport.reset();
    BrimholtGlobals::game->allUnits.append(self);
    setIcon(-1, false);
}

void GroundedUnit::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& newZone,
                              const std::shared_ptr<Unit>& other) {
    auto self = shared_from_this();
    if (isAboard()) disembark();
    Unit::placeOnMap(point, newZone, nullptr);
    if (auto transport = std::dynamic_pointer_cast<Transport>(other)) boardTransport(transport);
}

void GroundedUnit::executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget) {
    if (!isAboard()) {
        // Boarding: the path holds only land, so the start zone alone is left
        // and the unit glides straight onto the transport.
        if (dropPoint && std::dynamic_pointer_cast<Transport>(dropTarget) && !path.isEmpty()) path.removeFirst();
        Unit::executeMove(dropPoint, dropTarget);
        return;
    }
    // Unloading, without animation: into the land zone at the drop point.
    brimholtCheck(dropPoint.has_value(), "a unit aboard a transport was moved with no drop point");
    auto self = sharedUnit();
    claimMoveSlot();
    moveToZone(pathZone(1), *dropPoint, dropTarget);
    endMove();
}
