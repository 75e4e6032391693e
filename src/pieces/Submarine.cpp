/*
 * Decides whether a submarine may be selected and withdrawn from the battle in its own zone, and
 * into which neighbouring zone. withdrawable checks the battle's state and the submarine's side,
 * hasAvailableWIthdrawalZone tries each neighbour through canWithdrawTo, and moveToZone treats a
 * Combat-phase leg as a withdrawal that the current battle is told of.
 */
#include "pieces/Submarine.h"

#include "battle/Battle.h"

#include "core/BrimholtError.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "world/MapZone.h"

Submarine::Submarine(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : SeaUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::submarine);
}

bool Submarine::selectable() const { return SeaUnit::selectable() || withdrawable(); }

bool Submarine::withdrawable() const {
    const GameInstance& g = *BrimholtGlobals::game;
    if (!g.locallyControlled(owner) || g.combatStatus == CS::noBattle) return false;
    const auto here = zone.lock();
    const Battle* battle = Battle::current();
    if (!here || !battle || battle->zone != here) return false;
    if (!hasAvailableWIthdrawalZone()) return false;
    // The power on turn is the attacker. With attackerOnly or attackerFirst only the attacker may
    // withdraw, with defenderDecides only the defender, and with any other status neither.
    const bool attacking = owner == g.whoseTurn;
    switch (battle->withdrawStatus) {
    case WS::attackerOnly:
    case WS::attackerFirst: return attacking;
    case WS::defenderDecides: return !attacking;
    default: return false;
    }
}

bool Submarine::hasAvailableWIthdrawalZone() const {
    const auto here = zone.lock();
    if (!here) return false;
    for (const auto& next : here->adjacentZones())
        if (canWithdrawTo(next)) return true;
    return false;
}

bool Submarine::canWithdrawTo(const std::shared_ptr<MapZone>& to) const {
    const auto here = zone.lock();
    if (!here || !to || !here->isAdjacentTo(*to)) return false;
    if (illegalShipMove(*here, *to)) return false;
    const Battle* battle = Battle::current();
    if (owner == BrimholtGlobals::game->whoseTurn) {
        bool whenceTheAttackCame = false;
        // Every zone listed as one the attack came from is checked; a listed zone that no longer
        // exists matches nothing.
        for (const auto& from : here->invadedFrom) whenceTheAttackCame = whenceTheAttackCame || from.lock() == to;
        if (!whenceTheAttackCame) return false;
        // Once the battle holds a withdrawal zone for this side, only that zone is allowed. With
        // no battle, or no zone chosen yet, any zone that passed the checks above will do.
        const auto first = battle ? battle->attackingSubWithdrawalZone : nullptr;
        return !first || first == to;
    }
    if (to->seaBattleHappened) return false;
    const auto first = battle ? battle->defendingSubWithdrawalZone : nullptr;
    return !first || first == to;
}

void Submarine::moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point, const std::shared_ptr<Unit>&) {
    SeaUnit::moveToZone(zone, point, nullptr);
    const GameInstance& g = *BrimholtGlobals::game;
    if (g.turnPhase != Phases::combat) return;
    // An attacking submarine that withdrew moves no more this turn.
    if (owner == g.whoseTurn) movesUsed = range;
    if (Battle* battle = Battle::current()) battle->handleSubWithdrawal(*this);
}
