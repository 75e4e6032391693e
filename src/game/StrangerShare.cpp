#include "game/StrangerShare.h"

#include "wire/Allowance.h"

#include <algorithm>

namespace {
// Strangers gone from the server are swept at most this often: the sweep
// walks them all.
constexpr int64_t sweepMs = 1000;
} // namespace

void StrangerShare::refill(Bucket& bucket, int most, int64_t msPer, int64_t nowMs) {
    bucket.messages = Wire::grownAllowance(bucket.messages, bucket.at, nowMs, double(msPer), most);
}

bool StrangerShare::admits(const std::shared_ptr<GamerProfile>& stranger, int64_t nowMs) {
    if (sweptAt == INT64_MIN || nowMs - sweptAt >= sweepMs) {
        sweptAt = nowMs;
        std::erase_if(each, [](const auto& entry) { return entry.first.expired(); });
    }
    Bucket& own = each.try_emplace(stranger, Bucket{burst}).first->second;
    refill(own, burst, msPerMessage, nowMs);
    refill(all, allBurst, allMsPerMessage, nowMs);
    // A message past its sender's own share takes nothing of the others'.
    if (own.messages < 1 || all.messages < 1) return false;
    own.messages -= 1;
    all.messages -= 1;
    return true;
}
