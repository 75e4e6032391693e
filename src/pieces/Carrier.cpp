#include "pieces/Carrier.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameInstance.h"
#include "core/UnitRecord.h"
#include "pieces/Fighter.h"
#include "world/MapZone.h"

Carrier::Carrier(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : SeaUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::carrier);
}

void Carrier::readExtra(const std::optional<QString>& extra) {
    if (!extra || extra->isEmpty()) return;
    const QStringList fields = extra->split(UnitRecord::fieldSeparator);
    promisedDest = MapZone::byID(UnitRecord::readInt(fields[0]));
    if (fields.size() > 1) thruZone = MapZone::byID(UnitRecord::readInt(fields[1]));
}

QString Carrier::flatten() const {
    using namespace UnitRecord;
    QString text = SeaUnit::flatten();
    const auto promised = promisedDest.lock();
    if (!promised || BrimholtGlobals::game->turnPhase != Phases::combatMovement) return text;
    text += extraSeparator + number(promised->ID);
    if (auto thru = thruZone.lock()) text += fieldSeparator + number(thru->ID);
    return text;
}

void Carrier::destroySelf() {
    // The fighters aboard are lost with it. Which of them may fly off during
    // a battle in its zone comes with the carrier rules.
    for (auto& slot : cargo) {
        if (!slot) continue;
        auto fighter = slot;
        slot.reset();
        fighter->myCarrier.reset();
        fighter->destroySelf();
    }
    SeaUnit::destroySelf();
}

void Carrier::rollTurn() {
    SeaUnit::rollTurn();
    promisedDest.reset();
    thruZone.reset();
    validDests.clear();
}
