// The copy's log of what it drops or refuses stays small in all, however
// many users flood it, and still tells how much was left out.
#include "game/DropLog.h"

#include "game/GamerProfile.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(DropLog, ACrowdOfFloodingSendersCostsTheLogItsBudgetAndEveryLineLeftOutIsCounted) {
    // 100 users, each 20 messages a second for a minute, as they would
    // show up in a copy's log; the last ten leave halfway.
    DropLog::Budget budget;
    std::vector<std::shared_ptr<GamerProfile>> senders;
    for (int i = 0; i < 100; ++i) senders.push_back(std::make_shared<GamerProfile>());
    int64_t written = 0, summed = 0, summaries = 0;
    for (int64_t ms = 0; ms < 60'000; ms += 50) {
        if (ms == 30'000) senders.resize(90);
        for (const auto& sender : senders) written += budget.take(budget.shareOf(sender, ms), ms);
        if (const QString s = budget.takeSummary(ms); !s.isEmpty()) {
            ++summaries;
            summed += s.section(QLatin1Char(' '), 1, 1).toLongLong();
        }
    }
    summed += budget.takeSummary(60'000, true).section(QLatin1Char(' '), 1, 1).toLongLong();
    EXPECT_LE(written, DropLog::burstLines + 60'000 / DropLog::msPerLine + 1);
    EXPECT_GE(written, 60'000 / DropLog::msPerLine);
    EXPECT_EQ(written + summed, 100 * 600 + 90 * 600) << "a line written or counted for every message";
    EXPECT_LE(summaries, 60'000 / DropLog::summaryMs);

    // One noisy sender takes only its share; a quiet one still gets its line.
    DropLog::Budget fresh;
    auto noisy = std::make_shared<GamerProfile>(), quiet = std::make_shared<GamerProfile>();
    int noisyLines = 0;
    for (int i = 0; i < 10'000; ++i) noisyLines += fresh.take(fresh.shareOf(noisy, 0), 0);
    EXPECT_EQ(noisyLines, DropLog::senderBurstLines);
    EXPECT_TRUE(fresh.take(fresh.shareOf(quiet, 0), 0));
    EXPECT_TRUE(fresh.take(fresh.unnamed, 0));
}
