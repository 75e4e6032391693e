#pragma once
// The name a player logs in to the games server under, as typed in the
// start window.
#include "core/StandardGlobals.h"
#include "wire/ServerMessages.h"

#include <QString>

namespace PlayerName {

// Longer names are cut here, whether typed, pasted or stored.
inline constexpr int maxLength = 25;

// The name to log in with: blanks round it trimmed, cut to the limit, the
// first letter of every word upper-cased, and as the games server takes it
// (no control character, not too many bytes: see Wire::loggableUserName);
// empty when nothing but blanks was typed.
inline QString forLogIn(const QString& typed) {
    // Made plain first, so a tab pasted between two words parts them as a
    // blank does; cut again after the capitals, which may take more bytes.
    const QString plain = Wire::loggableUserName(typed).trimmed().left(maxLength).trimmed();
    return Wire::loggableUserName(StandardGlobals::capitalizeEachWord(plain)).trimmed();
}

// Whether the text names anyone: a text of blanks (or control characters)
// only does not.
inline bool acceptable(const QString& typed) { return !forLogIn(typed).isEmpty(); }

} // namespace PlayerName
