#pragma once
// An allowance that grows back at a steady rate up to a burst: the rule of
// every share the server and the copies hand out, of log lines, messages or
// bytes.
#include <algorithm>
#include <climits>
#include <cstdint>

namespace Wire {

// What is held at nowMs (milliseconds of a steady clock): what was held at
// `at`, grown by one every msPer milliseconds since, at most `most`. `at`
// moves on to nowMs; INT64_MIN means never taken from, and held stands as
// it is. A clock read earlier than `at` grows nothing.
inline double grownAllowance(double held, int64_t& at, int64_t nowMs, double msPer, double most) {
    if (at != INT64_MIN && nowMs > at) held = std::min(most, held + double(nowMs - at) / msPer);
    at = std::max(at, nowMs);
    return held;
}

} // namespace Wire
