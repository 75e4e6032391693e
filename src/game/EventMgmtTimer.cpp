#include "game/EventMgmtTimer.h"

#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "game/GamerProfile.h"
#include "game/MessageFreshness.h"
#include "game/NetworkingGlobals.h"
#include "pieces/AirUnit.h"

#include <algorithm>

EventMgmtTimer::EventMgmtTimer() : apply(GameMessageApply::receive) {
    setInterval(periodMs);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &EventMgmtTimer::Event_Action);
}

bool EventMgmtTimer::blocked() const { return localActions > 0 || BrimholtGlobals::ui().inputBlockerInFront(); }

bool EventMgmtTimer::modalOrSaving() const {
    return BrimholtGlobals::ui().frontWindowIsMovableModal() || StandardGlobals::alerting;
}

bool EventMgmtTimer::quitException(int kind) const {
    const auto& game = BrimholtGlobals::game;
    return kind == GM::quit && NetworkingGlobals::user && NetworkingGlobals::user->isHosting && game && game->changed;
}

namespace {
bool renewsIteration(const GMRecord& r) {
    const MessageKind* row = messageKind(r.ID);
    return row && row->renewsIteration;
}
bool bringsPlayer(const GMRecord& r) {
    const MessageKind* row = messageKind(r.ID);
    return row && row->bringsPlayer;
}
} // namespace

bool EventMgmtTimer::gameMayChangeFirst() const {
    const auto& game = BrimholtGlobals::game;
    if (game && game->status == GS::interrupted) return true;
    return std::any_of(gameMsgQueue.begin(), gameMsgQueue.end(), renewsIteration);
}

bool EventMgmtTimer::playersMayChangeFirst() const {
    return std::any_of(gameMsgQueue.begin(), gameMsgQueue.end(), bringsPlayer);
}

bool EventMgmtTimer::takesIn(const std::shared_ptr<GamerProfile>& sender, int kind, std::optional<uint16_t> iteration) const {
    using MessageFreshness::Verdict;
    const Verdict verdict = MessageFreshness::judge(BrimholtGlobals::game.get(), sender, kind, iteration,
                                                    MessageFreshness::Moment::arriving);
    switch (verdict) {
    case Verdict::fresh:
        return true;
    case Verdict::noGame:
    case Verdict::notAPlayer:
        if (playersMayChangeFirst()) return true;
        break;
    case Verdict::interrupted:
    case Verdict::otherIteration:
        if (gameMayChangeFirst()) return true;
        break;
    case Verdict::gameEnding:
        break;
    }
    MessageFreshness::logDropped(sender, kind, verdict);
    return false;
}

bool EventMgmtTimer::outOfDate(const GMRecord& record) const {
    const MessageFreshness::Verdict verdict = MessageFreshness::judge(
        BrimholtGlobals::game.get(), record.sender, record.ID, record.iteration, MessageFreshness::Moment::atItsTurn);
    if (verdict == MessageFreshness::Verdict::fresh) return false;
    MessageFreshness::logDropped(record.sender, record.ID, verdict);
    return true;
}

void EventMgmtTimer::applyUnlessOutOfDate(const GMRecord& record) {
    if (outOfDate(record)) return;
    apply(record.sender, record.ID, record.msg);
}

void EventMgmtTimer::run() {
    if (!isActive()) start();
}

void EventMgmtTimer::endLocalAction() {
    if (localActions > 0) --localActions;
    // What came in meanwhile is taken up on the next tick.
    if (localActions == 0 && (!gameMsgQueue.isEmpty() || !alertQueue.isEmpty())) run();
}

void EventMgmtTimer::queueGamerMsg(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body,
                                   std::optional<uint16_t> iteration) {
    GameUi& ui = BrimholtGlobals::ui();
    bool interrupts = false;
    const MessageKind* row = messageKind(kind);
    const Interrupts effect = row ? row->interrupts : Interrupts::none;
    if (effect == Interrupts::dropsAlerts) {
        alertQueue.clear();
        interrupts = ui.frontWindowIsMovableModal();
    } else if (effect == Interrupts::dropsEverything) {
        alertQueue.clear();
        // The lobby's messages and chat stay: a launch still waiting comes first.
        gameMsgQueue.removeIf([](const GMRecord& waiting) {
            const MessageKind* row = messageKind(waiting.ID);
            return !row || (row->appliedBy != AppliedBy::lobby && row->appliedBy != AppliedBy::chat);
        });
        interrupts = modalOrSaving();
        if (const auto& game = BrimholtGlobals::game; game && game->status != GS::notStarted) {
            game->status = GS::interrupted;
            if (kind == GM::quit) game->aborting = true;
        }
    }
    GMRecord record(sender, kind, body, iteration);
    const bool isBlocked = blocked();
    if (!isBlocked && !interrupts && gameMsgQueue.isEmpty()) {
        applyUnlessOutOfDate(record);
        return;
    }
    if (interrupts && !isBlocked && !quitException(kind)) ui.hideFrontWindow();
    gameMsgQueue.append(std::move(record));
    run();
}

void EventMgmtTimer::Event_Action() {
    GameUi& ui = BrimholtGlobals::ui();
    if (imperiledPlane) {
        const std::shared_ptr<AirUnit> plane = std::move(imperiledPlane);
        imperiledPlane.reset();
        if (gameMsgQueue.isEmpty() && alertQueue.isEmpty()) stop();
        plane->executeMove(std::nullopt, nullptr);
        return;
    }
    if (blocked()) return;
    if (modalOrSaving()) {
        if (gameMsgQueue.isEmpty()) return;
        const int kind = gameMsgQueue.first().ID;
        if (interruptsWait(kind)) {
            if (!quitException(kind)) ui.hideFrontWindow();
            return;
        }
    }
    if (!gameMsgQueue.isEmpty()) {
        // Taken out before it is applied, so a nested tick never applies it twice.
        const GMRecord next = gameMsgQueue.takeFirst();
        if (gameMsgQueue.isEmpty() && alertQueue.isEmpty()) stop();
        applyUnlessOutOfDate(next);
        return;
    }
    stop();
    if (alertQueue.isEmpty()) return;
    const AlertRecord alert = alertQueue.first();
    ui.gameAlertNotify(alert.msg, alert.explanation, alert.recip);
    // A message that came in meanwhile may have emptied the queue.
    if (!alertQueue.isEmpty()) alertQueue.removeFirst();
    if (!alertQueue.isEmpty()) run();
}

void EventMgmtTimer::notify(const QString& msg, const QString& explanation, int recip) {
    alertQueue.append(AlertRecord(msg, explanation, recip));
    if (alertQueue.size() == 1) run();
}

void EventMgmtTimer::prepForPotshot(const std::shared_ptr<AirUnit>& plane) {
    BrimholtGlobals::ui().hideFrontWindow();
    imperiledPlane = plane;
    run();
}
