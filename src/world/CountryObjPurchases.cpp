// The pieces a power buys in its turn, from the purchase to the placement.
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "pieces/UnitStats.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

namespace {
GameInstance& currentGame() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a purchase was made with no game in progress");
    return *BrimholtGlobals::game;
}
} // namespace

int CountryObj::currentPrice(int type) const { return UnitStats::currentPrice(type, advances); }

bool CountryObj::canBuy(int type) const {
    return type >= 0 && type < UnitTypes::count && cashOnHand >= currentPrice(type);
}

void CountryObj::buyUnit(int type, int price) {
    brimholtCheck(type >= 0 && type < UnitTypes::count, "a purchase names no kind of unit");
    if (type == UnitTypes::infantry || type == UnitTypes::tank) {
        // The last staged stack of the type takes the unit: only the first
        // infantry (or tank) of a purchase makes a unit and takes an ID.
        std::shared_ptr<LandUnit> stack;
        for (const auto& piece : newUnits)
            if (piece->type == type) stack = std::dynamic_pointer_cast<LandUnit>(piece);
        if (stack) {
            ++stack->count;
            cashOnHand -= price;
            currentGame().changed = true;
            return;
        }
    }
    auto piece = makePurchasedPiece(type);
    piece->setIcon(0, true);
    newUnits.append(std::move(piece));
    cashOnHand -= price;
    currentGame().changed = true;
}

void CountryObj::returnUnit(int index, int price) {
    brimholtCheck(index >= 0 && index < newUnits.size(), "a return names no staged piece");
    auto stack = std::dynamic_pointer_cast<LandUnit>(newUnits[index]);
    if (stack && stack->count >= 2)
        --stack->count;
    else
        newUnits.removeAt(index);
    cashOnHand += price;
    currentGame().changed = true;
}

bool CountryObj::isDivisible(int index) const {
    if (index < 0 || index >= newUnits.size()) return false;
    const auto stack = std::dynamic_pointer_cast<LandUnit>(newUnits[index]);
    return stack && stack->count > 1;
}

std::shared_ptr<GamePiece> CountryObj::splitNewUnitStack(int index) {
    brimholtCheck(isDivisible(index), "a split names no staged stack of two or more");
    const auto stack = std::static_pointer_cast<LandUnit>(newUnits[index]);
    // The stack stands in no zone, so the single is neither placed nor listed.
    auto single = stack->splitStack(1);
    single->setIcon(0, true);
    newUnits.insert(index + 1, single);
    currentGame().changed = true;
    return single;
}

bool CountryObj::mayDevelopWeapons() const {
    if (advances.size() >= Weaps::count) return false;
    // Dice held or breakthroughs waiting hold the turn in Purchase Units, so
    // the research window must stay within reach until they are settled.
    if (devDice > 0 || unselecteds > 0) return true;
    return cashOnHand >= researchDiePrice && !researchedWeapons && newUnits.isEmpty();
}

void CountryObj::placeNewUnit(const std::shared_ptr<GamePiece>& piece, const std::shared_ptr<MapZone>& zone,
                              const std::shared_ptr<MapZone>& producing, QPointF point,
                              std::optional<QPointF> fractions) {
    GameInstance& g = currentGame();
    const qsizetype at = newUnits.indexOf(piece);
    brimholtCheck(piece && zone && at >= 0, "a placement names no staged piece or no zone");
    // The map picture of this scale, in place of the strip's small picture.
    piece->setIcon(-1, false);
    int placed = 1;
    std::shared_ptr<LandUnit> stack;
    if (auto land = std::dynamic_pointer_cast<LandUnit>(piece)) {
        stack = zone->findStackableLandUnit(land, point, 0, AutoStack::never);
        if (stack) point = stack->area.midPoint();
        placed = land->count; // before the merge adds the stack's
    }
    const QPointF stackSpot = stack ? QPointF(stack->percentX, stack->percentY) : QPointF();
    piece->placeOnMap(point, zone, stack);
    if (stack) {
        // Joined to a stack: it stays where the stack stood, as every copy has it.
        for (GamePiece* p : {static_cast<GamePiece*>(stack.get()), piece.get()}) {
            p->percentX = stackSpot.x();
            p->percentY = stackSpot.y();
        }
    } else if (fractions) {
        if (auto unit = std::dynamic_pointer_cast<Unit>(piece)) {
            unit->restAt(*fractions);
        } else {
            piece->percentX = fractions->x();
            piece->percentY = fractions->y();
        }
    }
    if (auto unit = std::dynamic_pointer_cast<Unit>(piece)) {
        g.allUnits.append(unit);
        brimholtCheck(producing && producing->complex, "a unit was placed with no complex to build it");
        producing->complex->unitsThisTurn += placed;
    } else if (auto complex = std::dynamic_pointer_cast<IndustrialComplex>(piece)) {
        complex->justPlaced = true;
    }
    newUnits.removeAt(at);
    g.changed = true;
}
