/*
 * Plays whole turns for the power on turn by making random but legal choices, through the same
 * calls a player's clicks reach: research, purchase, combat moves, raids and rockets, battles,
 * non-combat moves, plane landings, placement and End Turn. playTurn runs these in that order.
 * Each action is first recorded with note, so a failure names it. Moves go through commit, which
 * sends the move, plays its animation to the end with finishMoves and refreshes the airborne-plane
 * counts. Planes and carriers are routed by breadth-first searches over canMoveTo, and a refused
 * request or a stuck state throws GameFault rather than looping.
 */
#include "wholegame/RandomPlayer.h"
#include "wholegame/GameInvariants.h"

#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/MoveRules.h"
#include "game/Phases.h"
#include "game/Purchases.h"
#include "pieces/IndustrialComplex.h"
#include "game/Research.h"
#include "game/SpecialAttacks.h"
#include "battle/Die.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/AirUnit.h"
#include "pieces/AnimationTimer.h"
#include "pieces/Carrier.h"
#include "pieces/FlightSearch.h"
#include "pieces/Fighter.h"
#include "pieces/GroundedUnit.h"
#include "pieces/LandUnit.h"
#include "pieces/Submarine.h"
#include "pieces/Transport.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QHash>
#include <QQueue>
#include <algorithm>

using namespace BrimholtGlobals;

namespace {

// Enough for any phase of any turn; a phase that needs more never ends.
constexpr int stepLimit = 2000;

// Names a unit in log lines and fault messages by its ID and its type number.
QString unitText(const Unit& u) { return QStringLiteral("unit %1 (type %2)").arg(u.ID).arg(u.type); }

// Joins the zone IDs of the unit's path with '>', giving for example "12>13>20"; a zone whose weak
// pointer has expired is left out.
QString pathText(const Unit& u) {
    QStringList ids;
    for (const auto& z : u.path)
        if (const auto zone = z.lock()) ids << QString::number(zone->ID);
    return ids.join(QLatin1Char('>'));
}

// The drop point of a zone for the map size in use: its basePoint table indexed by the global
// mapSize.
QPointF basePoint(const MapZone& zone) { return zone.basePoint[mapSize]; }

// Size of the map picture, passed to the move and placement calls together with a drop point.
QSizeF mapPicture() { return QSizeF(map.size()); }

// The power's units on the board, in list order, as the turn begins a phase.
QVector<std::shared_ptr<Unit>> unitsOf(int power) {
    // Builds a copy rather than a view. Moves and battles made while a caller walks the list can
    // take units off game->allUnits, so callers check stillOnBoard for each entry.
    QVector<std::shared_ptr<Unit>> list;
    for (const auto& u : game->allUnits)
        if (u->owner == power) list.append(u);
    return list;
}

// A friendly carrier in the zone with a free slot, and the spot a fighter is
// set down on to take it, as a drop on the deck does.
std::pair<std::shared_ptr<Carrier>, QPointF> deckIn(const MapZone& zone, int power) {
    // Takes the first friendly carrier among the zone's occupants that has an empty cargo slot
    // whose landing spot planeCanLandHere accepts. Slot 0 is tried before slot 1.
    for (const auto& u : zone.occupants) {
        const auto carrier = std::dynamic_pointer_cast<Carrier>(u);
        if (!carrier || !friendly(carrier->owner, power)) continue;
        for (int slot : {0, 1}) {
            if (carrier->cargo[slot]) continue;
            QPointF spot = carrier->getLandingSpot(slot);
            if (carrier->planeCanLandHere(spot)) return {carrier, spot};
        }
    }
    // No deck was found, so callers keep the zone's base point and send no target.
    return {nullptr, QPointF()};
}

// A unit removed from allUnits after a list was copied counts as gone. The test is a linear search
// of allUnits.
bool stillOnBoard(const std::shared_ptr<Unit>& u) { return game->allUnits.contains(u); }

} // namespace

// Calls setIcon(-1, false) and then calculateLocation on every unit, and does the same for each
// territory's industrial complex.
void RandomPlayer::fitPiecesToMap() {
    for (const auto& unit : BrimholtGlobals::game->allUnits) {
        unit->setIcon(-1, false);
        unit->calculateLocation();
    }
    for (const auto& zone : BrimholtGlobals::territories)
        if (zone->complex) {
            zone->complex->setIcon(-1, false);
            zone->complex->calculateLocation();
        }
}

void RandomPlayer::finishMoves() {
    // Drives animations by hand. While Unit::moveUnderWay reports a move, the first unit in
    // allUnits that has an animationManager gets one Event_Action tick, and the search then starts
    // again from the top.
    for (int guard = 0; Unit::moveUnderWay(); ++guard) {
        // A move that takes more than stepLimit ticks counts as one that never ends.
        if (guard > stepLimit) throw GameFault(QStringLiteral("a move never ended"));
        bool ticked = false;
        for (const auto& u : BrimholtGlobals::game->allUnits)
            if (auto leg = u->animationManager) {
                leg->Event_Action();
                ticked = true;
                break;
            }
        // A move is reported under way but no unit has an animation to tick, so the loop stops
        // instead of running to the limit.
        if (!ticked) break;
    }
}

// Shorthand for the global game, which must be set before any turn is played.
GameInstance& RandomPlayer::game() { return *BrimholtGlobals::game; }

// Each call in this file passes at least 1: list sizes are checked for emptiness first, and move
// counts go through std::max(1, ...). The result is used as an index into n entries.
int RandomPlayer::below(int n) { return StandardGlobals::rand->below(n); }

void RandomPlayer::playTurn() {
    // Both values are kept to tell at the end whether the turn passed, and they are copied into
    // the log so a failure names the turn.
    const int power = game().whoseTurn;
    const int round = game().turnCount;
    log.power = power;
    log.round = round;
    // A turn must start in Purchase Units, where research and buying are done before any phase
    // button is pressed.
    if (game().turnPhase != Phases::purchaseUnits) throw GameFault(QStringLiteral("the turn began outside Purchase Units"));
    research();
    purchase();
    // Each press moves the game on to the named phase, and that phase's actions follow the press.
    press(Phases::combatMovement);
    movePhase(Phases::combatMovement);
    // Raids and rockets come after the units have moved in Combat Movement, and problem planes are
    // settled before the first Combat press.
    raidsAndRockets();
    settleProblemPlanes();
    // A stranded fighter landing on an island over an enemy plane opens
    // one more battle: Combat lasts until none is pending.
    for (int guard = 0; game().status == GS::inProgress && !game().conflictZones.isEmpty(); ++guard) {
        if (guard > stepLimit) throw GameFault(QStringLiteral("battles kept opening"));
        // Each pass presses Combat, fights every pending battle, and then lands stranded fighters,
        // which can open one more battle for the next pass.
        press(Phases::combat);
        fightBattles();
        landStrandedFighters();
    }
    press(Phases::nonCombatMovement);
    movePhase(Phases::nonCombatMovement);
    landPlanes();
    // Place New Units is pressed only when purchases were kept; otherwise End Turn is pressed
    // straight from Non-Combat Movement.
    if (!turnTaker->newUnits.isEmpty()) {
        press(Phases::placeNewUnits);
        place();
    }
    press(Phases::endTurn);
    // A game that ended during the turn need not pass it. Otherwise the power on turn or the round
    // must have changed after End Turn.
    if (game().status == GS::inProgress && (game().whoseTurn == power && game().turnCount == round))
        throw GameFault(QStringLiteral("the turn did not pass"));
}

void RandomPlayer::note(const QString& action) {
    // With Checking::everyAction, the size GameInvariants::readsBack returns before each action is
    // kept as largestSave. note runs before the action, so the log's last entry is the action
    // under way when a fault is thrown.
    if (checking == Checking::everyAction)
        log.largestSave = std::max(log.largestSave, GameInvariants::readsBack());
    log.note(action);
}

void RandomPlayer::press(int phase) {
    // The press is logged before it is made, so a refused press shows as the last action.
    const QString action = QStringLiteral("phase %1").arg(phase);
    note(action);
    // Both clocks bracket only the press itself. A press of Non-Combat Movement is also kept under
    // its own slowest heading.
    const auto [cpu, wall] = clocksNow();
    if (!Phases::press(game(), phase)) throw GameFault(QStringLiteral("a phase button's press was refused or not sent"));
    const auto [cpuAfter, wallAfter] = clocksNow();
    log.slowestPress.note(cpuAfter - cpu, wallAfter - wall, log.where(action));
    if (phase == Phases::nonCombatMovement) log.slowestNonCombat.note(cpuAfter - cpu, wallAfter - wall, log.where(action));
}

// --- Purchase Units.

void RandomPlayer::purchase() {
    // Now and then nothing is bought and the cash is saved.
    if (chance(15)) return;
    // Between 1 and 12 buys are tried. A type the power cannot buy just uses up one try.
    const int tries = 1 + below(12);
    for (int i = 0; i < tries; ++i) {
        // Cheap pieces more often than dear ones, as players buy.
        static const int weights[UnitTypes::count] = {8, 6, 3, 2, 2, 2, 1, 1, 1, 1};
        int total = 0;
        for (int w : weights) total += w;
        // Worked example: the weights total 27. For pick 10, 10 >= 8 leaves 2 at type 1, and 2 < 6
        // stops the loop, so type 1 is chosen. Picks 0 to 7 give type 0.
        int pick = below(total);
        int type = 0;
        while (pick >= weights[type]) pick -= weights[type++];
        if (!turnTaker->canBuy(type)) continue;
        // The price is read before the buy, so the log shows what was paid.
        note(QStringLiteral("buy type %1 for %2").arg(type).arg(turnTaker->currentPrice(type)));
        Purchases::buy(game(), type);
    }
    // Sometimes one unit goes back.
    if (!turnTaker->newUnits.isEmpty() && chance(10)) {
        // Any kept entry may be the one given back, drawn at random.
        const int index = below(int(turnTaker->newUnits.size()));
        note(QStringLiteral("return entry %1").arg(index));
        Purchases::giveBack(game(), index);
    }
}

void RandomPlayer::research() {
    CountryObj& power = *turnTaker;
    // Research goes ahead when a roll is still unsettled; otherwise it happens only by chance.
    if (!Research::unsettled(power) && !chance(20)) return;
    const int want = 1 + below(3);
    // Up to three dice are bought, stopping early once Research::mayBuyDie refuses. A die that
    // mayBuyDie allows but buyDie refuses is a fault.
    for (int i = 0; i < want && Research::mayBuyDie(power); ++i) {
        note(QStringLiteral("buy a research die"));
        if (!Research::buyDie(game())) throw GameFault(QStringLiteral("an allowed research die could not be bought"));
    }
    // A die can be given back only when the power holds at least one.
    if (power.devDice > 0 && chance(10)) {
        note(QStringLiteral("return a research die"));
        if (!Research::returnDie(game())) throw GameFault(QStringLiteral("a research die could not be returned"));
    }
    // Rolls repeat until Research::unsettled is false. At most eleven rolls are made, and the
    // twelfth pass throws.
    for (int guard = 0; Research::unsettled(power); ++guard) {
        if (guard > 10) throw GameFault(QStringLiteral("research never settled"));
        QVector<int> pips;
        // The pips are copied out of the dice, so the same values are both logged and handed to
        // the settle call.
        for (const auto& die : Research::rollDice(power)) pips.append(die->value);
        note(QStringLiteral("research roll %1").arg(QStringList([&] {
                     QStringList t;
                     for (int p : pips) t << QString::number(p);
                     return t;
                 }()).join(QLatin1Char(' '))));
        // Once weapons have been researched, the roll is settled by settleSelectionRoll. Otherwise
        // settleResearchRoll settles it, and a negative result counts as refused.
        const bool settled = power.researchedWeapons ? Research::settleSelectionRoll(game(), pips)
                                                     : Research::settleResearchRoll(game(), pips) >= 0;
        if (!settled) throw GameFault(QStringLiteral("a research roll was refused"));
    }
}

void RandomPlayer::raidsAndRockets() {
    // Walks a copy of the power's units. A unit that has left the board by the time it is reached
    // is skipped.
    for (const auto& unit : unitsOf(game().whoseTurn)) {
        if (!stillOnBoard(unit)) continue;
        // A bomber that SpecialAttacks::mayRaid allows is sometimes sent on a raid, and a refused
        // raid is a fault.
        if (auto bomber = std::dynamic_pointer_cast<Bomber>(unit);
            bomber && SpecialAttacks::mayRaid(*bomber, game()) && chance(70)) {
            note(QStringLiteral("raid by bomber %1 on zone %2").arg(bomber->ID).arg(bomber->zone.lock()->ID));
            if (!SpecialAttacks::raid(game(), bomber)) throw GameFault(QStringLiteral("a raid could not be sent"));
        }
        if (auto gun = std::dynamic_pointer_cast<AntiAircraft>(unit);
            gun && SpecialAttacks::mayLaunchRocket(*gun, nullptr, game()) && chance(60)) {
            QVector<std::shared_ptr<MapZone>> targets;
            for (const auto& z : territories)
                if (z->complex && SpecialAttacks::mayLaunchRocket(*gun, z, game())) targets.append(z);
            // No complex can be reached, so the gun does not fire.
            if (targets.isEmpty()) continue;
            const auto target = targets[below(int(targets.size()))];
            note(QStringLiteral("rocket from gun %1 at zone %2").arg(gun->ID).arg(target->ID));
            if (!SpecialAttacks::launchRocket(game(), gun, target))
                throw GameFault(QStringLiteral("a rocket attack could not be sent"));
        }
    }
}

// --- Movement.

void RandomPlayer::movePhase(int phase) {
    const int power = game().whoseTurn;
    // Each unit is drawn for on its own. A larger share moves in Combat Movement than in
    // Non-Combat Movement.
    const int share = phase == Phases::combatMovement ? 45 : 30;
    for (const auto& unit : unitsOf(power)) {
        if (!stillOnBoard(unit) || !chance(share)) continue;
        // Units that have used all their moves stay put, except transports, which may still unload
        // their cargo.
        if (unit->movesUsed >= unit->range && !std::dynamic_pointer_cast<Transport>(unit)) continue;
        // After combat, planes fly only to land and carriers sail only to take
        // them on (landPlanes), so no fighter is left waiting for a deck.
        if (phase == Phases::nonCombatMovement &&
            (std::dynamic_pointer_cast<AirUnit>(unit) || std::dynamic_pointer_cast<Carrier>(unit)))
            continue;
        // A transport sometimes tries to unload and a grounded unit sometimes tries to board. When
        // that attempt finds nothing, the unit falls through to an ordinary move.
        if (std::dynamic_pointer_cast<Transport>(unit) && chance(50) && unloadAtRandom(unit)) continue;
        if (std::dynamic_pointer_cast<GroundedUnit>(unit) && chance(25) && boardAtRandom(unit)) continue;
        moveAtRandom(unit);
    }
}

bool RandomPlayer::moveAtRandom(const std::shared_ptr<Unit>& unit) {
    // A unit without a zone cannot move.
    const auto home = unit->zone.lock();
    if (!home) return false;
    // A stack of more than one is sometimes split before it moves. selectPart gets 1 to count, for
    // example 1, 2 or 3 for a stack of 3, and the rest stay behind.
    if (auto stack = std::dynamic_pointer_cast<LandUnit>(unit); stack && stack->count > 1 && chance(50)) {
        stack->setSelectedStatus(true, false);
        stack->selectPart(1 + below(stack->count));
    } else {
        unit->setSelectedStatus(true, false);
    }
    // The path starts at home and grows by one random leg at a time. Each leg is drawn from the
    // neighbours of the last zone that canMoveTo accepts with the path as it stands.
    unit->path = {home};
    // The number of legs is at least one and at most the moves left. With range 2 and no moves
    // used, below(2) gives 1 or 2 legs; a transport out of moves still tries 1.
    const int legs = 1 + below(std::max(1, unit->range - unit->movesUsed));
    for (int leg = 0; leg < legs; ++leg) {
        QVector<std::shared_ptr<MapZone>> options;
        for (const auto& n : unit->path.last().lock()->adjacentZones())
            if (unit->canMoveTo(n)) options.append(n);
        if (options.isEmpty()) break;
        unit->path.append(options[below(int(options.size()))]);
    }
    // No leg was possible, so the path and the selection are dropped and nothing is sent.
    if (unit->path.size() < 2) {
        unit->path.clear();
        unit->setSelectedStatus(false, false);
        return false;
    }
    const auto there = unit->path.last().lock();
    // The unit drops on the destination's base point unless a stack or a deck found below changes
    // the target.
    QPointF dest = basePoint(*there);
    std::shared_ptr<Unit> target;
    // A land stack may join a like stack in the destination. The number of legs, the path size
    // less one, is passed on: 2 for the path home>a>b.
    if (auto stack = std::dynamic_pointer_cast<LandUnit>(unit)) {
        // Dropped on a like stack, it joins it, as a drop on the map does.
        if (auto like = there->findStackableLandUnit(stack, dest, int(unit->path.size() - 1), AutoStack::never))
            if (chance(50)) {
                target = like;
                dest = like->area.midPoint();
            }
    }
    // A fighter that ends at sea is aimed at a friendly deck there when one has room.
    if (auto fighter = std::dynamic_pointer_cast<Fighter>(unit); fighter && there->isSeaZone) {
        if (auto [carrier, spot] = deckIn(*there, unit->owner); carrier) {
            target = carrier;
            dest = spot;
        }
    }
    note(QStringLiteral("move %1 along %2").arg(unitText(*unit), pathText(*unit)));
    // This is not a disembarking move.
    commit(unit, false, dest, target);
    return true;
}

bool RandomPlayer::boardAtRandom(const std::shared_ptr<Unit>& unit) {
    const auto grounded = std::dynamic_pointer_cast<GroundedUnit>(unit);
    const auto home = unit->zone.lock();
    // Only a grounded unit that is on the board and not already aboard can board.
    if (!grounded || !home || grounded->isAboard()) return false;
    // The part of a stack is chosen first, as the player does before dragging.
    if (auto stack = std::dynamic_pointer_cast<LandUnit>(unit); stack && stack->count > 1) {
        stack->setSelectedStatus(true, false);
        // At most two of a stack board: selectPart gets 1 or 2.
        stack->selectPart(1 + below(std::min(stack->count, 2)));
    } else {
        unit->setSelectedStatus(true, false);
    }
    // Candidates are the friendly transports, in every sea zone next to home, that
    // canBoardTransport accepts for this unit.
    QVector<std::shared_ptr<Transport>> transports;
    for (const auto& sea : home->adjacentZones()) {
        if (!sea->isSeaZone) continue;
        for (const auto& u : sea->occupants)
            if (auto t = std::dynamic_pointer_cast<Transport>(u); t && friendly(t->owner, unit->owner) &&
                                                                 grounded->canBoardTransport(*t))
                transports.append(t);
    }
    if (transports.isEmpty()) {
        unit->setSelectedStatus(false, false);
        return false;
    }
    const auto transport = transports[below(int(transports.size()))];
    // Boarding is a single leg from home to the transport's zone, dropped on the transport itself.
    unit->path = {home, transport->zone};
    note(QStringLiteral("board %1 onto transport %2").arg(unitText(*unit)).arg(transport->ID));
    commit(unit, false, transport->area.midPoint(), transport);
    return true;
}

bool RandomPlayer::unloadAtRandom(const std::shared_ptr<Unit>& unit) {
    const auto transport = std::dynamic_pointer_cast<Transport>(unit);
    const auto home = unit->zone.lock();
    if (!transport || !home) return false;
    // Slots are tried in order. Cargo owned by anyone but the power on turn stays aboard.
    for (int slot = 0; slot < 2; ++slot) {
        const auto cargo = transport->cargo[slot];
        if (!cargo || cargo->owner != game().whoseTurn) continue;
        QVector<std::shared_ptr<MapZone>> options;
        for (const auto& z : home->adjacentZones())
            if (transport->canUnloadTo(z, *cargo)) options.append(z);
        if (options.isEmpty()) continue;
        const auto there = options[below(int(options.size()))];
        cargo->path = {home, there};
        QPointF dest = basePoint(*there);
        std::shared_ptr<Unit> target;
        if (auto stack = std::dynamic_pointer_cast<LandUnit>(cargo))
            target = there->findStackableLandUnit(stack, dest, 0, AutoStack::never);
        if (target) dest = target->area.midPoint();
        note(QStringLiteral("unload %1 from transport %2 into %3").arg(unitText(*cargo)).arg(transport->ID).arg(there->ID));
        // Sent as a disembarking move. At most one slot is unloaded per call: the first whose
        // cargo can go somewhere.
        commit(cargo, true, dest, target);
        return true;
    }
    return false;
}

void RandomPlayer::commit(const std::shared_ptr<Unit>& mover, bool disembarking, QPointF destination,
                          const std::shared_ptr<Unit>& target) {
    // Timing starts before the move is sent, so a fighter's landing time covers the request, the
    // animation and the counts after it.
    const auto [cpu, wall] = clocksNow();
    // commitMove either refuses and returns no point, or returns the point the unit moves to.
    // startMove animates the move to that point, and finishMoves plays the animation to its end so
    // the next action sees the move done.
    const std::optional<QPointF> go =
        MoveRules::commitMove(*mover, disembarking, destination, target.get(), game(), mapPicture());
    if (!go) throw GameFault(QStringLiteral("a move could not be sent"));
    mover->startMove(*go, target);
    finishMoves();
    // Only fighters' moves in Non-Combat Movement are timed as landings.
    if (game().turnPhase == Phases::nonCombatMovement && std::dynamic_pointer_cast<Fighter>(mover)) {
        const auto [cpuAfter, wallAfter] = clocksNow();
        log.slowestLanding.note(cpuAfter - cpu, wallAfter - wall,
                                log.where(QStringLiteral("fighter %1 lands").arg(mover->ID)));
    }
    // As the window's phase buttons do after every move of the turn: planes
    // in the air are counted and, in Combat Movement, so are those that may
    // land only across neutral land (the count the plane legs' cash test reads).
    if (game().turnPhase >= Phases::combatMovement && game().turnPhase <= Phases::nonCombatMovement) {
        turnTaker->checkForAirbornePlanes();
        if (game().turnPhase == Phases::combatMovement) turnTaker->hasProblemPlanes();
    }
    // A fighter that ended on a deck gets an extra log line naming its carrier.
    if (auto f = std::dynamic_pointer_cast<Fighter>(mover); f && f->isAboard())
        note(QStringLiteral("  aboard carrier %1").arg(f->myCarrier.lock()->ID));
    // A mover that left the board is not touched. One still selected is deselected, so the next
    // selection starts clean.
    if (stillOnBoard(mover) && mover->isSelectedUnit) mover->setSelectedStatus(false, false);
}

// --- Planes that must land before the turn ends.

bool RandomPlayer::planPlaneLanding(const std::shared_ptr<Unit>& plane, bool groundOnly) {
    const auto home = plane->zone.lock();
    if (!home) return false;
    const int power = plane->owner;
    // The plane may end on friendly ground in every case. With groundOnly it may end nowhere else.
    // Otherwise a fighter may also end in a sea zone that holds a friendly carrier with an open
    // slot.
    auto landsIn = [&](const MapZone& zone) {
        if (FlightSearch::isFriendlyGround(zone, power)) return true;
        if (groundOnly || !std::dynamic_pointer_cast<Fighter>(plane) || !zone.isSeaZone) return false;
        for (const auto& u : zone.occupants)
            if (auto c = std::dynamic_pointer_cast<Carrier>(u); c && friendly(c->owner, power) && c->hasOpenSlot())
                return true;
        return false;
    };
    // Breadth first over the legs the plane's own rule allows.
    QHash<const MapZone*, std::shared_ptr<MapZone>> cameFrom;
    QQueue<std::shared_ptr<MapZone>> queue;
    queue.enqueue(home);
    cameFrom.insert(home.get(), nullptr);
    // Follows cameFrom back from z to home, prepending each zone, so the path starts at home.
    auto pathTo = [&](std::shared_ptr<MapZone> z) {
        QVector<std::weak_ptr<MapZone>> back;
        for (; z; z = cameFrom.value(z.get())) back.prepend(z);
        return back;
    };
    // Zones come off the queue in order of legs from home, so the first zone where the plane can
    // land gives a path with the fewest legs. When home itself qualifies, the path is just home.
    while (!queue.isEmpty()) {
        const auto z = queue.dequeue();
        // A fighter over a carrier with room lands there without a leg.
        if (landsIn(*z)) {
            plane->path = pathTo(z);
            return true;
        }
        // The path is set to the route to z before canMoveTo is asked about z's neighbours, the
        // same way moveAtRandom grows the path one leg at a time before each canMoveTo.
        plane->path = pathTo(z);
        for (const auto& n : z->adjacentZones()) {
            if (cameFrom.contains(n.get()) || !plane->canMoveTo(n)) continue;
            cameFrom.insert(n.get(), z);
            queue.enqueue(n);
        }
    }
    // No landing can be reached, so the path is cleared and the caller drops the selection.
    plane->path.clear();
    return false;
}

void RandomPlayer::settleProblemPlanes() {
    // Each pass lands at most one plane and then asks hasProblemPlanes again, so the next choice
    // sees fresh counts.
    for (int guard = 0; turnTaker->hasProblemPlanes(); ++guard) {
        if (guard > stepLimit) throw GameFault(QStringLiteral("problem planes were never settled"));
        // checkForAirbornePlanes refreshes airbornes before the planes are listed from it.
        turnTaker->checkForAirbornePlanes();
        QVector<std::shared_ptr<Unit>> planes;
        for (const auto& w : turnTaker->airbornes)
            if (auto p = w.lock()) planes.append(p);
        // Planes whose way down crosses neutral land fly it first; then any.
        auto crossesNeutral = [](const Unit& plane) {
            for (qsizetype i = 1; i < plane.path.size(); ++i)
                if (const auto z = plane.path[i].lock(); z && FlightSearch::isNeutral(*z)) return true;
            return false;
        };
        bool moved = false;
        // There are two sweeps. The first takes only planes whose path down crosses neutral land;
        // the second takes any plane that can land. The first plane found is landed and both
        // sweeps stop.
        for (bool neutralOnly : {true, false}) {
            for (const auto& plane : planes) {
                if (!stillOnBoard(plane)) continue;
                plane->setSelectedStatus(true, false);
                // A plane that finds no landing, or whose path avoids neutral land during the
                // first sweep, is put back unselected and without a path.
                if (!planPlaneLanding(plane) || (neutralOnly && !crossesNeutral(*plane))) {
                    plane->path.clear();
                    plane->setSelectedStatus(false, false);
                    continue;
                }
                landAlongPath(plane);
                moved = true;
                break;
            }
            if (moved) break;
        }
        // No plane could land in either sweep while problem planes remain.
        if (!moved)
            throw GameFault(QStringLiteral("%1 planes may land only across neutral land and none can fly there now")
                                .arg(turnTaker->problemPlanes));
    }
}

void RandomPlayer::landAlongPath(const std::shared_ptr<Unit>& plane) {
    // The path must come from planPlaneLanding and must not be empty. Its last zone is where the
    // plane comes down.
    const auto there = plane->path.last().lock();
    QPointF dest = basePoint(*there);
    std::shared_ptr<Unit> target;
    if (there->isSeaZone && std::dynamic_pointer_cast<Fighter>(plane))
        if (auto [carrier, spot] = deckIn(*there, plane->owner); carrier) {
            target = carrier;
            dest = spot;
        }
    note(QStringLiteral("land %1 along %2").arg(unitText(*plane), pathText(*plane)));
    commit(plane, false, dest, target);
}

void RandomPlayer::landPlanes() {
    // Each pass lists the airborne planes afresh and tries to land every one of them. The loop
    // ends when no plane is left in the air.
    for (int guard = 0;; ++guard) {
        if (guard > stepLimit) throw GameFault(QStringLiteral("planes never landed"));
        turnTaker->checkForAirbornePlanes();
        QVector<std::shared_ptr<Unit>> planes;
        for (const auto& w : turnTaker->airbornes)
            if (auto p = w.lock()) planes.append(p);
        if (planes.isEmpty()) return;
        bool moved = false;
        for (const auto& plane : planes) {
            if (!stillOnBoard(plane)) continue;
            plane->setSelectedStatus(true, false);
            // A plane with no landing now may get one later, after a carrier sails or a deck is
            // freed.
            if (!planPlaneLanding(plane)) {
                plane->setSelectedStatus(false, false);
                continue;
            }
            landAlongPath(plane);
            moved = true;
        }
        // When no plane could land, a carrier is first sailed toward the fighters, and only if
        // that fails is a fighter taken off a deck. Either counts as progress and the pass
        // repeats. Otherwise the fault lists each plane and the carriers in its zone, with -1 for
        // an empty slot.
        if (!moved && !bringCarrier(planes) && !freeDeck(planes))
        {
            QStringList where;
            for (const auto& p : planes)
                where << QStringLiteral("%1 in zone %2 with %3 of %4 moves used")
                             .arg(unitText(*p))
                             .arg(p->zone.lock() ? p->zone.lock()->ID : -1)
                             .arg(p->movesUsed)
                             .arg(p->range);
            for (const auto& p : planes)
                if (const auto z = p->zone.lock())
                    for (const auto& u : z->occupants)
                        if (auto c = std::dynamic_pointer_cast<Carrier>(u))
                            where << QStringLiteral("carrier %1 of power %2 holds %3 and %4")
                                         .arg(c->ID)
                                         .arg(c->owner)
                                         .arg(c->cargo[0] ? c->cargo[0]->ID : -1)
                                         .arg(c->cargo[1] ? c->cargo[1]->ID : -1);
            throw GameFault(QStringLiteral("planes are in the air with nowhere to land: ") + where.join(QStringLiteral("; ")));
        }
    }
}

bool RandomPlayer::freeDeck(const QVector<std::shared_ptr<Unit>>& planes) {
    // Only fighters use decks, so with no fighter in the air there is nothing to free.
    if (!std::any_of(planes.begin(), planes.end(), [](const auto& p) { return std::dynamic_pointer_cast<Fighter>(p); }))
        return false;
    // Any friendly deck: the power's fighters ride on its allies' carriers too.
    for (const auto& u : QVector<std::shared_ptr<Unit>>(game().allUnits)) {
        const auto carrier = std::dynamic_pointer_cast<Carrier>(u);
        if (!carrier || !friendly(carrier->owner, game().whoseTurn)) continue;
        for (const auto& aboard : carrier->cargo) {
            // Only the power's own fighters that have moves left are moved off a deck.
            if (!aboard || aboard->owner != game().whoseTurn || aboard->movesUsed >= aboard->range) continue;
            // Off to ground within reach, or else to a deck in another zone,
            // leaving its slot to a fighter that has none.
            aboard->setSelectedStatus(true, false);
            // First a path to friendly ground alone is sought. Failing that, any landing at least
            // one leg away counts, so a path that is just home and stays on its own carrier does
            // not.
            if (!planPlaneLanding(aboard, true) && !(planPlaneLanding(aboard) && aboard->path.size() > 1)) {
                aboard->path.clear();
                aboard->setSelectedStatus(false, false);
                continue;
            }
            const auto to = aboard->path.last().lock();
            // Logged before the landing, naming the carrier being freed.
            note(QStringLiteral("fighter %1 leaves carrier %2 for %3").arg(aboard->ID).arg(carrier->ID).arg(to->ID));
            landAlongPath(aboard);
            return true;
        }
    }
    return false;
}

bool RandomPlayer::bringCarrier(const QVector<std::shared_ptr<Unit>>& planes) {
    QVector<std::shared_ptr<Fighter>> fighters;
    for (const auto& p : planes)
        if (auto f = std::dynamic_pointer_cast<Fighter>(p)) fighters.append(f);
    if (fighters.isEmpty()) return false;
    // A zone some fighter in the air can still fly to.
    auto meetsFighter = [&](const std::shared_ptr<MapZone>& z) {
        // A zone counts when it is at sea and some airborne fighter canGetTo it.
        return z->isSeaZone && std::any_of(fighters.begin(), fighters.end(), [&](const auto& f) { return f->canGetTo(z); });
    };
    // Only the power's own carriers with an open slot are sailed. Each is tried in turn until one
    // finds such a zone.
    for (const auto& u : unitsOf(game().whoseTurn)) {
        const auto carrier = std::dynamic_pointer_cast<Carrier>(u);
        const auto home = u->zone.lock();
        if (!carrier || !home || !carrier->hasOpenSlot()) continue;
        carrier->setSelectedStatus(true, false);
        // Breadth first over the legs the carrier's rule allows.
        QHash<const MapZone*, std::shared_ptr<MapZone>> cameFrom;
        QQueue<std::shared_ptr<MapZone>> queue;
        queue.enqueue(home);
        cameFrom.insert(home.get(), nullptr);
        // The search is breadth first, as in planPlaneLanding. The carrier's path is set to the
        // route to each dequeued zone before its neighbours go through canMoveTo, and the nearest
        // zone other than home that a fighter can reach is taken.
        while (!queue.isEmpty()) {
            const auto z = queue.dequeue();
            QVector<std::weak_ptr<MapZone>> back;
            for (auto w = z; w; w = cameFrom.value(w.get())) back.prepend(w);
            carrier->path = back;
            if (z != home && meetsFighter(z)) {
                note(QStringLiteral("carrier %1 to the fighters along %2").arg(carrier->ID).arg(pathText(*carrier)));
                // The carrier sails to the zone's base point with no target. The fighters land on
                // it during landPlanes' next pass.
                commit(carrier, false, basePoint(*z), nullptr);
                return true;
            }
            for (const auto& n : z->adjacentZones()) {
                if (cameFrom.contains(n.get()) || !carrier->canMoveTo(n)) continue;
                cameFrom.insert(n.get(), z);
                queue.enqueue(n);
            }
        }
        // No such zone exists for this carrier, so its path and selection are dropped before the
        // next carrier is tried.
        carrier->path.clear();
        carrier->setSelectedStatus(false, false);
    }
    return false;
}

// --- Combat.

void RandomPlayer::fightBattles() {
    bool bombardChosen = false; // the choices before the first roll are made once a board
    // Each pass takes one step on the open board and starts over. The order of the checks sets
    // priority: casualties, closing a decided battle, set-up choices, submarine withdrawal, a
    // chosen retreat, rolling, and finally a forced retreat.
    for (int guard = 0; game().status == GS::inProgress; ++guard) {
        if (guard > stepLimit) throw GameFault(QStringLiteral("a battle never ended"));
        Battle* b = Battle::current();
        // With no board open, Combat is done only if no conflict zone is left.
        if (!b) {
            if (game().conflictZones.isEmpty()) return;
            throw GameFault(QStringLiteral("battles are pending and no board is open"));
        }
        // Pending hits are taken from the side that was hit, each time the first unit
        // canChooseCasualty allows, so casualties follow list order.
        if (b->hitsLeft() > 0) {
            // The fixed rule: the first piece on the board that may be taken.
            const Battle::UnitList& side = b->defendersHit() ? b->defenders : b->attackers;
            bool chosen = false;
            for (const auto& u : side)
                if (b->canChooseCasualty(*u)) {
                    note(QStringLiteral("casualty %1").arg(unitText(*u)));
                    chosen = b->chooseCasualty(u);
                    break;
                }
            if (!chosen) throw GameFault(QStringLiteral("hits are pending and no casualty may be taken"));
            continue;
        }
        // A battle is closed once the combat status is decided, or once the board is decided with
        // no hits left. The first conflict zone other than this one is offered as the next board,
        // or none if there is no other.
        if (game().combatStatus == CS::decided || (b->decided() && b->hitsLeft() == 0)) {
            std::shared_ptr<MapZone> next;
            for (const auto& z : game().conflictZones)
                if (z != b->zone) {
                    next = z;
                    break;
                }
            note(QStringLiteral("battle in %1 over, outcome %2").arg(b->zone->ID).arg(b->outcome));
            // The next board gets its own set-up choices.
            bombardChosen = false;
            if (!b->dismissOrReset(next))
                throw GameFault(QStringLiteral("a decided battle could not be closed: status %1, %2 attackers, %3 defenders, "
                                               "%4 casualties, buttons %5%6%7%8")
                                    .arg(game().combatStatus)
                                    .arg(b->attackers.size())
                                    .arg(b->defenders.size())
                                    .arg(b->casualties.size())
                                    .arg(b->buttons[0].pressable())
                                    .arg(b->buttons[1].pressable())
                                    .arg(b->buttons[2].pressable())
                                    .arg(b->buttons[3].pressable()));
            continue;
        }
        // Set-up choices are made at most once for each board, because bombardChosen is set before
        // either one is tried.
        if (game().combatStatus == CS::setUp && !bombardChosen) {
            // Before anything is rolled: now and then a battleship is left out
            // of the bombardment, or the battle is put aside for another.
            bombardChosen = true;
            // Only the first listed bombarder is ever left out, through addOrDropBombarder.
            if (!b->bombarders.isEmpty() && chance(25)) {
                const auto ship = b->bombarders.first();
                note(QStringLiteral("leave battleship %1 out of the bombardment").arg(ship->ID));
                if (!b->addOrDropBombarder(ship)) throw GameFault(QStringLiteral("a bombarder could not be left out"));
                continue;
            }
            std::shared_ptr<MapZone> other;
            // other ends up as the last listed conflict zone other than this one.
            for (const auto& z : game().conflictZones)
                if (z != b->zone) other = z;
            if (other && chance(15)) {
                note(QStringLiteral("put the battle in %1 aside for %2").arg(b->zone->ID).arg(other->ID));
                if (!b->dismissOrReset(other)) throw GameFault(QStringLiteral("a battle could not be put aside"));
                // The board put aside offers its set-up choices again when it comes back.
                bombardChosen = false;
                continue;
            }
        }
        // Once the status has left set-up the flag is cleared, so the next board that opens in
        // set-up gets its choices.
        if (game().combatStatus != CS::setUp) bombardChosen = false;
        if (b->localWithdrawableSubs()) {
            // Submarines withdraw when they must, and now and then when they may.
            const bool must = !b->canWaiveSubWithdrawal();
            if ((must || chance(30)) && withdrawSubmarine(*b)) continue;
            if (!must) {
                note(QStringLiteral("waive submarine withdrawal"));
                // A refused waiver also falls through to the buttons.
                if (b->waiveSubWithdrawal()) continue;
            }
        }
        // A retreat the retreat button allows is sometimes taken, to a random zone from
        // retreatZones.
        if (b->buttons[Battle::retreatButton].pressable() && chance(20)) {
            const auto zones = b->retreatZones();
            if (!zones.isEmpty()) {
                const auto to = zones[below(int(zones.size()))];
                note(QStringLiteral("retreat to %1").arg(to->ID));
                if (!b->retreat(to)) throw GameFault(QStringLiteral("an offered retreat was refused"));
                continue;
            }
        }
        // The first pressable button is rolled with its combat status, in the order bombard,
        // attack, defend. A roll that returns false falls through to the retreat below.
        bool rolled = false;
        for (auto [button, status] : {std::pair{Battle::bombardButton, int(CS::bombardment)},
                                      std::pair{Battle::attackButton, int(CS::attackerFire)},
                                      std::pair{Battle::defendButton, int(CS::defenderFire)}})
            if (b->buttons[button].pressable()) {
                note(QStringLiteral("roll %1 in %2").arg(status).arg(b->zone->ID));
                rolled = b->roll(status);
                break;
            }
        if (rolled) continue;
        // No roll happened, so an offered retreat is taken to the first listed zone as the only
        // way on.
        if (b->buttons[Battle::retreatButton].pressable()) {
            const auto zones = b->retreatZones();
            if (!zones.isEmpty()) {
                note(QStringLiteral("retreat, nothing else offered"));
                if (b->retreat(zones.first())) continue;
            }
        }
        // Nothing can be done. The fault lists both sides, marks defenders already taken as
        // casualties with *, and gives the type/owner pairs held in each zone the attack came
        // from.
        QStringList sides;
        for (const auto& u : b->attackers) sides << QStringLiteral("A:") + unitText(*u);
        for (const auto& u : b->defenders) sides << QStringLiteral("D:") + unitText(*u) + (u->isCasualty ? "*" : "");
        for (const auto& w : b->zone->invadedFrom)
            if (const auto from = w.lock()) {
                QStringList there;
                for (const auto& u : from->occupants) there << QStringLiteral("%1/%2").arg(u->type).arg(u->owner);
                sides << QStringLiteral("from zone %1 holding %2").arg(from->ID).arg(there.join(QLatin1Char(' ')));
            }
        throw GameFault(QStringLiteral("the battle in zone %1 offers nothing to do (status %2, withdrawal %3, shown %4%5%6%7, "
                                       "enabled %8%9%10%11): %12")
                            .arg(b->zone->ID)
                            .arg(game().combatStatus)
                            .arg(b->withdrawStatus)
                            .arg(b->buttons[0].shown)
                            .arg(b->buttons[1].shown)
                            .arg(b->buttons[2].shown)
                            .arg(b->buttons[3].shown)
                            .arg(b->buttons[0].enabled)
                            .arg(b->buttons[1].enabled)
                            .arg(b->buttons[2].enabled)
                            .arg(b->buttons[3].enabled)
                            .arg(sides.join(QStringLiteral(", "))));
    }
}

bool RandomPlayer::withdrawSubmarine(Battle& b) {
    // The side named by withdrawStatus is searched: the defenders when they decide, the attackers
    // otherwise.
    const bool defending = b.withdrawStatus == WS::defenderDecides;
    for (const auto& u : defending ? b.defenders : b.attackers) {
        const auto sub = std::dynamic_pointer_cast<Submarine>(u);
        // Casualties and submarines that may not withdraw are passed over. The first submarine
        // with a zone it canWithdrawTo goes to a random one of those zones.
        if (!sub || sub->isCasualty || !sub->withdrawable()) continue;
        const auto home = sub->zone.lock();
        QVector<std::shared_ptr<MapZone>> options;
        for (const auto& z : home->adjacentZones())
            if (sub->canWithdrawTo(z)) options.append(z);
        if (options.isEmpty()) continue;
        const auto to = options[below(int(options.size()))];
        sub->path = {home, to};
        note(QStringLiteral("withdraw submarine %1 to %2").arg(sub->ID).arg(to->ID));
        // A withdrawal is a one-leg move to the zone's base point, sent through commit like any
        // other move.
        commit(sub, false, basePoint(*to), nullptr);
        return true;
    }
    return false;
}

void RandomPlayer::landStrandedFighters() {
    // Each pass lands one fighter and then rechecks the zone the game names. The loop ends when no
    // zone is named or the zone has no stranded fighters left.
    for (int guard = 0;; ++guard) {
        if (guard > stepLimit) throw GameFault(QStringLiteral("stranded fighters were never settled"));
        const auto zone = game().strandedFighterZone;
        // Fighters with nowhere to go are lost by the check itself.
        if (!zone || !zone->hasStrandedFighters()) return;
        // An empty result from strandedFighterCheck is taken as no fighters to land.
        const auto stranded = zone->strandedFighterCheck().value_or(QVector<std::shared_ptr<Fighter>>());
        bool landed = false;
        for (const auto& fighter : stranded) {
            fighter->setSelectedStatus(true, false);
            // A deck in the zone itself, else an island next to it.
            if (auto [carrier, spot] = deckIn(*zone, fighter->owner); carrier) {
                fighter->path = {zone};
                note(QStringLiteral("stranded fighter %1 onto carrier %2").arg(fighter->ID).arg(carrier->ID));
                commit(fighter, false, spot, carrier);
                landed = true;
                break;
            }
            for (const auto& n : zone->adjacentZones())
                if (fighter->canEmergencyLandIn(n)) {
                    fighter->path = {zone, n};
                    note(QStringLiteral("stranded fighter %1 onto island %2").arg(fighter->ID).arg(n->ID));
                    commit(fighter, false, basePoint(*n), nullptr);
                    landed = true;
                    break;
                }
            if (landed) break;
            // This fighter found no place, so the next stranded one is tried.
            fighter->setSelectedStatus(false, false);
        }
        // None of the fighters could land. The fault lists who is in the zone and which islands
        // next to it are held, and by whom.
        if (!landed) {
            QStringList here;
            for (const auto& u : zone->occupants) here << QStringLiteral("%1 of power %2").arg(unitText(*u)).arg(u->owner);
            for (const auto& n : zone->adjacentZones())
                if (n->isIsland) here << QStringLiteral("island %1 held by %2").arg(n->ID).arg(n->owner);
            throw GameFault(QStringLiteral("stranded fighters wait in zone %1 and none can land: %2")
                                .arg(zone->ID)
                                .arg(here.join(QStringLiteral(", "))));
        }
    }
}

// --- Place New Units.

void RandomPlayer::place() {
    // Now and then a staged stack is split, to place its parts apart.
    for (int i = 0; i < turnTaker->newUnits.size(); ++i) {
        // The size of newUnits is read again on each pass, so any entries a split adds are reached
        // too and may be split again.
        if (!turnTaker->isDivisible(i) || !chance(30)) continue;
        note(QStringLiteral("split staged entry %1").arg(i));
        if (!Purchases::split(game(), i)) throw GameFault(QStringLiteral("a split was refused or could not be sent"));
    }
    for (int guard = 0; !turnTaker->newUnits.isEmpty(); ++guard) {
        if (guard > stepLimit) throw GameFault(QStringLiteral("placement never ended"));
        // One random entry is placed per pass. The pass limit bounds the retries when a pick does
        // not fit.
        const int index = below(int(turnTaker->newUnits.size()));
        const auto piece = turnTaker->newUnits[index];
        QVector<std::pair<std::shared_ptr<MapZone>, std::shared_ptr<MapZone>>> options;
        for (const auto& z : territories) {
            std::shared_ptr<MapZone> producing;
            // validForNewUnit fills producing with the zone whose complex builds the piece. Every
            // zone that accepts the piece becomes an option.
            if (z->validForNewUnit(*piece, producing)) options.append({z, producing});
        }
        if (options.isEmpty()) {
            // A stack too big for the room left is placed in parts.
            if (turnTaker->isDivisible(index)) {
                note(QStringLiteral("split staged entry %1 that fits nowhere whole").arg(index));
                if (!Purchases::split(game(), index))
                    throw GameFault(QStringLiteral("a split was refused or could not be sent"));
                continue;
            }
            // Nothing of this piece fits anywhere: the rest may.
            bool anyFits = false;
            // Each kept entry is tested at a count of one in every territory. If none fits
            // anywhere, the game kept purchases it cannot place.
            for (const auto& other : turnTaker->newUnits)
                for (const auto& z : territories) {
                    std::shared_ptr<MapZone> producing;
                    if (z->validForNewUnits(*other, 1, producing)) anyFits = true;
                }
            if (!anyFits) throw GameFault(QStringLiteral("purchases that fit nowhere were kept"));
            // Something still fits, so another pick is made. The unfit entry stays until its turn
            // comes round or the pass limit is reached.
            continue;
        }
        // A random option is placed at its zone's base point, built by the producing zone.
        const auto [zone, producing] = options[below(int(options.size()))];
        note(QStringLiteral("place entry %1 (type %2) in %3 from %4")
                     .arg(index)
                     .arg(piece->type)
                     .arg(zone->ID)
                     .arg(producing->ID));
        // A refused placement is a fault, because validForNewUnit had accepted the zone.
        if (!Purchases::place(game(), index, zone, producing, basePoint(*zone), mapPicture()))
            throw GameFault(QStringLiteral("a placement was refused or could not be sent"));
    }
    // Within the limits: a complex builds up to its territory's value a turn,
    // but the great industrial centres of their starting owners.
    for (const auto& z : territories)
        if (z->complex && !game().dontLimitComplexes && !z->unlimitedProduction() &&
            z->complex->unitsThisTurn > std::max(z->IPCValue, 1))
            throw GameFault(QStringLiteral("the complex in zone %1 built %2 units, worth %3")
                                .arg(z->ID)
                                .arg(z->complex->unitsThisTurn)
                                .arg(z->IPCValue));
}
