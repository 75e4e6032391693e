#pragma once
// The one door through which a message from another copy of the game takes
// effect here. The event queue hands every message it lets through to
// `receive`: the sender's rule of the kind is checked, the set-up kinds are
// applied by GameSetup, chat goes to the chat windows (through GameUi), and
// every kind of the game under way is applied by `apply`, here in the model,
// through the kind's codec.
// The windows hear of what changed through GameUi and only repaint or
// animate, so a copy with no windows (the tests, a game shown elsewhere)
// applies exactly what the program applies.
//
// A message that cannot be applied (a sender the kind's rule refuses, a body
// its codec refuses, a target that is gone) gets one answer: it is logged on
// one line (within the log's budget and the sender's share: DropLog) and changes
// nothing. When every copy must apply its kind (the
// table's `appliedBy` game) and a player of the game sent it, the copies can
// no longer agree, so a game under way ends with the alert that says so; any
// other (chat, the set-up's messages, a message from a user who does not
// play) is only dropped, and the game goes on.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <utility>

class GameInstance;
class GamerProfile;

namespace GameMessageApply {

// The event queue's door (the sender is none for a notice made here).
void receive(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body);

// Applies one message of the game under way to the game. A body that cannot
// be applied throws ReadError and nothing has changed. A piece's move that
// arrives while another is under way waits and is read against the board
// that move leaves behind.
void apply(GameInstance& game, const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body);

// The one answer to a message that cannot be applied (see above). The
// reason may quote what came (a field of the body, as the codec read it):
// the log shows it escaped (PlainText::forLog).
void refuse(const std::shared_ptr<GamerProfile>& sender, int kind, QByteArrayView why);

// --- Received moves that wait for the move under way.
// Called when a move has ended: the waiting moves run once it has quite
// ended (on the next turn of the event loop).
void movesEnded();
// Runs the waiting moves now, while no move is under way.
void runWaitingMoves();
// Drops the waiting moves with the game they belong to.
void dropWaitingMoves();
// The moves from the sender that wait, and their bytes: they count against
// what one user may have waiting here (EventMgmtTimer).
std::pair<int, qint64> waitingMovesFrom(const std::shared_ptr<GamerProfile>& sender);

} // namespace GameMessageApply
