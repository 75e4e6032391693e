/*
 * Flight rules for planes: whether a plane may enter a zone, whether it could still land on
 * friendly ground afterwards, and what entering a zone does during combat movement. canMoveTo adds
 * up the neutral zones the planned path crosses, then asks couldLandFrom, which runs a landing
 * search over the current zone graph with the moves and cash still left. neutralViolatorsAfterMove
 * briefly hands the path's neutral zones to the plane's owner to count the neutrals still to be
 * crossed. In combat phases, moveToZone and executeMove add neutral payments, conflict-zone
 * bookkeeping and an anti-aircraft shot on top of the base Unit movement.
 */
#include "pieces/AirUnit.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/SpecialAttack.h"
#include "core/GameUi.h"
#include "pieces/AntiAircraft.h"
#include "pieces/FlightSearch.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <algorithm>

namespace {

// Both helpers check the global before dereferencing it, since every rule below needs a game and a
// power on turn.
GameInstance& game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a plane flew with no game in progress");
    return *BrimholtGlobals::game;
}

CountryObj& powerOnTurn() {
    brimholtCheck(BrimholtGlobals::turnTaker != nullptr, "a plane flew with no power on turn");
    return *BrimholtGlobals::turnTaker;
}

} // namespace

long long AirUnit::movesLeftForSearch() const {
    // For example, range 6 with 2 moves used and a three-leg path on the selected plane leaves 1.
    long long moves = range - movesUsed;
    // The legs planned so far and the one being tested count as flown.
    if (isSelectedUnit) moves -= path.size();
    return moves;
}

bool AirUnit::canMoveTo(const std::shared_ptr<MapZone>& zone) {
    if (!Unit::canMoveTo(zone)) return false;
    const long long cash = powerOnTurn().cashOnHand;
    // pathCost is stored on the unit. Entry 0 of the path is skipped, and each later neutral zone
    // on it costs neutralPrice.
    pathCost = 0;
    for (qsizetype i = 1; i < path.size(); ++i)
        if (const auto z = path[i].lock(); z && FlightSearch::isNeutral(*z)) pathCost += FlightSearch::neutralPrice;
    if (FlightSearch::isNeutral(*zone)) {
        // Neutral zones are closed in non-combat movement. In combat, the cash must cover the
        // whole path including this zone.
        if (game().turnPhase == Phases::nonCombatMovement) return false;
        pathCost += FlightSearch::neutralPrice;
        if (cash < pathCost) return false;
    }
    if (!couldLandFrom(zone)) return false;
    // With no problem planes, the landing check is enough. Otherwise cash must also pay for every
    // neutral still to be crossed: two still to cross plus one on the path need three times
    // neutralPrice.
    if (powerOnTurn().problemPlanes < 1) return true;
    const long long stillToCross = neutralViolatorsAfterMove(zone);
    return cash >= FlightSearch::neutralPrice * stillToCross + pathCost;
}

bool AirUnit::canReachFriendlyGroundFrom(const std::shared_ptr<MapZone>& zone, long long movesLeft,
                                         long long neutralCost) {
    brimholtCheck(zone != nullptr, "a landing search began nowhere");
    // Most questions end at the zone itself; the zone graph only when not.
    if (FlightSearch::isFriendlyGround(*zone, owner)) return true;
    // Falls back to the graph search, using the graph FlightSearch holds as current.
    return canReachFriendlyGroundFrom(FlightSearch::ZoneGraph::current(), *zone, movesLeft, neutralCost);
}

bool AirUnit::canReachFriendlyGroundFrom(const FlightSearch::ZoneGraph& graph, const MapZone& zone,
                                         long long movesLeft, long long neutralCost) {
    if (FlightSearch::isFriendlyGround(zone, owner)) return true;
    const bool nonCombat = game().turnPhase == Phases::nonCombatMovement;
    const long long cash = powerOnTurn().cashOnHand;
    long long moves = movesLeft;
    // -1 marks the first call: the moves come from movesLeftForSearch and the start zone is not
    // charged, because canMoveTo has already priced it.
    if (movesLeft == -1) {
        moves = movesLeftForSearch();
    } else if (FlightSearch::isNeutral(zone)) {
        // Reached by an earlier leg of the search: the zone is paid for.
        if (nonCombat) return false;
        // Adds what is committed, what this search has spent and this zone's price. If cash falls
        // short, the branch fails.
        if (committedNeutralCost() + neutralCost + FlightSearch::neutralPrice > cash) return false;
        neutralCost += FlightSearch::neutralPrice;
    }
    // Out of moves, or a negative count from a caller: nowhere to go.
    if (moves <= 0) return false;
    // In non-combat movement the search may cross no neutral. Otherwise it gets as many as the
    // remaining cash buys.
    const int affordable =
        nonCombat ? 0 : FlightSearch::neutralsAffordable(cash, committedNeutralCost() + neutralCost);
    // Moves are capped at 1 << 20, which is 1048576, before the narrowing to int.
    return FlightSearch::reachesFriendlyGround(graph, zone.ID, owner, int(std::min<long long>(moves, 1 << 20)),
                                               affordable);
}

// Starts the search from the zone with the -1 mark and nothing spent yet.
bool AirUnit::couldLandFrom(const std::shared_ptr<MapZone>& zone) { return canReachFriendlyGroundFrom(zone, -1, 0); }

long long AirUnit::neutralViolatorsAfterMove(const std::shared_ptr<MapZone>& zone) {
    // The neutral countries of the path count as the plane's own for the
    // count, and go back to neutral however the count ends.
    QVector<std::shared_ptr<MapZone>> taken;
    auto take = [&](const std::shared_ptr<MapZone>& z) {
        if (z && FlightSearch::isNeutral(*z) && !taken.contains(z)) taken.append(z);
    };
    // Path entries after the first, and the target, are gathered once each.
    for (qsizetype i = 1; i < path.size(); ++i) take(path[i].lock());
    take(zone);
    // The destructor sets every taken zone's owner back to Powers::neutral when the function ends,
    // even by an exception. Declared after taken, it runs while that vector still exists.
    struct GiveBack {
        QVector<std::shared_ptr<MapZone>>& zones;
        ~GiveBack() {
            for (const auto& z : zones) z->owner = Powers::neutral;
        }
    } giveBack{taken};
    for (const auto& z : taken) z->owner = owner;
    // The count is taken before giveBack's destructor runs.
    return powerOnTurn().mustViolateNeutrals(std::static_pointer_cast<Unit>(shared_from_this()), zone);
}

void AirUnit::moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                         const std::shared_ptr<Unit>& other) {
    GameInstance& g = game();
    // Only combat movement gets the rules below. Other phases use the base move.
    if (g.turnPhase != Phases::combatMovement) {
        Unit::moveToZone(zone, point, other);
        return;
    }
    brimholtCheck(zone != nullptr, "a plane flew into no zone");
    const auto left = this->zone.lock();
    placeOnMap(point, zone, other);
    // Each zone entered costs one move.
    movesUsed += 1;
    // A battle the plane leaves is dropped once nobody contests the zone.
    if (left && g.conflictZones.contains(left)) {
        // The zone stays a battle only if someone left there has an enemy of the first occupant.
        // An empty zone is dropped.
        const bool contested = !left->occupants.isEmpty() && left->enemyOccupied(left->occupants.first()->owner);
        if (!contested) g.conflictZones.removeAll(left);
    }
    if (FlightSearch::isNeutral(*zone)) {
        // Entering a neutral zone pays neutralPrice from the power on turn, redraws the money
        // display and changes the zone's hands.
        powerOnTurn().cashOnHand -= FlightSearch::neutralPrice;
        BrimholtGlobals::ui().refreshMoneyCanv();
        zone->changeHands();
    } else if (!path.isEmpty() && path.last().lock() == zone && zone->enemyOccupied(owner) &&
               !g.conflictZones.contains(zone)) {
        g.conflictZones.append(zone);
    }
}

void AirUnit::executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget) {
    GameInstance& g = game();
    // The zone the plane has just been flown to and not yet entered.
    const auto over = !dropPoint && legIndex >= 0 && legIndex < path.size() ? path[legIndex].lock() : nullptr;
    if (g.turnPhase == Phases::combatMovement && over && over->AAGun && over->enemyControlled(owner) &&
        !survivedPotshot) {
        const auto self = std::static_pointer_cast<AirUnit>(shared_from_this());
        // A plane no longer among the game's units was shot down, so its move ends without
        // entering the zone.
        if (!g.allUnits.contains(self)) {
            // Shot down: the plane never enters the zone.
            endMove();
            return;
        }
        // The shot either waits for the modal front window or is taken now. In both cases the move
        // stops here.
        if (BrimholtGlobals::ui().frontWindowIsMovableModal())
            BrimholtGlobals::ui().prepForPotshot(self);
        else
            SpecialAttack::takeAAPotShot(self, over->AAGun);
        return;
    }
    // Cleared before the base move, so the next enemy zone with a gun gets its own shot.
    survivedPotshot = false;
    Unit::executeMove(dropPoint, dropTarget);
}
