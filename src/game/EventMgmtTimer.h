#pragma once
// The event queue: decides when an incoming game message is applied and when
// an alert from a background path is shown.
//
// A message is applied at once when nothing stands in the way; otherwise it
// waits, and a 500 ms tick takes up what waits: a held plane move first, then
// the game's messages (see below), then strangers' messages, then the oldest
// alert, one a tick. In the way are the
// input blocker (dice roll, pieces move), a movable-modal window or the save
// dialog, and this machine's own action while it waits for an
// acknowledgement: a message never runs in the middle of a local handler.
//
// The kinds that change the course of the game (the table's `interrupts`
// column: a raid, a rocket attack and a stranded plane's loss drop the waiting
// alerts; a restart, a revert and a quit drop the waiting game messages and
// alerts and interrupt a game under way) put a modal window aside. What the
// lobby applies (the set-up, the launch, chat) is never dropped: a launch
// still waiting comes before the revert that follows it.
//
// A game message that no longer fits the game here (game/MessageFreshness:
// sent for another position of the game, reaching a game interrupted by a
// restart, revert or quit or ending, for no game or from no player of it) is
// dropped, with a line in the log and no word to the player. It is judged as
// it arrives (takesIn), unless a launch, undo, restart or revert waits ahead
// of it (or has interrupted the game): then it is judged when its turn comes,
// so the host's first action after a revert that still waits here is kept,
// and taken once the revert is in. Likewise a message for a game not here
// yet, or from a player not in it yet, while a join's reply or a player's
// arrival waits ahead of it: the next player's arrival, announced while this
// copy still holds the host's answer to its own join. Every message is judged
// again at its turn.
//
// Waiting, the game's messages come first, and, with nothing modal in front,
// every one that waits is applied on the tick, in order, until something
// stands in the way again. A user who plays no part in the game launched here
// never holds one of them back: such a stranger has a small share of what
// this copy takes in (StrangerShare), and past it what it sends is refused
// as it comes, unacknowledged and unread beyond its envelope, with a line in
// the log within its budget (DropLog); a join request this copy can only
// refuse is answered as it arrives, whatever stands in the way (once a
// requester in joinAnswerGapMs; a repeat that would be refused again is
// dropped, one the set-up can now take is answered), and the stranger's
// other messages (chat, a late welcome to a game it hosts) wait behind all
// of the game's in a lane of their own. What one user may have waiting here
// is capped; past the cap what it sends is refused (GameMessageApply::refuse)
// until what waits has been applied, so no sender can make this copy hold
// more, or read less, whatever it sends. A player's message refused at the
// cap is a game action this copy has not applied, so, as for any game action
// of a player's it cannot apply, the game ends here with the alert that the
// copies no longer agree: only a copy far behind its game (256 messages or
// 16 MiB waiting from one player) meets it.
#include "game/StrangerShare.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AirUnit;
class GamerProfile;

// One waiting game message.
class GMRecord {
public:
    GMRecord(std::shared_ptr<GamerProfile> sender, int ID, QByteArray msg, std::optional<uint16_t> iteration = std::nullopt)
        : sender(std::move(sender)), ID(ID), msg(std::move(msg)), iteration(iteration) {}
    std::shared_ptr<GamerProfile> sender; // none for a message made on this machine
    int ID;
    QByteArray msg;                     // without the iteration
    std::optional<uint16_t> iteration; // a game action's, as it travelled
};

// One waiting alert.
class AlertRecord {
public:
    AlertRecord(QString msg, QString explanation, int recip)
        : msg(std::move(msg)), explanation(std::move(explanation)), recip(recip) {}
    QString msg;
    QString explanation;
    int recip; // the icon: -1 the logo, 0-4 a power's national symbol
};

class EventMgmtTimer : public QTimer {
    Q_OBJECT
public:
    static constexpr int periodMs = 500;
    // What one user may have waiting here: messages, and bytes (one message
    // always fits, however large). A player's game action past it ends the
    // game here (see above).
    static constexpr int mostWaitingPerUser = 256;
    static constexpr qint64 mostWaitingBytesPerUser = 16LL * 1024 * 1024;
    // A join request refused as it arrives: once a requester in this long.
    static constexpr int joinAnswerGapDefaultMs = 3000;
    static inline int joinAnswerGapMs = joinAnswerGapDefaultMs;

    EventMgmtTimer();

    // One tick (the timer calls it; tests call it by hand).
    void Event_Action();
    // Queues an alert, shown when no message waits and nothing modal is in front.
    void notify(const QString& msg, const QString& explanation, int recip);
    // Applies the message now or queues it; a game action comes with the
    // iteration it was sent for.
    void queueGamerMsg(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body,
                       std::optional<uint16_t> iteration = std::nullopt);
    // Judges a game message as it arrives: true when it is taken in
    // (acknowledged and queued); one that no longer fits is logged and
    // dropped, unless what waits ahead of it may yet make it fit. A
    // stranger's message past its share is refused first, a join request
    // asked again too soon that would be refused again is dropped, as is a
    // join reply this copy did not ask for, and a message past its sender's
    // cap refused.
    bool takesIn(const std::shared_ptr<GamerProfile>& sender, int kind, std::optional<uint16_t> iteration,
                 qsizetype bodyBytes = 0);
    // Whether the game may yet change before a message that comes in now is
    // applied: see above.
    bool gameMayChangeFirst() const;
    // Whether a join's reply (which makes the game here) or a player's
    // arrival waits, so that a message for a game not here yet, or from a
    // player not in it yet, is judged when its turn comes as well.
    bool playersMayChangeFirst() const;
    // Holds a plane's move until the next tick, the front window put aside.
    void prepForPotshot(const std::shared_ptr<AirUnit>& plane);

    // While this machine waits for an acknowledgement, messages wait.
    // Nested waits count.
    void beginLocalAction() { ++localActions; }
    void endLocalAction();

    // What a message is handed to when its time comes: the model's one door
    // (GameMessageApply::receive); tests of the queue alone put a recorder here.
    std::function<void(const std::shared_ptr<GamerProfile>&, int, const QByteArray&)> apply;

    QList<GMRecord> gameMsgQueue;
    // What users who play no part in the game launched here sent, behind
    // every game message.
    QList<GMRecord> strangersQueue;
    QList<AlertRecord> alertQueue;
    std::shared_ptr<AirUnit> imperiledPlane;

private:
    bool blocked() const;
    bool nothingWaits() const;
    bool fromStranger(const std::shared_ptr<GamerProfile>& sender) const;
    bool joinAskedTooSoon(const std::shared_ptr<GamerProfile>& sender) const;
    bool pastCap(const std::shared_ptr<GamerProfile>& sender, qsizetype bodyBytes) const;
    void applyWaitingGameMessages();
    bool modalOrSaving() const;
    bool quitException(int kind) const;
    bool outOfDate(const GMRecord& record) const;
    void applyUnlessOutOfDate(const GMRecord& record);
    void run();

    int localActions = 0;
    StrangerShare strangerShare;
    // When each requester was last refused as it asked (steady clock, ms).
    std::map<std::weak_ptr<GamerProfile>, int64_t, std::owner_less<>> joinTakenAt;
};
