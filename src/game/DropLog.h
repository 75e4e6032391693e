#pragma once
// How much this copy writes to its log about the messages it drops or
// refuses: a few hundred KB an hour at most in all, however many users send.
// The log has a budget of lines shared by every sender, refilled at a steady
// rate beyond a burst, and each sender a small share of lines of its own, so
// one noisy user takes only a sliver of the log and a crowd of them no more
// than the budget. Lines left out are counted and told in one summary line
// now and then; a sender that leaves the server meanwhile still counts in it.
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

class GamerProfile;

namespace DropLog {

// The log's budget: a burst of lines, then one a second on average.
inline constexpr int burstLines = 100;
inline constexpr int64_t msPerLine = 1000;
// One sender's share: a few lines at once, then one every five seconds.
inline constexpr int senderBurstLines = 8;
inline constexpr int64_t senderMsPerLine = 5000;
// Lines left out are summed at most this often (besides the budget).
inline constexpr int64_t summaryMs = 30'000;

// The budget and the shares, on a clock of milliseconds given by the caller.
class Budget {
public:
    struct Share {
        double lines = senderBurstLines;
        int64_t at = INT64_MIN;
        int64_t leftOut = 0;
    };
    // Whether a line from the share may be written at the time given; one
    // that may not is counted as left out.
    bool take(Share& share, int64_t nowMs);
    // The share of a sender, made on its first line; shares of users gone
    // from the server are swept now and then, their counts kept.
    Share& shareOf(const std::shared_ptr<GamerProfile>& sender, int64_t nowMs);
    // The share of lines about messages that name no user known here.
    Share unnamed;
    // "… N more messages …" for the lines left out since the last summary,
    // once summaryMs has passed since it (or `now`, given true); empty when
    // none is due.
    QString takeSummary(int64_t nowMs, bool now = false);
    int64_t leftOut() const { return leftOutLines; }

private:
    double lines = burstLines;
    int64_t at = INT64_MIN;
    int64_t leftOutLines = 0;
    int64_t summedAt = INT64_MIN;
    int64_t sweptAt = INT64_MIN;
    int64_t goneSenders = 0; // swept with lines left out since the summary
    std::map<std::weak_ptr<GamerProfile>, Share, std::owner_less<>> shares;
};

// Whether a line about a message from the sender may be written now (none:
// a message made here, always). A summary of the lines left out goes first
// when one is due; one is also written summaryMs after lines were left out.
bool allows(const std::shared_ptr<GamerProfile>& sender);
// The same for a message that names no user known here (its envelope could
// not be read): all of them share one allowance.
bool allowsUnnamed();
// Forgets every share and count, as a copy starting afresh.
void forget();

} // namespace DropLog
