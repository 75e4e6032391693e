/*
 * Turns an automatic-stacking preference into its decimal text and back, and checks both
 * directions against the AutoStack range from never to territoryWide.
 */
#include "game/AutoStackMessage.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "wire/MessageFields.h"

namespace AutoStackMessage {

namespace {
bool valid(int pref) { return pref >= AutoStack::never && pref <= AutoStack::territoryWide; }
} // namespace

QByteArray encode(int autoStackPref) {
    // A bad value is the caller's fault, so it stops here before it can go out on the wire.
    brimholtCheck(valid(autoStackPref), "an automatic-stacking message was written for no known preference");
    return MessageFields::numberText(autoStackPref);
}

int decode(const QByteArray& body, const char* what) {
    const int pref = MessageFields::count(body, what);
    // refuse throws, so an out-of-range count such as 3 is never returned.
    if (!valid(pref)) MessageFields::refuse(what, "names no automatic-stacking preference (0, 1 or 2)");
    return pref;
}

} // namespace AutoStackMessage
