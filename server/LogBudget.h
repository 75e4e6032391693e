#pragma once
// How much the server writes to its log: a few MB an hour at most in all,
// however many clients come and go. The log has a budget of bytes shared by
// everyone, refilled at a steady rate beyond a burst; and each source (the
// connections from one address together, or the connections refused at
// once) a small share of lines of its own, so that one noisy address can
// take only a sliver of the log however many connections it opens, and
// never hide the lines of others. Lines left out are counted by kind and summed in
// one line now and then.
#include <QString>
#include <array>
#include <climits>
#include <cstdint>

class LogBudget {
public:
    enum Kind { opened, loggedIn, relayDropped, closed, gone, refusedAtOnce, other, kinds };

    // The log's own budget: at most bytesPerHour in an hour beyond a burst,
    // besides one summary each period.
    static constexpr int64_t bytesPerHour = 2 * 1024 * 1024;
    static constexpr int64_t burstBytes = 64 * 1024;
    // One source's share: a few lines at once, then one every ten seconds.
    static constexpr int sourceBurstLines = 8;
    static constexpr int64_t sourceMsPerLine = 10'000;

    struct Share {
        double lines = sourceBurstLines;
        int64_t at = INT64_MIN;
    };

    // Whether a line of the bytes given, from the source given (none for the
    // server's own), may be written at the time given (milliseconds of a
    // steady clock). A line its source's share does not hold (unless it is
    // one that is always written, such as how a connection ended), or that
    // the log's budget does not hold, is left out and counted. A line always
    // written passes the log's budget too, within a burst of debt.
    bool take(Share* share, Kind kind, int64_t bytes, int64_t nowMs, bool always = false);
    // Whether the share has grown back to its burst by the time given.
    static bool whole(const Share& share, int64_t nowMs) {
        return share.at == INT64_MIN || share.lines + double(nowMs - share.at) / double(sourceMsPerLine) >= sourceBurstLines;
    }
    bool hasLeftOut() const { return leftOutLines > 0; }
    // "… and N more lines left out: n opened, n gone", by kind, for the lines
    // left out since the last summary; empty when there are none.
    QString takeSummary();

private:
    double bytes = burstBytes;
    int64_t at = INT64_MIN;
    std::array<int64_t, kinds> leftOut{};
    int64_t leftOutLines = 0;
};
