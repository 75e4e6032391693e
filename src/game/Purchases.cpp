/*
 * Carries out the power on turn's actions in the purchase and placement phases, in a local form
 * and a received form that meet in the same private helpers. A local action checks the rule, sends
 * the encoded record through sendAction and only then changes the game, so a failed send leaves
 * everything as it was. A received action decodes the body, which throws before any change, and
 * applies the identical record. Split and placement take an undo snapshot between the send and the
 * change; purchases take none.
 */
#include "game/Purchases.h"

#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/PlacementRecord.h"
#include "game/PurchaseRecord.h"
#include "game/SplitRecord.h"
#include "pieces/GamePiece.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

namespace Purchases {

namespace {

// A local action needs a turn played on this machine and a power set as turn taker; giveBack and
// place dereference that turn taker.
bool mayAct(const GameInstance& game) { return game.turnIsLocal() && BrimholtGlobals::turnTaker != nullptr; }

// Both modes of a purchase or a return end here.
void purchase(GameInstance& game, const PurchaseRecord& record) {
    record.apply(game);
    BrimholtGlobals::ui().refreshMoneyCanv();
}

bool purchaseHere(GameInstance& game, const PurchaseRecord& record, const QString& what) {
    // The rule is checked before sending, so a refused purchase never reaches the other players;
    // allowed is the same test their decode applies.
    if (!record.allowed(game) || !game.sendAction(GM::buyUnit, record.encode(), what)) return false;
    purchase(game, record);
    return true;
}

// The piece goes to the point given; the record's fractions are where it
// comes to rest on every copy.
void placeAt(GameInstance& game, const PlacementRecord& record, QPointF point) {
    const auto power = BrimholtGlobals::country(game.whoseTurn);
    const auto piece = record.piece(game);
    // The local copy passes the exact drop point and a received copy passes the point rebuilt from
    // fractions; both pass the fractions, which every copy keeps alike.
    power->placeNewUnit(piece, record.zone, record.producing, point, record.fractions);
    // What can no longer be placed anywhere goes on every copy alike.
    power->checkForUnplaceableUnits(true);
    BrimholtGlobals::ui().newUnitPlaced(piece);
}

} // namespace

bool buy(GameInstance& game, int type) {
    if (!mayAct(game)) return false;
    return purchaseHere(game, PurchaseRecord::buying(type, game), QStringLiteral("purchase"));
}

bool giveBack(GameInstance& game, int index) {
    // The index is checked here because returning reads the entry's type to price the refund.
    if (!mayAct(game) || index < 0 || index >= BrimholtGlobals::turnTaker->newUnits.size()) return false;
    return purchaseHere(game, PurchaseRecord::returning(index, game), QStringLiteral("return"));
}

bool split(GameInstance& game, int index) {
    const SplitRecord record{index};
    if (!mayAct(game) || !record.allowed(game)) return false;
    if (!game.sendAction(GM::splitNewStack, record.encode(), QStringLiteral("split"))) return false;
    // The snapshot holds the stack as it was before the split.
    BrimholtGlobals::makeUndoable();
    record.apply(game);
    return true;
}

bool place(GameInstance& game, int index, const std::shared_ptr<MapZone>& zone,
           const std::shared_ptr<MapZone>& producing, QPointF point, const QSizeF& mapSize) {
    // These checks mirror PlacementRecord::decode, so a placement this copy sends is one the
    // others accept.
    if (!mayAct(game) || game.turnPhase != Phases::placeNewUnits || !zone || !producing) return false;
    const auto& staged = BrimholtGlobals::turnTaker->newUnits;
    if (index < 0 || index >= staged.size()) return false;
    std::shared_ptr<MapZone> named;
    // The complex the player chose must be the one validForNewUnit names for this zone and piece,
    // or nothing is sent.
    if (!zone->validForNewUnit(*staged[index], named) || named != producing) return false;
    const PlacementRecord record = PlacementRecord::of(index, zone, producing, point, mapSize);
    if (!game.sendAction(GM::placeNewUnit, record.encode(), QStringLiteral("placement"))) return false;
    // The snapshot holds the piece still in the strip.
    BrimholtGlobals::makeUndoable();
    placeAt(game, record, point);
    return true;
}

// The sender is not consulted; decode checks only the game state.
void receivePurchase(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    purchase(game, PurchaseRecord::decode(body, game));
}

void receiveSplit(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    // decode throws on a bad body before apply runs, so a refused split changes nothing.
    SplitRecord::decode(body, game).apply(game);
}

void receivePlacement(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    const PlacementRecord record = PlacementRecord::decode(body, game);
    // The receiver rebuilds the drop point from the fractions on its own map's size, so copies at
    // different scales put the piece on the same spot.
    placeAt(game, record, GamePiece::mapPointOf(record.fractions, QSizeF(BrimholtGlobals::map.size())));
}

} // namespace Purchases
