/*
 * Encodes, checks and applies one purchase or return of the power on turn as three text fields.
 * buying and returning price the record at the power's current price. decode reads the fields and
 * runs the same refusal test that allowed exposes, so a local action and a received one pass one
 * rule. apply then hands the record to the power's buyUnit or returnUnit. Every method reaches the
 * power through onTurn, so a record always concerns the power whose turn it is.
 */
#include "game/PurchaseRecord.h"

#include "core/BrimholtGlobals.h"
#include "wire/MessageFields.h"
#include "game/GameInstance.h"
#include "pieces/GamePiece.h"
#include "world/CountryObj.h"

namespace {
constexpr const char* what = "A purchase";

CountryObj& onTurn(const GameInstance& game) { return *BrimholtGlobals::country(game.whoseTurn); }
} // namespace

PurchaseRecord PurchaseRecord::buying(int type, const GameInstance& game) {
    return {type, onTurn(game).currentPrice(type), true};
}

PurchaseRecord PurchaseRecord::returning(int index, const GameInstance& game) {
    const CountryObj& power = onTurn(game);
    // The refund is the staged entry's type at today's price, the same figure refusal demands on
    // the receiving side.
    return {index, power.currentPrice(power.newUnits.at(index)->type), false};
}

QByteArray PurchaseRecord::encode() const {
    using namespace MessageFields;
    return join({numberText(first), numberText(price), booleanText(isBuy)});
}

PurchaseRecord PurchaseRecord::decode(const QByteArray& body, const GameInstance& game) {
    using namespace MessageFields;
    const QList<QByteArray> f = split(body, 3, what);
    // The fields are read before any game check, so a body of the wrong shape is refused as such
    // whatever the phase.
    const PurchaseRecord r{count(f[0], what), count(f[1], what), boolean(f[2], what)};
    // refusal gives a reason or null, and a reason becomes the text of the refusal thrown by
    // refuse.
    if (const char* why = r.refusal(game)) refuse(what, why);
    return r;
}

bool PurchaseRecord::allowed(const GameInstance& game) const { return refusal(game) == nullptr; }

const char* PurchaseRecord::refusal(const GameInstance& game) const {
    if (game.turnPhase != Phases::purchaseUnits) return "arrived outside the purchase phase";
    const CountryObj& power = onTurn(game);
    if (isBuy) {
        // Here first is a unit type and is bounded by the type count; in the return branch it is
        // an index into the staged list instead.
        if (first < 0 || first >= UnitTypes::count) return "names no kind of unit";
        // The price must match exactly, so a quoted price higher or lower than the game's is
        // refused and the copies' cash cannot drift apart.
        if (price != power.currentPrice(first)) return "names a price this game does not ask";
        // Cash never goes below zero through a purchase.
        if (!power.canBuy(first)) return "costs more than the power has";
    } else {
        if (first < 0 || first >= power.newUnits.size()) return "returns a piece that was not bought";
        if (price != power.currentPrice(power.newUnits[first]->type)) return "refunds a price this game does not ask";
    }
    return nullptr;
}

// apply checks nothing again; callers run decode or allowed first.
void PurchaseRecord::apply(const GameInstance& game) const {
    CountryObj& power = onTurn(game);
    if (isBuy)
        power.buyUnit(first, price);
    else
        power.returnUnit(first, price);
}
