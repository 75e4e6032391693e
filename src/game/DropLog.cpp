#include "game/DropLog.h"

#include "game/GamerProfile.h"
#include "wire/Allowance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QTimer>
#include <algorithm>

namespace DropLog {

namespace {

// Refills a count of lines at one per msPer since it was last counted.
void refill(double& lines, int64_t& at, int burst, int64_t msPer, int64_t nowMs) {
    lines = Wire::grownAllowance(lines, at, nowMs, double(msPer), burst);
}

// Shares are swept of users gone at most this often: the sweep walks them all.
constexpr int64_t sweepMs = 1000;

} // namespace

bool Budget::take(Share& share, int64_t nowMs) {
    refill(share.lines, share.at, senderBurstLines, senderMsPerLine, nowMs);
    refill(lines, at, burstLines, msPerLine, nowMs);
    if (share.lines < 1 || lines < 1) {
        ++share.leftOut;
        ++leftOutLines;
        return false;
    }
    share.lines -= 1;
    lines -= 1;
    return true;
}

Budget::Share& Budget::shareOf(const std::shared_ptr<GamerProfile>& sender, int64_t nowMs) {
    if (sweptAt == INT64_MIN || nowMs - sweptAt >= sweepMs) {
        sweptAt = nowMs;
        // A user gone leaves nothing behind but its count, which the next
        // summary still tells.
        for (auto it = shares.begin(); it != shares.end();)
            if (it->first.expired()) {
                if (it->second.leftOut > 0) ++goneSenders;
                it = shares.erase(it);
            } else {
                ++it;
            }
    }
    return shares[sender];
}

QString Budget::takeSummary(int64_t nowMs, bool now) {
    if (leftOutLines == 0) return QString();
    // The first period counts from the first line left out.
    if (summedAt == INT64_MIN && !now) summedAt = nowMs;
    if (!now && nowMs - summedAt < summaryMs) return QString();
    summedAt = nowMs;
    int64_t senders = goneSenders + (unnamed.leftOut > 0 ? 1 : 0);
    goneSenders = 0;
    unnamed.leftOut = 0;
    for (auto& [who, share] : shares)
        if (share.leftOut > 0) {
            ++senders;
            share.leftOut = 0;
        }
    const QString summary = QStringLiteral("… %1 more messages from %2 senders were dropped or refused without a line")
                                .arg(leftOutLines)
                                .arg(senders);
    leftOutLines = 0;
    return summary;
}

namespace {

Budget& budget() {
    static Budget kept;
    return kept;
}

int64_t nowMs() { return QDeadlineTimer::current().deadline(); }

bool summaryScheduled = false;

// Lines left out are told summaryMs later even when nothing more comes.
void scheduleSummary() {
    if (summaryScheduled || budget().leftOut() == 0 || !QCoreApplication::instance()) return;
    summaryScheduled = true;
    QTimer::singleShot(summaryMs, [] {
        summaryScheduled = false;
        const QString summary = budget().takeSummary(nowMs(), true);
        if (!summary.isEmpty()) qInfo().noquote() << summary;
    });
}

bool allowsFrom(Budget::Share& share, int64_t now) {
    if (const QString summary = budget().takeSummary(now); !summary.isEmpty()) qInfo().noquote() << summary;
    if (budget().take(share, now)) return true;
    scheduleSummary();
    return false;
}

} // namespace

bool allows(const std::shared_ptr<GamerProfile>& sender) {
    if (!sender) return true;
    const int64_t now = nowMs();
    return allowsFrom(budget().shareOf(sender, now), now);
}

void forget() { budget() = Budget(); }

bool allowsUnnamed() {
    const int64_t now = nowMs();
    return allowsFrom(budget().unnamed, now);
}

} // namespace DropLog
