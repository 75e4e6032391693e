/*
 * Writes and reads the body of a phase-button press as the phase's decimal number. Writing a phase
 * out of range fails a local check, and reading a number at or past Phases::count is refused.
 */
#include "game/PhaseButtonMessage.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "wire/MessageFields.h"

namespace PhaseButtonMessage {

namespace {
constexpr const char* what = "A phase button's press";
} // namespace

QByteArray encode(int phase) {
    brimholtCheck(phase >= 0 && phase < Phases::count, "a press of a phase that does not exist was written");
    return MessageFields::numberText(phase);
}

int decode(const QByteArray& body) {
    const int phase = MessageFields::count(body, what);
    if (phase >= Phases::count) MessageFields::refuse(what, "names a phase that does not exist");
    return phase;
}

} // namespace PhaseButtonMessage
