#include "game/DropLog.h"

#include "game/GamerProfile.h"
#include "wire/PlainText.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <algorithm>
#include <map>

namespace DropLog {

namespace {

struct Allowance {
    double lines = burstLines; // lines that may be written now
    int64_t sinceMs = -1;      // when they were counted
    int64_t heldBack = 0;
};

// One allowance a user, for as long as its profile lives.
using Allowances = std::map<std::weak_ptr<GamerProfile>, Allowance, std::owner_less<>>;
Allowances& allowances() {
    static Allowances kept;
    return kept;
}

} // namespace

bool allows(const std::shared_ptr<GamerProfile>& sender) {
    if (!sender) return true;
    Allowances& all = allowances();
    // Users gone from the server leave nothing behind.
    std::erase_if(all, [](const auto& entry) { return entry.first.expired(); });
    Allowance& a = all[sender];
    const int64_t now = QDeadlineTimer::current().deadline();
    if (a.sinceMs >= 0) a.lines = std::min<double>(burstLines, a.lines + double(now - a.sinceMs) * linesPerSecond / 1000);
    a.sinceMs = now;
    if (a.lines < 1) {
        ++a.heldBack;
        return false;
    }
    a.lines -= 1;
    if (a.heldBack > 0) {
        qInfo().noquote() << "…" << a.heldBack << "more messages from" << PlainText::forLog(sender->userName)
                          << "were dropped or refused without a line";
        a.heldBack = 0;
    }
    return true;
}

} // namespace DropLog
