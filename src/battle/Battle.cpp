#include "battle/Battle.h"

#include "battle/BattleMessages.h"
#include "battle/BattleObserver.h"
#include "battle/Die.h"
#include "battle/Retreat.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/SavedGameFormat.h"
#include "pieces/AirUnit.h"
#include "pieces/Battleship.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/LandUnit.h"
#include "pieces/SeaUnit.h"
#include "pieces/Submarine.h"
#include "pieces/Transport.h"
#include "pieces/UnitStats.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <algorithm>

namespace {

template <class T> bool is(const Unit& unit) { return dynamic_cast<const T*>(&unit) != nullptr; }

// A land stack counts as its pieces, every other unit as one.
int pieces(const Unit& unit) {
    if (const auto* stack = dynamic_cast<const LandUnit*>(&unit)) return stack->count;
    return 1;
}

qsizetype indexOf(const Battle::UnitList& list, const Unit* unit) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].get() == unit) return i;
    return -1;
}

bool contains(const QVector<std::weak_ptr<MapZone>>& zones, const MapZone* zone) {
    for (const auto& z : zones)
        if (z.lock().get() == zone) return true;
    return false;
}

BattleObserver defaultObserver;
BattleObserver* registeredObserver = nullptr;

void redrawMap() { BrimholtGlobals::ui().drawMap(false, false); }

} // namespace

// --- The default observer: what a game with no windows needs.

void BattleObserver::rollStarted(Battle& battle) { battle.rollComplete(); }

// --- Finding the battle.

GameInstance& Battle::game() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a battle was fought with no game");
    return *BrimholtGlobals::game;
}

Battle* Battle::current() { return BrimholtGlobals::game ? BrimholtGlobals::game->battle.get() : nullptr; }

Battle& Battle::open(const std::shared_ptr<MapZone>& zone) {
    GameInstance& g = game();
    brimholtCheck(zone && g.conflictZones.contains(zone), "a battle was opened where none is pending");
    brimholtCheck(!g.battle, "a battle was opened while another is on the board");
    g.battle = std::make_shared<Battle>();
    g.battle->setup(zone, false);
    return *g.battle;
}

void Battle::setObserver(BattleObserver* observer) { registeredObserver = observer; }
BattleObserver& Battle::observer() { return registeredObserver ? *registeredObserver : defaultObserver; }

Battle::Battle() = default;
Battle::~Battle() = default;

// --- Questions.

bool Battle::cantAttack() const {
    bool submarines = false;
    for (const auto& unit : attackers) {
        if (!is<Transport>(*unit) && !is<Submarine>(*unit)) return false;
        submarines = submarines || is<Submarine>(*unit);
    }
    if (!submarines) return true;
    for (const auto& unit : defenders)
        if (is<SeaUnit>(*unit)) return false;
    return true;
}

bool Battle::cantDefend() const {
    for (const auto& unit : defenders)
        if (!is<Submarine>(*unit)) return false;
    for (const auto& unit : attackers)
        if (is<SeaUnit>(*unit)) return false;
    return true;
}

bool Battle::isAttacker(const Unit& unit) const { return indexOf(attackers, &unit) >= 0; }
bool Battle::isDefender(const Unit& unit) const { return indexOf(defenders, &unit) >= 0; }
bool Battle::isBombarder(const Unit& unit) const { return indexOf(bombarders, &unit) >= 0; }

int Battle::boardFacing(const Unit& unit) const {
    const bool ship = is<SeaUnit>(unit);
    if (unit.owner == game().whoseTurn) return ship ? 2 : 1;
    return ship ? 3 : 0;
}

bool Battle::canChooseCasualty(const Unit& unit) const {
    if (rollUnderWay || relayPending) return false;
    const GameInstance& g = game();
    // A submarine's hit never falls on a plane.
    if (subHits > 0 && is<AirUnit>(unit)) return false;
    if (attackHits > 0) return isDefender(unit) && !unit.isCasualty && g.locallyControlled(unit.owner);
    if (defenseHits > 0) return isAttacker(unit) && g.turnIsLocal();
    return false;
}

QVector<std::shared_ptr<MapZone>> Battle::retreatZones() const {
    QVector<std::shared_ptr<MapZone>> zones;
    if (!zone) return zones;
    const bool planesOnly =
        std::all_of(attackers.begin(), attackers.end(), [](const auto& unit) { return is<AirUnit>(*unit); });
    if (planesOnly) {
        // Planes stay where they are; their retreat is to break off.
        zones.append(zone);
        return zones;
    }
    const int T = game().whoseTurn;
    for (const auto& weak : zone->invadedFrom) {
        const auto from = weak.lock();
        if (!from || from->isSeaZone != zone->isSeaZone || zones.contains(from)) continue;
        // Only into a zone the retreating units may enter: held by their side
        // and free of enemies.
        if (from->enemyControlled(T) || from->enemyOccupied(T)) continue;
        zones.append(from);
    }
    // Attackers that cannot fire have no way on but back: with no zone free
    // of enemies they go back where they came from all the same, or the
    // battle could never end.
    if (zones.isEmpty() && cantAttack())
        for (const auto& weak : zone->invadedFrom) {
            const auto from = weak.lock();
            if (from && from->isSeaZone == zone->isSeaZone && !zones.contains(from)) zones.append(from);
        }
    return zones;
}

bool Battle::localWithdrawableSubs() const {
    const GameInstance& g = game();
    if (withdrawStatus == WS::attackerFirst) return g.turnIsLocal();
    if (withdrawStatus != WS::defenderDecides) return false;
    if (!g.networked) return true;
    const auto& user = NetworkingGlobals::user;
    return user && user->hasDefendingSubs && !user->waivedSubWithdrawal;
}

bool Battle::waiverPending() const {
    const auto& players = game().players;
    return std::any_of(players.begin(), players.end(),
                       [](const auto& p) { return p->hasDefendingSubs && !p->waivedSubWithdrawal; });
}

bool Battle::canWaiveSubWithdrawal() const {
    if (game().combatStatus != CS::defenderFire || !localWithdrawableSubs()) return false;
    // Defending submarines that cannot fire back must withdraw.
    return !(withdrawStatus == WS::defenderDecides && cantDefend());
}

int Battle::seniorCombatant(const Unit& unit) const {
    const GameInstance& g = game();
    if (!g.networked || unit.owner == activeDefender) return -1;
    int candidate = -1;
    for (const auto& d : defenders) {
        if (d->isCasualty) continue;
        if (d->owner == activeDefender) candidate = activeDefender;
        if (d->owner < unit.owner && candidate != activeDefender) candidate = d->owner;
    }
    // A power nobody plays any more leaves the choice to the chooser.
    if (candidate >= 0 && !g.locallyControlled(candidate) && g.controllerOf(candidate)) return candidate;
    return -1;
}

bool Battle::localDefenders() const {
    const GameInstance& g = game();
    // Those behind the casualty line count: they are still on the board.
    return std::any_of(defenders.begin(), defenders.end(),
                       [&g](const auto& unit) { return g.locallyControlled(unit->owner); });
}

BattleNarration::View Battle::narrationView() const {
    const GameInstance& g = game();
    BattleNarration::View v;
    v.combatStatus = g.combatStatus;
    v.withdrawStatus = withdrawStatus;
    v.cantAttack = cantAttack();
    v.cantDefend = cantDefend();
    v.bombarding = !bombarders.isEmpty();
    v.retreatEnabled = buttons[retreatButton].enabled;
    v.noRealAttackers = zone && zone->noRealAttackers();
    v.turnIsLocal = g.turnIsLocal();
    v.activeDefenderLocal = g.locallyControlled(activeDefender);
    v.localWithdrawableSubs = localWithdrawableSubs();
    if (zone) {
        v.seaZone = zone->isSeaZone;
        v.zoneOwner = zone->owner;
        v.zoneStartingOwner = zone->startingOwner;
    }
    v.whoseTurn = g.whoseTurn;
    return v;
}

void Battle::logInitialize() {
    log.initialize(zone->getName(), narrationView());
    observer().logChanged(*this);
}

// --- Set-up.

void Battle::setup(const std::shared_ptr<MapZone>& battleZone, bool restoring) {
    GameInstance& g = game();
    bombarders.clear();
    zone = battleZone;
    for (const auto& unit : QVector<std::shared_ptr<Unit>>(zone->occupants)) placeOnBoard(unit, false);
    if (restoring) {
        // Once anything has been rolled the bombardment is over: a battleship
        // left out of it stays out when the battle is restored. A game saved
        // while the bombardment was rolling kept its battleships unretired:
        // they bombarded, so they retire now, as after any bombardment.
        // The game is still being read: nothing is shown yet.
        if (g.combatStatus == CS::bombardment) {
            autoAddBombarders();
            retireBombarders();
        }
        return;
    }
    autoAddBombarders();
    assignActiveDefender();
    g.combatStatus = CS::setUp;
    dismissBoxShown = g.turnIsLocal();
    outcome = -1;
    // No submarine has withdrawn from a battle not yet fought: the zones of
    // the battle fought before on this board are no way out of this one.
    attackingSubWithdrawalZone.reset();
    defendingSubWithdrawalZone.reset();
    newBattle();
    logInitialize();
    g.changed = true;
    observer().battleSetUp(*this, false);
}

void Battle::placeOnBoard(const std::shared_ptr<Unit>& unit, bool asBombarder) {
    // A bomber back from its raid on a complex takes no part.
    if (const auto* bomber = dynamic_cast<const Bomber*>(unit.get()); bomber && bomber->bombedAComplex) return;
    const int attacker = game().whoseTurn;
    // The attacker's allies in the zone stand aside.
    if (unit->owner != attacker && BrimholtGlobals::friendly(unit->owner, attacker)) return;
    // A fresh place on the board; the picture gives its size, the layout its corner.
    unit->altRect = KestRect();
    unit->setAltIcon(boardFacing(*unit));
    if (unit->owner == attacker) {
        (asBombarder ? bombarders : attackers).append(unit);
    } else {
        defenders.append(unit);
        if (unit->defense == 5) numCols = 5;
    }
}

bool Battle::mayBombard(const Unit& unit) const {
    const GameInstance& g = game();
    const auto* ship = dynamic_cast<const Battleship*>(&unit);
    if (!ship || !zone || ship->owner != g.whoseTurn || ship->cantBombard || g.combatStatus > CS::setUp) return false;
    const auto from = ship->zone.lock();
    return from && !from->seaBattleHappened && contains(zone->amphibAssaultFrom, from.get());
}

void Battle::autoAddBombarders() {
    for (const auto& weak : zone->amphibAssaultFrom) {
        const auto sea = weak.lock();
        if (!sea || sea->seaBattleHappened) continue;
        for (const auto& unit : QVector<std::shared_ptr<Unit>>(sea->occupants))
            if (const auto* ship = dynamic_cast<const Battleship*>(unit.get());
                ship && ship->owner == game().whoseTurn && !ship->cantBombard)
                placeOnBoard(unit, true);
    }
}

void Battle::clearBombarders() {
    retireBombarders();
    observer().boardChanged(*this);
}

void Battle::retireBombarders() {
    for (const auto& unit : bombarders) {
        if (auto* ship = dynamic_cast<Battleship*>(unit.get())) ship->cantBombard = true;
        unit->movesUsed = unit->range;
    }
    bombarders.clear();
}

void Battle::assignActiveDefender() {
    if (!zone->isSeaZone) {
        activeDefender = zone->owner;
        return;
    }
    std::array<int, Powers::playable> units{};
    for (const auto& unit : defenders)
        if (unit->owner >= 0 && unit->owner < Powers::playable) ++units[unit->owner];
    int chosen = 0;
    for (int p = 1; p < Powers::playable; ++p)
        if (units[p] > units[chosen]) chosen = p;
    activeDefender = chosen;
}

// --- The step machine.

void Battle::newBattle() {
    const GameInstance& g = game();
    const bool T = g.turnIsLocal();
    const bool D = g.locallyControlled(activeDefender);
    ButtonState& bombard = buttons[bombardButton];
    ButtonState& attack = buttons[attackButton];
    ButtonState& defend = buttons[defendButton];
    bombard.shown = T && !bombarders.isEmpty();
    attack.shown = T && !bombard.shown;
    buttons[retreatButton].shown = T;
    defend.shown = D;
    bombard.enabled = bombard.shown;
    attack.enabled = !bombard.shown && !cantAttack();
    defend.enabled = !attack.enabled && !bombard.enabled;
    // Retreat is never offered before the first roll.
    buttons[retreatButton].enabled = false;
    withdrawStatus = WS::none;
    lastDice.clear();
    observer().buttonsChanged(*this);
}

void Battle::enableNextAction(bool defendNext, bool restoring) {
    GameInstance& g = game();
    switch (g.combatStatus) {
    case CS::bombardment:
        // "Attack" takes the bombardment button's place where it was shown. A
        // battle restored with the bombardment's hits pending shows "Attack"
        // already, and it stays.
        if (!restoring && buttons[bombardButton].shown) {
            buttons[attackButton].shown = true;
            buttons[bombardButton].shown = false;
        }
        buttons[defendNext ? defendButton : attackButton].enabled = true;
        break;
    case CS::attackerFire:
        if (!cantDefend()) {
            buttons[defendButton].enabled = true;
            break;
        }
        // The defenders cannot fire: their fire is passed over.
        g.combatStatus = CS::defenderFire;
        enableNextAction(false, false);
        return;
    case CS::defenderFire: {
        setSubWithdrawalStatus();
        if (withdrawStatus == WS::attackerFirst || withdrawStatus == WS::defenderDecides) break;
        buttons[attackButton].enabled = !cantAttack();
        // The attacker of an amphibious assault may not retreat.
        if (!zone->amphibAssaultFrom.isEmpty()) break;
        const bool mayMove = std::any_of(attackers.begin(), attackers.end(), [](const auto& unit) {
            return !is<AirUnit>(*unit) || unit->movesUsed < unit->range;
        });
        if (mayMove && !retreatZones().isEmpty()) buttons[retreatButton].enabled = true;
        break;
    }
    default: return;
    }
    observer().buttonsChanged(*this);
}

void Battle::disableAllButtons() {
    for (auto& button : buttons) button.enabled = false;
    observer().buttonsChanged(*this);
}

void Battle::restoreStatus(int status, bool noHitsPending, bool allDefendersAreCasualties) {
    GameInstance& g = game();
    newBattle();
    disableAllButtons();
    if (!noHitsPending || g.combatStatus == CS::decided) return;
    if (g.combatStatus == CS::defenderFire) {
        withdrawStatus = status;
        // Waivers are not saved: whoever holds the decision decides again.
        if (status < WS::defenderDone)
            for (const auto& player : g.players) player->waivedSubWithdrawal = false;
    }
    enableNextAction(allDefendersAreCasualties, true);
}

void Battle::setSubWithdrawalStatus() {
    GameInstance& g = game();
    if (zone->noRealAttackers()) {
        withdrawStatus = WS::none;
        return;
    }
    if (withdrawStatus == WS::attackerOnly || withdrawStatus == WS::defenderDone) return;
    for (const auto& player : g.players) player->hasDefendingSubs = false;
    const bool attackingSubs =
        std::any_of(attackers.begin(), attackers.end(), [](const auto& unit) { return is<Submarine>(*unit); });
    bool defendersMayGo = false;
    for (const auto& unit : defenders) {
        const auto* sub = dynamic_cast<const Submarine*>(unit.get());
        if (!sub || !sub->hasAvailableWIthdrawalZone()) continue;
        defendersMayGo = true;
        if (const auto controller = g.controllerOf(sub->owner)) controller->hasDefendingSubs = true;
    }
    if (withdrawStatus == WS::none) {
        if (!attackingSubs && !defendersMayGo) return;
        for (const auto& player : g.players) player->waivedSubWithdrawal = false;
        attackingSubWithdrawalZone.reset();
        defendingSubWithdrawalZone.reset();
    }
    if (defendersMayGo) {
        withdrawStatus = attackingSubs && (withdrawStatus == WS::none || withdrawStatus == WS::attackerFirst)
                             ? WS::attackerFirst
                             : WS::defenderDecides;
    } else if (withdrawStatus == WS::none) {
        withdrawStatus = WS::attackerOnly;
    } else if (withdrawStatus == WS::defenderDecides) {
        withdrawStatus = WS::defenderDone;
    }
    // In a network game the defenders' decision ends when every player who
    // holds it has waived.
    if (withdrawStatus == WS::defenderDecides && g.networked && !waiverPending()) withdrawStatus = WS::defenderDone;
}

void Battle::applyWaiver(const std::shared_ptr<GamerProfile>& player) {
    GameInstance& g = game();
    bool pending = false;
    if (withdrawStatus == WS::defenderDecides && player) {
        player->waivedSubWithdrawal = true;
        pending = waiverPending();
    }
    if (!pending) {
        ++withdrawStatus;
        // The stage is looked at again: with nobody left to decide it ends,
        // and the attacker's buttons open.
        if (withdrawStatus == WS::defenderDecides || withdrawStatus == WS::defenderDone) enableNextAction(false, false);
    }
    updateStatus(0, 0);
    g.changed = true;
}

bool Battle::waiveSubWithdrawal() {
    GameInstance& g = game();
    if (!canWaiveSubWithdrawal()) return false;
    if (!g.sendAction(GM::waiveSubWithdrawal, QByteArray(), QStringLiteral("waiver"))) return false;
    applyWaiver(g.networked && withdrawStatus == WS::defenderDecides ? NetworkingGlobals::user : nullptr);
    return true;
}

void Battle::receiveWaiver(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender) {
    BattleMessages::decodeWaiver(body, *this, sender);
    applyWaiver(sender);
}

// --- Rolls.

QVector<std::pair<std::shared_ptr<Unit>, int>> Battle::firingUnits(int status) const {
    const UnitList* rolling = status == CS::bombardment    ? &bombarders
                              : status == CS::attackerFire ? &attackers
                              : status == CS::defenderFire ? &defenders
                                                           : nullptr;
    QVector<std::pair<std::shared_ptr<Unit>, int>> firing;
    if (!rolling) return firing;
    const auto& turnTaker = BrimholtGlobals::turnTaker;
    const QVector<int> attackerAdvances = turnTaker ? turnTaker->advances : QVector<int>();
    for (const auto& unit : *rolling) {
        // Transports do not fire; they only defend.
        if (status == CS::attackerFire && is<Transport>(*unit)) continue;
        int n = pieces(*unit);
        // An attacker rolls the dice the unit table gives it: a bomber three
        // with Heavy Bombers.
        if (status == CS::attackerFire) n *= UnitStats::forType(unit->type, attackerAdvances).dice;
        firing.append({unit, n});
    }
    return firing;
}

QVector<std::shared_ptr<Die>> Battle::createDice(int status) const {
    QVector<std::shared_ptr<Die>> dice;
    for (const auto& [unit, n] : firingUnits(status))
        for (int i = 0; i < n; ++i) dice.append(std::make_shared<Die>(unit));
    return dice;
}

// Counted without making dice: a die draws its starting face at random, and a
// message's check must leave the random numbers alone.
int Battle::diceCount(int status) const {
    int n = 0;
    for (const auto& firing : firingUnits(status)) n += firing.second;
    return n;
}

void Battle::startRoll(const QVector<int>& faces) {
    GameInstance& g = game();
    const int status = g.combatStatus;
    dismissBoxShown = false;
    // A choice relayed to a senior combatant who no longer had the hit to
    // give is lost with the roll that follows.
    relayPending = false;
    disableAllButtons();
    withdrawStatus = WS::none;
    g.changed = true;
    QVector<std::shared_ptr<Die>> dice = createDice(status);
    brimholtCheck(!dice.isEmpty(), "a roll with no dice");
    // Ordered by target value; ties keep the board's order.
    std::stable_sort(dice.begin(), dice.end(),
                     [](const auto& a, const auto& b) { return a->myUnit->targetValue() < b->myUnit->targetValue(); });
    if (faces.isEmpty()) {
        QVector<int> chosen;
        for (const auto& die : dice) {
            die->chooseResult();
            chosen.append(die->restingIndex);
        }
        // The dice are chosen as they are made, so the roll is under way here
        // when they go out; a copy they missed is lost to the game.
        static_cast<void>(g.sendAction(GM::diceResults, BattleMessages::encodeDiceResults(status, chosen),
                                       QStringLiteral("roll")));
    } else {
        brimholtCheck(faces.size() == dice.size(), "a roll's faces do not match its dice");
        for (qsizetype i = 0; i < dice.size(); ++i) dice[i]->setResult(faces[i]);
    }
    lastDice = dice;
    log.reportRollage(localDefenders());
    rollUnderWay = true;
    observer().logChanged(*this);
    observer().rollStarted(*this);
}

bool Battle::roll(int status) {
    GameInstance& g = game();
    const int button = status == CS::bombardment    ? bombardButton
                       : status == CS::attackerFire ? attackButton
                       : status == CS::defenderFire ? defendButton
                                                    : -1;
    if (button < 0 || rollUnderWay || !buttons[button].pressable() || hitsLeft() > 0) return false;
    if (diceCount(status) == 0) return false;
    g.combatStatus = status;
    startRoll({});
    return true;
}

void Battle::receiveRoll(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender) {
    const auto msg = BattleMessages::decodeDiceResults(body, *this, sender);
    game().combatStatus = msg.combatStatus;
    startRoll(msg.faces);
}

void Battle::rollComplete() {
    if (!rollUnderWay) return;
    rollUnderWay = false;
    int hits = 0;
    int submarineHits = 0;
    for (const auto& die : lastDice) {
        if (!die->hit) continue;
        ++hits;
        if (die->myUnit && is<Submarine>(*die->myUnit)) ++submarineHits;
    }
    handleHits(hits, submarineHits);
}

// --- Hits and casualties.

void Battle::handleHits(int hits, int submarineHits) {
    GameInstance& g = game();
    const int status = g.combatStatus;
    const UnitList& targets = status == CS::defenderFire ? attackers : defenders;
    // Units already behind the casualty line are hit no more.
    int total = 0;
    int nonAir = 0;
    for (const auto& unit : targets) {
        if (unit->isCasualty) continue;
        total += pieces(*unit);
        if (!is<AirUnit>(*unit)) nonAir += pieces(*unit);
    }
    int effectiveSub = submarineHits;
    int effective = hits;
    // Submarine hits with no ship or land unit to hit are lost.
    if (nonAir < submarineHits) {
        effectiveSub = nonAir;
        effective = hits - (submarineHits - nonAir);
    }
    effective = std::min(effective, total);
    log.announceResults(status, hits, submarineHits, effective, effectiveSub, total);
    observer().logChanged(*this);
    if (status == CS::bombardment) clearBombarders();

    if (status == CS::bombardment || status == CS::attackerFire) {
        // Wiped out with no fire back: by submarines alone (unless casualties
        // on the line still fire), or defenders that cannot fire anyway.
        if ((casualties.isEmpty() && effectiveSub == total) || (effective == total && cantDefend())) {
            killAll(defenders);
            checkZoneControl();
            declareVictory(BattRslt::attackerWinsOutright);
            return;
        }
        if (effectiveSub == 0 && effective == total) {
            const UnitList onBoard = defenders;
            for (const auto& unit : onBoard) {
                if (unit->isCasualty) continue;
                const qsizetype at = indexOf(defenders, unit.get());
                if (at >= 0) chooseDefendingCasualty(at, true);
            }
            observer().unitLost(*this);
            enableNextAction(true, false);
            updateStatus(-1, 0);
            return;
        }
        attackHits = effective;
        subHits = effectiveSub;
        if (effective == 0) enableNextAction(false, false);
        updateStatus(effective, effectiveSub);
        return;
    }
    if (status != CS::defenderFire) return;
    clearCasualties();
    if (effective == total) {
        killAll(attackers);
        declareVictory(defenders.isEmpty() ? BattRslt::mutualAnnihilation : BattRslt::defenderWins);
        return;
    }
    if (effective == 0 && defenders.isEmpty()) {
        checkZoneControl();
        declareVictory(BattRslt::attackerWins);
        return;
    }
    defenseHits = effective;
    subHits = effectiveSub;
    if (effective == 0) enableNextAction(false, false);
    updateStatus(effective, effectiveSub);
}

void Battle::putBehindLine(const std::shared_ptr<Unit>& unit) {
    unit->isCasualty = true;
    casualties.append(unit);
    observer().wentBehindLine(*this, *unit);
}

void Battle::chooseDefendingCasualty(qsizetype index, bool all) {
    GameInstance& g = game();
    const std::shared_ptr<Unit> unit = defenders.at(index);
    if (subHits > 0 || cantDefend()) {
        // A submarine's first strike, or a defender that could not fire back.
        killUnit(defenders, index);
        if (subHits > 0) --subHits;
    } else if (auto stack = std::dynamic_pointer_cast<LandUnit>(unit)) {
        std::shared_ptr<LandUnit> onLine;
        for (qsizetype i = casualties.size() - 1; i >= 0 && !onLine; --i)
            if (casualties[i]->type == stack->type) onLine = std::dynamic_pointer_cast<LandUnit>(casualties[i]);
        if (!onLine) {
            if (stack->count >= 2 && !all) {
                const auto one = stack->splitStack(1);
                placeOnBoard(one, false);
                putBehindLine(one);
            } else {
                putBehindLine(stack);
            }
        } else if (all || stack->count == 1) {
            onLine->count += stack->count;
            defenders.removeAt(index);
            stack->destroySelf();
        } else {
            --stack->count;
            ++onLine->count;
        }
        observer().boardChanged(*this);
    } else {
        putBehindLine(unit);
        observer().boardChanged(*this);
    }
    if (all) return;
    observer().unitLost(*this);
    --attackHits;
    if (attackHits == 0) enableNextAction(false, false);
    updateStatus(attackHits, subHits);
    g.changed = true;
}

void Battle::chooseAttackingCasualty(qsizetype index) {
    GameInstance& g = game();
    const std::shared_ptr<Unit> clicked = attackers.at(index);
    if (is<AirUnit>(*clicked)) {
        // The plane of that type with the most moves used is the one lost.
        std::shared_ptr<Unit> lost = clicked;
        for (const auto& w : attackers)
            if (w->type == clicked->type && w->movesUsed > lost->movesUsed) lost = w;
        if (lost != clicked) {
            clicked->altRect.setStartPoint(lost->altRect.startPoint());
            observer().unitTookPlaceOf(*this, *clicked, *lost);
            index = indexOf(attackers, lost.get());
        }
    }
    killUnit(attackers, index);
    observer().unitLost(*this);
    --defenseHits;
    if (subHits > 0) --subHits;
    g.changed = true;
    if (defenseHits == 0 && defenders.isEmpty()) {
        checkZoneControl();
        declareVictory(BattRslt::attackerWins);
        return;
    }
    if (defenseHits == 0) enableNextAction(false, false);
    updateStatus(defenseHits, subHits);
}

void Battle::applyCasualty(const std::shared_ptr<Unit>& unit) {
    relayPending = false;
    if (attackHits > 0)
        chooseDefendingCasualty(indexOf(defenders, unit.get()), false);
    else
        chooseAttackingCasualty(indexOf(attackers, unit.get()));
}

bool Battle::chooseCasualty(const std::shared_ptr<Unit>& unit) {
    GameInstance& g = game();
    if (!unit || !canChooseCasualty(*unit)) return false;
    if (attackHits > 0) {
        const int senior = seniorCombatant(*unit);
        if (senior >= 0) {
            // The senior combatant's machine applies it first and tells everyone.
            relayPending = true;
            if (g.sendActionTo(senior, GM::casualtyChoice, BattleMessages::encodeCasualty(*unit, true),
                               QStringLiteral("casualty choice")))
                return true;
            relayPending = false;
            return false;
        }
    }
    if (!g.sendAction(GM::casualtyChoice, BattleMessages::encodeCasualty(*unit, false), QStringLiteral("casualty choice")))
        return false;
    applyCasualty(unit);
    return true;
}

void Battle::receiveCasualtyChoice(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender) {
    const auto msg = BattleMessages::decodeCasualty(body, *this, sender);
    // The senior combatant passes a relayed choice on before taking it here.
    if (msg.relay && !game().sendAction(GM::casualtyChoice, BattleMessages::encodeCasualty(*msg.unit, false),
                                        QStringLiteral("casualty choice")))
        return;
    applyCasualty(msg.unit);
}

void Battle::clearCasualties() {
    GameInstance& g = game();
    for (const auto& unit : casualties) {
        if (g.allUnits.contains(unit)) unit->destroySelf();
        defenders.removeAll(unit);
    }
    casualties.clear();
    observer().boardChanged(*this);
    redrawMap();
}

void Battle::checkZoneControl() {
    if (zone->isSeaZone) return;
    // Planes alone take no territory.
    if (std::none_of(attackers.begin(), attackers.end(), [](const auto& unit) { return is<LandUnit>(*unit); }))
        return;
    zone->changeHands();
    game().stuffHasChangedHands = true;
    redrawMap();
}

void Battle::killUnit(UnitList& list, qsizetype index) {
    const std::shared_ptr<Unit> unit = list.at(index);
    if (auto* stack = dynamic_cast<LandUnit*>(unit.get()); stack && stack->count > 1) {
        --stack->count;
    } else {
        list.removeAt(index);
        casualties.removeAll(unit);
        if (game().allUnits.contains(unit)) unit->destroySelf();
    }
    redrawMap();
    observer().boardChanged(*this);
}

void Battle::killAll(UnitList& list) {
    const UnitList dying = list;
    list.clear();
    GameInstance& g = game();
    for (const auto& unit : dying) {
        casualties.removeAll(unit);
        // A unit may have gone down with its carrier already.
        if (g.allUnits.contains(unit)) unit->destroySelf();
    }
    observer().boardChanged(*this);
    redrawMap();
}

void Battle::declareVictory(int result) {
    GameInstance& g = game();
    outcome = result;
    g.combatStatus = CS::decided;
    for (auto& button : buttons) button.enabled = false;
    // The turn player may now dismiss the board or go on.
    dismissBoxShown = g.turnIsLocal();
    // The log words the outcome and, where the turn is played, looks for
    // stranded fighters and offers the end-of-battle buttons.
    log.declareVictory(result, narrationView(), zone);
    observer().buttonsChanged(*this);
    observer().logChanged(*this);
}

void Battle::updateStatus(int hitsLeft, int submarineHits) {
    log.updateStatus(narrationView(), hitsLeft, submarineHits);
    observer().logChanged(*this);
}

// --- Submarines.

void Battle::handleSubWithdrawal(Submarine& submarine) {
    GameInstance& g = game();
    const qsizetype a = indexOf(attackers, &submarine);
    const qsizetype d = indexOf(defenders, &submarine);
    // Only a submarine of this battle withdraws from it.
    if (a < 0 && d < 0) return;
    if (a >= 0) {
        attackers.removeAt(a);
        attackingSubWithdrawalZone = submarine.zone.lock();
    } else {
        casualties.removeAll(defenders.at(d));
        defenders.removeAt(d);
        defendingSubWithdrawalZone = submarine.zone.lock();
    }
    g.changed = true;
    observer().boardChanged(*this);
    if (attackers.isEmpty() || defenders.isEmpty()) {
        disableAllButtons();
        declareVictory(attackers.isEmpty() ? BattRslt::attackerRetreats : BattRslt::defenderWithdraws);
        return;
    }
    enableNextAction(false, false);
    updateStatus(0, 0);
}

// --- Retreat.

bool Battle::retreat(const std::shared_ptr<MapZone>& destination) {
    GameInstance& g = game();
    if (rollUnderWay || !buttons[retreatButton].pressable() || !retreatZones().contains(destination)) return false;
    // The spots go with the retreat: every copy sets the units down where
    // this one did, whatever the scale of its map.
    const QVector<QPointF> spots = handleRetreat(destination, {});
    // The spots are where the retreat made here put the units, so it is made
    // when it goes out; a copy it missed is lost to the game.
    static_cast<void>(g.sendAction(GM::retreat, BattleMessages::encodeRetreat(*destination, spots),
                                   QStringLiteral("retreat")));
    return true;
}

void Battle::receiveRetreat(const QByteArray& body, const std::shared_ptr<GamerProfile>&) {
    const BattleMessages::RetreatMsg m = BattleMessages::decodeRetreat(body, *this);
    handleRetreat(m.zone, m.spots);
}

Battle::UnitList Battle::retreatingUnits() const {
    UnitList going;
    for (const auto& unit : attackers)
        if (unit->type != UnitTypes::fighter && unit->type != UnitTypes::bomber) going.append(unit);
    return going;
}

QVector<QPointF> Battle::handleRetreat(const std::shared_ptr<MapZone>& destination, const QVector<QPointF>& spots) {
    GameInstance& g = game();
    const UnitList going = retreatingUnits();
    for (const auto& unit : going) {
        switch (unit->type) {
        case UnitTypes::transport: static_cast<Transport&>(*unit).retreated = true; break;
        case UnitTypes::battleship: static_cast<Battleship&>(*unit).cantBombard = true; break;
        case UnitTypes::carrier: {
            // The turn player's fighters take off and stay; others ride along.
            auto& carrier = static_cast<Carrier&>(*unit);
            for (int slot = 0; slot < 2; ++slot)
                if (const auto fighter = carrier.cargo[slot]; fighter && fighter->owner == g.whoseTurn)
                    fighter->leaveCarrier();
            break;
        }
        default: break;
        }
    }
    QVector<QPointF> placed;
    if (!going.isEmpty()) {
        // The retreating player's spots; on that player's copy, its own map's.
        placed = spots.isEmpty() ? observer().retreatSpots(*this, going, *destination) : spots;
        Retreat::setDown(zone && zone->isSeaZone, going, destination, placed);
        redrawMap();
    }
    attackers.clear();
    observer().boardChanged(*this);
    disableAllButtons();
    declareVictory(BattRslt::attackerRetreats);
    g.changed = true;
    return placed;
}

// --- The bombardment choice.

bool Battle::addOrDropBombarder(const std::shared_ptr<Unit>& battleship) {
    GameInstance& g = game();
    if (!battleship || !g.turnIsLocal() || rollUnderWay || g.combatStatus != CS::setUp) return false;
    if (!isBombarder(*battleship) && !mayBombard(*battleship)) return false;
    if (!g.sendAction(GM::bombarder, BattleMessages::encodeBombarder(*battleship), QStringLiteral("bombardment choice")))
        return false;
    toggleBombarder(battleship);
    return true;
}

void Battle::receiveBombarder(const QByteArray& body, const std::shared_ptr<GamerProfile>&) {
    toggleBombarder(BattleMessages::decodeBombarder(body, *this).battleship);
}

void Battle::toggleBombarder(const std::shared_ptr<Unit>& battleship) {
    const qsizetype at = indexOf(bombarders, battleship.get());
    if (at >= 0)
        bombarders.removeAt(at);
    else
        placeOnBoard(battleship, true);
    observer().bombardersChanged(*this);
    // The buttons follow the bombarders as at the start of the battle.
    newBattle();
    logInitialize();
    observer().logChanged(*this);
    game().changed = true;
}

// --- Carrier fighters after a sea battle.

void Battle::ensureFighterFlexibility() {
    int fighters = 0;
    int firstOwner = -1;
    bool mixed = false;
    QVector<Carrier*> carriers;
    for (const auto& unit : defenders) {
        if (is<Fighter>(*unit)) {
            ++fighters;
            if (firstOwner < 0)
                firstOwner = unit->owner;
            else if (unit->owner != firstOwner)
                mixed = true;
        } else if (auto* carrier = dynamic_cast<Carrier*>(unit.get())) {
            carriers.append(carrier);
        }
    }
    if (fighters <= 2 * carriers.size() || !mixed) return;
    for (Carrier* carrier : carriers)
        for (int slot = 0; slot < 2; ++slot) {
            const auto fighter = carrier->cargo[slot];
            if (!fighter) continue;
            if (BrimholtGlobals::map.isNull()) {
                fighter->leaveCarrier();
            } else {
                // Set down beside its place, off the carrier: 5 pixels on this
                // map, and on the full-size map in the fractions every copy keeps.
                const QPointF deck(fighter->percentX, fighter->percentY);
                const QSizeF full = BrimholtGlobals::fullMapSize();
                fighter->placeOnMap(fighter->area.midPoint() + QPointF(5, 5), nullptr, nullptr);
                if (fighter->isAboard()) fighter->leaveCarrier();
                fighter->restAt(deck + GamePiece::fractionsOf(QPointF(5, 5), full));
            }
        }
    redrawMap();
}

// --- Ending.

bool Battle::dismissOrReset(const std::shared_ptr<MapZone>& next) {
    GameInstance& g = game();
    if (!g.turnIsLocal() || rollUnderWay) return false;
    if (g.combatStatus != CS::setUp && g.combatStatus != CS::decided) return false;
    if (next && (next == zone || !g.conflictZones.contains(next))) return false;
    if (!g.sendAction(GM::dismissOrReset, BattleMessages::encodeDismissOrReset(next), QStringLiteral("end of the battle")))
        return false;
    applyDismissOrReset(next);
    return true;
}

void Battle::receiveDismissOrReset(const QByteArray& body, const std::shared_ptr<GamerProfile>&) {
    applyDismissOrReset(BattleMessages::decodeDismissOrReset(body, *this).next);
}

void Battle::applyDismissOrReset(const std::shared_ptr<MapZone>& next) {
    GameInstance& g = game();
    // Keeps this battle alive to the end of the call, whatever the game drops.
    const std::shared_ptr<Battle> self = g.battle;
    // Only a battle fought to its outcome is over; one put aside before its
    // first roll (even one with nobody defending) stays pending.
    if (decided()) {
        if (zone->isSeaZone) {
            zone->seaBattleHappened = true;
            if (!defenders.isEmpty()) ensureFighterFlexibility();
        }
        g.conflictZones.removeOne(zone);
    }
    if (!next) {
        g.combatStatus = CS::noBattle;
        g.battle.reset();
        g.changed = true;
        observer().battleClosed();
        return;
    }
    attackers.clear();
    defenders.clear();
    casualties.clear();
    attackHits = defenseHits = subHits = 0;
    numCols = 4;
    log = NarratedBattleLog();
    setup(next, false);
}

// --- Saving.

void Battle::save(NiceMemoryBlock& out) const {
    const int status = game().combatStatus;
    out.writeShort(zone->ID);
    if (status == CS::setUp) return;
    out.writeShort(activeDefender);
    out.writeShort(attackHits);
    out.writeShort(defenseHits);
    out.writeShort(subHits);
    if (status == CS::defenderFire) {
        out.writeShort(withdrawStatus);
        out.writeShort(attackingSubWithdrawalZone ? attackingSubWithdrawalZone->ID : -1);
        out.writeShort(defendingSubWithdrawalZone ? defendingSubWithdrawalZone->ID : -1);
    }
    log.save(out, status);
}

namespace {

std::shared_ptr<MapZone> readWithdrawalZone(NiceMemoryBlock& in, const MapZone& battleZone, const char* field) {
    using namespace SavedGameFormat;
    const int id = readShort(in, -1, static_cast<int>(BrimholtGlobals::territories.size()) - 1, field);
    if (id < 0) return nullptr;
    auto to = MapZone::byID(id);
    if (!to->isSeaZone || !battleZone.isAdjacentTo(*to))
        throw ReadError(std::string("The file names a ") + field + " a submarine cannot reach.");
    return to;
}

} // namespace

std::shared_ptr<Battle> Battle::read(NiceMemoryBlock& in) {
    using namespace SavedGameFormat;
    GameInstance& g = game();
    const int status = g.combatStatus;
    brimholtCheck(status > CS::noBattle, "a battle was read with no battle under way");
    auto battle = std::make_shared<Battle>();
    auto battleZone = readZone(in, "zone of the battle under way");
    if (!g.conflictZones.contains(battleZone)) throw ReadError("The battle under way is not one of the battles to fight.");
    if (status == CS::setUp) {
        // Nothing has been rolled: the battle is set up afresh once shown.
        battle->zone = std::move(battleZone);
        return battle;
    }
    battle->setup(battleZone, true);
    for (const auto& unit : battle->attackers)
        if (unit->isCasualty) throw ReadError("An attacking unit stands behind the casualty line.");
    for (const auto& unit : battle->defenders)
        if (unit->isCasualty) {
            if (status != CS::bombardment && status != CS::attackerFire)
                throw ReadError("Defenders stand behind the casualty line after they have fired.");
            battle->casualties.append(unit);
        }
    // A defender that cannot fire back dies at once, never behind the line.
    if (!battle->casualties.isEmpty() && battle->cantDefend())
        throw ReadError("Defenders that cannot fire back stand behind the casualty line.");
    battle->activeDefender = readShort(in, 0, Powers::playable - 1, "power conducting the defence");
    int onBoard = 0;
    for (const auto& unit : battle->defenders)
        if (!unit->isCasualty) onBoard += pieces(*unit);
    int attacking = 0;
    for (const auto& unit : battle->attackers) attacking += pieces(*unit);
    battle->attackHits = readShort(in, 0, onBoard, "hits on the defenders");
    // Hits enough for every attacker end the battle as they are rolled: they
    // are never left to be taken one by one, and taking them so would leave
    // a battle with nobody to attack and no end.
    battle->defenseHits = readShort(in, 0, std::max(0, attacking - 1), "hits on the attackers");
    battle->subHits = readShort(in, 0, std::max(battle->attackHits, battle->defenseHits), "submarine hits");
    if (battle->attackHits > 0 && status != CS::bombardment && status != CS::attackerFire)
        throw ReadError("The defenders have hits to take after they have fired.");
    if (battle->defenseHits > 0 && status != CS::defenderFire)
        throw ReadError("The attackers have hits to take before the defenders have fired.");
    if (status == CS::defenderFire) {
        battle->withdrawStatus = readShort(in, WS::none, WS::defenderDone, "submarine withdrawal step");
        // Every roll starts the withdrawal afresh, and it begins only once
        // the attackers have taken their hits.
        if (battle->defenseHits > 0 && battle->withdrawStatus != WS::none)
            throw ReadError("The submarines withdraw before the attackers have taken their hits.");
        battle->attackingSubWithdrawalZone = readWithdrawalZone(in, *battleZone, "attacking submarines' withdrawal zone");
        battle->defendingSubWithdrawalZone = readWithdrawalZone(in, *battleZone, "defending submarines' withdrawal zone");
    }
    battle->log.restore(in, status, battleZone->getName());
    if (status == CS::decided) {
        battle->outcome = battle->log.storedOutcome;
    } else if (battle->attackers.isEmpty()) {
        throw ReadError("A battle under way has no attacker left.");
    }
    return battle;
}

void Battle::showRestored() {
    GameInstance& g = game();
    if (g.combatStatus == CS::setUp) {
        const auto battleZone = zone;
        zone.reset();
        setup(battleZone, false);
        return;
    }
    const int savedWithdrawal = withdrawStatus;
    dismissBoxShown = false;
    restoreStatus(savedWithdrawal, attackHits == 0 && defenseHits == 0, defenders.size() == casualties.size());
    if (g.combatStatus == CS::decided) dismissBoxShown = g.turnIsLocal();
    if (g.combatStatus == CS::decided) {
        log.declareVictory(outcome, narrationView(), zone);
    } else {
        log.localDefendersExisted = localDefenders();
        log.updateStatus(narrationView(), hitsLeft(), subHits);
    }
    observer().battleSetUp(*this, true);
}
