#pragma once
// The receiving half of every action applied to a game under way has one
// shape: the game, the player who sent the message (none when a test or a
// replay applies it) and the body, read whole by the kind's codec. A body
// that does not fit the game throws ReadError and nothing has changed.
// GameMessageApply's table of handlers holds one such function a kind.
#include <QByteArray>
#include <memory>

class GameInstance;
class GamerProfile;

namespace ReceivedAction {

using Sender = std::shared_ptr<GamerProfile>;
using Apply = void (*)(GameInstance& game, const Sender& sender, const QByteArray& body);

} // namespace ReceivedAction
