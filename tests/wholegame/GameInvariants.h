#pragma once
// What must hold of the game in progress between two turns, whatever was
// played: every unit in exactly one place, positive counts, no negative
// cash, owners and capitals that agree, no battle left open and no plane of
// the power that just moved left in the air. A broken one throws GameFault.
#include <QByteArray>

namespace GameInvariants {

// lastPower: the power whose turn has just ended.
void check(int lastPower);

// Saves the game, reads the bytes back into a game of its own that takes
// over, and saves again: the two must be the same bytes. Returns them.
QByteArray saveRestoreSave();

// Saves the game as it stands between two actions of a turn and reads the
// bytes into a game beside it, which is thrown away: a player may save at
// any point, and the file must load. The game in play is left alone.
// Returns the saved game's size in bytes, what a revert or an undo to this
// point sends each other copy.
qsizetype readsBack();

} // namespace GameInvariants
