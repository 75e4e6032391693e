#pragma once
// Whether a received game message still fits the game here: one rule,
// judged as the message arrives (the link asks the event queue) and again
// when its turn in the queue comes. A message that no longer fits is dropped,
// with one line in the log naming its kind and its sender.
#include <cstdint>
#include <memory>
#include <optional>

class GameInstance;
class GamerProfile;

namespace MessageFreshness {

// Why a message no longer fits the game here, if it does not.
enum class Verdict {
    fresh,
    noGame,         // a message for a game, and no game here
    notAPlayer,     // from a user who plays no part in the game here
    gameEnding,     // a quit has come: the game here is ending
    interrupted,    // a restart, revert or quit has interrupted the game here
    otherIteration, // sent for another position of the game (before an undo, revert or restart)
};

// When it is judged. By its turn a restart, revert or quit has itself
// interrupted the game, and a quit has itself set the game ending: that does
// not count against it then. As it arrives, a game already ending takes
// nothing more, a second quit included.
enum class Moment { arriving, atItsTurn };

// A message of the kind from the sender (none: made on this machine), with
// the iteration it was sent for (a game action's, as it travelled), against
// the game here (none: no game).
Verdict judge(const GameInstance* game, const std::shared_ptr<GamerProfile>& sender, int kind,
              std::optional<uint16_t> iteration, Moment when);

// Writes the log's line for a message dropped (within the log's budget and
// the sender's share of it: DropLog), with the reason the verdict gives or
// another.
void logDropped(const std::shared_ptr<GamerProfile>& sender, int kind, Verdict why);
void logDropped(const std::shared_ptr<GamerProfile>& sender, int kind, const char* why);

} // namespace MessageFreshness
