#include "RelayLanes.h"

#include "wire/GamesServerFrame.h"

#include <algorithm>

namespace {

// What a waiting relay costs beyond its bytes: its place in the lane, the
// array's header and the allocator's own upkeep and rounding (measured with
// the heap's own count: a waiting relay of 14 bytes takes about 100 in all).
constexpr int64_t relayUpkeep = 88;

} // namespace

int64_t RelayLanes::bytesOf(const QByteArray& envelope) { return Wire::lengthBytes + Wire::kindBytes + envelope.size(); }

int64_t RelayLanes::costOf(const QByteArray& envelope) {
    return std::max<int64_t>(envelope.size(), envelope.capacity()) + relayUpkeep;
}

int64_t RelayLanes::push(int sender, const QByteArray& envelope, bool asked) {
    const int64_t cost = costOf(envelope);
    // A lane still sending in the model goes on from its last tag; any other
    // starts at the clock's present, with no claim for what it had before.
    double start = now;
    if (const auto last = lastFinish.find(sender); last != lastFinish.end()) {
        start = std::max(start, last->second);
        busy.erase({last->second, sender});
    }
    const double finish = start + double(bytesOf(envelope));
    busy.insert({finish, sender});
    lastFinish[sender] = finish;
    std::deque<Relay>& lane = lanes[sender];
    const int64_t order = arrivals++;
    if (lane.empty()) heads.insert({finish, order, sender});
    lane.push_back({envelope, finish, order, cost, asked});
    (asked ? costs[sender].asked : costs[sender].own) += cost;
    return cost;
}

RelayLanes::Served RelayLanes::pop() {
    const auto [finish, order, sender] = *heads.begin();
    heads.erase(heads.begin());
    const auto lane = lanes.find(sender);
    Relay relay = std::move(lane->second.front());
    lane->second.pop_front();
    if (lane->second.empty()) {
        lanes.erase(lane);
        costs.erase(sender);
    } else {
        const Relay& next = lane->second.front();
        heads.insert({next.finish, next.order, sender});
        (relay.asked ? costs[sender].asked : costs[sender].own) -= relay.cost;
    }
    advance(double(bytesOf(relay.envelope)));
    return {sender, std::move(relay.envelope), relay.cost, relay.asked};
}

void RelayLanes::advance(double bytes) {
    while (bytes > 0 && !busy.empty()) {
        const auto [first, sender] = *busy.begin();
        const double n = double(busy.size());
        const double toFirst = (first - now) * n;
        if (toFirst > bytes) {
            now += bytes / n;
            break;
        }
        bytes -= toFirst;
        now = first;
        busy.erase(busy.begin());
        lastFinish.erase(sender);
    }
    // Nothing waits: the model has served all it was given too, and starts
    // afresh, its clock from nought.
    if (heads.empty()) {
        busy.clear();
        lastFinish.clear();
        now = 0;
    }
}

void RelayLanes::forget(int sender) {
    if (const auto last = lastFinish.find(sender); last != lastFinish.end()) {
        busy.erase({last->second, sender});
        lastFinish.erase(last);
    }
}

RelayLanes::Costs RelayLanes::drop(int sender, std::vector<QByteArray>* envelopes) {
    const auto it = costs.find(sender);
    if (it == costs.end()) return {};
    const Costs dropped = it->second;
    const Relay& first = lanes.at(sender).front();
    if (envelopes)
        for (const Relay& r : lanes.at(sender)) envelopes->push_back(r.envelope);
    heads.erase({first.finish, first.order, sender});
    costs.erase(it);
    lanes.erase(sender);
    // Its bytes no longer share the recipient's reading in the model either.
    forget(sender);
    advance(0);
    return dropped;
}
