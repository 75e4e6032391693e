#include "LogBudget.h"

#include "wire/Allowance.h"

#include <QStringList>
#include <algorithm>

namespace {

// The words each kind of line is summed under, in the order of the kinds.
struct KindName {
    LogBudget::Kind kind;
    const char* name;
};
constexpr KindName kindNames[] = {
    {LogBudget::opened, "opened"},         {LogBudget::loggedIn, "logged in"}, {LogBudget::relayDropped, "relays dropped"},
    {LogBudget::closed, "closed"},         {LogBudget::gone, "gone"},          {LogBudget::refusedAtOnce, "refused at once"},
    {LogBudget::other, "other"},
};
static_assert(std::size(kindNames) == LogBudget::kinds);
constexpr bool inOrder() {
    for (int k = 0; k < LogBudget::kinds; ++k)
        if (kindNames[k].kind != k) return false;
    return true;
}
static_assert(inOrder(), "one name for each kind, in the kinds' order");

} // namespace

bool LogBudget::take(Share* share, Kind kind, int64_t lineBytes, int64_t nowMs, bool always) {
    bytes = Wire::grownAllowance(bytes, at, nowMs, 3'600'000.0 / double(bytesPerHour), double(burstBytes));
    if (share) share->lines = Wire::grownAllowance(share->lines, share->at, nowMs, double(sourceMsPerLine), sourceBurstLines);
    const bool sourceMay = !share || always || share->lines >= 1;
    // A line always written (how a connection the log has heard of ended)
    // may run the budget into debt, by a burst at most, which the lines
    // after it repay.
    const double floor = always ? -double(burstBytes) : 0;
    if (sourceMay && bytes - double(lineBytes) >= floor) {
        bytes -= double(lineBytes);
        if (share && share->lines >= 1) share->lines -= 1;
        return true;
    }
    ++leftOut[kind];
    ++leftOutLines;
    return false;
}

QString LogBudget::takeSummary() {
    if (leftOutLines == 0) return QString();
    QStringList parts;
    for (const KindName& k : kindNames)
        if (leftOut[k.kind] > 0) parts << QStringLiteral("%1 %2").arg(leftOut[k.kind]).arg(QLatin1String(k.name));
    const QString summary = QStringLiteral("… and %1 more lines left out: %2").arg(leftOutLines).arg(parts.join(QStringLiteral(", ")));
    leftOut = {};
    leftOutLines = 0;
    return summary;
}
