/*
 * Carrier rules for the map and for move planning: where its two fighter slots stand, which slot a
 * dropped fighter takes, how its promised destination is saved, and whether a leg keeps the
 * power's airborne planes able to land. Placing, resting, drawing, erasing and sinking all pass
 * through to the fighters in cargo. canMoveTo and canBringCargoAlong ask the power on turn for
 * landing counts. tempMove shifts the carrier and its fighters for such a test, and Snapshot or
 * the PutBack guard restores them. findPossibleDestinations fills validDests, which tempMove and
 * canBringCargoAlong reach through destIndex.
 */
#include "pieces/Carrier.h"

#include "battle/Battle.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "core/UnitRecord.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QPainter>
#include <cmath>

namespace {

// Fails through brimholtCheck rather than dereferencing a null game; every phase test below goes
// through here.
GameInstance& game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a carrier was moved with no game in progress");
    return *BrimholtGlobals::game;
}

CountryObj& powerOnTurn() {
    brimholtCheck(BrimholtGlobals::turnTaker != nullptr, "a carrier was moved with no power on turn");
    return *BrimholtGlobals::turnTaker;
}

// Bow and stern distances of the two landing spots, and how near a drop must
// come to one along the carrier's axis: the smallest map, then the others.
struct DeckSize {
    int bow, stern, tolerance;
};
// Scale 0, the smallest map, gets the small deck; any other scale gets the large one, including
// the 3 that deckFractions passes.
DeckSize deckSize(int scale = BrimholtGlobals::mapSize) {
    return scale == 0 ? DeckSize{13, 11, 10} : DeckSize{18, 19, 15};
}

// Where a slot's spot lies from the carrier's middle, in pixels of a map with
// that deck; slot 0 is ahead.
QPointF deckOffset(int facing, int slot, const DeckSize& deck) {
    // Only the bow and stern distances place a spot; the tolerance is bound and then discarded.
    const auto [b, c, r] = deck;
    (void)r;
    const bool bow = slot == 0;
    // Facings 0 and 1 put the spots along x, one pixel off the middle; 2 and 3 put them along y.
    // For example, the small deck facing 0 gives slot 0 at (-13, -1) and slot 1 at (11, -1). Any
    // other facing gives the middle itself.
    switch (facing) {
    case 0: return bow ? QPointF(-b, -1) : QPointF(c, -1);
    case 1: return bow ? QPointF(b, 1) : QPointF(-c, 1);
    case 2: return bow ? QPointF(1, -b) : QPointF(1, c);
    case 3: return bow ? QPointF(-1, b) : QPointF(-1, -c);
    default: return {};
    }
}

// East-west distance as a fraction of the map's width, the short way round.
double wrappedFraction(double dx) {
    // fmod keeps the sign, then the result is folded into [-0.5, 0.5]. For example, 0.8 becomes
    // -0.2 and -0.7 becomes 0.3, so points on either side of the wrap edge come out near.
    dx = std::fmod(dx, 1.0);
    if (dx > 0.5) dx -= 1.0;
    if (dx < -0.5) dx += 1.0;
    return dx;
}

} // namespace

Carrier::Carrier(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : SeaUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::carrier);
}

// An absent or empty class part leaves both the promise and the zone passed through unset.
void Carrier::readExtra(std::optional<QStringView> extra) {
    if (!extra || extra->isEmpty()) return;
    const UnitRecord::Fields fields = UnitRecord::splitFields(*extra);
    // The zone it is bound for, and the zone it passes through on the way.
    constexpr qsizetype carrierFields = 2;
    // One field sets only the promise; a second also sets the zone passed through.
    if (fields.size() > carrierFields) throw ReadError("A unit record gives a carrier more than two zones to move by.");
    promisedDest = MapZone::byID(UnitRecord::readWhole(fields[0], UnitRecord::Whole::promisedZone));
    if (fields.size() > 1) thruZone = MapZone::byID(UnitRecord::readWhole(fields[1], UnitRecord::Whole::throughZone));
}

void Carrier::appendRecord(std::string& text) const {
    using namespace UnitRecord;
    SeaUnit::appendRecord(text);
    const auto promised = promisedDest.lock();
    // With no live promise, or outside Combat Movement, the record ends with the SeaUnit part, and
    // readExtra later sees no class part.
    if (!promised || game().turnPhase != Phases::combatMovement) return;
    appendExtraSeparator(text);
    appendNumber(text, promised->ID);
    if (auto thru = thruZone.lock()) {
        text += fieldSeparatorByte;
        appendNumber(text, thru->ID);
    }
}

// Pixels of this copy's map: the middle of the area plus the offset of the current map size's
// deck.
QPointF Carrier::getLandingSpot(int slot) const { return area.midPoint() + deckOffset(facing, slot, deckSize()); }

std::optional<QPointF> Carrier::deckFractions(int slot) const {
    const QSizeF full = BrimholtGlobals::fullMapSize();
    if (full.isEmpty()) return std::nullopt;
    // The large deck and the full map size, so every copy gets the same fractions whatever its own
    // scale.
    const QPointF offset = deckOffset(facing, slot, deckSize(3));
    return QPointF(percentX, percentY) + fractionsOf(offset, full);
}

bool Carrier::planeCanLandHere(QPointF& point) const {
    const int r = deckSize().tolerance;
    // Only the coordinate along the carrier's axis counts, cut to whole pixels: x for facings 0
    // and 1, y for 2 and 3.
    auto axis = [this](const QPointF& p) { return int(facing < 2 ? p.x() : p.y()); };
    const int p = axis(point);
    int matched = -1;
    for (int slot : {0, 1}) {
        const int s = axis(getLandingSpot(slot));
        // The window is open on both ends. With the small deck and a spot at x = 100, drops from x
        // = 91 to 109 match. Slot 0 is tried first when the windows overlap.
        if (s - r < p && p < s + r) {
            matched = slot;
            break;
        }
    }
    if (matched < 0) return false;
    // Never a taken slot: the other spot if it is free, else no landing.
    if (cargo[matched]) matched = 1 - matched;
    if (cargo[matched]) return false;
    // The caller's point is overwritten with the exact spot, so the fighter is placed right on the
    // deck.
    point = getLandingSpot(matched);
    return true;
}

int Carrier::slotForDrop(const QPointF& fractions) const {
    const QSizeF full = BrimholtGlobals::fullMapSize();
    brimholtCheck(!full.isEmpty(), "a fighter landed with no map picture");
    auto distance = [&](int slot) {
        // deckFractions has a value here, since the same full size was just found non-empty.
        const QPointF spot = *deckFractions(slot);
        const double dx = wrappedFraction(fractions.x() - spot.x()) * full.width();
        const double dy = (fractions.y() - spot.y()) * full.height();
        return dx * dx + dy * dy;
    };
    // Squared pixel distance on the full-size map, with x taken the short way round; a tie goes to
    // slot 0.
    const int nearer = distance(1) < distance(0) ? 1 : 0;
    if (!cargo[nearer]) return nearer;
    if (!cargo[1 - nearer]) return 1 - nearer;
    return -1;
}

void Carrier::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone, const std::shared_ptr<Unit>&) {
    // The other-unit argument is ignored; the zone given goes to the carrier and to each fighter
    // aboard.
    SeaUnit::placeOnMap(point, zone, nullptr);
    for (int slot : {0, 1}) {
        const auto fighter = cargo[slot];
        if (!fighter) continue;
        // Exactly on its spot, so it stays aboard.
        fighter->placeOnMap(getLandingSpot(slot), zone, nullptr);
        fighter->setIcon(facing, false);
        fighter->keepDeckFractions();
    }
}

void Carrier::restAt(const QPointF& fractions) {
    SeaUnit::restAt(fractions);
    for (const auto& fighter : cargo)
        if (fighter) fighter->keepDeckFractions();
}

void Carrier::drawSelf(QPainter& g, bool alt) {
    SeaUnit::drawSelf(g, alt);
    if (alt || g.device() == &BrimholtGlobals::map) return;
    for (const auto& fighter : cargo)
        if (fighter) fighter->drawSelf(g, false);
}

void Carrier::erase() {
    for (const auto& fighter : cargo)
        if (fighter) fighter->dontDraw = true;
    SeaUnit::erase();
}

// Nothing is done when both slots are empty; otherwise one scratch counter, starting at 0, goes to
// each fighter in slot order.
void Carrier::adjustCargoLayering() {
    if (!hasPlanes()) return;
    qsizetype scratch = 0;
    for (int slot : {0, 1}) {
        const auto fighter = cargo[slot];
        if (fighter) fighter->adjustLayering(scratch);
    }
}

void Carrier::destroySelf() {
    const GameInstance& g = game();
    const auto here = zone.lock();
    // The carrier's own battle means a battle is running, the current battle is in this carrier's
    // zone, and the carrier belongs to the power on turn. Fighters are dealt with before the base
    // call, while cargo and zone are still set.
    const bool ownBattle = g.combatStatus > CS::noBattle && here &&
                           Battle::current() && Battle::current()->zone == here && owner == g.whoseTurn;
    for (int slot : {0, 1}) {
        const auto fighter = cargo[slot];
        if (!fighter) continue;
        if (ownBattle && fighter->owner != g.whoseTurn)
            fighter->destroySelf();
        else
            fighter->leaveCarrier();
    }
    SeaUnit::destroySelf();
}

void Carrier::rollTurn() {
    SeaUnit::rollTurn();
    // The promise, the zone passed through and the catalogue hold for one turn only.
    promisedDest.reset();
    thruZone.reset();
    validDests.clear();
}

bool Carrier::canMoveTo(const std::shared_ptr<MapZone>& zone) {
    if (!SeaUnit::canMoveTo(zone)) return false;
    // Legs already planned; the leg being tested comes on top. For example, a fighter with range 4
    // and 2 moves used cannot ride a third leg after two planned ones, since 2 + 2 >= 4.
    const int legs = int(path.size()) - 1;
    // A fighter aboard spends a move with every leg of its carrier.
    for (const auto& fighter : cargo)
        if (fighter && fighter->movesUsed + legs >= fighter->range) return false;
    CountryObj& power = powerOnTurn();
    // With no planes in the air, only the base rules and the cargo's range limit the leg.
    if (power.airbornes.isEmpty()) return true;
    const auto self = std::static_pointer_cast<Carrier>(shared_from_this());
    switch (game().turnPhase) {
    case Phases::combatMovement: {
        // The promise is kept by going to the promised zone, or to a zone next to it with at least
        // one move left after this leg.
        if (const auto promised = promisedDest.lock()) {
            if (zone == promised) return true;
            if (zone->isAdjacentTo(*promised) && movesUsed + legs + 1 < range) return true;
        }
        // Otherwise the leg may strand no plane. If some planes are problems, the neutral
        // countries they must cross cost 3 each out of cash on hand; two crossings need 6.
        if (power.strandedPlanesAfterMove(self, zone) != 0) return false;
        if (power.problemPlanes == 0) return true;
        return 3LL * power.mustViolateNeutrals(self, zone) <= power.cashOnHand;
    }
    case Phases::nonCombatMovement: {
        // A catalogued destination is allowed when the move strands no more planes than are
        // already doomed.
        for (const auto& dest : validDests)
            if (dest.lock() == zone)
                return !hasPlanes() || power.strandedPlanesAfterMove(self, zone) == power.doomedPlanes;
        // Otherwise this leg must leave a move for going on to a catalogued zone next to it, and
        // that pass must still carry the cargo.
        if (movesUsed + legs + 1 >= range) return false;
        for (int j = 0; j < validDests.size(); ++j) {
            const auto dest = validDests[j].lock();
            if (!dest || !dest->isAdjacentTo(*zone)) continue;
            if (!hasPlanes() || canBringCargoAlong(zone, j)) return true;
        }
        return false;
    }
    default: return false;
    }
}

void Carrier::moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point, const std::shared_ptr<Unit>&) {
    SeaUnit::moveToZone(zone, point, nullptr);
    // Each leg costs every fighter aboard one move, whoever owns it.
    for (const auto& fighter : cargo)
        if (fighter) fighter->movesUsed += 1;
    // The rest runs only when this leg ends the planned path.
    if (path.isEmpty() || path.last().lock() != zone) return;
    if (game().turnPhase == Phases::combatMovement) {
        const auto promised = promisedDest.lock();
        // The promise survives only while the carrier stands next to it with moves left; reaching
        // the promised zone drops it.
        if (!promised || promised == zone || !zone->isAdjacentTo(*promised) || movesUsed >= range)
            promisedDest.reset();
    } else {
        powerOnTurn().catalogLegalCarrierMoves();
    }
}

// Appends to validDests and never clears it; the listed check keeps any zone from appearing twice.
// Only movesLeft of exactly 2 recurses, so the search goes at most two legs deep.
void Carrier::findPossibleDestinations(const std::shared_ptr<MapZone>& from, int movesLeft) {
    std::shared_ptr<MapZone> here = from;
    if (!here) {
        here = zone.lock();
        brimholtCheck(here != nullptr, "a carrier in no zone was asked where it may go");
        validDests.append(here);
        movesLeft = range - movesUsed;
    }
    for (const auto& weak : here->adjacents) {
        const auto next = weak.lock();
        if (!next || illegalShipMove(*here, *next)) continue;
        bool listed = false;
        for (const auto& d : validDests) listed = listed || d.lock() == next;
        if (!listed) validDests.append(next);
        if (movesLeft == 2) findPossibleDestinations(next, 1);
    }
}

void Carrier::tempMove(const std::shared_ptr<MapZone>& to, bool restore) {
    if (to) {
        zone = to;
    } else if (!promisedDest.expired()) {
        // Swapping makes the promise the current zone and the old zone the promise, so a second
        // call swaps back.
        std::swap(zone, promisedDest);
    } else {
        brimholtCheck(destIndex >= 0 && destIndex < validDests.size(), "a carrier swapped to a destination it lacks");
        std::swap(zone, validDests[destIndex]);
    }
    const auto now = zone.lock();
    // The carrier whose path is being planned takes its fighters along every
    // leg of it and the leg tested: two legs that end beside the start cost
    // them two moves, not the one the shortest way would.
    const int legsPlanned = isSelectedUnit && path.size() > 1 ? int(path.size()) : 0;
    for (const auto& fighter : cargo) {
        // In a swap the power's own fighters keep their zone, since they take off where the
        // carrier was; only other powers' fighters ride along.
        if (!fighter || (!to && fighter->owner == owner)) continue;
        if (fighter->owner == owner) {
            const auto from = fighter->zone.lock();
            // For example, the carrier being dragged with a path of three zones charges each of
            // its fighters 3. Otherwise a fighter whose zone is next to the new one pays 1, and
            // any other pays 2. With restore, the same amount is paid back.
            const int cost = legsPlanned ? legsPlanned : from && from->isAdjacentTo(*now) ? 1 : 2;
            fighter->movesUsed += restore ? -cost : cost;
        }
        fighter->zone = now;
    }
}

bool Carrier::canBringCargoAlong(const std::shared_ptr<MapZone>& through, int j) {
    int stranded = 0;
    {
        Snapshot keep(*this);
        // On to the zone passed through with everything aboard, then on to
        // the destination with only the other powers' fighters: its own take
        // off where it passed, with the moves they have paid.
        tempMove(through, false);
        destIndex = j;
        tempMove(nullptr, false);
        // The power's count is taken while the carrier sits at validDests[j], before the Snapshot
        // puts everything back.
        stranded = powerOnTurn().matchPlanestoCarriers();
    }
    // Set again after the restore, so destIndex keeps pointing at the destination tested.
    destIndex = j;
    // The pass is allowed when it strands no plane beyond those already doomed.
    return stranded == powerOnTurn().doomedPlanes;
}

bool Carrier::cantCancelPromise() {
    const auto promised = promisedDest.lock();
    promisedDest.reset();
    // The guard's destructor puts the promise back however the call ends, even if the count
    // throws.
    struct PutBack {
        Carrier& c;
        std::shared_ptr<MapZone> p;
        ~PutBack() { c.promisedDest = p; }
    } putBack{*this, promised};
    return powerOnTurn().strandedPlanesAfterMove(nullptr, nullptr) > 0;
}

Carrier::Snapshot::Snapshot(Carrier& carrier)
    : carrier(carrier), zone(carrier.zone), promisedDest(carrier.promisedDest), validDests(carrier.validDests),
      destIndex(carrier.destIndex) {
    // Only fighters aboard when the snapshot is made are recorded; a slot empty then is left
    // untouched on restore.
    for (int slot : {0, 1})
        if (const auto& f = carrier.cargo[slot]) seats[slot] = {f, f->zone, f->movesUsed};
}

// The carrier's zone references and destIndex come back first, then each recorded fighter's zone
// and moves used.
Carrier::Snapshot::~Snapshot() {
    carrier.zone = zone;
    carrier.promisedDest = promisedDest;
    carrier.validDests = validDests;
    carrier.destIndex = destIndex;
    for (const Seat& seat : seats)
        if (seat.fighter) {
            seat.fighter->zone = seat.zone;
            seat.fighter->movesUsed = seat.movesUsed;
        }
}
