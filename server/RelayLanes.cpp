#include "RelayLanes.h"

#include "wire/GamesServerFrame.h"

int64_t RelayLanes::bytesOf(const QByteArray& envelope) { return Wire::lengthBytes + Wire::kindBytes + envelope.size(); }

void RelayLanes::push(int sender, const QByteArray& envelope) {
    Lane& lane = lanes[sender];
    // A lane that begins to wait starts where serving stands: what it had
    // before, or did not ask for, gives it no claim ahead of the others.
    if (lane.relays.empty()) {
        lane.served = servedUpTo;
        lane.begun = lanesBegun++;
    }
    lane.relays.push_back(envelope);
    bytes[sender] += bytesOf(envelope);
}

std::pair<int, QByteArray> RelayLanes::pop() {
    // Lanes are few (one for each sender to this recipient): a look at each.
    // Of lanes that have had alike, the one with the shortest relay first
    // goes first: a move passes a large relay that has no more claim than it.
    const auto before = [](const Lane& a, const Lane& b) {
        if (a.served != b.served) return a.served < b.served;
        if (a.relays.front().size() != b.relays.front().size()) return a.relays.front().size() < b.relays.front().size();
        return a.begun < b.begun;
    };
    auto next = lanes.begin();
    for (auto it = lanes.begin(); it != lanes.end(); ++it)
        if (before(it->second, next->second)) next = it;
    const int sender = next->first;
    Lane& lane = next->second;
    servedUpTo = lane.served;
    QByteArray envelope = std::move(lane.relays.front());
    lane.relays.pop_front();
    const int64_t n = bytesOf(envelope);
    lane.served += n;
    if (lane.relays.empty()) {
        lanes.erase(next);
        bytes.erase(sender);
    } else {
        bytes[sender] -= n;
    }
    return {sender, std::move(envelope)};
}

int64_t RelayLanes::drop(int sender) {
    const auto it = bytes.find(sender);
    if (it == bytes.end()) return 0;
    const int64_t dropped = it->second;
    bytes.erase(it);
    lanes.erase(sender);
    return dropped;
}
