#include "game/GameMessageApply.h"

#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/AutoStackMessage.h"
#include "game/EventMgmtTimer.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/IntendedMoveRecord.h"
#include "game/MessageSender.h"
#include "game/NetworkingGlobals.h"
#include "game/PhaseButtonMessage.h"
#include "game/PieceMoveRecord.h"
#include "game/PlacementRecord.h"
#include "game/PurchaseRecord.h"
#include "game/ResearchMessages.h"
#include "game/SetupMessages.h"
#include "game/SpecialAttack.h"
#include "game/SpecialAttacks.h"
#include "game/SplitRecord.h"
#include "game/StrandedFighterMessages.h"
#include "pieces/Unit.h"

#include <QDebug>
#include <QList>
#include <QTimer>

namespace GameMessageApply {

namespace {

struct WaitingMove {
    std::shared_ptr<GamerProfile> sender;
    QByteArray body;
};
QList<WaitingMove> waitingMoves;
bool runScheduled = false;

const char* kindName(int kind) {
    const MessageKind* row = messageKind(kind);
    return row ? row->name : "unknown";
}

// A piece's move from another copy: decoded and checked against the board
// as it stands, then animated like a move made here.
void startMove(GameInstance& g, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body) {
    const PieceMoveReplay::Start start = PieceMoveReplay::begin(body, g, QSizeF(BrimholtGlobals::map.size()), sender);
    BrimholtGlobals::ui().receivedMoveStarting(*start.mover, start.destination);
    start.mover->startMove(start.destination, start.target);
}

void pieceMove(GameInstance& g, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body) {
    // One move at a time: a record that arrives during a move is read
    // against the board that move leaves behind.
    if (Unit::moveUnderWay() || !waitingMoves.isEmpty()) {
        waitingMoves.append({sender, body});
        return;
    }
    startMove(g, sender, body);
}

} // namespace

void refuse(const std::shared_ptr<GamerProfile>& sender, int kind, const QString& why) {
    qWarning().noquote() << "a" << kindName(kind) << "message from" << (sender ? sender->userName : QStringLiteral("this copy"))
                         << "was refused:" << why;
    // In a game under way (or interrupted by a restart or revert it cannot
    // follow) a message that cannot be applied would let the copies drift
    // apart: the game ends here.
    const auto& g = BrimholtGlobals::game;
    const bool underWay = g && (g->status == GS::inProgress || (g->status == GS::interrupted && !g->aborting));
    if (!underWay || kind == GM::quit || !NetworkingGlobals::eventManager) return;
    const QString message = QStringLiteral("A message from \"") + (sender ? sender->userName : QString()) +
                            QStringLiteral("\" could not be applied to this game.");
    NetworkingGlobals::eventManager->queueGamerMsg(
        nullptr, GM::quit,
        (message + QChar(13) + QStringLiteral("The copies of the game no longer agree, so the game cannot be continued."))
            .toUtf8());
}

void receive(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body) {
    const MessageKind* row = messageKind(kind);
    if (!row || row->appliedBy == AppliedBy::transport) return;
    const auto g = BrimholtGlobals::game;
    if (sender && !MessageSender::entitled(kind, sender, g.get())) {
        refuse(sender, kind, QStringLiteral("the sender may not send it"));
        return;
    }
    try {
        if (row->appliedBy == AppliedBy::lobby) {
            BrimholtGlobals::ui().applyLobbyMessage(sender, kind, body);
            return;
        }
        if (!g) throw ReadError("a game message for no game");
        apply(*g, sender, kind, body);
    } catch (const ReadError& e) {
        refuse(sender, kind, QString::fromUtf8(e.what()));
    }
}

void apply(GameInstance& g, const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body) {
    GameUi& ui = BrimholtGlobals::ui();
    if (!g.takesGameMessage(kind)) throw ReadError("a game action for a game that is not under way");
    switch (kind) {
    case GM::autoStackPref:
        if (!sender) throw ReadError("a stacking choice from no player");
        sender->autoStackPref = AutoStackMessage::decode(body);
        return;
    case GM::phaseButton: {
        const int phase = PhaseButtonMessage::decode(body);
        if (!g.phaseButtonIgnored(phase)) g.pressPhase(phase);
        return;
    }
    case GM::devDice:
    case GM::devSixes:
    case GM::advances:
        ResearchMessages::receive(kind, body, g);
        return;
    case GM::buyUnit:
        PurchaseRecord::decode(body, g).apply(g);
        ui.refreshMoneyCanv();
        return;
    case GM::pieceMove:
        pieceMove(g, sender, body);
        return;
    case GM::undo: {
        NiceMemoryBlock block(body);
        g.restore(block, true);
        return;
    }
    case GM::intendedMove:
        IntendedMove::decode(body, g).apply();
        g.changed = true;
        ui.gameMessageApplied(kind);
        return;
    case GM::bombComplex: {
        const SpecialAttacks::Raid raid = SpecialAttacks::Raid::decode(body, g);
        SpecialAttacks::commit(raid, g);
        ui.gameMessageApplied(kind);
        SpecialAttack::begin(SpecialAttack::raid(raid));
        return;
    }
    case GM::rocketAttack: {
        const SpecialAttacks::RocketAttack attack = SpecialAttacks::RocketAttack::decode(body, g);
        SpecialAttacks::commit(attack, g);
        ui.gameMessageApplied(kind);
        SpecialAttack::begin(SpecialAttack::rocket(attack));
        return;
    }
    case GM::bombarder:
    case GM::diceResults:
    case GM::casualtyChoice:
    case GM::waiveSubWithdrawal:
    case GM::retreat:
    case GM::dismissOrReset:
        Battle::receive(kind, body, sender);
        return;
    case GM::strandedZone:
    case GM::selectFighter:
    case GM::killStrandedPlane:
        StrandedFighterMessages::receive(kind, body, g, sender);
        ui.drawMap(false, false);
        return;
    case GM::alertDismissed:
        SetupMessages::decodeEmpty(body);
        ui.alertDismissedByPeer();
        return;
    case GM::splitNewStack:
        SplitRecord::decode(body, g).apply(g);
        return;
    case GM::placeNewUnit: {
        const PlacementRecord placement = PlacementRecord::decode(body, g);
        const auto piece = placement.piece(g);
        placement.apply(g);
        ui.newUnitPlaced(piece);
        return;
    }
    case GM::restart:
        SetupMessages::decodeEmpty(body);
        g.restart();
        return;
    case GM::revert:
        g.revert(body);
        return;
    case GM::quit:
        // A peer's quit is told by the name the server lists, never by
        // text of its own; only this copy's own notice has lines.
        g.quitGame(false, sender ? sender->userName : QString::fromUtf8(body));
        return;
    default:
        throw ReadError("a kind of message that is not applied to a game");
    }
}

void movesEnded() {
    if (waitingMoves.isEmpty() || runScheduled) return;
    runScheduled = true;
    // Once the move that ended has quite ended: its tick is still running.
    QTimer::singleShot(0, [] {
        runScheduled = false;
        runWaitingMoves();
    });
}

void runWaitingMoves() {
    while (!waitingMoves.isEmpty() && !Unit::moveUnderWay()) {
        const WaitingMove next = waitingMoves.takeFirst();
        const auto& g = BrimholtGlobals::game;
        try {
            if (!g || g->status != GS::inProgress) throw ReadError("a move for a game that is not under way");
            startMove(*g, next.sender, next.body);
        } catch (const ReadError& e) {
            refuse(next.sender, GM::pieceMove, QString::fromUtf8(e.what()));
        }
    }
}

void dropWaitingMoves() { waitingMoves.clear(); }

bool movesWaiting() { return !waitingMoves.isEmpty(); }

} // namespace GameMessageApply
