#pragma once
// What users who play no part in the game launched here may have taken in:
// each a few messages a second beyond a small burst, and all of them together
// a few more. The rest is refused as it comes, unacknowledged, with nothing
// but its envelope read: however fast strangers send, this copy spends on
// each message past the share a lookup and a line of the log at most, so it
// keeps reading at line speed, its event loop and clicks keep their turn, and
// nothing of theirs waits here. A player of the game is never counted.
#include <cstdint>
#include <map>
#include <memory>

class GamerProfile;

class StrangerShare {
public:
    // One stranger: a burst, then two a second.
    static constexpr int burst = 5;
    static constexpr int64_t msPerMessage = 500;
    // All strangers together: a larger burst, then five a second.
    static constexpr int allBurst = 12;
    static constexpr int64_t allMsPerMessage = 200;

    // Whether the stranger's message may be taken in at the time given
    // (milliseconds of a steady clock); one that may is counted.
    bool admits(const std::shared_ptr<GamerProfile>& stranger, int64_t nowMs);

private:
    struct Bucket {
        double messages;
        int64_t at = INT64_MIN;
    };
    static void refill(Bucket& bucket, int most, int64_t msPer, int64_t nowMs);

    Bucket all{allBurst};
    std::map<std::weak_ptr<GamerProfile>, Bucket, std::owner_less<>> each;
    int64_t sweptAt = INT64_MIN;
};
