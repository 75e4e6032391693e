#pragma once
// A player's choice of automatic stacking (AutoStack), in the two modes of
// every action: the local player's choice is told to the other players of a
// network game at every OK of the preferences, changed or not, and another
// player's (kind autoStackPref) is kept in that player's profile, by which
// this copy stacks his units.
#include "game/ReceivedAction.h"

namespace StackingChoice {

// False when the others could not be told (the player has been told why).
bool tell(GameInstance& game, int autoStackPref);
void receive(GameInstance& game, const ReceivedAction::Sender& sender, const QByteArray& body);

} // namespace StackingChoice
