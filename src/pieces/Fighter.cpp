#include "pieces/Fighter.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameInstance.h"
#include "core/UnitRecord.h"
#include "pieces/Carrier.h"

Fighter::Fighter(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : AirUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::fighter);
}

void Fighter::readExtra(const std::optional<QString>& extra) {
    if (!extra) return;
    const GameInstance& game = *BrimholtGlobals::game;
    auto carrier = std::dynamic_pointer_cast<Carrier>(game.getUnit(ID - 1));
    if (!carrier) carrier = std::dynamic_pointer_cast<Carrier>(game.getUnit(ID - 2));
    if (!carrier) throw ReadError("A unit record puts a fighter aboard, but no carrier comes before it.");
    const int slot = UnitRecord::readInt(*extra);
    if (slot != 0 && slot != 1) throw ReadError("A unit record gives a fighter a carrier slot other than 0 or 1.");
    if (carrier->cargo[slot]) throw ReadError("A unit record puts two fighters in one carrier slot.");
    myCarrier = carrier;
    slotOnCarrier = slot;
    carrier->cargo[slot] = std::static_pointer_cast<Fighter>(shared_from_this());
}

QString Fighter::flatten() const {
    QString text = AirUnit::flatten();
    if (isAboard()) text += UnitRecord::extraSeparator + UnitRecord::number(slotOnCarrier);
    return text;
}

void Fighter::destroySelf() {
    // myCarrier stays set on the lost fighter; only the slot is emptied.
    if (auto carrier = myCarrier.lock())
        if (carrier->cargo[slotOnCarrier].get() == this) carrier->cargo[slotOnCarrier].reset();
    AirUnit::destroySelf();
}
