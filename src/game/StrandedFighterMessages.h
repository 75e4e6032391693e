#pragma once
// The messages of stranded fighters in a network game, one checking codec
// each, applied only when the whole body fits the game:
//   strandedZone       the sea zone whose fighters are stranded, or "-1"
//   selectFighter      to the fighter's owner: the fighter's unit ID; back to
//                      the player on turn: empty (offer the next one)
//   killStrandedPlane  the fighter's unit ID "," how many are stranded
#include <QByteArray>
#include <memory>

class GameInstance;
class GamerProfile;

namespace StrandedFighterMessages {

// Applies a received message; ReadError, with nothing changed, for a body
// that names no such zone or fighter, or comes from a player it is not for.
void receive(int kind, const QByteArray& body, GameInstance& game, const std::shared_ptr<GamerProfile>& sender);

} // namespace StrandedFighterMessages
