#pragma once
// The power on turn's purchases: buying a unit and giving one back in
// Purchase Units, and splitting a staged stack and placing a bought piece in
// Place New Units. Each action works in two modes, as every action of the
// game does:
//   - called for the local player it checks the rule, tells the other
//     players (GameInstance::sendAction) and makes the action here;
//   - called by the dispatcher (GameMessageApply) with another copy's
//     message it reads the body through its codec (PurchaseRecord,
//     SplitRecord, PlacementRecord), checked against the game before anything
//     changes, and makes the identical action.
// The windows call the first and only repaint; nothing here knows a window.
#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <memory>

class GameInstance;
class GamerProfile;
class MapZone;

namespace Purchases {

// --- The local player's actions. Each returns false and changes nothing when
// the rule refuses it, the turn is not played here, or the other players could
// not be told (the player has been told why).
// One unit of the type, at its current price.
bool buy(GameInstance& game, int type);
// One unit of the staged entry back, for what it cost.
bool giveBack(GameInstance& game, int index);
// One unit split off the staged stack at the index; undoable.
bool split(GameInstance& game, int index);
// The staged piece at the index placed in the zone, built by the producing
// zone's complex, at a point of the map picture of the given size; undoable.
// The purchases left are dropped when none of them fits anywhere.
bool place(GameInstance& game, int index, const std::shared_ptr<MapZone>& zone,
           const std::shared_ptr<MapZone>& producing, QPointF point, const QSizeF& mapSize);

// --- The same actions from another copy's message (kinds buyUnit,
// splitNewStack, placeNewUnit). A body the game refuses throws ReadError and
// nothing has changed.
void receivePurchase(GameInstance& game, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body);
void receiveSplit(GameInstance& game, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body);
void receivePlacement(GameInstance& game, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body);

} // namespace Purchases
