#include "pieces/LandUnit.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameInstance.h"
#include "core/UnitRecord.h"
#include "world/MapZone.h"

void LandUnit::readExtra(const std::optional<QString>& extra) {
    count = 1;
    if (extra && !extra->isEmpty()) {
        count = UnitRecord::readInt(extra->section(UnitRecord::fieldSeparator, 0, 0));
        if (count < 1) throw ReadError("A unit record gives a stack of fewer than one unit.");
    }
    GroundedUnit::readExtra(extra);
}

QString LandUnit::flatten() const { return flattenWithCount(count); }

QString LandUnit::flattenWithCount(int n) const {
    QString text = Unit::flatten() + UnitRecord::extraSeparator + UnitRecord::number(n);
    if (isAboard()) text += UnitRecord::fieldSeparator + QStringLiteral("*");
    return text;
}

void LandUnit::rollTurn() {
    GroundedUnit::rollTurn();
    GameInstance& game = *BrimholtGlobals::game;
    if (owner != game.whoseTurn) return;
    const int pref = game.autoStackPrefOf(owner);
    if (pref == AutoStack::never) return;
    auto z = zone.lock();
    if (!z) return;
    auto self = std::static_pointer_cast<LandUnit>(shared_from_this());
    if (auto other = z->findStackableLandUnit(self, std::nullopt, 0, pref)) stackWith(other, false);
}

void LandUnit::stackWith(const std::shared_ptr<LandUnit>& other, bool takeFacing) {
    brimholtCheck(other && other.get() != this, "a stack was merged with itself");
    count += other->count;
    if (takeFacing) facing = other->facing;
    other->destroySelf();
}
