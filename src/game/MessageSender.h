#pragma once
// Who may send each kind of game message: the rule is the kind's row of the
// one table (core/GameMessages.h); this answers it for a sender and the game
// in progress. A message from anyone else is refused before it is applied.
#include <memory>

class GameInstance;
class GamerProfile;

namespace MessageSender {

// Whether the sender may send this kind now. Rules that hang on a message's
// body (a power choice speaks for its sender, a casualty for the side hit)
// are checked again by the kind's own handler with the decoded body.
bool entitled(int kind, const std::shared_ptr<GamerProfile>& sender, const GameInstance* game);

// Whether the user is one of the game's players (none: no game, no player).
bool isPlayer(const std::shared_ptr<GamerProfile>& user, const GameInstance* game);

// Whether the user is a stranger to a game launched here: someone who is not
// one of its players, once it has begun. In the set-up, as in the lobby, no
// one is.
bool isStranger(const std::shared_ptr<GamerProfile>& user, const GameInstance* game);

// The host of the game: its first player.
std::shared_ptr<GamerProfile> hostOf(const GameInstance& game);

} // namespace MessageSender
