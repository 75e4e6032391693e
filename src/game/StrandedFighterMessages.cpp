/*
 * Encodes and receives the three network messages that handle fighters stranded when carriers are
 * lost. game.strandedFighterZone is the state they share: receiveStrandedZone sets or resets it,
 * and the other receivers read it to decide which fighters count as stranded. receiveSelectFighter
 * and receiveLostFighter accept only a sender that controls the power on turn, and each check runs
 * before the game is changed. A lost fighter ends in GameInstance::killStrandedPlane, which sends
 * the loss again only when this copy's turn is local.
 */
#include "game/StrandedFighterMessages.h"

#include "core/BrimholtError.h"
#include "core/GameUi.h"
#include "wire/MessageFields.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "pieces/Fighter.h"
#include "pieces/FlightSearch.h"
#include "world/MapZone.h"

namespace StrandedFighterMessages {

namespace {

constexpr const char* what = "A stranded-fighter message";

// A fighter of the stranded zone, by its unit ID.
std::shared_ptr<Fighter> strandedFighter(const GameInstance& game, int id) {
    auto fighter = std::dynamic_pointer_cast<Fighter>(game.getUnit(id));
    if (!fighter) throw ReadError("a stranded-fighter message naming no fighter");
    const auto zone = fighter->zone.lock();
    // A fighter whose zone has expired, or whose zone differs from the stranded zone, is refused.
    if (!zone || zone != game.strandedFighterZone) throw ReadError("a fighter that is not stranded");
    return fighter;
}

// A fighter lost for want of a landing: one stranded as above, or one of the
// power on turn's own fighters still in the air in Non-Combat Movement, which
// the air-landing check loses once every plane in the air is doomed.
std::shared_ptr<Fighter> lostFighter(const GameInstance& game, int id) {
    auto fighter = std::dynamic_pointer_cast<Fighter>(game.getUnit(id));
    if (!fighter) throw ReadError("a stranded-fighter message naming no fighter");
    const auto zone = fighter->zone.lock();
    if (zone && zone == game.strandedFighterZone) return fighter;
    // Besides the stranded zone, a loss is accepted for a fighter of the power on turn in
    // Non-Combat Movement that is not aboard anything and is over a zone that is not friendly
    // ground to its owner.
    const bool doomedInTheAir = fighter->owner == game.whoseTurn && game.turnPhase == Phases::nonCombatMovement &&
                                zone && !fighter->isAboard() && !FlightSearch::isFriendlyGround(*zone, fighter->owner);
    if (!doomedInTheAir) throw ReadError("a fighter that is not stranded");
    return fighter;
}

// Compares the controller of the power on turn with the sender, so a message from any other player
// fails.
bool fromTurnPlayer(const GameInstance& game, const Sender& sender) { return game.controllerOf(game.whoseTurn) == sender; }

} // namespace

// A null zone is written as "-1", which the receiver reads as "no fighters stranded".
QByteArray encodeStrandedZone(const MapZone* zone) { return MessageFields::numberText(zone ? zone->ID : -1); }

void receiveStrandedZone(GameInstance& game, const Sender&, const QByteArray& body) {
    const int id = MessageFields::number(body, what);
    if (id == -1) {
        game.strandedFighterZone.reset();
        return;
    }
    const auto zone = MapZone::byID(id);
    // Only a sea zone can hold stranded fighters; a land zone is refused before
    // strandedFighterZone is changed.
    if (!zone->isSeaZone) throw ReadError("fighters stranded over land");
    game.strandedFighterZone = zone;
}

QByteArray encodeSelectFighter(const Fighter* fighter) {
    // A null fighter is written as an empty body, which receiveSelectFighter reads as the reply to
    // the player on turn.
    return fighter ? MessageFields::numberText(fighter->ID) : QByteArray();
}

void receiveSelectFighter(GameInstance& game, const Sender& sender, const QByteArray& body) {
    if (body.isEmpty()) {
        // The defender has dealt with a fighter: the player on turn offers the next.
        if (!game.turnIsLocal()) throw ReadError("a request for the next fighter on a machine not on turn");
        // If the stranded zone was already reset, the reply offers nothing further.
        if (game.strandedFighterZone) game.strandedFighterZone->selectNextStrandedFighter(std::nullopt);
        return;
    }
    if (!fromTurnPlayer(game, sender)) throw ReadError("a fighter offered by a player not on turn");
    const auto fighter = strandedFighter(game, MessageFields::unitID(body, what));
    // The fighter is selected only on the copy that controls its owner, so the offer reaches the
    // player who must deal with it.
    if (!game.locallyControlled(fighter->owner)) throw ReadError("a fighter offered to a player who does not fly it");
    BrimholtGlobals::ui().toggleSelectedStatus(*fighter, true);
}

QByteArray encodeLostFighter(const Fighter& fighter, int count) {
    return MessageFields::join({MessageFields::numberText(fighter.ID), MessageFields::numberText(count)});
}

void receiveLostFighter(GameInstance& game, const Sender& sender, const QByteArray& body) {
    if (!fromTurnPlayer(game, sender)) throw ReadError("a fighter lost by a player not on turn");
    const QList<QByteArray> f = MessageFields::split(body, 2, what);
    const int count = MessageFields::count(f[1], what);
    // For example, the body "57,3" loses fighter 57 as one of three stranded; a count below 1 or
    // above 1000 is refused before any fighter is looked up.
    if (count < 1 || count > 1000) throw ReadError("a count of lost fighters out of range");
    // On a copy whose turn is not local, killStrandedPlane skips the send and only announces and
    // removes the fighter.
    game.killStrandedPlane(lostFighter(game, MessageFields::unitID(f[0], what)), count);
}

} // namespace StrandedFighterMessages
