#include "LogBudget.h"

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

// What has grown back since the time noted, up to the most held.
double grown(double held, int64_t& at, int64_t nowMs, double perMs, double most) {
    if (at != INT64_MIN) held = std::min(most, held + double(std::max<int64_t>(0, nowMs - at)) * perMs);
    at = nowMs;
    return held;
}

} // namespace

bool LogBudget::take(Share* share, Kind kind, int64_t lineBytes, int64_t nowMs, bool always) {
    bytes = grown(bytes, at, nowMs, double(bytesPerHour) / 3'600'000.0, double(burstBytes));
    if (share) share->lines = grown(share->lines, share->at, nowMs, 1.0 / double(sourceMsPerLine), sourceBurstLines);
    const bool sourceMay = !share || always || share->lines >= 1;
    if (sourceMay && bytes >= double(lineBytes)) {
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
