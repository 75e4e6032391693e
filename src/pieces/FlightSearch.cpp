/*
 * Turns BrimholtGlobals::territories into an integer graph with forward and reverse neighbour
 * lists, then runs two breadth-first searches over states made of a zone and a count of neutral
 * countries entered. reachesFriendlyGround follows forward edges and stops at the first friendly
 * land. zonesReaching follows reverse edges to mark every zone from which home can be reached.
 * ZoneGraph::current keeps one graph and rebuilds it when the territory list no longer matches.
 * Both searches clamp the neutral budget to the number of moves, so each state table holds the
 * number of zones times at most moves plus one entries.
 */
#include "pieces/FlightSearch.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "world/MapZone.h"

#include <algorithm>

namespace FlightSearch {

bool isNeutral(const MapZone& zone) { return !zone.isSeaZone && zone.owner == Powers::neutral; }

bool isFriendlyGround(const MapZone& zone, int owner) {
    return !zone.isSeaZone && BrimholtGlobals::friendly(owner, zone.turnStartOwner);
}

// The slack is floored by integer division. A negative slack gives 0, and the result is capped at
// 1 << 20.
int neutralsAffordable(long long cash, long long committed) {
    const long long slack = cash - committed;
    return slack < 0 ? 0 : int(std::min<long long>(slack / neutralPrice, 1 << 20));
}

// A zone's ID is used as its index, so IDs must match positions in territories. Every listed
// neighbour must still exist and lie in range. previous is built by reversing each listed edge.
ZoneGraph::ZoneGraph() {
    const auto& all = BrimholtGlobals::territories;
    held = all;
    zones.reserve(all.size());
    for (const auto& z : all) zones.push_back(z.get());
    next.resize(all.size());
    previous.resize(all.size());
    for (const auto& z : all)
        for (const auto& weak : z->adjacents) {
            const auto adjacent = weak.lock();
            brimholtCheck(adjacent && adjacent->ID >= 0 && adjacent->ID < all.size(), "a zone has a lost neighbour");
            next[z->ID].push_back(adjacent->ID);
            previous[adjacent->ID].push_back(z->ID);
        }
}

// Only pointer identity, order and the count of each zone's neighbours are compared.
bool ZoneGraph::describes(const QVector<std::shared_ptr<MapZone>>& map) const {
    if (map.size() != held.size()) return false;
    for (qsizetype i = 0; i < map.size(); ++i)
        if (map[i] != held[i] || std::size_t(map[i]->adjacents.size()) != next[i].size()) return false;
    return true;
}

// A reference from an earlier call refers to the graph that a later call may replace.
const ZoneGraph& ZoneGraph::current() {
    static std::unique_ptr<ZoneGraph> graph;
    if (!graph || !graph->describes(BrimholtGlobals::territories)) graph = std::make_unique<ZoneGraph>();
    return *graph;
}

namespace {

// Breadth-first over (zone, neutral countries entered): each state is queued
// once, at the fewest legs that reach it.
struct StateQueue {
    StateQueue(int zoneCount, int neutralsAllowed)
        : width(neutralsAllowed + 1), seen(std::size_t(zoneCount) * std::size_t(width), 0) {}
    // The first visit to a state wins. Because the queue is breadth-first, that first visit is
    // always the one with the fewest legs.
    bool visit(int zone, int neutrals, int legs) {
        char& mark = seen[std::size_t(zone) * width + neutrals];
        if (mark) return false;
        mark = 1;
        queue.push_back({zone, neutrals, legs});
        return true;
    }
    struct State {
        int zone, neutrals, legs;
    };
    int width;
    std::vector<char> seen;
    std::vector<State> queue;
};

} // namespace

// The start zone is tested before any neutral country is counted, so it is never charged.
bool reachesFriendlyGround(const ZoneGraph& graph, int from, int owner, int moves, int neutralsAllowed) {
    if (isFriendlyGround(graph.zone(from), owner)) return true;
    if (moves <= 0) return false;
    // No flight can enter more neutral countries than it has legs, which keeps the state table
    // small.
    neutralsAllowed = std::clamp(neutralsAllowed, 0, moves);
    StateQueue states(graph.size(), neutralsAllowed);
    states.visit(from, 0, 0);
    for (std::size_t i = 0; i < states.queue.size(); ++i) {
        const auto s = states.queue[i];
        if (s.legs >= moves) continue;
        for (int y : graph.next[s.zone]) {
            const MapZone& zone = graph.zone(y);
            // A friendly neighbour ends the search before its neutral status is ever checked.
            if (isFriendlyGround(zone, owner)) return true;
            const int neutrals = s.neutrals + (isNeutral(zone) ? 1 : 0);
            // For example, with moves 2 and no neutrals allowed, the route home to a neutral
            // country to friendly land is cut at the neutral step.
            if (neutrals > neutralsAllowed) continue;
            states.visit(y, neutrals, s.legs + 1);
        }
    }
    return false;
}

std::vector<char> zonesReaching(const ZoneGraph& graph, int home, int moves, int neutralsAllowed) {
    std::vector<char> reaching(graph.size(), 0);
    reaching[home] = 1;
    if (moves <= 0) return reaching;
    neutralsAllowed = std::clamp(neutralsAllowed, 0, moves);
    StateQueue states(graph.size(), neutralsAllowed);
    states.visit(home, 0, 0);
    for (std::size_t i = 0; i < states.queue.size(); ++i) {
        const auto s = states.queue[i];
        if (s.legs >= moves) continue;
        for (int p : graph.previous[s.zone]) {
            // Home is never queued again, so it is never charged.
            if (p == home) continue;
            // A zone is paid for when the flight leaves it: every one but home.
            const int neutrals = s.neutrals + (isNeutral(graph.zone(p)) ? 1 : 0);
            if (neutrals > neutralsAllowed) continue;
            // Marking happens on a state's first visit, so a zone counts as reached through any
            // neutral count that fits the budget.
            if (states.visit(p, neutrals, s.legs + 1)) reaching[p] = 1;
        }
    }
    return reaching;
}

} // namespace FlightSearch
