#pragma once
// The name a player logs in to the games server under, as typed in the
// start window.
#include "core/StandardGlobals.h"

#include <QString>

namespace PlayerName {

// Longer names are cut here, whether typed, pasted or stored.
inline constexpr int maxLength = 25;

// The name to log in with: blanks round it trimmed, cut to the limit, the
// first letter of every word upper-cased; empty when nothing but blanks was
// typed.
inline QString forLogIn(const QString& typed) {
    return StandardGlobals::capitalizeEachWord(typed.trimmed().left(maxLength).trimmed());
}

// Whether the text names anyone: a text of blanks only does not.
inline bool acceptable(const QString& typed) { return !typed.trimmed().isEmpty(); }

} // namespace PlayerName
