#include "LogBudget.h"

#include <gtest/gtest.h>

TEST(LogBudget, HowAConnectionEndedIsWrittenOnceTheBudgetIsSpentWithinABurstOfDebt) {
    // Ordinary lines spend the log's budget; the line that says how a
    // connection ended still goes in, until the log owes a burst, and the
    // ordinary lines after it wait until the debt is repaid.
    LogBudget log;
    LogBudget::Share share;
    constexpr int64_t line = 1024;
    int64_t now = 0;
    int written = 0;
    while (log.take(nullptr, LogBudget::other, line, now)) ++written;
    EXPECT_EQ(written, LogBudget::burstBytes / line);
    EXPECT_FALSE(log.take(&share, LogBudget::opened, line, now));
    int endings = 0;
    while (log.take(&share, LogBudget::closed, line, now, true)) ++endings;
    EXPECT_EQ(endings, LogBudget::burstBytes / line);
    // A line of the same bytes is repaid in the time the hourly budget takes
    // to grow back the burst and the line.
    const auto msFor = [](int64_t bytes) { return bytes * 3'600'000 / LogBudget::bytesPerHour + 1; };
    now += msFor(LogBudget::burstBytes + line / 2);
    EXPECT_FALSE(log.take(nullptr, LogBudget::other, line, now));
    now += msFor(line);
    EXPECT_TRUE(log.take(nullptr, LogBudget::other, line, now));
    EXPECT_TRUE(log.hasLeftOut());
}
