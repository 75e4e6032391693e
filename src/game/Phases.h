#pragma once
// A press of a phase button, in the two modes of every action: the local
// player's press tells the other players and enters the phase here; the
// dispatcher's call with another copy's press enters it the same way
// (GameInstance::pressPhase does the phase's work on every copy).
#include "core/BrimholtGlobals.h"
#include "game/ReceivedAction.h"

namespace Phases {

// The press of the phase's button here. Every copy enters Purchase Units by
// itself when the turn passes; any other press on the local turn of a game
// under way is sent first. False when the press is ignored (Combat with no
// battle pending), could not be sent (the player has been told) or ended the
// game meanwhile.
bool press(GameInstance& game, int phase);
// Another copy's press (kind phaseButton): the phase's number, checked.
void receive(GameInstance& game, const ReceivedAction::Sender& sender, const QByteArray& body);

} // namespace Phases
