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
// destinations one by one, which grows past any press's time and memory as
// carriers are added: it seats the riders first, merges destinations that
// no count can tell apart, and searches the rest with a bound (see
// CarrierCatalogue), giving the same fewest count and the same destinations
// in the same order whenever it finishes within the work it is allowed.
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
#include <bit>
#include <cstdint>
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

// A set of fighters, by their index in one count.
class FighterSet {
public:
    explicit FighterSet(int fighters = 0) : words((fighters + 63) / 64, 0) {}
    void add(int f) { words[f / 64] |= bit(f); }
    void remove(int f) { words[f / 64] &= ~bit(f); }
    bool has(int f) const { return (words[f / 64] & bit(f)) != 0; }
    bool within(const FighterSet& other) const {
        for (std::size_t i = 0; i < words.size(); ++i)
            if ((words[i] & ~other.words[i]) != 0) return false;
        return true;
    }
    int size() const {
        int n = 0;
        for (std::uint64_t w : words) n += std::popcount(w);
        return n;
    }
    int common(const FighterSet& other) const {
        int n = 0;
        for (std::size_t i = 0; i < words.size(); ++i) n += std::popcount(words[i] & other.words[i]);
        return n;
    }
    FighterSet& operator|=(const FighterSet& other) {
        for (std::size_t i = 0; i < words.size(); ++i) words[i] |= other.words[i];
        return *this;
    }
    bool operator==(const FighterSet& other) const = default;
    bool operator<(const FighterSet& other) const { return words < other.words; }

private:
    static std::uint64_t bit(int f) { return std::uint64_t(1) << (f % 64); }
    std::vector<std::uint64_t> words;
};

// A deck as one count sees it: the fighters that reach it and the slots it
// has for them.
struct Deck {
    FighterSet takes;
    int slots = 2;
};

// The largest assignment of fighters to decks, by augmenting paths; the
// fighters each deck took stay in `seatedAt`. Its vectors are kept from one
// count to the next. `steps` counts its work: a deck set up, a deck looked
// at for a fighter, each of about the same cost whatever the position.
class Seating {
public:
    std::vector<std::array<int, 2>> seatedAt;
    std::int64_t steps = 0;

    int seat(int fighters, const std::vector<Deck>& decks) {
        steps += std::int64_t(decks.size());
        seatedAt.assign(decks.size(), {-1, -1});
        seen.assign(decks.size(), -1);
        this->decks = &decks;
        int placed = 0;
        for (int f = 0; f < fighters; ++f) {
            round = f;
            if (place(f)) ++placed;
        }
        return placed;
    }

private:
    bool place(int f) {
        const std::vector<Deck>& all = *decks;
        for (int d = 0; d < int(all.size()); ++d) {
            ++steps;
            if (all[d].slots <= 0 || seen[d] == round || !all[d].takes.has(f)) continue;
            seen[d] = round;
            for (int s = 0; s < all[d].slots; ++s)
                if (seatedAt[d][s] < 0) {
                    seatedAt[d][s] = f;
                    return true;
                }
            for (int s = 0; s < all[d].slots; ++s)
                if (place(seatedAt[d][s])) {
                    seatedAt[d][s] = f;
                    return true;
                }
        }
        return false;
    }

    const std::vector<Deck>* decks = nullptr;
    std::vector<int> seen;
    int round = 0;
};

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
//
// It gives what trying every plan in order would give, without trying every
// plan:
// - Another power's fighter aboard a carrier (a rider) reaches only its own
//   zone, and can always stay aboard: a fighter that would take its slot
//   reaches that zone too, so the two could change places. The riders are
//   seated first, and each carrier keeps the slots they leave.
// - What a destination changes is which of the other fighters reach the
//   carrier there: destinations reached by the same fighters are one class,
//   and a class reached by fewer fighters than another never seats more.
// - A carrier that can take only one more fighter, or whose classes all sit
//   within one, is placed by the assignment itself: it goes where the
//   fighter it takes reaches it.
// - The rest is a search over the classes of the carriers with two free
//   slots, bounded by the assignment in which each such carrier takes any
//   fighter that reaches one of its destinations: a branch that cannot beat
//   the best plan found is left, and an assignment that some plan can give
//   ends its branch. Carriers with the same classes are tried in one order
//   only.
// - Whether a destination is in a best plan, and where the plans would
//   first put it, is asked of the same search, which stops at the best count.
// Nothing is kept from one plan to the next.
//
// The search starts from a plan found at once: each carrier in turn goes
// where it seats most of the fighters still unseated, and then any one
// carrier changes destination while that seats more. Where the search would
// need more work than the power's carrierCatalogueSteps (positions far
// beyond what play brings), the catalogue answers with the best plan found, at
// least as good as that first one: each carrier's first destination is the
// plan's, and it is offered besides only the destinations that seat as many
// with every other carrier at the plan's. A plane may then be doomed that a
// plan not found would have saved, but the carriers at their first
// destinations keep the count that is set, and so does each one moved alone.
// The work is counted in the assignments' own steps, never timed, so that
// every copy of a game gives the same answer however busy its machine.
class CarrierCatalogue {
public:
    CarrierCatalogue(int power, const std::vector<std::shared_ptr<Carrier>>& movable,
                     std::int64_t allowed);

    // Each movable carrier's destinations: those of the best plans, in the
    // order the plans would be met one destination index after the other,
    // the last carrier's changing fastest; past the work allowed, those
    // around the best plan found. Settles fewestStranded.
    std::vector<QVector<std::weak_ptr<MapZone>>> destinations();
    int fewestStranded() const { return needingCount - ridersSeated - best.seated; }
    // Whether the search ran out of work, and its answers are those of the
    // best plan it found.
    bool cutShort() const { return outOfWork; }

private:
    // Destinations that no count can tell apart.
    struct DestClass {
        FighterSet reachedBy;
        std::vector<int> members; // indexes into validDests, ascending
    };
    struct MovableCarrier {
        std::shared_ptr<Carrier> carrier;
        int deck = 0;
        std::vector<DestClass> classes; // by their first destination
        std::vector<int> maximal;       // classes within no other
        FighterSet anywhere;            // fighters that reach some destination
        int slots = 2;                  // what it can take: free slots, at most its largest class
        bool branches = false;          // two it could take may find no destination in common
        // Carriers that branch with the same maximal classes are twins: a
        // plan that swaps their destinations seats the same. Each maximal
        // class has a rank shared by the twins.
        int twins = -1;
        std::vector<int> rank;
    };
    // A plan found: a class for each movable carrier, and what it seats.
    struct Found {
        int seated = -1;
        std::vector<int> plan;
    };

    void findTwins();
    bool timeIsUp() {
        if (!outOfWork && seating.steps >= searchEnds) outOfWork = true;
        return outOfWork;
    }
    // Each carrier in turn to the class that seats most of the fighters
    // still unseated.
    Found greedy();
    // Moves one carrier at a time to another class while that seats more.
    void improve(int most);
    QVector<std::weak_ptr<MapZone>> bestDestinations(int k);
    // The destinations of the best plan found, each carrier's own first, and
    // those that seat as many with the others at the plan's.
    std::vector<QVector<std::weak_ptr<MapZone>>> aroundBestPlan();
    // For each carrier, the plan's class and the others that seat as many
    // with the other carriers at the plan's; false, with the better plan
    // kept, where one seats more.
    bool classesAroundBestPlan(std::vector<std::vector<int>>& keeping);
    // The seats of the assignment with the classes chosen (-1 free).
    int seat(const std::vector<int>& choice);
    // A movable carrier left free whose two fighters share no destination.
    int conflict(const std::vector<int>& choice) const;
    std::vector<int> planFor(const std::vector<int>& choice) const;
    // Looks for a plan with the choices made that seats `target`; the best
    // plan found above found.seated is kept in found. Twins left free are
    // given classes in their order, of ranks that never fall.
    void search(std::vector<int>& choice, int target, Found& found);
    // Whether a plan with the choices made reaches the best count.
    bool reachesBest(std::vector<int> choice, Found& witness);

    std::vector<MovableCarrier> movables;
    std::vector<std::vector<int>> twinGroups; // movables by their index
    std::vector<char> branched;               // classes chosen by the search, not by the question
    std::vector<Deck> decks;
    Seating seating;
    int fighters = 0; // fighters of the search: needing a carrier, not riders
    int needingCount = 0;
    int ridersSeated = 0;
    Found best;
    // The search and the best plans' destinations stop after searchEnds
    // steps; what is offered around a plan found is looked for until listsEnd.
    std::int64_t searchEnds = 0, listsEnd = 0;
    bool outOfWork = false;
};

CarrierCatalogue::CarrierCatalogue(int power, const std::vector<std::shared_ptr<Carrier>>& movable,
                                   std::int64_t allowed) {
    searchEnds = allowed / 3 * 2;
    listsEnd = allowed;
    const FlightSearch::ZoneGraph& graph = FlightSearch::ZoneGraph::current();
    const int whoseTurn = game().whoseTurn;
    // Every carrier that is not searched stands where the plan puts it.
    const CarrierPlan standing(power, nullptr, nullptr, movable);
    const LandingParties parties = landingParties(power, graph);
    needingCount = int(parties.needing.size());

    // Another power's fighter reaches only its own zone: aboard a carrier
    // there, it rides.
    std::vector<int> riders(parties.carriers.size(), 0);
    std::vector<std::vector<char>> reach;
    for (const auto& fighter : parties.needing) {
        const auto carrier = fighter->myCarrier.lock();
        const auto c = std::find(parties.carriers.begin(), parties.carriers.end(), carrier);
        if (fighter->owner != whoseTurn && carrier && c != parties.carriers.end() &&
            zoneID(*fighter) == zoneID(*carrier)) {
            ++riders[c - parties.carriers.begin()];
            ++ridersSeated;
        } else {
            reach.push_back(fighter->zonesInReach(graph));
        }
    }
    fighters = int(reach.size());
    auto reachedAt = [&](int zone) {
        FighterSet set(fighters);
        for (int f = 0; f < fighters; ++f)
            if (reach[f][zone]) set.add(f);
        return set;
    };

    for (int c = 0; c < int(parties.carriers.size()); ++c) {
        const auto& carrier = parties.carriers[c];
        decks.push_back(Deck{FighterSet(fighters), std::max(0, 2 - riders[c])});
        const auto mine = std::find(movable.begin(), movable.end(), carrier);
        if (mine == movable.end()) {
            decks.back().takes = reachedAt(zoneID(*carrier));
            continue;
        }
        MovableCarrier m{carrier, c, {}, {}, FighterSet(fighters), 0, false, -1, {}};
        for (int i = 0; i < carrier->validDests.size(); ++i) {
            const auto z = carrier->validDests[i].lock();
            brimholtCheck(z != nullptr, "a carrier's destination is not on the map");
            FighterSet reachedBy = reachedAt(z->ID);
            m.anywhere |= reachedBy;
            auto same = std::find_if(m.classes.begin(), m.classes.end(),
                                     [&](const DestClass& k) { return k.reachedBy == reachedBy; });
            if (same != m.classes.end())
                same->members.push_back(i);
            else
                m.classes.push_back(DestClass{std::move(reachedBy), {i}});
        }
        int largest = 0;
        for (int a = 0; a < int(m.classes.size()); ++a) {
            largest = std::max(largest, m.classes[a].reachedBy.size());
            bool within = false;
            for (int b = 0; b < int(m.classes.size()) && !within; ++b)
                within = b != a && m.classes[a].reachedBy.within(m.classes[b].reachedBy) &&
                         !(m.classes[a].reachedBy == m.classes[b].reachedBy);
            if (!within) m.maximal.push_back(a);
        }
        m.slots = std::min(decks.back().slots, largest);
        m.branches = m.slots == 2 && m.maximal.size() > 1;
        movables.push_back(std::move(m));
    }
    brimholtCheck(movables.size() == movable.size(), "a movable carrier is not among the friendly carriers");
    findTwins();
    branched.assign(movables.size(), 0);

    std::vector<int> choice(movables.size(), -1);
    const int most = seat(choice);
    best = greedy();
    improve(most);
    search(choice, most, best);
}

CarrierCatalogue::Found CarrierCatalogue::greedy() {
    // The carriers that stay take their fighters first.
    for (const MovableCarrier& m : movables) decks[m.deck].slots = 0;
    seating.seat(fighters, decks);
    FighterSet unseated(fighters);
    for (int f = 0; f < fighters; ++f) unseated.add(f);
    for (const auto& seats : seating.seatedAt)
        for (int f : seats)
            if (f >= 0) unseated.remove(f);
    Found found{0, std::vector<int>(movables.size(), 0)};
    for (int k = 0; k < int(movables.size()); ++k) {
        const MovableCarrier& m = movables[k];
        int most = -1;
        for (int c = 0; c < int(m.classes.size()); ++c) {
            const int seats = std::min(m.slots, m.classes[c].reachedBy.common(unseated));
            if (seats > most) {
                most = seats;
                found.plan[k] = c;
            }
        }
        const FighterSet& reachedBy = m.classes[found.plan[k]].reachedBy;
        for (int f = 0; f < fighters && most > 0; ++f)
            if (unseated.has(f) && reachedBy.has(f)) {
                unseated.remove(f);
                --most;
            }
    }
    found.seated = seat(found.plan);
    return found;
}

void CarrierCatalogue::improve(int most) {
    for (bool gained = true; gained && best.seated < most;) {
        gained = false;
        for (int k = 0; k < int(movables.size()); ++k)
            for (int c : movables[k].maximal) {
                if (c == best.plan[k]) continue;
                if (timeIsUp()) return;
                std::vector<int> plan = best.plan;
                plan[k] = c;
                const int seated = seat(plan);
                if (seated > best.seated) {
                    best = Found{seated, std::move(plan)};
                    gained = true;
                }
            }
    }
}

int CarrierCatalogue::seat(const std::vector<int>& choice) {
    for (int k = 0; k < int(movables.size()); ++k) {
        const MovableCarrier& m = movables[k];
        Deck& deck = decks[m.deck];
        if (choice[k] >= 0) {
            deck.takes = m.classes[choice[k]].reachedBy;
            deck.slots = m.slots;
        } else {
            deck.takes = m.anywhere;
            deck.slots = m.slots;
        }
    }
    return seating.seat(fighters, decks);
}

int CarrierCatalogue::conflict(const std::vector<int>& choice) const {
    for (int k = 0; k < int(movables.size()); ++k) {
        const MovableCarrier& m = movables[k];
        if (!m.branches || choice[k] >= 0) continue;
        const auto [f, g] = seating.seatedAt[m.deck];
        if (f < 0 || g < 0) continue;
        bool shared = false;
        for (int c : m.maximal) shared = shared || (m.classes[c].reachedBy.has(f) && m.classes[c].reachedBy.has(g));
        if (!shared) return k;
    }
    return -1;
}

std::vector<int> CarrierCatalogue::planFor(const std::vector<int>& choice) const {
    std::vector<int> plan(choice);
    for (int k = 0; k < int(movables.size()); ++k) {
        if (plan[k] >= 0) continue;
        const MovableCarrier& m = movables[k];
        // The first class that holds the fighters the carrier took.
        for (int c = 0; c < int(m.classes.size()) && plan[k] < 0; ++c) {
            bool holds = true;
            for (int f : seating.seatedAt[m.deck])
                if (f >= 0 && !m.classes[c].reachedBy.has(f)) holds = false;
            if (holds) plan[k] = c;
        }
        brimholtCheck(plan[k] >= 0, "a carrier took fighters that share no destination");
    }
    return plan;
}

void CarrierCatalogue::findTwins() {
    std::vector<std::vector<FighterSet>> shapes;
    for (MovableCarrier& m : movables) {
        if (!m.branches) continue;
        std::vector<FighterSet> shape;
        for (int c : m.maximal) shape.push_back(m.classes[c].reachedBy);
        std::sort(shape.begin(), shape.end());
        m.rank.assign(m.classes.size(), -1);
        for (int c : m.maximal)
            m.rank[c] = int(std::lower_bound(shape.begin(), shape.end(), m.classes[c].reachedBy) - shape.begin());
        const auto same = std::find(shapes.begin(), shapes.end(), shape);
        m.twins = int(same - shapes.begin());
        if (same == shapes.end()) {
            shapes.push_back(std::move(shape));
            twinGroups.emplace_back();
        }
        twinGroups[m.twins].push_back(int(&m - movables.data()));
    }
}

void CarrierCatalogue::search(std::vector<int>& choice, int target, Found& found) {
    if (found.seated >= target || timeIsUp()) return;
    const int seated = seat(choice);
    if (seated <= found.seated) return;
    const int k = conflict(choice);
    if (k < 0) {
        found.seated = seated;
        found.plan = planFor(choice);
        return;
    }
    // The first twin still free takes a class no lower than the twins
    // before it took; the question's own choices are no twins.
    const int group = movables[k].twins;
    int twin = k, lowest = -1;
    for (int j : twinGroups[group]) {
        if (choice[j] < 0) {
            twin = j;
            break;
        }
        if (branched[j]) lowest = std::max(lowest, movables[j].rank[choice[j]]);
    }
    branched[twin] = 1;
    for (int c : movables[twin].maximal) {
        if (movables[twin].rank[c] < lowest) continue;
        choice[twin] = c;
        search(choice, target, found);
        if (found.seated >= target || outOfWork) break;
    }
    choice[twin] = -1;
    branched[twin] = 0;
}

bool CarrierCatalogue::reachesBest(std::vector<int> choice, Found& witness) {
    Found found{best.seated - 1, {}};
    search(choice, best.seated, found);
    if (found.seated < best.seated) return false;
    witness = std::move(found);
    return true;
}

QVector<std::weak_ptr<MapZone>> CarrierCatalogue::bestDestinations(int k) {
    const MovableCarrier& m = movables[k];
    // Each destination with the first best plan that puts carrier k there:
    // the lowest indexes for the carriers before it, then its own index.
    std::vector<std::pair<std::vector<int>, int>> firstSeen;
    for (int c = 0; c < int(m.classes.size()); ++c) {
        std::vector<int> choice(movables.size(), -1);
        choice[k] = c;
        // A plan that reaches the best count with the choices made so far.
        Found witness;
        if (best.plan[k] == c)
            witness = best;
        else if (!reachesBest(choice, witness))
            continue;
        std::vector<int> before;
        for (int j = 0; j < k; ++j) {
            // The class of carrier j with the lowest destination that still
            // reaches the best count; the witness's own class needs no search.
            for (int candidate = 0; candidate < int(movables[j].classes.size()); ++candidate) {
                choice[j] = candidate;
                if (candidate == witness.plan[j] || reachesBest(choice, witness)) break;
            }
            before.push_back(movables[j].classes[choice[j]].members.front());
        }
        for (int i : m.classes[c].members) firstSeen.emplace_back(before, i);
    }
    std::sort(firstSeen.begin(), firstSeen.end());
    QVector<std::weak_ptr<MapZone>> zones;
    for (const auto& [before, i] : firstSeen) zones.append(m.carrier->validDests[i]);
    return zones;
}

std::vector<QVector<std::weak_ptr<MapZone>>> CarrierCatalogue::destinations() {
    if (!outOfWork) {
        std::vector<QVector<std::weak_ptr<MapZone>>> lists;
        for (int k = 0; k < int(movables.size()) && !outOfWork; ++k) lists.push_back(bestDestinations(k));
        if (!outOfWork) return lists;
    }
    return aroundBestPlan();
}

bool CarrierCatalogue::classesAroundBestPlan(std::vector<std::vector<int>>& keeping) {
    keeping.assign(movables.size(), {});
    for (int k = 0; k < int(movables.size()); ++k) {
        keeping[k] = {best.plan[k]};
        for (int c = 0; c < int(movables[k].classes.size()); ++c) {
            if (c == best.plan[k]) continue;
            std::vector<int> plan = best.plan;
            plan[k] = c;
            const int seated = seat(plan);
            if (seated > best.seated) {
                best = Found{seated, std::move(plan)};
                return false;
            }
            if (seated == best.seated) keeping[k].push_back(c);
        }
    }
    return true;
}

std::vector<QVector<std::weak_ptr<MapZone>>> CarrierCatalogue::aroundBestPlan() {
    const int n = int(movables.size());
    std::vector<std::vector<int>> keeping;
    // A better plan, which the work did not let the search find, is looked
    // around again while there is work left; past it, each carrier is
    // offered the plan's class only.
    while (!classesAroundBestPlan(keeping))
        if (seating.steps >= listsEnd) {
            for (int k = 0; k < n; ++k) keeping[k] = {best.plan[k]};
            break;
        }
    std::vector<QVector<std::weak_ptr<MapZone>>> lists(n);
    for (int k = 0; k < n; ++k) {
        const MovableCarrier& m = movables[k];
        std::vector<int> others;
        for (std::size_t i = 1; i < keeping[k].size(); ++i)
            others.insert(others.end(), m.classes[keeping[k][i]].members.begin(),
                          m.classes[keeping[k][i]].members.end());
        std::sort(others.begin(), others.end());
        for (int i : m.classes[keeping[k].front()].members) lists[k].append(m.carrier->validDests[i]);
        for (int i : others) lists[k].append(m.carrier->validDests[i]);
    }
    return lists;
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
    const int fighters = int(parties.needing.size());
    std::vector<Deck> decks(parties.carriers.size(), Deck{FighterSet(fighters), 2});
    for (int f = 0; f < fighters; ++f) {
        const std::vector<char> zones = parties.needing[f]->zonesInReach(graph);
        for (int c = 0; c < int(parties.carriers.size()); ++c)
            if (zones[zoneID(*parties.carriers[c])]) {
                decks[c].takes.add(f);
                parties.needing[f]->landingMatches.append(parties.carriers[c]);
            }
    }
    for (const auto& carrier : parties.carriers) carrier->availableSlots = 2;
    Seating seating;
    return fighters - seating.seat(fighters, decks);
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
    CarrierCatalogue catalogue(index, movable, carrierCatalogueSteps);
    const std::vector<QVector<std::weak_ptr<MapZone>>> best = catalogue.destinations();
    for (int k = 0; k < int(movable.size()); ++k) movable[k]->validDests = best[k];
    doomedPlanes = catalogue.fewestStranded();
    carrierCatalogueCutShort = catalogue.cutShort();
}
