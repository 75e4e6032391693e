#pragma once
// How much of the log one client may fill: a few lines a second, however
// much of what it sends is refused or dropped. The lines past that are
// counted, and summed in one line ("… and N more like it") when the next
// line may be written, or when the client goes.
#include <cstdint>

class LogBudget {
public:
    static constexpr int linesPerSecond = 5;
    // Whether a line may be written at the time given (milliseconds of a
    // steady clock); a line that may not is counted.
    bool take(int64_t nowMs);
    // The lines counted since the last summary, and none any more.
    int64_t takeUnwritten();
    bool hasUnwritten() const { return unwritten > 0; }

private:
    int64_t windowStart = INT64_MIN;
    int linesInWindow = 0;
    int64_t unwritten = 0;
};
