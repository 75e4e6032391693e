#include "LogBudget.h"

#include <utility>

bool LogBudget::take(int64_t nowMs) {
    if (windowStart == INT64_MIN || nowMs - windowStart >= 1000) {
        windowStart = nowMs;
        linesInWindow = 0;
    }
    if (linesInWindow < linesPerSecond) {
        ++linesInWindow;
        return true;
    }
    ++unwritten;
    return false;
}

int64_t LogBudget::takeUnwritten() { return std::exchange(unwritten, 0); }
