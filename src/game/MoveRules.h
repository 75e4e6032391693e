#pragma once
// The rules of a move the local player commits, shared with the replay of a
// received one (PieceMoveReplay): the anti-aircraft dice a plane meets on its
// path, the destination kept on the map, and the commit itself, which sends
// the move's record (PieceMoveRecord) before the piece sets off.
#include <QPointF>
#include <QSizeF>
#include <QVector>
#include <memory>
#include <optional>

class GameInstance;
class MapZone;
class Unit;

namespace MoveRules {

// What committing the local player's planned move does before the piece sets
// off: the guns along a plane's path roll (every copy replays these dice),
// the record goes to the other players in a network game, the undo snapshot
// is taken while nothing has changed, and the destination (map pixels of a
// picture of mapSize) is kept on the map. Returns where the piece goes, or
// none when the record could not be sent: then nothing has moved (and the
// player has been told).
std::optional<QPointF> commitMove(Unit& mover, bool disembarking, QPointF destination, const Unit* target,
                                  GameInstance& game, const QSizeF& mapSize);

// The anti-aircraft dice a plane will meet along its planned path: one die for
// each gun in a zone the power on turn does not control, in path order, the
// start zone not fired on, stopping after the first hit. None outside Combat
// Movement and none for other pieces.
QVector<int> checkForPotshots(const Unit& mover, const GameInstance& game);
// The guns that fire at a plane flying the path (start zone excluded), in
// order, as the value each needs to hit; none outside Combat Movement.
QVector<int> gunsAlongPath(const Unit& plane, const QVector<std::shared_ptr<MapZone>>& path, const GameInstance& game);

// Keeps a piece's picture inside the map picture from top to bottom: y is
// held at least half the piece's larger side from either edge. x is left
// alone, since the map wraps east to west.
void adjustDestination(QPointF& destination, const Unit& mover, int mapHeight);

} // namespace MoveRules
