/*
 * Counts, by exhaustive search, the planes of a power that would be left with nowhere to land. Two
 * recursive searches decide whether a plane reaches friendly ground and whether a fighter reaches
 * a carrier's zone; each neutral country entered costs 3 from the cash of the power on turn and is
 * barred in Non-Combat Movement. matchPlanestoCarriers tries every seating of fighters on two-slot
 * carriers, strandedPlanesAfterMove runs it with one unit moved for the count and put back, and
 * catalogLegalCarrierMoves runs that over every combination of carrier destinations.
 * doomedByGreedyPlan gives a quicker greedy count.
 */
#include "pieces/AirLandingReference.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace AirLandingReference {

namespace {

GameInstance& game() { return *BrimholtGlobals::game; }
long long cash() { return BrimholtGlobals::turnTaker->cashOnHand; }
bool neutral(const MapZone& z) { return !z.isSeaZone && z.owner == Powers::neutral; }

} // namespace

// Depth-first search outward from z, with m the moves left at z and c the neutral cost so far.
// Ground counts only if its owner at the start of the turn is friendly, so land taken this turn
// never does. With m of -1 the moves come from the plane: range 6, 4 used and a selected path of 1
// zone leave 1, so only z's neighbours are tried. The starting zone is never charged as neutral.
bool canReachFriendlyGroundFrom(AirUnit& plane, const std::shared_ptr<MapZone>& z, long long m, long long c) {
    if (!z->isSeaZone && BrimholtGlobals::friendly(plane.owner, z->turnStartOwner)) return true;
    if (m == -1) {
        m = plane.range - plane.movesUsed;
        if (plane.isSelectedUnit) m -= plane.path.size();
    } else if (neutral(*z)) {
        if (game().turnPhase == Phases::nonCombatMovement) return false;
        const long long b = plane.isSelectedUnit ? plane.pathCost : 0;
        if (b + c + 3 > cash()) return false;
        c += 3;
    }
    if (m <= 0) return false;
    for (const auto& next : z->adjacents)
        if (canReachFriendlyGroundFrom(plane, next.lock(), m - 1, c)) return true;
    return false;
}

// Searches backward from the target zone towards the fighter's own zone, so the hop count bounds
// the fighter's reach; unlike the ground search, the neutral charge also applies to the target
// itself.
bool canGetTo(Fighter& f, const std::shared_ptr<MapZone>& z, long long m, long long c) {
    if (z == f.zone.lock()) return true;
    if (f.owner != game().whoseTurn) return false;
    if (m == -1) {
        m = f.range - f.movesUsed;
        if (f.isSelectedUnit) m -= f.path.size();
    }
    if (m <= 0) return false;
    if (neutral(*z)) {
        if (game().turnPhase == Phases::nonCombatMovement) return false;
        const long long b = f.isSelectedUnit ? f.pathCost : 0;
        if (cash() < b + c + 3) return false;
        c += 3;
    }
    for (const auto& next : z->adjacents)
        if (canGetTo(f, next.lock(), m - 1, c)) return true;
    return false;
}

// For the power on turn a fighter needs a carrier when no friendly ground is in reach; other
// powers' fighters need one only while aboard.
bool requiresCarrierLanding(Fighter& f) {
    if (f.owner == game().whoseTurn) return !canReachFriendlyGroundFrom(f, f.zone.lock(), -1, 0);
    return f.isAboard();
}

// Returns the fighters that reach no carrier plus the fewest that overflow some carrier over every
// assignment of the rest, so the work grows as the product of each fighter's carrier choices. Each
// carrier's availableSlots is left written.
int matchPlanestoCarriers(CountryObj& power) {
    std::vector<Fighter*> fighters;
    std::vector<Carrier*> carriers;
    for (const auto& u : game().allUnits) {
        if (!BrimholtGlobals::friendly(u->owner, power.index)) continue;
        if (auto f = dynamic_cast<Fighter*>(u.get()); f && requiresCarrierLanding(*f)) fighters.push_back(f);
        if (auto c = dynamic_cast<Carrier*>(u.get())) carriers.push_back(c);
    }
    if (fighters.empty()) return 0;
    std::vector<std::vector<Carrier*>> matches;
    std::vector<Fighter*> left;
    int h = 0;
    for (Fighter* f : fighters) {
        std::vector<Carrier*> m;
        for (Carrier* c : carriers)
            if (canGetTo(*f, c->zone.lock(), -1, 0)) m.push_back(c);
        if (m.empty()) {
            ++h;
            continue;
        }
        left.push_back(f);
        matches.push_back(m);
    }
    int best = int(left.size());
    std::vector<int> site(left.size(), 0);
    // site is an odometer over each fighter's carrier choice: the last digit not yet at its final
    // choice advances and later digits reset to 0, and when none is left every assignment has been
    // tried.
    while (true) {
        for (Carrier* c : carriers) c->availableSlots = 2;
        int u = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            Carrier* c = matches[i][site[i]];
            if (c->availableSlots < 1)
                ++u;
            else
                --c->availableSlots;
        }
        if (u == 0) return h;
        if (u < best) best = u;
        int j = int(left.size()) - 1;
        while (j >= 0 && site[j] == int(matches[j].size()) - 1) site[j--] = 0;
        if (j < 0) return h + best;
        ++site[j];
    }
}

namespace {

// Called with the same arguments before and after the count. An unpromised carrier is tempMoved
// only in a full search with no unit and only when it has destinations; a promised one is left
// alone only while its promised zone holds enemies with no real attackers and isn't the target
// zone.
void alterCarrierLocations(CountryObj& power, const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone) {
    for (const auto& u : game().allUnits) {
        auto c = std::dynamic_pointer_cast<Carrier>(u);
        if (!c || c == unit) continue;
        const auto p = c->promisedDest.lock();
        if (!p) {
            if (!unit && !c->validDests.isEmpty()) c->tempMove(nullptr, false);
        } else if (!(p->enemyOccupied(power.index) && p->noRealAttackers() && zone != p)) {
            c->tempMove(nullptr, false);
        }
    }
}

} // namespace

// A plane is only repointed to the zone, not entered there; a carrier is tempMoved there and back.
// With no unit, only the other carriers move.
int strandedPlanesAfterMove(CountryObj& power, const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone) {
    std::shared_ptr<MapZone> z0;
    // Puts the carrier back exactly: paying the moves back by the rule's own
    // distance is wrong where the map lists a neighbour one way only.
    std::optional<Carrier::Snapshot> back;
    if (auto c = std::dynamic_pointer_cast<Carrier>(unit)) back.emplace(*c);
    if (unit) {
        z0 = unit->zone.lock();
        if (std::dynamic_pointer_cast<AirUnit>(unit))
            unit->zone = zone;
        else
            std::static_pointer_cast<Carrier>(unit)->tempMove(zone, false);
    }
    alterCarrierLocations(power, unit, zone);
    const int n = matchPlanestoCarriers(power);
    alterCarrierLocations(power, unit, zone);
    if (unit) {
        if (std::dynamic_pointer_cast<AirUnit>(unit))
            unit->zone = z0;
        else
            std::static_pointer_cast<Carrier>(unit)->tempMove(z0, true);
    }
    back.reset();
    return n;
}

// Forces Non-Combat Movement so neutral land bars the way, adds the own bombers that reach no
// friendly ground to the stranded planes, then restores the phase.
int mustViolateNeutrals(CountryObj& power, const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone) {
    const int phase = game().turnPhase;
    game().turnPhase = Phases::nonCombatMovement;
    int c = 0;
    for (const auto& u : game().allUnits) {
        auto b = dynamic_cast<Bomber*>(u.get());
        if (!b || b->owner != power.index) continue;
        // The bomber moved is asked from where it goes.
        if (!canReachFriendlyGroundFrom(*b, u == unit && zone ? zone : b->zone.lock(), -1, 0)) ++c;
    }
    const int n = strandedPlanesAfterMove(power, unit, zone);
    game().turnPhase = phase;
    return n + c;
}

// Works only for a locally controlled power. destIndex serves as an odometer over the fresh
// destinations of the carriers that can still move, and best starts at the unit count as an upper
// bound. Every combination that ties the least is kept by zone ID, and each carrier's destinations
// become the zones it takes in some such combination.
void catalogLegalCarrierMoves(CountryObj& power) {
    if (!game().locallyControlled(power.index)) return;
    std::vector<Carrier*> movable;
    for (const auto& u : game().allUnits) {
        auto c = dynamic_cast<Carrier*>(u.get());
        if (!c || c->owner != power.index) continue;
        c->promisedDest.reset();
        c->validDests.clear();
        c->destIndex = 0;
        if (c->movesUsed < c->range) {
            movable.push_back(c);
            c->findPossibleDestinations(nullptr, -1);
        }
    }
    std::vector<int> current(movable.size());
    int best = int(game().allUnits.size());
    std::vector<std::vector<int>> bests;
    while (true) {
        const int n = strandedPlanesAfterMove(power, nullptr, nullptr);
        if (n <= best) {
            if (n < best) {
                best = n;
                bests.clear();
            }
            for (std::size_t k = 0; k < movable.size(); ++k)
                current[k] = movable[k]->validDests[movable[k]->destIndex].lock()->ID;
            bests.push_back(current);
        }
        int j = int(movable.size()) - 1;
        while (j >= 0 && movable[j]->destIndex == movable[j]->validDests.size() - 1) movable[j--]->destIndex = 0;
        if (j < 0) break;
        ++movable[j]->destIndex;
    }
    for (Carrier* c : movable) c->validDests.clear();
    for (const auto& combination : bests)
        for (std::size_t k = 0; k < movable.size(); ++k) {
            const auto zone = BrimholtGlobals::territories[combination[k]];
            bool listed = false;
            for (const auto& d : movable[k]->validDests) listed = listed || d.lock() == zone;
            if (!listed) movable[k]->validDests.append(zone);
        }
    power.doomedPlanes = best;
}

// In unit order, each own carrier with moves left takes the destination reached by the most
// unseated fighters, counting at most two, with the first found winning ties. Those fighters are
// seated and the carrier's destinations restored. Allied and spent carriers seat no one.
int doomedByGreedyPlan(CountryObj& power) {
    std::vector<Fighter*> unseated;
    for (const auto& u : game().allUnits)
        if (auto f = dynamic_cast<Fighter*>(u.get()); f && BrimholtGlobals::friendly(f->owner, power.index) &&
                                                       requiresCarrierLanding(*f))
            unseated.push_back(f);
    for (const auto& u : game().allUnits) {
        auto c = dynamic_cast<Carrier*>(u.get());
        if (!c || c->owner != power.index || c->movesUsed >= c->range) continue;
        const QVector<std::weak_ptr<MapZone>> kept = c->validDests;
        c->validDests.clear();
        c->findPossibleDestinations(nullptr, -1);
        std::vector<Fighter*> most;
        for (const auto& d : c->validDests) {
            std::vector<Fighter*> reaching;
            for (Fighter* f : unseated)
                if (reaching.size() < 2 && canGetTo(*f, d.lock(), -1, 0)) reaching.push_back(f);
            if (reaching.size() > most.size()) most = reaching;
        }
        for (Fighter* f : most) unseated.erase(std::find(unseated.begin(), unseated.end(), f));
        c->validDests = kept;
    }
    return int(unseated.size());
}

} // namespace AirLandingReference
