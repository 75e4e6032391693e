#pragma once
// How much of the log one user may fill with what this copy drops or refuses
// of its messages: a burst of lines, then a few a second, however much it
// sends. The lines past that are counted and told in one line when the next
// may be written, so a flood costs the log a handful of lines and loses no
// count.
#include <cstdint>
#include <memory>

class GamerProfile;

namespace DropLog {

inline constexpr int burstLines = 20;
inline constexpr int linesPerSecond = 5;

// Whether a line about a message from the sender may be written now (none:
// a message made here, always). When it may and lines were held back, a line
// telling how many goes first.
bool allows(const std::shared_ptr<GamerProfile>& sender);

} // namespace DropLog
