#pragma once
// The relays waiting for one recipient: a lane per sender, each in the order
// its sender sent them, and the lanes served fairly by the bytes they have
// had. Each lane counts the bytes served from it since it last began to
// wait, from where the recipient's serving stood then, and the lane that has
// had least goes next. A sender of a few small messages is served ahead of
// one that sends much, and a message that comes waits behind at most one
// relay of each other sender, however much the others have sent.
#include <QByteArray>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

class RelayLanes {
public:
    // The bytes a relay counts for while it waits: its frame.
    static int64_t bytesOf(const QByteArray& envelope);
    // A relay from the sender (its connection number) at the end of its lane.
    void push(int sender, const QByteArray& envelope);
    bool empty() const { return lanes.empty(); }
    // The next relay, with its sender: the first of the lane that has had
    // least (of lanes alike, the one whose first relay is shortest, then the
    // one that began to wait first).
    std::pair<int, QByteArray> pop();
    // Drops the sender's lane; the bytes it held.
    int64_t drop(int sender);
    // Each sender with a lane, and the bytes its lane holds.
    const std::map<int, int64_t>& bytesBySender() const { return bytes; }

private:
    struct Lane {
        std::deque<QByteArray> relays;
        int64_t served = 0; // where serving stood when it began, and the bytes it has had since
        int64_t begun = 0;  // the order lanes began to wait in
    };
    std::map<int, Lane> lanes;      // by sender
    std::map<int, int64_t> bytes;   // by sender
    int64_t servedUpTo = 0;         // the count of the lane served last, when it was chosen
    int64_t lanesBegun = 0;
};
