#include "game/GameMessageApply.h"

#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"
#include "game/AlertDismissal.h"
#include "game/ChatText.h"
#include "game/DropLog.h"
#include "game/EventMgmtTimer.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GameSetup.h"
#include "game/GamerProfile.h"
#include "game/IntendedMoveRecord.h"
#include "game/MessageSender.h"
#include "game/NetworkingGlobals.h"
#include "game/Phases.h"
#include "game/PieceMoveRecord.h"
#include "game/Purchases.h"
#include "game/ReceivedAction.h"
#include "game/ResearchMessages.h"
#include "game/SpecialAttacks.h"
#include "game/StackingChoice.h"
#include "game/StrandedFighterMessages.h"
#include "pieces/Unit.h"
#include "wire/MessageFields.h"
#include "wire/PlainText.h"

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

// --- The receiving half of every kind applied to a game under way.

void undo(GameInstance& g, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    NiceMemoryBlock block(body);
    g.restore(block, true);
}


void restart(GameInstance& g, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    MessageFields::empty(body, "A restart");
    g.restart();
}

void revert(GameInstance& g, const std::shared_ptr<GamerProfile>&, const QByteArray& body) { g.revert(body); }

void quit(GameInstance& g, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body) {
    // A peer's quit is told by the name the server lists, never by text of
    // its own; only this copy's own notice has lines.
    g.quitGame(false, sender ? sender->userName : QString::fromUtf8(body));
}

// Each kind applied to a game, with the half that applies it: a function of
// the game, or a step of the battle on the board.
using ReceivedAction::Apply;

// A stranded fighter's message, applied and then shown on the map.
template <Apply apply>
void shownOnMap(GameInstance& g, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body) {
    apply(g, sender, body);
    BrimholtGlobals::ui().drawMap(false, false);
}
using BattleStep = void (Battle::*)(const QByteArray&, const std::shared_ptr<GamerProfile>&);
struct Handler {
    int kind;
    Apply apply = nullptr;
    BattleStep step = nullptr;
};

constexpr Handler handlers[] = {
    {.kind = GM::autoStackPref, .apply = StackingChoice::receive},
    {.kind = GM::phaseButton, .apply = Phases::receive},
    {.kind = GM::devDice, .apply = ResearchMessages::receiveDiceChange},
    {.kind = GM::devSixes, .apply = ResearchMessages::receiveBreakthroughs},
    {.kind = GM::advances, .apply = ResearchMessages::receiveAdvances},
    {.kind = GM::buyUnit, .apply = Purchases::receivePurchase},
    {.kind = GM::pieceMove, .apply = pieceMove},
    {.kind = GM::undo, .apply = undo},
    {.kind = GM::intendedMove, .apply = IntendedMove::receive},
    {.kind = GM::bombComplex, .apply = SpecialAttacks::receiveRaid},
    {.kind = GM::rocketAttack, .apply = SpecialAttacks::receiveRocket},
    {.kind = GM::bombarder, .step = &Battle::receiveBombarder},
    {.kind = GM::diceResults, .step = &Battle::receiveRoll},
    {.kind = GM::casualtyChoice, .step = &Battle::receiveCasualtyChoice},
    {.kind = GM::waiveSubWithdrawal, .step = &Battle::receiveWaiver},
    {.kind = GM::retreat, .step = &Battle::receiveRetreat},
    {.kind = GM::dismissOrReset, .step = &Battle::receiveDismissOrReset},
    {.kind = GM::strandedZone, .apply = shownOnMap<StrandedFighterMessages::receiveStrandedZone>},
    {.kind = GM::selectFighter, .apply = shownOnMap<StrandedFighterMessages::receiveSelectFighter>},
    {.kind = GM::killStrandedPlane, .apply = shownOnMap<StrandedFighterMessages::receiveLostFighter>},
    {.kind = GM::alertDismissed, .apply = AlertDismissal::receive},
    {.kind = GM::splitNewStack, .apply = Purchases::receiveSplit},
    {.kind = GM::placeNewUnit, .apply = Purchases::receivePlacement},
    {.kind = GM::restart, .apply = restart},
    {.kind = GM::revert, .apply = revert},
    {.kind = GM::quit, .apply = quit},
};

constexpr const Handler* handlerOf(int kind) {
    for (const Handler& h : handlers)
        if (h.kind == kind) return &h;
    return nullptr;
}

// Every kind the table says is applied to a game has exactly one handler, of
// one sort, and nothing else has one; a battle's steps carry the iteration.
constexpr bool everyGameKindHandled() {
    for (const MessageKind& row : messageKinds) {
        int found = 0;
        for (const Handler& h : handlers)
            if (h.kind == row.kind) {
                ++found;
                if ((h.apply == nullptr) == (h.step == nullptr)) return false;
                if (h.step && !row.gameAction) return false;
            }
        if (found != (row.appliedBy == AppliedBy::game ? 1 : 0)) return false;
    }
    return true;
}
static_assert(everyGameKindHandled(), "every kind applied to a game has one handler");

} // namespace

void refuse(const std::shared_ptr<GamerProfile>& sender, int kind, QByteArrayView why) {
    if (DropLog::allows(sender))
        qWarning().noquote() << "a" << kindName(kind) << "message from"
                             << (sender ? PlainText::forLog(sender->userName) : QStringLiteral("this copy"))
                             << "was refused:" << PlainText::forLog(why);
    // Only a message every copy applies alike, from a player of the game
    // (or made here), lets the copies drift apart when this one cannot apply
    // it: in a game under way (or interrupted by a restart or revert it
    // cannot follow) the game ends here. Chat, the set-up's messages and
    // anything from a user who does not play change nothing anywhere, so
    // they are dropped with the line above and the game goes on.
    const auto& g = BrimholtGlobals::game;
    const MessageKind* row = messageKind(kind);
    if (!row || row->appliedBy != AppliedBy::game) return;
    if (sender && !MessageSender::isPlayer(sender, g.get())) return;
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
        refuse(sender, kind, "the sender may not send it");
        return;
    }
    try {
        if (row->appliedBy == AppliedBy::chat) {
            if (!sender) throw ReadError("a chat message from no one");
            BrimholtGlobals::ui().chatReceived(sender, ChatText::decode(body));
            return;
        }
        if (row->appliedBy == AppliedBy::lobby) {
            GameSetup::receive(sender, kind, body);
            return;
        }
        if (!g) throw ReadError("a game message for no game");
        apply(*g, sender, kind, body);
    } catch (const ReadError& e) {
        refuse(sender, kind, e.what());
    }
}

void apply(GameInstance& g, const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body) {
    if (!g.takesGameMessage(kind)) throw ReadError("a game action for a game that is not under way");
    const Handler* handler = handlerOf(kind);
    if (!handler) throw ReadError("a kind of message that is not applied to a game");
    if (handler->apply) {
        handler->apply(g, sender, body);
        return;
    }
    // A battle message never opens a board of its own.
    Battle* battle = Battle::current();
    if (!battle) throw ReadError("A battle message came while no battle is on the board.");
    (battle->*handler->step)(body, sender);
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
            refuse(next.sender, GM::pieceMove, e.what());
        }
    }
}

void dropWaitingMoves() { waitingMoves.clear(); }

std::pair<int, qint64> waitingMovesFrom(const std::shared_ptr<GamerProfile>& sender) {
    std::pair<int, qint64> load{0, 0};
    for (const WaitingMove& move : waitingMoves)
        if (move.sender == sender) {
            ++load.first;
            load.second += move.body.size();
        }
    return load;
}

} // namespace GameMessageApply
