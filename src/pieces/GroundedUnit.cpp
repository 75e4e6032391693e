#include "pieces/GroundedUnit.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameInstance.h"
#include "core/UnitRecord.h"
#include "pieces/Transport.h"

void GroundedUnit::readExtra(const std::optional<QString>& extra) {
    if (!extra || !extra->endsWith(QLatin1Char('*'))) return;
    // An infantry taking a transport's second slot has boarded already.
    if (myTransport.expired()) boardFromRecord(ID - 1, 0);
    movesUsed = range;
}

QString GroundedUnit::flatten() const {
    QString text = Unit::flatten();
    if (isAboard()) text += UnitRecord::extraSeparator + QStringLiteral("*");
    return text;
}

void GroundedUnit::boardFromRecord(int transportID, int slot) {
    auto transport = std::dynamic_pointer_cast<Transport>(BrimholtGlobals::game->getUnit(transportID));
    if (!transport)
        throw ReadError("A unit record puts a unit aboard, but no transport comes before it.");
    if (transport->cargo[slot] || (slot == 1 && !transport->cargo[0]))
        throw ReadError("A unit record puts a unit aboard a transport whose place is already taken.");
    myTransport = transport;
    transport->cargo[slot] = std::static_pointer_cast<GroundedUnit>(shared_from_this());
}
