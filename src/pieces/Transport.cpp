#include "pieces/Transport.h"

#include "core/BrimholtError.h"
#include "core/UnitRecord.h"
#include "pieces/GroundedUnit.h"
#include "pieces/LandUnit.h"

Transport::Transport(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : SeaUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::transport);
}

void Transport::readExtra(const std::optional<QString>& extra) {
    if (!extra || extra->isEmpty()) return;
    const QStringList fields = extra->split(UnitRecord::fieldSeparator);
    capacityUsed = UnitRecord::readInt(UnitRecord::field(fields, 0));
    if (capacityUsed < 0 || capacityUsed > 2) throw ReadError("A unit record gives a transport a load other than 0 to 2.");
    noUnloading = UnitRecord::readFlag(UnitRecord::field(fields, 1));
    retreated = UnitRecord::readFlag(UnitRecord::field(fields, 2));
}

QString Transport::flatten() const {
    using namespace UnitRecord;
    QString text = SeaUnit::flatten() + extraSeparator + number(capacityUsed) + fieldSeparator + flag(noUnloading) +
                   fieldSeparator + flag(retreated);
    if (cargo[0]) {
        text += lineEnd + cargo[0]->flatten();
        // Two infantry of one power are written as one pair by slot 0.
        if (cargo[1] && cargo[1]->owner != cargo[0]->owner) text += lineEnd + cargo[1]->flatten();
    }
    return text;
}

void Transport::destroySelf() {
    for (auto& slot : cargo) {
        if (slot) slot->myTransport.reset();
        slot.reset();
    }
    SeaUnit::destroySelf();
}

void Transport::rollTurn() {
    SeaUnit::rollTurn();
    noUnloading = false;
    retreated = false;
    if (!cargo[0])
        capacityUsed = 0;
    else if (cargo[0]->type == UnitTypes::infantry && std::static_pointer_cast<LandUnit>(cargo[0])->count == 1 &&
             !cargo[1])
        capacityUsed = 1;
    else
        capacityUsed = 2;
}
