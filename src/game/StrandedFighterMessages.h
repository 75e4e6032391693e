#pragma once
// The messages of stranded fighters in a network game, one checking codec
// each, applied only when the whole body fits the game:
//   strandedZone       the sea zone whose fighters are stranded, or "-1"
//   selectFighter      to the fighter's owner: the fighter's unit ID; back to
//                      the player on turn: empty (offer the next one)
//   killStrandedPlane  the fighter's unit ID "," how many are stranded
//
// Each receive applies a received message of its kind; ReadError, with
// nothing changed, for a body that names no such zone or fighter, or comes
// from a player it is not for.
#include "game/ReceivedAction.h"

class Fighter;
class MapZone;

namespace StrandedFighterMessages {

using ReceivedAction::Sender;

// The zone whose fighters are stranded, or none once they are dealt with.
QByteArray encodeStrandedZone(const MapZone* zone);
void receiveStrandedZone(GameInstance& game, const Sender& sender, const QByteArray& body);

// The fighter offered to its owner, or none: the owner has dealt with one.
QByteArray encodeSelectFighter(const Fighter* fighter);
void receiveSelectFighter(GameInstance& game, const Sender& sender, const QByteArray& body);

// A fighter lost, one of `count` stranded.
QByteArray encodeLostFighter(const Fighter& fighter, int count);
void receiveLostFighter(GameInstance& game, const Sender& sender, const QByteArray& body);

} // namespace StrandedFighterMessages
