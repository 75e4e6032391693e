#include "pieces/Infantry.h"

#include "core/BrimholtGlobals.h"
#include "core/GameInstance.h"
#include "pieces/Transport.h"

Infantry::Infantry(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : LandUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::infantry);
}

void Infantry::readExtra(const std::optional<QString>& extra) {
    if (extra && extra->endsWith(QLatin1Char('*'))) {
        // The unit made just before is the slot-0 infantry when it is no
        // transport (a unit aboard is not listed, so it is not found at all).
        if (!std::dynamic_pointer_cast<Transport>(BrimholtGlobals::game->getUnit(ID - 1))) boardFromRecord(ID - 2, 1);
    }
    LandUnit::readExtra(extra);
}

QString Infantry::flatten() const {
    if (auto transport = myTransport.lock()) {
        const auto& slot0 = transport->cargo[0];
        const auto& slot1 = transport->cargo[1];
        if (slot0.get() == this && slot1 && slot1->owner == owner) return flattenWithCount(2);
    }
    return LandUnit::flatten();
}
