#pragma once
// An alert that every copy shows and one player answers for all (a fighter
// lost, a choice the controller makes): its dismissal, in the two modes of
// every action. The controller's OK tells the other players; another copy's
// dismissal (kind alertDismissed, an empty body) puts this copy's alert away
// through GameUi.
#include "game/ReceivedAction.h"

namespace AlertDismissal {

// False when the others could not be told (the player has been told why):
// the alert then stays.
bool dismiss(GameInstance& game);
void receive(GameInstance& game, const ReceivedAction::Sender& sender, const QByteArray& body);

} // namespace AlertDismissal
