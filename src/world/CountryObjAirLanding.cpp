// The air-landing engine of the power on turn: which planes are in the air,
// how many fighters its carriers can still take, where its carriers may end
// Non-Combat Movement, and how many planes must cross neutral countries.
//
// The counts put units somewhere for a moment by changing zone references
// and move counters only; guards put every change back however a count ends.
//
// The landing-match count is the fewest fighters left without a carrier slot
// over every assignment of fighters to carriers they reach, two to a
// carrier: the fighters that need a carrier less a largest assignment, found
// by augmenting paths. The carrier catalogue does not count every plan of
// destinations: destinations that give a carrier the same reach are one
// class, classes reached by fewer fighters than another never beat it, and
// the order in which the best plans would be met is rebuilt class by class.
#include "world/CountryObj.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/FlightSearch.h"
#include "world/MapZone.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

GameInstance& game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "the landing checks ran with no game in progress");
    return *BrimholtGlobals::game;
}

const QString problemPlanesFirstMessage = QStringLiteral(
    "Warning:  Because of the situation of one or more of your air units, you currently cannot leave the Combat "
    "Movement turn phase.");
const QString problemPlanesFirstExplanation = QStringLiteral(
    "You have moved one or more of your planes to locations from which they cannot reach legal landing sites "
    "without violating neutral territories (which they cannot do during Non-Combat Movement).  This situation must "
    "be resolved before you can move on from Combat Movement phase.");
const QString problemPlanesMoreMessage = QStringLiteral(
    "Warning: Additional air units are now preventing you from being able to leave the Combat Movement turn phase.");
QString problemPlanesMoreExplanation(int n) {
    return QStringLiteral("You now have ") + QString::number(n) +
           QStringLiteral(" planes that are in locations from which they cannot reach legal landing sites without") +
           QStringLiteral(" violating neutral territories.  This situation must be resolved before you can move on "
                          "from Combat Movement phase.");
}

// Largest assignment of fighters to carriers, two to a carrier; reach[f]
// lists the carriers fighter f can reach.
int largestAssignment(const std::vector<std::vector<int>>& reach, int carrierCount) {
    std::vector<std::array<int, 2>> seated(carrierCount, {-1, -1});
    std::vector<int> seen(carrierCount, -1);
    int round = 0;
    std::function<bool(int)> seat = [&](int f) -> bool {
        for (int c : reach[f]) {
            if (seen[c] == round) continue;
            seen[c] = round;
            for (int& s : seated[c])
                if (s < 0) {
                    s = f;
                    return true;
                }
            for (int& s : seated[c])
                if (seat(s)) {
                    s = f;
                    return true;
                }
        }
        return false;
    };
    int placed = 0;
    for (int f = 0; f < int(reach.size()); ++f) {
        ++round;
        if (seat(f)) ++placed;
    }
    return placed;
}

// The power's friendly units as the counts see them, in drawing order.
struct LandingParties {
    std::vector<std::shared_ptr<Fighter>> needing; // fighters that need a carrier
    std::vector<std::shared_ptr<Carrier>> carriers;
};

LandingParties landingParties(int power, const FlightSearch::ZoneGraph& graph) {
    LandingParties parties;
    for (const auto& unit : game().allUnits) {
        if (!BrimholtGlobals::friendly(unit->owner, power)) continue;
        if (auto fighter = std::dynamic_pointer_cast<Fighter>(unit)) {
            if (!fighter->requiresCarrierLanding(graph)) continue;
            fighter->possSite = 0;
            fighter->landingMatches.clear();
            parties.needing.push_back(std::move(fighter));
        } else if (auto carrier = std::dynamic_pointer_cast<Carrier>(unit)) {
            parties.carriers.push_back(std::move(carrier));
        }
    }
    return parties;
}

int zoneID(const Unit& unit) {
    const auto z = unit.zone.lock();
    brimholtCheck(z != nullptr, "a plane or carrier of the landing checks stands in no zone");
    return z->ID;
}

// Where the other carriers go for one count: each carrier with a promise to
// its promised zone (unless that zone is held by the enemy with nothing of
// the power's there but transports, and the unit tested is not going there),
// and, when no unit is tested, each carrier with valid destinations to the
// one being tried. Each carrier moved goes back when its snapshot is let go.
std::vector<std::unique_ptr<Carrier::Snapshot>> alterCarrierLocations(
    int power, const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone,
    const std::vector<std::shared_ptr<Carrier>>& keepOut) {
    std::vector<std::unique_ptr<Carrier::Snapshot>> moved;
    for (const auto& u : game().allUnits) {
        const auto carrier = std::dynamic_pointer_cast<Carrier>(u);
        if (!carrier || carrier == unit) continue;
        if (std::find(keepOut.begin(), keepOut.end(), carrier) != keepOut.end()) continue;
        const auto promised = carrier->promisedDest.lock();
        bool goes = false;
        if (!promised)
            goes = !unit && !carrier->validDests.isEmpty();
        else
            goes = !(promised->enemyOccupied(power) && promised->noRealAttackers() && zone != promised);
        if (!goes) continue;
        moved.push_back(std::make_unique<Carrier::Snapshot>(*carrier));
        carrier->tempMove(nullptr, false);
    }
    return moved;
}

// The other carriers where they are going for as long as the plan lives;
// everything moved goes back when it ends, in the reverse order.
class CarrierPlan {
public:
    CarrierPlan(int power, const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone,
                const std::vector<std::shared_ptr<Carrier>>& keepOut = {})
        : moved(alterCarrierLocations(power, unit, zone, keepOut)) {}
    ~CarrierPlan() {
        while (!moved.empty()) moved.pop_back();
    }
    CarrierPlan(const CarrierPlan&) = delete;
    CarrierPlan& operator=(const CarrierPlan&) = delete;

private:
    std::vector<std::unique_ptr<Carrier::Snapshot>> moved;
};

// Restores the phase a count found, however it ends.
class PhaseFor {
public:
    PhaseFor(int phase) : saved(game().turnPhase) { game().turnPhase = phase; }
    ~PhaseFor() { game().turnPhase = saved; }
    PhaseFor(const PhaseFor&) = delete;
    PhaseFor& operator=(const PhaseFor&) = delete;

private:
    int saved;
};

// --- The carrier catalogue.

// The catalogue's search over plans of destinations of the movable carriers.
class CarrierCatalogue {
public:
    CarrierCatalogue(int power, const std::vector<std::shared_ptr<Carrier>>& movable);

    int fewestStranded() const { return needingCount - bestPlaced; }
    // Carrier k's destinations in the best plans, in the order the plans
    // would be met one destination index after the other, the last carrier's
    // changing fastest.
    QVector<std::weak_ptr<MapZone>> bestDestinations(int k);

private:
    // Destinations that no count can tell apart.
    struct DestClass {
        std::vector<char> reachedBy; // per fixed fighter
        int tag = -1;                // the zone, where its identity matters
        std::vector<int> members;    // indexes into validDests, ascending
        int zone = -1;               // a member's zone
        bool maximal = true;
    };
    struct MovableCarrier {
        std::shared_ptr<Carrier> carrier;
        std::vector<int> destinations; // zone IDs of validDests
        std::vector<DestClass> classes;
    };

    int placed(const std::vector<int>& plan);
    // Whether some plan with the given classes fixed (-1 free) places as many
    // fighters as the best plan; free carriers try their maximal classes.
    bool reachesBest(std::vector<int>& plan, int from);
    int bestOver(std::vector<int>& plan, int from);

    std::vector<MovableCarrier> movables;
    // Fighters whose zone stays put, with the zones they reach.
    std::vector<std::vector<char>> fixedReach;
    // Other powers' fighters aboard a movable carrier, by carrier: they are
    // where it is and reach only their own zone.
    std::vector<int> followersOf;
    // Carriers that stay: their zones, in drawing order.
    std::vector<int> fixedCarrierZones;
    int needingCount = 0;
    int bestPlaced = 0;
    std::map<std::vector<int>, int> counted;
};

CarrierCatalogue::CarrierCatalogue(int power, const std::vector<std::shared_ptr<Carrier>>& movable) {
    const FlightSearch::ZoneGraph& graph = FlightSearch::ZoneGraph::current();
    for (const auto& carrier : movable) {
        MovableCarrier m{carrier, {}, {}};
        for (const auto& d : carrier->validDests) {
            const auto z = d.lock();
            brimholtCheck(z != nullptr, "a carrier's destination is not on the map");
            m.destinations.push_back(z->ID);
        }
        movables.push_back(std::move(m));
    }
    followersOf.assign(movables.size(), 0);
    // Every carrier that is not searched stands where the plan puts it.
    const CarrierPlan standing(power, nullptr, nullptr, movable);
    const LandingParties parties = landingParties(power, graph);
    needingCount = int(parties.needing.size());
    for (const auto& fighter : parties.needing) {
        int follows = -1;
        if (const auto carrier = fighter->myCarrier.lock(); carrier && fighter->owner != carrier->owner)
            for (int k = 0; k < int(movables.size()); ++k)
                if (movables[k].carrier == carrier) follows = k;
        if (follows >= 0)
            ++followersOf[follows];
        else
            fixedReach.push_back(fighter->zonesInReach(graph));
    }
    for (const auto& carrier : parties.carriers)
        if (std::find(movable.begin(), movable.end(), carrier) == movable.end())
            fixedCarrierZones.push_back(zoneID(*carrier));

    // Where a zone's identity matters: a carrier carrying other powers'
    // fighters meets carriers in the same zone.
    std::vector<char> relevantForFollowers(graph.size(), 0); // zones of carriers that stay or may be met
    std::vector<char> followerDestinations(graph.size(), 0);
    for (int z : fixedCarrierZones) relevantForFollowers[z] = 1;
    for (int k = 0; k < int(movables.size()); ++k)
        if (followersOf[k] > 0)
            for (int z : movables[k].destinations) followerDestinations[z] = 1;
    for (int k = 0; k < int(movables.size()); ++k) {
        MovableCarrier& m = movables[k];
        for (int i = 0; i < int(m.destinations.size()); ++i) {
            const int z = m.destinations[i];
            bool meetsOthers = false;
            if (followersOf[k] > 0) {
                meetsOthers = relevantForFollowers[z] != 0;
                for (int j = 0; j < int(movables.size()) && !meetsOthers; ++j)
                    if (j != k)
                        meetsOthers = std::find(movables[j].destinations.begin(), movables[j].destinations.end(),
                                                z) != movables[j].destinations.end();
            } else {
                meetsOthers = followerDestinations[z] != 0;
            }
            std::vector<char> reachedBy(fixedReach.size());
            for (std::size_t f = 0; f < fixedReach.size(); ++f) reachedBy[f] = fixedReach[f][z];
            const int tag = meetsOthers ? z : -1;
            auto same = std::find_if(m.classes.begin(), m.classes.end(), [&](const DestClass& c) {
                return c.tag == tag && tag < 0 && c.reachedBy == reachedBy;
            });
            if (same != m.classes.end()) {
                same->members.push_back(i);
            } else {
                m.classes.push_back(DestClass{reachedBy, tag, {i}, z, true});
            }
        }
        // A class reached by fewer fighters than another, zone identity
        // apart, never places more.
        for (DestClass& a : m.classes) {
            if (a.tag >= 0) continue;
            for (const DestClass& b : m.classes) {
                if (&a == &b || b.tag >= 0) continue;
                bool within = true;
                for (std::size_t f = 0; f < a.reachedBy.size() && within; ++f) within = a.reachedBy[f] <= b.reachedBy[f];
                if (within && a.reachedBy != b.reachedBy) a.maximal = false;
            }
        }
    }
    std::vector<int> plan(movables.size(), -1);
    bestPlaced = bestOver(plan, 0);
}

int CarrierCatalogue::placed(const std::vector<int>& plan) {
    if (const auto found = counted.find(plan); found != counted.end()) return found->second;
    const int movableCount = int(movables.size());
    const int carrierCount = movableCount + int(fixedCarrierZones.size());
    auto zoneOf = [&](int c) {
        return c < movableCount ? movables[c].classes[plan[c]].zone : fixedCarrierZones[c - movableCount];
    };
    std::vector<std::vector<int>> reach;
    for (std::size_t f = 0; f < fixedReach.size(); ++f) {
        std::vector<int> r;
        for (int c = 0; c < carrierCount; ++c) {
            const bool reaches = c < movableCount ? movables[c].classes[plan[c]].reachedBy[f] != 0
                                                   : fixedReach[f][zoneOf(c)] != 0;
            if (reaches) r.push_back(c);
        }
        reach.push_back(std::move(r));
    }
    for (int k = 0; k < movableCount; ++k) {
        std::vector<int> r;
        for (int c = 0; c < carrierCount; ++c)
            if (c == k || zoneOf(c) == zoneOf(k)) r.push_back(c);
        for (int n = 0; n < followersOf[k]; ++n) reach.push_back(r);
    }
    const int result = largestAssignment(reach, carrierCount);
    counted.emplace(plan, result);
    return result;
}

int CarrierCatalogue::bestOver(std::vector<int>& plan, int from) {
    if (from == int(movables.size())) return placed(plan);
    if (plan[from] >= 0) return bestOver(plan, from + 1);
    int best = -1;
    for (int c = 0; c < int(movables[from].classes.size()) && best < needingCount; ++c) {
        if (!movables[from].classes[c].maximal) continue;
        plan[from] = c;
        best = std::max(best, bestOver(plan, from + 1));
    }
    plan[from] = -1;
    return best;
}

bool CarrierCatalogue::reachesBest(std::vector<int>& plan, int from) {
    std::vector<int> trial = plan;
    return bestOver(trial, from) == bestPlaced;
}

QVector<std::weak_ptr<MapZone>> CarrierCatalogue::bestDestinations(int k) {
    const MovableCarrier& m = movables[k];
    // Each destination with the first best plan that puts carrier k there:
    // the lowest indexes for the carriers before it, then its own index.
    std::vector<std::pair<std::vector<int>, int>> firstSeen;
    for (int c = 0; c < int(m.classes.size()); ++c) {
        std::vector<int> plan(movables.size(), -1);
        plan[k] = c;
        if (!reachesBest(plan, 0)) continue;
        std::vector<int> before;
        for (int j = 0; j < k; ++j) {
            std::vector<int> order(movables[j].classes.size());
            for (int i = 0; i < int(order.size()); ++i) order[i] = i;
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                return movables[j].classes[a].members.front() < movables[j].classes[b].members.front();
            });
            bool found = false;
            for (int candidate : order) {
                plan[j] = candidate;
                if (reachesBest(plan, 0)) {
                    before.push_back(movables[j].classes[candidate].members.front());
                    found = true;
                    break;
                }
            }
            brimholtCheck(found, "a best plan of carrier moves was lost");
        }
        for (int i : m.classes[c].members) firstSeen.emplace_back(before, i);
    }
    std::sort(firstSeen.begin(), firstSeen.end());
    QVector<std::weak_ptr<MapZone>> zones;
    for (const auto& [before, i] : firstSeen) zones.append(m.carrier->validDests[i]);
    return zones;
}

} // namespace

void CountryObj::checkForAirbornePlanes() {
    GameInstance& g = game();
    airbornes.clear();
    for (const auto& unit : g.allUnits) {
        const auto plane = std::dynamic_pointer_cast<AirUnit>(unit);
        if (!plane || plane->owner != index) continue;
        const auto here = plane->zone.lock();
        if (here && FlightSearch::isFriendlyGround(*here, index)) continue;
        if (const auto fighter = std::dynamic_pointer_cast<Fighter>(plane); fighter && fighter->isAboard()) continue;
        airbornes.append(plane);
    }
    if (g.turnPhase != Phases::nonCombatMovement) return;
    const int n = int(airbornes.size());
    if (doomedPlanes < n) return;
    const QVector<std::weak_ptr<Unit>> doomed = airbornes;
    for (const auto& weak : doomed) {
        // Only fighters are doomed by the carriers; a bomber in the air
        // still has its own way to ground and is left to its player.
        const auto fighter = std::dynamic_pointer_cast<Fighter>(weak.lock());
        if (!fighter) continue;
        if (!g.killStrandedPlane(fighter, n)) return;
    }
    doomedPlanes = 0;
    airbornes.clear();
}

int CountryObj::matchPlanestoCarriers() {
    const FlightSearch::ZoneGraph& graph = FlightSearch::ZoneGraph::current();
    const LandingParties parties = landingParties(index, graph);
    if (parties.needing.empty()) return 0;
    std::vector<std::vector<int>> reach;
    for (const auto& fighter : parties.needing) {
        const std::vector<char> zones = fighter->zonesInReach(graph);
        std::vector<int> carriers;
        for (int c = 0; c < int(parties.carriers.size()); ++c)
            if (zones[zoneID(*parties.carriers[c])]) {
                carriers.push_back(c);
                fighter->landingMatches.append(parties.carriers[c]);
            }
        reach.push_back(std::move(carriers));
    }
    for (const auto& carrier : parties.carriers) carrier->availableSlots = 2;
    return int(parties.needing.size()) - largestAssignment(reach, int(parties.carriers.size()));
}

int CountryObj::strandedPlanesAfterMove(const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone) {
    std::optional<Carrier::Snapshot> carrierBack;
    struct PlaneBack {
        std::shared_ptr<Unit> plane;
        std::weak_ptr<MapZone> zone;
        ~PlaneBack() {
            if (plane) plane->zone = zone;
        }
    } planeBack;
    if (unit) {
        if (const auto carrier = std::dynamic_pointer_cast<Carrier>(unit)) {
            carrierBack.emplace(*carrier);
            carrier->tempMove(zone, false);
        } else {
            brimholtCheck(std::dynamic_pointer_cast<AirUnit>(unit) != nullptr,
                          "a landing count was asked about a unit that is neither plane nor carrier");
            planeBack = {unit, unit->zone};
            unit->zone = zone;
        }
    }
    const CarrierPlan plan(index, unit, zone);
    return matchPlanestoCarriers();
}

int CountryObj::mustViolateNeutrals(const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone) {
    const PhaseFor nonCombat(Phases::nonCombatMovement);
    int bombers = 0;
    for (const auto& u : game().allUnits) {
        const auto bomber = std::dynamic_pointer_cast<Bomber>(u);
        if (!bomber || bomber->owner != index) continue;
        // The bomber being moved is asked from where the move takes it: its
        // moves left already count that leg as flown, so asked from where it
        // stands it would count against the very leg that brings it down.
        const auto from = u == unit && zone ? zone : bomber->zone.lock();
        if (!bomber->couldLandFrom(from)) ++bombers;
    }
    return strandedPlanesAfterMove(unit, zone) + bombers;
}

bool CountryObj::hasProblemPlanes() {
    const int n = mustViolateNeutrals(nullptr, nullptr);
    if (n > problemPlanes) {
        if (problemPlanes == 0)
            BrimholtGlobals::ui().gameAlertNotify(problemPlanesFirstMessage, problemPlanesFirstExplanation, index);
        else
            BrimholtGlobals::ui().gameAlertNotify(problemPlanesMoreMessage, problemPlanesMoreExplanation(n), index);
    }
    problemPlanes = n;
    return n > 0;
}

void CountryObj::catalogLegalCarrierMoves() {
    // Every copy keeps the catalogue: the replay of another player's move
    // checks its legs by the same rules, which read it.
    GameInstance& g = game();
    std::vector<std::shared_ptr<Carrier>> movable;
    for (const auto& unit : g.allUnits) {
        const auto carrier = std::dynamic_pointer_cast<Carrier>(unit);
        if (!carrier || carrier->owner != index) continue;
        // Promises bind only Combat Movement.
        carrier->promisedDest.reset();
        carrier->validDests.clear();
        carrier->destIndex = 0;
        if (carrier->movesUsed >= carrier->range) continue;
        movable.push_back(carrier);
        carrier->findPossibleDestinations();
    }
    CarrierCatalogue catalogue(index, movable);
    std::vector<QVector<std::weak_ptr<MapZone>>> best;
    for (int k = 0; k < int(movable.size()); ++k) best.push_back(catalogue.bestDestinations(k));
    for (int k = 0; k < int(movable.size()); ++k) movable[k]->validDests = best[k];
    doomedPlanes = catalogue.fewestStranded();
}
