#pragma once
// Where a plane can fly: the searches behind the landing rules of planes and
// the air-landing engine of the power on turn.
//
// A flight is a walk over zone adjacency of at most `moves` legs. Every
// neutral country (a land zone whose owner is the neutral power) entered on
// the way costs 3 I.P.C.s; `neutralsAllowed` is how many the power can still
// pay for (0 in Non-Combat Movement, where no plane enters one at all).
// Zones may be entered more than once; only the number of legs and of
// neutral countries matters, so each search is a breadth-first search over
// (zone, neutral countries entered) that visits each state once.
#include "pieces/Unit.h"

#include <QVector>
#include <memory>
#include <vector>

class MapZone;

namespace FlightSearch {

// I.P.C.s per neutral country flown over: the price of entering one.
inline constexpr int neutralPrice = Unit::neutralEntryCost;

bool isNeutral(const MapZone& zone);
// Land its side held when the turn began: the only place a plane may land.
bool isFriendlyGround(const MapZone& zone, int owner);
// How many neutral countries `cash` pays for once `committed` is owed.
int neutralsAffordable(long long cash, long long committed);

// The zones as numbers, with each zone's neighbours and the zones that have it
// as a neighbour (the map data need not list neighbours both ways). Built
// from BrimholtGlobals::territories when made; valid while the map stands.
class ZoneGraph {
public:
    ZoneGraph();
    // The graph of the map as it stands, made once and kept while the same
    // zones with the same neighbour lists stand.
    static const ZoneGraph& current();
    int size() const { return int(zones.size()); }
    const MapZone& zone(int id) const { return *zones[id]; }

    std::vector<const MapZone*> zones;
    std::vector<std::vector<int>> next;     // adjacents, as listed
    std::vector<std::vector<int>> previous; // zones listing this one

private:
    bool describes(const QVector<std::shared_ptr<MapZone>>& map) const;
    QVector<std::shared_ptr<MapZone>> held; // keeps the zones' addresses from being reused
};

// Whether a plane of `owner` at `from` reaches friendly ground in at most
// `moves` legs. `from` itself is never charged as a neutral country.
bool reachesFriendlyGround(const ZoneGraph& graph, int from, int owner, int moves, int neutralsAllowed);

// For every zone z: whether a flight of at most `moves` legs leads from z to
// `home`, paying for every neutral country on the way but `home` itself
// (the start z included). Entry `home` is always true.
std::vector<char> zonesReaching(const ZoneGraph& graph, int home, int moves, int neutralsAllowed);

} // namespace FlightSearch
