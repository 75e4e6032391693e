/*
 * Applies one recorded game message to BrimholtGlobals::game according to its kind. Phase changes
 * are checked and entered here; purchases, splits and placements are decoded into records and
 * applied; a piece move is started and then run to its end at once; raids and rocket attacks are
 * committed and then begun; battle, research and stranded-fighter messages go to their own
 * receivers. A kind with no case throws GameFault.
 */
#include "wholegame/MessageReplay.h"

#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/PieceMoveRecord.h"
#include "game/PlacementRecord.h"
#include "game/PurchaseRecord.h"
#include "game/ResearchMessages.h"
#include "game/SpecialAttack.h"
#include "game/SpecialAttacks.h"
#include "game/SplitRecord.h"
#include "game/StrandedFighterMessages.h"
#include "pieces/AnimationTimer.h"
#include "pieces/Unit.h"
#include "wholegame/PlayLog.h"

namespace {

// Runs the move under way to its end, as the timer would.
void finishMoves(const std::shared_ptr<Unit>& mover) {
    // Ticks animations by hand while any move is under way: the mover's own animation manager
    // first, otherwise the first unit in allUnits that has one, stopping when none has one; guard
    // starts at 0, so the 2002nd pass throws.
    for (int guard = 0; Unit::moveUnderWay(); ++guard) {
        if (guard > 2000) throw GameFault(QStringLiteral("a replayed move never ended"));
        if (auto leg = mover->animationManager) {
            leg->Event_Action();
            continue;
        }
        bool ticked = false;
        for (const auto& u : BrimholtGlobals::game->allUnits)
            if (auto leg = u->animationManager) {
                leg->Event_Action();
                ticked = true;
                break;
            }
        if (!ticked) break;
    }
}

} // namespace

namespace MessageReplay {

void apply(int kind, const QByteArray& body, const std::shared_ptr<GamerProfile>& sender) {
    GameInstance& g = *BrimholtGlobals::game;
    switch (kind) {
    case GM::phaseButton: {
        // The body is one digit character, phase 3 arriving as '3'; a longer body, or a character
        // outside '0' up to the phase count less one, is refused.
        if (body.size() != 1 || body[0] < '0' || body[0] >= char('0' + Phases::count))
            throw ReadError("a phase that does not exist");
        const int phase = body[0] - '0';
        // The window's own rule: Combat with no battle left changes nothing.
        if (phase == Phases::combat && g.conflictZones.isEmpty()) return;
        g.enterPhase(phase);
        return;
    }
    case GM::devDice:
    case GM::devSixes:
    case GM::advances: ResearchMessages::receive(kind, body, g); return;
    case GM::buyUnit: PurchaseRecord::decode(body, g).apply(g); return;
    case GM::splitNewStack: SplitRecord::decode(body, g).apply(g); return;
    case GM::placeNewUnit: PlacementRecord::decode(body, g).apply(g); return;
    case GM::pieceMove: {
        // Positions are read against the map's size, and the move is run out before returning, so
        // the next message finds every piece at rest.
        const PieceMoveReplay::Start start = PieceMoveReplay::begin(body, g, QSizeF(BrimholtGlobals::map.size()));
        start.mover->startMove(start.destination, start.target);
        finishMoves(start.mover);
        return;
    }
    case GM::bombComplex: {
        const SpecialAttacks::Raid raid = SpecialAttacks::Raid::decode(body, g);
        // The raid is committed to the game first, then its sequence begins.
        SpecialAttacks::commit(raid, g);
        SpecialAttack::begin(SpecialAttack::raid(raid));
        return;
    }
    case GM::rocketAttack: {
        const SpecialAttacks::RocketAttack attack = SpecialAttacks::RocketAttack::decode(body, g);
        SpecialAttacks::commit(attack, g);
        SpecialAttack::begin(SpecialAttack::rocket(attack));
        return;
    }
    case GM::bombarder:
    case GM::diceResults:
    case GM::casualtyChoice:
    case GM::waiveSubWithdrawal:
    case GM::retreat:
    case GM::dismissOrReset: Battle::receive(kind, body, sender); return;
    case GM::strandedZone:
    case GM::selectFighter:
    case GM::killStrandedPlane: StrandedFighterMessages::receive(kind, body, g, sender); return;
    default:
        // The message's name comes from messageKind when it knows the kind, else "?".
        throw GameFault(QStringLiteral("the replay has no way to apply a %1 message")
                            .arg(QString::fromLatin1(messageKind(kind) ? messageKind(kind)->name : "?")));
    }
}

} // namespace MessageReplay
