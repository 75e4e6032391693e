#include "game/AutoStackMessage.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"

namespace AutoStackMessage {

namespace {
bool valid(int pref) { return pref >= AutoStack::never && pref <= AutoStack::territoryWide; }
} // namespace

QByteArray encode(int autoStackPref) {
    brimholtCheck(valid(autoStackPref), "an automatic-stacking message was written for no known preference");
    return QByteArray::number(autoStackPref);
}

int decode(const QByteArray& body) {
    if (body.size() != 1 || body[0] < '0' || body[0] > '9')
        throw ReadError("A player's automatic-stacking preference is not one digit.");
    const int pref = body[0] - '0';
    if (!valid(pref)) throw ReadError("A player's automatic-stacking preference is not 0, 1 or 2.");
    return pref;
}

} // namespace AutoStackMessage
