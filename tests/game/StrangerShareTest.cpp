// What strangers to the game may have taken in: a little each, a little more
// together, and one flooding never eats another's share.
#include "game/StrangerShare.h"

#include "game/GamerProfile.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(StrangerShare, AFloodIsTakenAtTheShareRateAndOneFloodingStrangerLeavesTheOthersTheirs) {
    StrangerShare share;
    auto flooder = std::make_shared<GamerProfile>(), other = std::make_shared<GamerProfile>();
    // 10,000 messages a second for ten seconds.
    int64_t taken = 0;
    for (int64_t us = 0; us < 10'000'000; us += 100) taken += share.admits(flooder, us / 1000);
    EXPECT_LE(taken, StrangerShare::burst + 10'000 / StrangerShare::msPerMessage + 1);
    EXPECT_GE(taken, 10'000 / StrangerShare::msPerMessage);
    EXPECT_TRUE(share.admits(other, 10'000)) << "the flooder ate another's share";

    // 100 strangers, each within its own rate, are held to the share of all.
    StrangerShare crowd;
    std::vector<std::shared_ptr<GamerProfile>> strangers;
    for (int i = 0; i < 100; ++i) strangers.push_back(std::make_shared<GamerProfile>());
    int64_t all = 0;
    for (int64_t ms = 0; ms < 10'000; ms += 100)
        for (const auto& s : strangers) all += crowd.admits(s, ms);
    EXPECT_LE(all, StrangerShare::allBurst + 10'000 / StrangerShare::allMsPerMessage + 1);
    EXPECT_GE(all, 10'000 / StrangerShare::allMsPerMessage);
}
