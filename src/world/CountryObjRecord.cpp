// The power record: one playing power's part of a saved game.
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/SavedGameFormat.h"
#include "pieces/GamePiece.h"
#include "pieces/LandUnit.h"
#include "world/CountryObj.h"

#include <algorithm>

void CountryObj::save(NiceMemoryBlock& out) const {
    using SavedGameFormat::writeShort;
    writeShort(out, cashOnHand, "cash of a power");
    out.writeBoolean(researchedWeapons);
    out.writeBoolean(launchedRocketAttack);
    writeShort(out, devDice, "research dice of a power");
    writeShort(out, unselecteds, "breakthroughs of a power");
    writeShort(out, static_cast<int>(advances.size()) - 1, "advances of a power");
    for (int advance : advances) writeShort(out, advance, "advance of a power");
    writeShort(out, static_cast<int>(newUnits.size()) - 1, "purchases of a power");
    for (const auto& piece : newUnits) {
        writeShort(out, piece->type, "purchase of a power");
        if (auto stack = std::dynamic_pointer_cast<LandUnit>(piece)) writeShort(out, stack->count, "purchased stack");
    }
}

void CountryObj::restore(NiceMemoryBlock& in) {
    using namespace SavedGameFormat;
    // Every payment stops at what the power holds: cash is never below nothing.
    const int cash = readShort(in, 0, largestCash, "cash of a power");
    const bool researched = readBoolean(in, "research mark of a power");
    const bool rocketsUsed = readBoolean(in, "rocket mark of a power");
    const int dice = readShort(in, 0, 32767, "research dice of a power");
    const int breakthroughs = readShort(in, 0, Weaps::count, "breakthroughs of a power");
    // Dice are bought before the research roll and breakthroughs come from
    // it; either on the wrong side of the roll would hold the turn in
    // Purchase Units with nothing the player can do to settle it.
    if (dice > 0 && researched) throw ReadError("A power holds research dice after its research roll.");
    if (breakthroughs > 0 && !researched) throw ReadError("A power has breakthroughs to choose before its research roll.");
    // The header, read first, says whose turn it is. Research is settled
    // before the turn leaves Purchase Units, so no other power holds any.
    const GameInstance& restoring = *BrimholtGlobals::game;
    const bool onTurn = restoring.whoseTurn == index;
    if (!onTurn && (dice > 0 || breakthroughs > 0))
        throw ReadError(countryName.toStdString() + " holds research dice or breakthroughs out of its turn.");

    QVector<int> gained;
    const int advanceCount = readCount(in, Weaps::count, 2, "advances of a power");
    for (int i = 0; i < advanceCount; ++i) {
        const int advance = readShort(in, 1, Weaps::count, "advance of a power");
        if (gained.contains(advance)) throw ReadError("A power holds the same advance twice.");
        gained.append(advance);
    }
    if (breakthroughs > Weaps::count - advanceCount)
        throw ReadError("A power has more breakthroughs to choose than advances to gain.");

    // The units made below read their owner's advances.
    advances = gained;
    QVector<std::shared_ptr<GamePiece>> bought;
    const int purchaseCount = readCount(in, 32767, 2, "purchases of a power");
    bought.reserve(purchaseCount);
    // The purchases were paid for from cash a power's record holds, at no
    // less than today's prices (an advance only lowers them).
    qint64 paid = 0;
    for (int i = 0; i < purchaseCount; ++i) {
        const int type = readShort(in, 0, UnitTypes::count - 1, "kind of a purchased unit");
        // A purchase belongs to the power whose record holds it, whichever
        // power is on turn when the game was saved.
        auto piece = makePurchasedPiece(type);
        int units = 1;
        if (auto stack = std::dynamic_pointer_cast<LandUnit>(piece))
            units = stack->count = readShort(in, 1, largestStack, "size of a purchased stack");
        paid += qint64(units) * currentPrice(type);
        if (paid > largestCash) throw ReadError("A power has bought more units than any turn's I.P.C.s can pay for.");
        piece->setIcon(0, true);
        bought.append(std::move(piece));
    }
    // Research dice are given back for what they cost while they are held,
    // purchases while Purchase Units lasts (another power's wait for its
    // own): the cash they bring back must still fit the record, or the game
    // could not be saved again.
    const bool purchasesGoBack = !onTurn || restoring.turnPhase == Phases::purchaseUnits;
    if (cash + qint64(dice) * researchDiePrice + (purchasesGoBack ? paid : 0) > largestCash)
        throw ReadError(countryName.toStdString() +
                        "'s research dice and purchases would bring back more I.P.C.s than a power can hold.");
    cashOnHand = cash;
    researchedWeapons = researched;
    launchedRocketAttack = rocketsUsed;
    devDice = dice;
    unselecteds = breakthroughs;
    newUnits = std::move(bought);
}
