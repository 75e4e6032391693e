/*
 * Carries the index of a staged stack as a one-field decimal body. Decode refuses it outside
 * placement or when the power on turn has no divisible stack at that index, and apply splits that
 * power's stack.
 */
#include "game/SplitRecord.h"

#include "core/BrimholtGlobals.h"
#include "wire/MessageFields.h"
#include "game/GameInstance.h"
#include "world/CountryObj.h"

namespace {
constexpr const char* what = "A split of a purchased stack";
}

QByteArray SplitRecord::encode() const { return MessageFields::numberText(index); }

SplitRecord SplitRecord::decode(const QByteArray& body, const GameInstance& game) {
    using namespace MessageFields;
    const SplitRecord r{count(split(body, 1, what).first(), what)};
    // The phase is refused first with its own reason; allowed repeats that test so that it holds
    // when called alone.
    if (game.turnPhase != Phases::placeNewUnits) refuse(what, "arrived outside the placement phase");
    if (!r.allowed(game)) refuse(what, "names no purchased stack of two or more");
    return r;
}

bool SplitRecord::allowed(const GameInstance& game) const {
    return game.turnPhase == Phases::placeNewUnits && BrimholtGlobals::country(game.whoseTurn)->isDivisible(index);
}

void SplitRecord::apply(const GameInstance& game) const {
    BrimholtGlobals::country(game.whoseTurn)->splitNewUnitStack(index);
}
