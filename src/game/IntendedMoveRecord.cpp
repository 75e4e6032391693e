/*
 * Turns a carrier's promise into its message body and back. It also carries the promise through
 * both modes of an action: make checks it with allowed, sends it and then sets it with apply,
 * while receive decodes and so checks a body before applying it the same way. Any fault in a
 * received body throws ReadError through refuse before the carrier is touched.
 */
#include "game/IntendedMoveRecord.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/Carrier.h"
#include "world/MapZone.h"

#include <string>

namespace {
// Never returns: each refusal throws, so decode never hands back a partial record.
[[noreturn]] void refuse(const std::string& why) {
    throw ReadError("A carrier's intended move from another player " + why + ".");
}
} // namespace

QByteArray IntendedMove::encode() const {
    brimholtCheck(carrier != nullptr, "an intended move was written for no carrier");
    NiceMemoryBlock out;
    out.writeShort(carrier->ID);
    // The promised zone is written only when there is one, and the middle zone only after it,
    // giving 2, 4 or 6 bytes; a via with no destination is not written.
    if (destination) out.writeShort(destination->ID);
    if (destination && via) out.writeShort(via->ID);
    return out.allData();
}

IntendedMove IntendedMove::decode(const QByteArray& body, const GameInstance& game) {
    if (body.size() != 2 && body.size() != 4 && body.size() != 6) refuse("is not two, four or six bytes long");
    NiceMemoryBlock in(body);
    IntendedMove m;
    const int id = in.readShort();
    // An ID naming no unit, or a unit that is not a Carrier, leaves carrier empty, and the record
    // is refused.
    m.carrier = std::dynamic_pointer_cast<Carrier>(game.getUnit(id));
    if (!m.carrier) refuse("names unit " + std::to_string(id) + ", which is no carrier on the board");
    auto zoneOf = [](int zid) {
        const auto& zones = BrimholtGlobals::territories;
        // Zone IDs index the territories list directly; an empty slot is refused like one out of
        // range.
        if (zid < 0 || zid >= zones.size() || !zones[zid])
            refuse("names zone " + std::to_string(zid) + ", which is not on the map");
        return zones[zid];
    };
    if (!in.atEnd()) m.destination = zoneOf(in.readShort());
    if (!in.atEnd()) m.via = zoneOf(in.readShort());
    if (!m.allowed(game)) refuse("promises what the carrier cannot do");
    return m;
}

IntendedMove IntendedMove::fromPath(const std::shared_ptr<Carrier>& carrier) {
    brimholtCheck(carrier != nullptr && !carrier->path.isEmpty(), "an intended move was taken from no path");
    IntendedMove m{carrier, carrier->path.last().lock(), nullptr};
    if (carrier->path.size() == 3) m.via = carrier->path[1].lock();
    return m;
}

bool IntendedMove::allowed(const GameInstance& game) const {
    if (!carrier || carrier->owner != game.whoseTurn || game.turnPhase != Phases::combatMovement) return false;
    // A cancellation passes only with no via, wherever the carrier stands.
    if (!destination) return !via;
    const auto here = carrier->zone.lock();
    if (!here || destination == here || !destination->isSeaZone) return false;
    // With range 2 and 1 move used, 1 is left: enough only for an adjacent sea zone. Two legs need
    // 2 left and a sea via, other than the current zone, adjacent to both ends.
    const int movesLeft = carrier->range - carrier->movesUsed;
    if (!via) return movesLeft >= 1 && here->isAdjacentTo(*destination);
    return movesLeft >= 2 && via->isSeaZone && via != here && here->isAdjacentTo(*via) &&
           via->isAdjacentTo(*destination);
}

void IntendedMove::apply() const {
    brimholtCheck(carrier != nullptr, "an intended move was made for no carrier");
    carrier->promisedDest = destination;
    carrier->thruZone = via;
}

bool IntendedMove::isEmptyPromise(const GameInstance& game) const {
    return destination && destination->enemyOccupied(game.whoseTurn) && destination->noRealAttackers();
}

bool IntendedMove::make(GameInstance& game, const IntendedMove& promise) {
    // Both checks come before sending, and a failed send returns before anything is set, so
    // nothing changes here unless the promise was sent.
    if (!game.turnIsLocal() || !promise.allowed(game)) return false;
    if (!game.sendAction(GM::intendedMove, promise.encode(), QStringLiteral("intended move"))) return false;
    BrimholtGlobals::makeUndoable();
    // Promise mode ends with the selection.
    if (promise.destination) BrimholtGlobals::endSelection(*promise.carrier);
    promise.apply();
    game.changed = true;
    // Tested after apply, against the zone just promised; a cancellation has no destination and
    // never warns.
    if (promise.isEmptyPromise(game))
        BrimholtGlobals::ui().gameAlertNotify(
            QStringLiteral("Note: You must move at least one attack-capable unit into the indicated zone for this "
                           "\"intended move\" declaration to be meaningful."),
            QStringLiteral("You have declared an intention to move your Carrier into a sea zone that is currently "
                           "enemy-occupied.  Unless you move units into the zone that can potentially destroy the "
                           "enemy units there, there is no possibility that you will actually be able to move the "
                           "Carrier there later in the turn--making your \"intended move\" declaration, in effect, "
                           "an empty promise!"),
            game.whoseTurn);
    BrimholtGlobals::ui().gameMessageApplied(GM::intendedMove);
    return true;
}

void IntendedMove::receive(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    // decode throws before apply, so a refused body leaves the carrier as it was.
    decode(body, game).apply();
    game.changed = true;
    BrimholtGlobals::ui().gameMessageApplied(GM::intendedMove);
}
