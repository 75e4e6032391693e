/*
 * Screens incoming game messages and either applies them at once or queues them for a repeating
 * timer, which applies them in arrival order once nothing blocks. takesIn filters a message as it
 * arrives: it checks the strangers' share, repeated join requests, join replies nobody asked for,
 * each sender's backlog and freshness. queueGamerMsg then applies the message, queues it, or
 * interrupts the game first. Each queued message is judged for freshness again when its turn
 * comes. A tick serves, in order, an imperiled plane, the waiting game messages, the strangers'
 * messages and, only when no modal window or save is in the way, one alert. While localActions is
 * above zero nothing is applied, and the timer stops whenever all three queues are empty.
 */
#include "game/EventMgmtTimer.h"

#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "game/GameSetup.h"
#include "game/GamerProfile.h"
#include "game/MessageFreshness.h"
#include "game/MessageSender.h"
#include "game/NetworkingGlobals.h"
#include "pieces/AirUnit.h"

#include <QDeadlineTimer>
#include <algorithm>

// Once started, the timer ticks every periodMs until stop() is called.
EventMgmtTimer::EventMgmtTimer() : apply(GameMessageApply::receive) {
    setInterval(periodMs);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &EventMgmtTimer::Event_Action);
}

bool EventMgmtTimer::blocked() const { return localActions > 0 || BrimholtGlobals::ui().inputBlockerInFront(); }

bool EventMgmtTimer::modalOrSaving() const {
    return BrimholtGlobals::ui().frontWindowIsMovableModal() || StandardGlobals::alerting;
}

// The callers below leave the front window showing when this is true, instead of hiding it.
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
    // A message that looks stale now may be fresh by its turn, for instance after a waiting
    // message renews the iteration, so it is let in.
    if (game && game->status == GS::interrupted) return true;
    return std::any_of(gameMsgQueue.begin(), gameMsgQueue.end(), renewsIteration);
}

bool EventMgmtTimer::playersMayChangeFirst() const {
    return std::any_of(gameMsgQueue.begin(), gameMsgQueue.end(), bringsPlayer);
}

// imperiledPlane is not counted, so stopping here never drops a pending plane move; prepForPotshot
// restarts the timer anyway.
bool EventMgmtTimer::nothingWaits() const {
    return gameMsgQueue.isEmpty() && strangersQueue.isEmpty() && alertQueue.isEmpty();
}

bool EventMgmtTimer::fromStranger(const std::shared_ptr<GamerProfile>& sender) const {
    return MessageSender::isStranger(sender, BrimholtGlobals::game.get());
}

bool EventMgmtTimer::joinAskedTooSoon(const std::shared_ptr<GamerProfile>& sender) const {
    // One waiting is answered in its turn.
    if (std::any_of(gameMsgQueue.begin(), gameMsgQueue.end(),
                    [&](const GMRecord& r) { return r.ID == GM::joinRequest && r.sender == sender; }))
        return true;
    // Only a request that would be refused again: a seat freed since is offered.
    if (!GameSetup::refusesJoin(sender)) return false;
    const auto taken = joinTakenAt.find(sender);
    // This holds only within joinAnswerGapMs of the last refused request from the same sender.
    return taken != joinTakenAt.end() && QDeadlineTimer::current().deadline() - taken->second < joinAnswerGapMs;
}

bool EventMgmtTimer::pastCap(const std::shared_ptr<GamerProfile>& sender, qsizetype bodyBytes) const {
    auto [messages, bytes] = GameMessageApply::waitingMovesFrom(sender);
    for (const QList<GMRecord>* queue : {&gameMsgQueue, &strangersQueue})
        for (const GMRecord& r : *queue)
            if (r.sender == sender) {
                ++messages;
                bytes += r.msg.size();
            }
    // The count covers moves held by GameMessageApply plus both queues here. With nothing waiting,
    // the byte cap does not apply, so a single large first message still passes on to the later
    // checks.
    return messages >= mostWaitingPerUser || (messages > 0 && bytes + bodyBytes > mostWaitingBytesPerUser);
}

bool EventMgmtTimer::takesIn(const std::shared_ptr<GamerProfile>& sender, int kind, std::optional<uint16_t> iteration,
                             qsizetype bodyBytes) {
    if (fromStranger(sender) && !strangerShare.admits(sender, QDeadlineTimer::current().deadline())) {
        MessageFreshness::logDropped(sender, kind, "its sender plays no part in the game and sent more than its share");
        return false;
    }
    if (sender && kind == GM::joinRequest && joinAskedTooSoon(sender)) {
        MessageFreshness::logDropped(sender, kind, "its sender asked a moment ago");
        return false;
    }
    // A join reply is only accepted from a sender this copy asked to join.
    if (kind == GM::joinReply && !GameSetup::awaitsJoinReply(sender)) {
        MessageFreshness::logDropped(sender, kind, "this copy did not ask its sender to join");
        return false;
    }
    if (sender && pastCap(sender, bodyBytes)) {
        GameMessageApply::refuse(sender, kind, "too much from its sender waits here");
        return false;
    }
    using MessageFreshness::Verdict;
    const Verdict verdict = MessageFreshness::judge(BrimholtGlobals::game.get(), sender, kind, iteration,
                                                    MessageFreshness::Moment::arriving);
    switch (verdict) {
    case Verdict::fresh:
        return true;
    case Verdict::noGame:
    case Verdict::notAPlayer:
        // A queued message may bring in a player or a game before this one's turn, so it is let in
        // and judged again then.
        if (playersMayChangeFirst()) return true;
        break;
    case Verdict::interrupted:
    case Verdict::otherIteration:
        if (gameMayChangeFirst()) return true;
        break;
    // A message meeting a game that is ending is always dropped.
    case Verdict::gameEnding:
        break;
    }
    MessageFreshness::logDropped(sender, kind, verdict);
    return false;
}

bool EventMgmtTimer::outOfDate(const GMRecord& record) const {
    // The game may have changed while the message waited, so freshness is judged again at its
    // turn.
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
    // A timer that is already running is left alone, so repeated calls do not restart its
    // interval.
    if (!isActive()) start();
}

void EventMgmtTimer::endLocalAction() {
    // The guard keeps an unmatched call from driving the count below zero.
    if (localActions > 0) --localActions;
    // What came in meanwhile is taken up on the next tick.
    if (localActions == 0 && !nothingWaits()) run();
}

void EventMgmtTimer::queueGamerMsg(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body,
                                   std::optional<uint16_t> iteration) {
    // A refusal changes nothing here, so nothing need wait for it.
    if (sender && kind == GM::joinRequest && GameSetup::refusesJoin(sender)) {
        // Entries of users who have left are pruned first, so the map holds only senders still
        // present.
        std::erase_if(joinTakenAt, [](const auto& entry) { return entry.first.expired(); });
        joinTakenAt[sender] = QDeadlineTimer::current().deadline();
        // The refusal is applied at once, even with other messages waiting.
        applyUnlessOutOfDate(GMRecord(sender, kind, body, iteration));
        return;
    }
    if (fromStranger(sender)) {
        // A stranger's message goes through directly only when nothing is queued ahead of it,
        // which keeps the arrival order.
        if (!blocked() && gameMsgQueue.isEmpty() && strangersQueue.isEmpty()) {
            applyUnlessOutOfDate(GMRecord(sender, kind, body, iteration));
            return;
        }
        strangersQueue.append(GMRecord(sender, kind, body, iteration));
        run();
        return;
    }
    GameUi& ui = BrimholtGlobals::ui();
    bool interrupts = false;
    const MessageKind* row = messageKind(kind);
    // A kind with no table row interrupts nothing.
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
        // The game is marked interrupted at once, so messages judged after this one meet the
        // interrupted state.
        if (const auto& game = BrimholtGlobals::game; game && game->status != GS::notStarted) {
            game->setStatus(GS::interrupted);
            if (kind == GM::quit) game->aborting = true;
        }
    }
    GMRecord record(sender, kind, body, iteration);
    const bool isBlocked = blocked();
    // Anything else is queued, so that it never overtakes a message already waiting.
    if (!isBlocked && !interrupts && gameMsgQueue.isEmpty()) {
        applyUnlessOutOfDate(record);
        return;
    }
    // The front window is not hidden while blocked; the message then waits like the others.
    if (interrupts && !isBlocked && !quitException(kind)) ui.hideFrontWindow();
    gameMsgQueue.append(std::move(record));
    run();
}

void EventMgmtTimer::Event_Action() {
    GameUi& ui = BrimholtGlobals::ui();
    if (imperiledPlane) {
        // The plane is moved out of the field before its move runs, so a tick nested inside
        // executeMove finds no plane.
        const std::shared_ptr<AirUnit> plane = std::move(imperiledPlane);
        imperiledPlane.reset();
        if (nothingWaits()) stop();
        plane->executeMove(std::nullopt, nullptr);
        return;
    }
    // While blocked, every queue waits, but the ticks keep coming.
    if (blocked()) return;
    if (!gameMsgQueue.isEmpty()) {
        applyWaitingGameMessages();
        return;
    }
    if (!strangersQueue.isEmpty()) {
        // Their share bounds what waits: all of it goes, until something
        // comes in the way or a game message comes in.
        do {
            const GMRecord next = strangersQueue.takeFirst();
            // The timer stops as the last message leaves; a message applied here can restart it
            // through run().
            if (nothingWaits()) stop();
            applyUnlessOutOfDate(next);
        } while (!strangersQueue.isEmpty() && gameMsgQueue.isEmpty() && !blocked() && !modalOrSaving());
        return;
    }
    if (modalOrSaving()) return; // alerts wait for the modal window to go
    // The timer stops before the alert shows, and the line below restarts it only if more alerts
    // remain.
    stop();
    if (alertQueue.isEmpty()) return;
    const AlertRecord alert = alertQueue.first();
    ui.gameAlertNotify(alert.msg, alert.explanation, alert.recip);
    // A message that came in meanwhile may have emptied the queue.
    if (!alertQueue.isEmpty()) alertQueue.removeFirst();
    if (!alertQueue.isEmpty()) run();
}

void EventMgmtTimer::applyWaitingGameMessages() {
    // Under a modal window or the save dialog, one message a tick, and one
    // that interrupts waits with the window put aside; with nothing in the
    // way, every message that waits, until something comes in the way.
    do {
        const bool modal = modalOrSaving();
        const int kind = gameMsgQueue.first().ID;
        // When the message at the head interrupts, it stays first and the modal window is put
        // aside, so a later tick can apply it.
        if (modal && interruptsWait(kind)) {
            if (!quitException(kind)) BrimholtGlobals::ui().hideFrontWindow();
            return;
        }
        // Taken out before it is applied, so a nested tick never applies it twice.
        const GMRecord next = gameMsgQueue.takeFirst();
        if (nothingWaits()) stop();
        applyUnlessOutOfDate(next);
        // Under a modal window or a save, only one message is applied per tick.
        if (modal) return;
    } while (!gameMsgQueue.isEmpty() && !blocked() && !modalOrSaving());
}

void EventMgmtTimer::notify(const QString& msg, const QString& explanation, int recip) {
    alertQueue.append(AlertRecord(msg, explanation, recip));
    // Only the first alert starts the timer; later ones join a queue that is already being served.
    if (alertQueue.size() == 1) run();
}

void EventMgmtTimer::prepForPotshot(const std::shared_ptr<AirUnit>& plane) {
    // The front window is hidden and the plane's move runs on the next tick, ahead of every queue.
    BrimholtGlobals::ui().hideFrontWindow();
    imperiledPlane = plane;
    run();
}
