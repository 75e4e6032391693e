/*
 * Adds to the inherited plane behaviour a link to a carrier: a weak myCarrier and slotOnCarrier on
 * the fighter, and a strong cargo entry on the carrier. readExtra, landOnCarrier, leaveCarrier and
 * destroySelf set and clear this link. While aboard, the fighter's position comes from the
 * carrier's landing spot and deck fractions rather than its own stored fractions. Reach questions
 * go to FlightSearch with the moves left and the number of neutral countries the power on turn can
 * still pay for. The layering helpers reorder game().allUnits so a carrier and its fighters sit
 * next to each other.
 */
#include "pieces/Fighter.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/StrandedFighterMessages.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "core/UnitRecord.h"
#include "pieces/Carrier.h"
#include "pieces/FlightSearch.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QPainter>
#include <algorithm>

namespace {

// Every helper below goes through this check, so a fighter used with no game running is stopped
// here before the pointer is dereferenced.
GameInstance& game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a fighter flew with no game in progress");
    return *BrimholtGlobals::game;
}

CountryObj& powerOnTurn() {
    brimholtCheck(BrimholtGlobals::turnTaker != nullptr, "a fighter flew with no power on turn");
    return *BrimholtGlobals::turnTaker;
}

// Searches by address, from the front. A unit that is absent throws, so callers always receive a
// valid index. Indices shift after each takeAt or insert, so the layering methods look them up
// again after every change.
qsizetype indexInDrawingOrder(const Unit* unit) {
    const auto& all = game().allUnits;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].get() == unit) return i;
    throw BrimholtError("a unit was not in the drawing order");
}

} // namespace

Fighter::Fighter(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : AirUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::fighter);
}

// Only a record with a class part puts the fighter aboard. The carrier is the unit one ID back, or
// else two back when the other fighter aboard lies between them. For example, fighter 7 tries unit
// 6 and then unit 5. The slot must be 0 or 1 and must still be empty, and the link is then written
// on both sides.
void Fighter::readExtra(std::optional<QStringView> extra) {
    if (!extra) return;
    const GameInstance& g = game();
    auto carrier = std::dynamic_pointer_cast<Carrier>(g.getUnit(ID - 1));
    if (!carrier) carrier = std::dynamic_pointer_cast<Carrier>(g.getUnit(ID - 2));
    if (!carrier) throw ReadError("A unit record puts a fighter aboard, but no carrier comes before it.");
    const int slot = UnitRecord::readWhole(*extra, UnitRecord::Whole::carrierSlot);
    if (slot != 0 && slot != 1) throw ReadError("A unit record gives a fighter a carrier slot other than 0 or 1.");
    if (carrier->cargo[slot]) throw ReadError("A unit record puts two fighters in one carrier slot.");
    myCarrier = carrier;
    slotOnCarrier = slot;
    carrier->cargo[slot] = std::static_pointer_cast<Fighter>(shared_from_this());
}

// The slot is written only while aboard, so readExtra finds a class part just for fighters that
// ride a carrier.
void Fighter::appendRecord(std::string& text) const {
    AirUnit::appendRecord(text);
    if (!isAboard()) return;
    UnitRecord::appendExtraSeparator(text);
    UnitRecord::appendNumber(text, slotOnCarrier);
}

// The base is given no other unit, so carrier handling happens only here. A fighter aboard that is
// placed exactly on its slot's landing spot stays aboard; any other point makes it leave first. A
// non-null other must be a carrier, and the fighter then tries to land on it.
void Fighter::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone, const std::shared_ptr<Unit>& other) {
    AirUnit::placeOnMap(point, zone, nullptr);
    if (const auto carrier = myCarrier.lock())
        if (!StandardGlobals::pointsAreEqual(point, carrier->getLandingSpot(slotOnCarrier))) leaveCarrier();
    if (other) {
        const auto carrier = std::dynamic_pointer_cast<Carrier>(other);
        brimholtCheck(carrier != nullptr, "a fighter was set down on a unit that is no carrier");
        landOnCarrier(carrier);
    }
}

void Fighter::restAt(const QPointF& fractions) {
    if (!isAboard()) AirUnit::restAt(fractions);
}

// slotForDrop is given the recorded resting fractions when there are any, and otherwise the
// fighter's current fractions.
void Fighter::landOnCarrier(const std::shared_ptr<Carrier>& carrier) {
    // Every machine decides the slot alike: from where the fighter was set
    // down as the move's record has it, never from exact pixels.
    const int slot = carrier->slotForDrop(restingFractions.value_or(QPointF(percentX, percentY)));
    // A negative slot means no place was found, so the fighter keeps the spot the caller already
    // gave it and gets no carrier link.
    if (slot < 0) return;
    AirUnit::placeOnMap(carrier->getLandingSpot(slot), nullptr, nullptr);
    myCarrier = carrier;
    slotOnCarrier = slot;
    carrier->cargo[slot] = std::static_pointer_cast<Fighter>(shared_from_this());
    // While aboard, the fighter takes the carrier's facing.
    setIcon(carrier->facing, false);
    keepDeckFractions();
    if (owner != game().whoseTurn && game().networked) BrimholtGlobals::clearUndoQueue();
}

void Fighter::leaveCarrier() {
    const auto carrier = myCarrier.lock();
    brimholtCheck(carrier != nullptr, "a fighter left a carrier it was not aboard");
    // The slot is emptied only if it still holds this fighter, so a slot another fighter has taken
    // meanwhile stays filled.
    if (carrier->cargo[slotOnCarrier].get() == this) carrier->cargo[slotOnCarrier].reset();
    myCarrier.reset();
    // Off the deck a fighter faces left or right.
    if (facing > 1) setIcon(0, false);
}

// When the carrier gives no deck fractions for the slot, percentX and percentY keep their earlier
// values.
void Fighter::keepDeckFractions() {
    const auto carrier = myCarrier.lock();
    if (!carrier) return;
    if (const auto spot = carrier->deckFractions(slotOnCarrier)) {
        percentX = spot->x();
        percentY = spot->y();
    }
}

// Aboard, the midpoint follows the carrier's landing spot, and the stored fractions are not used.
void Fighter::calculateLocation() {
    if (const auto carrier = myCarrier.lock())
        area.setMidPoint(carrier->getLandingSpot(slotOnCarrier));
    else
        AirUnit::calculateLocation();
}

// A purely vertical leg starting from a facing above 1 ends at facing 0. For example, from 2 with
// delta (0, 5) the result is 0. Any other case is left to the base class.
int Fighter::facingAfterLeg(int from, const QPointF& delta) const {
    if (delta.x() == 0 && from > 1) return 0;
    return AirUnit::facingAfterLeg(from, delta);
}

bool Fighter::selectable() const {
    const int phase = game().turnPhase;
    if (isAboard() && (phase == Phases::purchaseUnits || phase == Phases::placeNewUnits)) return false;
    return AirUnit::selectable();
}

// The other unit is dropped here, because landing on a carrier happens through placeOnMap. When
// the path ends in this zone during Non-Combat Movement, the power on turn catalogues its legal
// carrier moves again.
void Fighter::moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point, const std::shared_ptr<Unit>&) {
    AirUnit::moveToZone(zone, point, nullptr);
    GameInstance& g = game();
    if (owner != g.whoseTurn && g.networked) BrimholtGlobals::clearUndoQueue();
    if (!path.isEmpty() && path.last().lock() == zone && g.turnPhase == Phases::nonCombatMovement)
        powerOnTurn().catalogLegalCarrierMoves();
}

// The slot is emptied only if it still holds this fighter.
void Fighter::destroySelf() {
    // myCarrier stays set on the lost fighter; only the slot is emptied.
    if (auto carrier = myCarrier.lock())
        if (carrier->cargo[slotOnCarrier].get() == this) carrier->cargo[slotOnCarrier].reset();
    AirUnit::destroySelf();
}

// The base is always told not to notify. Only deselecting another power's fighter with notify set
// goes further, and that either selects the next stranded fighter locally or sends selectFighter
// to the power on turn.
void Fighter::setSelectedStatus(bool selected, bool notify) {
    AirUnit::setSelectedStatus(selected, false);
    GameInstance& g = game();
    if (selected || owner == g.whoseTurn || !notify) return;
    // The defender has dealt with one stranded fighter: offer the next.
    if (g.turnIsLocal()) {
        if (g.strandedFighterZone) g.strandedFighterZone->selectNextStrandedFighter(std::nullopt);
    } else {
        // Not delivered: the player has been told, and the choice stays open.
        static_cast<void>(g.sendActionTo(g.whoseTurn, GM::selectFighter, StrandedFighterMessages::encodeSelectFighter(nullptr),
                                         QStringLiteral("fighter's release")));
    }
}

// Friendly ground within the fighter's own moves settles the question first. Otherwise the answer
// depends on how many planes the move would strand. For example, with doomedPlanes 1 in Non-Combat
// Movement, a move stranding 1 passes and a move stranding 2 fails.
bool Fighter::couldLandFrom(const std::shared_ptr<MapZone>& zone) {
    if (canReachFriendlyGroundFrom(zone, -1, 0)) return true;
    CountryObj& power = powerOnTurn();
    const int stranded = power.strandedPlanesAfterMove(std::static_pointer_cast<Unit>(shared_from_this()), zone);
    // In Combat Movement no plane may be stranded; later, no more than the
    // best plan of carrier moves strands anyway.
    return game().turnPhase == Phases::combatMovement ? stranded == 0 : stranded == power.doomedPlanes;
}

// A target equal to the fighter's own zone is true even with no moves left or for another power's
// fighter. The neutral budget is 0 in Non-Combat Movement; in other phases it is cash less the
// committed cost and the extra neutralCost.
bool Fighter::canGetTo(const std::shared_ptr<MapZone>& target, long long movesLeft, long long neutralCost) {
    brimholtCheck(target != nullptr, "a fighter was asked to fly nowhere");
    const auto home = zone.lock();
    if (target == home) return true;
    if (owner != game().whoseTurn || !home) return false;
    const long long moves = movesLeft == -1 ? movesLeftForSearch() : movesLeft;
    if (moves <= 0) return false;
    const int affordable = game().turnPhase == Phases::nonCombatMovement
                               ? 0
                               : FlightSearch::neutralsAffordable(powerOnTurn().cashOnHand,
                                                                  committedNeutralCost() + neutralCost);
    // Flight is searched from the target back to the fighter, as the rule
    // walks it: every zone on the way but the fighter's own is paid for.
    const FlightSearch::ZoneGraph& graph = FlightSearch::ZoneGraph::current();
    // Moves are capped at 1 << 20 so they fit an int. The resulting per-zone vector is indexed by
    // the target's ID.
    return FlightSearch::zonesReaching(graph, home->ID, int(std::min<long long>(moves, 1 << 20)),
                                       affordable)[target->ID];
}

// A fighter in no zone gets all zeros, and another power's fighter reaches only its own zone.
// Moves are clamped into 0 to 1 << 20, so a negative count yields just the home zone. The neutral
// budget here carries no extra neutralCost.
std::vector<char> Fighter::zonesInReach(const FlightSearch::ZoneGraph& graph) {
    const auto home = zone.lock();
    std::vector<char> reach(graph.size(), 0);
    if (!home) return reach;
    if (owner != game().whoseTurn) {
        reach[home->ID] = 1;
        return reach;
    }
    const long long moves = movesLeftForSearch();
    const int affordable =
        game().turnPhase == Phases::nonCombatMovement
            ? 0
            : FlightSearch::neutralsAffordable(powerOnTurn().cashOnHand, committedNeutralCost());
    return FlightSearch::zonesReaching(graph, home->ID, int(std::clamp<long long>(moves, 0, 1 << 20)), affordable);
}

// For another power's fighter the answer is simply whether it is aboard; no search runs.
bool Fighter::requiresCarrierLanding() {
    if (owner != game().whoseTurn) return isAboard();
    return !canReachFriendlyGroundFrom(zone.lock(), -1, 0);
}

// This is the same rule as above but searches the given graph, and it requires the fighter to
// stand in a zone.
bool Fighter::requiresCarrierLanding(const FlightSearch::ZoneGraph& graph) {
    if (owner != game().whoseTurn) return isAboard();
    const auto here = zone.lock();
    brimholtCheck(here != nullptr, "a fighter in no zone was asked where it may land");
    return !canReachFriendlyGroundFrom(graph, *here, -1, 0);
}

// A null target, or a fighter in no zone, gives false before anything is asked of the zones.
bool Fighter::canEmergencyLandIn(const std::shared_ptr<MapZone>& target) const {
    const auto here = zone.lock();
    return target && here && target->isIsland && here->isAdjacentTo(*target) && !target->enemyControlled(owner);
}

// The fighter is taken out and put back one past the carrier's index, which is looked up again
// after removal. For example, fighter at 9 and carrier at 4: the carrier stays at 4 and the
// fighter lands at 5. layerStart moves on by one only when a move happened.
void Fighter::adjustLayering(qsizetype& layerStart) {
    const auto carrier = myCarrier.lock();
    if (!carrier) return;
    auto& all = game().allUnits;
    const qsizetype at = indexInDrawingOrder(this);
    if (at == indexInDrawingOrder(carrier.get()) + 1) return;
    const auto self = all.takeAt(at);
    all.insert(indexInDrawingOrder(carrier.get()) + 1, self);
    layerStart += 1;
}

void Fighter::adjustCarrierLayering() {
    const auto carrier = myCarrier.lock();
    if (!carrier) return;
    auto& all = game().allUnits;
    // The carrier is reinserted at the fighter's index after removal, which puts the carrier
    // directly before the fighter.
    if (indexInDrawingOrder(this) != indexInDrawingOrder(carrier.get()) + 1) {
        const auto taken = all.takeAt(indexInDrawingOrder(carrier.get()));
        all.insert(indexInDrawingOrder(this), taken);
    }
    std::shared_ptr<Fighter> other;
    // Slot 1 is checked before slot 0; the first occupant that is not this fighter is the other
    // one.
    for (int slot : {1, 0})
        if (carrier->cargo[slot] && carrier->cargo[slot].get() != this) {
            other = carrier->cargo[slot];
            break;
        }
    if (!other) return;
    const qsizetype mine = indexInDrawingOrder(this);
    const qsizetype theirs = indexInDrawingOrder(other.get());
    // When not already right after this fighter, the other fighter is reinserted at this fighter's
    // earlier index. For example, carrier 4, this fighter 5 and other 9 become carrier 4, other 5,
    // this fighter 6.
    if (theirs == mine + 1) return;
    const auto taken = all.takeAt(theirs);
    all.insert(mine, taken);
}

// A null icon leaves everything as it was. Otherwise the icon is replaced by the red silhouette,
// the piece is redrawn only if the map picture exists, and the map view is redrawn in either case.
void Fighter::turnRed() {
    if (icon.isNull()) return;
    QImage red(icon.size(), QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::transparent);
    QPainter g(&red);
    g.drawImage(0, 0, icon);
    // Only the icon's opaque pixels keep the colour: a silhouette of its shape.
    g.setCompositionMode(QPainter::CompositionMode_SourceIn);
    g.fillRect(red.rect(), QColor(200, 0, 0));
    g.end();
    icon = red;
    if (!BrimholtGlobals::map.isNull()) drawSelf();
    BrimholtGlobals::ui().drawMap(false, false);
}
