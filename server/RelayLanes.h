#pragma once
// The relays waiting for one recipient: a lane per sender, each in the order
// its sender sent them, and the lanes served by weighted fair queueing with
// every sender's weight alike. The queue follows a fluid model in which
// every lane that has bytes to send has an equal part of what the recipient
// takes, bit by bit: each relay is tagged, as it comes, with the point of the
// model's clock (its virtual time, which advances by the bytes served over
// the lanes sharing them) at which it would have gone out whole, and the
// relay with the earliest tag goes next. A relay's tag never moves once
// given, and a lane that comes later starts at the clock's present, so no
// lane that comes, goes or keeps relays waiting can push a waiting relay
// back: a small relay waits for the relay under way and for about its own
// length from each lane that shares the recipient with it (the bound is in
// docs/PROTOCOL.md).
#include <QByteArray>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class RelayLanes {
public:
    // The bytes a relay takes on the wire: its frame.
    static int64_t bytesOf(const QByteArray& envelope);
    // The memory a relay takes while it waits: its bytes as held, and the
    // upkeep of the relay itself, which for a tiny one is most of it.
    static int64_t costOf(const QByteArray& envelope);
    // A relay from the sender (its connection number) at the end of its
    // lane, an answer the recipient asked for or not; the memory it costs
    // (costOf).
    int64_t push(int sender, const QByteArray& envelope, bool asked = false);
    bool empty() const { return heads.empty(); }
    struct Served {
        int sender;
        QByteArray envelope;
        int64_t cost;
        bool asked;
    };
    // The relay with the earliest tag, of those first in their lanes.
    Served pop();
    // The memory a lane holds: of relays its recipient asked for, and of others.
    struct Costs {
        int64_t own = 0, asked = 0;
    };
    // Drops the sender's lane; the memory it held. Its relays, in order,
    // go to envelopes where one is given.
    Costs drop(int sender, std::vector<QByteArray>* envelopes = nullptr);
    // Each sender with a lane, and the memory its lane holds.
    const std::map<int, Costs>& costBySender() const { return costs; }

private:
    struct Relay {
        QByteArray envelope;
        double finish; // its tag
        int64_t order; // of arrival, between tags alike
        int64_t cost;
        bool asked;
    };
    // Moves the model's clock on by the bytes served, shared by the lanes
    // that still have bytes to send in the model; those it finishes leave it.
    void advance(double bytes);
    void forget(int sender); // leaves the model
    std::map<int, std::deque<Relay>> lanes;         // by sender
    std::map<int, Costs> costs;                     // by sender
    std::set<std::tuple<double, int64_t, int>> heads; // each lane's first relay: tag, order, sender
    // The lanes with bytes still to send in the model: by the tag of their
    // last relay, and that tag by sender.
    std::set<std::pair<double, int>> busy;
    std::map<int, double> lastFinish;
    double now = 0; // the model's clock
    int64_t arrivals = 0;
};
