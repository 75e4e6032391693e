#pragma once
// The games server's rules, with no socket and no clock: who is read, what
// is written to whom and in what order, who waits, who is judged and who is
// dropped. The shell (GamesServer) feeds it events (a connection opened; it
// sent these bytes; its socket took so many of those written to it; it
// closed; the time is now) and carries out the actions it answers with
// (write these bytes; read this connection again; close it; log a line).
// Time is milliseconds of a steady clock, given with every event; the
// simulation (tests/server) runs it on a virtual one.
//
// The rule everywhere: the server loses no message. A relay is delivered
// whole and in order, or its sender is held back, or a connection is closed
// with a line in the log saying why; the relays dropped are a stranger's
// past a player's strangers' share, and an answer longer than the floor
// reads in a second, far past any a copy writes, which no copy takes. A user is held back only for its own
// bytes beyond its own budget, or the answers it asked for beyond it, and
// judged slow, stalled or dropped only for what it does not read itself.
// What waits for a user counts against one user alone:
//
// - a copy's automatic answer to its own relays (an acknowledgement, a
//   join's reply), within the exchange one of its relays still waiting for
//   an answer opened, the server's own messages to it, and the strangers'
//   relays waiting for it, with the lines that tell it of them (their lane
//   is bounded): against the recipient, always;
// - any other relay: against its sender while the recipient reads at the
//   floor, against the recipient once it reads too slowly.
//
// A user is read no more while its own bytes reach its budget, while the
// answers it asked for and its exchanges still open reach half of it
// (answersMost), or past its rate; a recipient is dropped once what counts
// against it passes its cap, when it takes nothing for longer than its
// receive buffer's room now explains with relays waiting for it, when its
// peer answers nothing at all (not even the system's probes), or, if it
// holds most, when the server's memory for clients runs short. What answers
// may count against a user is what its relays still waiting for an answer
// asked for, each for a copy's wait, never credit banked: they never bring
// it near its cap. So an answer never holds back the user who gives it, and
// a relay that finds its recipient's strangers' lane full is dropped, never
// held, or takes the place of the newest relay of the stranger holding most
// there when its own sender would hold less.
//
// A user's strangers are all but the players it named (SM::gamePlayers): a
// copy names its set-up's members as soon as anyone is in it with it, and
// its game's players from the launch to the end. A user in no set-up is a
// stranger to none: each sender has a fair lane of its own to it.
//
// Protocol in docs/PROTOCOL.md: the log-in and its throttle, the user lists
// (UserListChanges), the fair lanes (RelayLanes), the strangers' lane and
// the log's budget (LogBudget).
#include "LogBudget.h"
#include "RelayLanes.h"
#include "ServerSettings.h"
#include "UserListChanges.h"
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

class RelayPolicy {
public:
    // A connection, by its number: given in order, never used again.
    using Id = int;

    struct Action {
        enum Kind {
            write,  // bytes, then more (a relay's envelope, passed on as it came), to the connection
            resume, // the connection may be read again: read what waits in its socket
            close,  // close it (after what was written to it, with flushFirst); it is forgotten here
            log     // a line for the log
        };
        Kind kind;
        Id id = 0;
        QByteArray bytes, more;
        bool flushFirst = false;
        QString text;
    };

    // What the system knows now of a connection's line to its peer. Asked
    // of the connections with something waiting for them or under way, at
    // the sweep.
    struct Line {
        // Bytes of those its socket took that the peer has not acknowledged.
        int64_t unacknowledged = 0;
        // The receive window the peer last advertised: the room its receive
        // buffer had then; -1 where the system does not tell.
        int64_t window = -1;
        // Since the peer last answered anything (an acknowledgement, an
        // answer to a probe of its shut window); -1 where the system does
        // not tell.
        int64_t quietMs = -1;
        // A probe of its window, or a resend, waits for the peer's answer.
        bool unanswered = false;
    };
    using LineOf = std::function<Line(Id)>;

    RelayPolicy(const ServerSettings& settings, LineOf lineOf);
    ~RelayPolicy();

    // A connection from the address given (as the log writes it, port and
    // all), whose caps count it by group (GamesServer::addressGroup). Its id,
    // or 0 when it is refused; a newcomer past a cap may take the place of an
    // anonymous connection, which is closed.
    Id opened(const QString& from, const QString& group, int64_t now);
    // The most that may be read from the connection now: 0 while it is held
    // back (its budget, its rate, a log-in waiting for its turn), never more
    // than readChunk. A connection read short is told when to read again
    // (Action::resume).
    int64_t readable(Id id, int64_t now);
    // Bytes read from the connection, at most readable().
    void received(Id id, const QByteArray& bytes, int64_t now);
    // Its socket took that many more of the bytes written to it.
    void taken(Id id, int64_t bytes, int64_t now);
    // The connection closed, or broke: it is forgotten.
    void closed(Id id, int64_t now);
    // No memory was to be had for what the connection sent: it alone goes.
    void noMemory(Id id, int64_t now);
    // The time is now: deadlines, the sweep, rates, lists, the log's summary.
    void tick(int64_t now);
    // When the next tick is due (at once, INT64_MIN, when the output in all
    // is to be judged once the system has taken what it can).
    int64_t nextTick() const;
    // The anonymous connection a newcomer from the group given would take
    // the place of, or 0: the shell reads what waits in its socket first, so
    // a log-in already sent is taken before the connection is judged.
    Id evictionCandidate(const QString& group) const;
    // The actions the events since the last call answered with, in order.
    std::vector<Action> takeActions();
    // Writes the summary of the lines left out of the log, if any wait.
    void flushLog();

    // The most read from one connection at a time: every connection is read
    // in turn, so one that sends a large message holds up no other.
    static constexpr int64_t readChunk = 64 * 1024;
    // Relays waiting for a recipient are written while its socket holds
    // (unsent) less than this, and the system keeps no more than about this
    // of them unsent besides (the shell's TCP_NOTSENT_LOWAT): small, so a
    // relay that comes later waits in the fair lanes, not behind a flood
    // already written, and the line is kept full all the same. While a
    // reader's window is shut and more waits, the system holds at least
    // this much unacknowledged: the line is full (judgeReading).
    static constexpr int64_t servedAhead = 16 * 1024;
    // A client that takes nothing for this long while relays wait for it
    // does not read. A reader whose receive buffer is full acknowledges
    // nothing until half of it is free and the system's probe of its window
    // (backing off, 0.2 s doubling) finds it open: 6.2 s for a buffer of
    // 256 KiB at the floor, 12.6 s for one of 512 KiB. A buffer the system
    // grew larger is explained by its room (roomMs): the floor's time to
    // read the largest window its peer advertised lately.
    static constexpr int64_t stallMs = 15'000;
    // A peer that has answered nothing (no acknowledgement, no answer to the
    // system's probes of its shut window or to its resends) for this long,
    // while a probe or a resend waits for its answer, has gone (its host
    // vanished without a word): its place is freed, whatever it read
    // before. A live peer answers a probe within its round trip; one waiting
    // this long more (answerGraceMs) is not coming. Where the system tells
    // nothing of answers, a peer that acknowledges nothing of what waits for
    // it for this long is freed. With nothing under way, the system's
    // keep-alive finds a vanished peer sooner.
    static constexpr int64_t silentMs = 30'000;
    static constexpr int64_t answerGraceMs = 3'000;
    static constexpr int64_t sweepMs = 500;
    // A piece of a user list: a dozen of the longest lines.
    static constexpr int64_t listPieceBytes = 4 * 1024;
    // What one exchange lets the recipient of a relay answer it with,
    // charged to its sender, whatever the relay's length: what its kind
    // asks a copy for, an acknowledgement (MessageKind::acked) and a reply
    // (asksReply, a join request's, with room), together at most this,
    // counted as they count against the asker, upkeep and all. The exchange
    // ends once it had them, or once a copy's wait for an answer
    // (Wire::answerWaitMs) has passed since the server read the relay: what
    // it did not use is gone. Only a copy's automatic answers
    // (MessageKind::answers) spend it, each from the oldest exchange of the
    // pair still open for its kind, and they open none. An answer past its
    // exchange is its sender's own relay; one whose frame is longer than
    // the floor reads in a second is no copy's and is dropped.
    static constexpr int64_t askedExtra = 4 * 1024;
    // A copy answers at once what it takes in: an exchange holds its asker
    // back (answersMost) only this long after it opened, and is spent, or
    // made room for by a newer, afterwards. So a user that others leave
    // unanswered is never held back for their silence, and one whose
    // relays ask for answers faster than it reads them is.
    static constexpr int64_t answerPromptMs = 500;

    // The old rule, put back for the simulation to show that it finds the
    // freeze: a stranger whose relay finds the strangers' lane past its
    // budget is held until there is room, instead of the relay dropped.
    bool holdStrangersAtFullLane = false;

    // What the simulation checks, of a connection that is here.
    bool has(Id id) const { return byId.contains(id); }
    QByteArray serverID(Id id) const;
    // Read no more for its own sending (its budget or its rate).
    bool heldBack(Id id) const;
    bool slow(Id id) const;
    // Whether it was told of another ahead of its list, before a relay from
    // it: on the line such a line looks like a piece of the list.
    bool toldAheadOf(Id id, Id other) const;
    // What counts against it as a sender (its own relays waiting or under
    // way to recipients that read), and as a recipient.
    int64_t own(Id id) const;
    int64_t owed(Id id) const;
    int64_t unsent(Id id) const;
    int connections() const { return int(conns.size()); }
    // Memory held for what clients send, and the server's own output, of all.
    int64_t totalInput() const { return inputHeld; }
    int64_t totalOutput() const { return outputHeld; }

private:
    struct Conn;
    enum class Payer { server, sender, asker, stranger, orphan };

    Conn* find(Id id) const;
    Conn* byServerID(const QByteArray& id) const;
    void emitAction(Action a) { actions.push_back(std::move(a)); }

    // Events within the server.
    void takeFrames(Conn& c, int64_t now);
    void handle(Conn& c, const Wire::Frame& frame, int64_t now);
    void logIn(Conn& c, const Wire::Frame& frame, int64_t now);
    bool mayLogIn(const QString& group, int64_t now);
    void relay(Conn& c, const QByteArray& envelope, int64_t now);
    void relayFromStranger(Conn& recipient, Conn& sender, const QByteArray& envelope, int64_t now);
    // Drops the newest relay waiting in the recipient's strangers' lane of
    // the stranger holding most there, if that one holds more than the
    // amount given; false when none does.
    bool makeRoomForStranger(Conn& recipient, int64_t wouldHold, int64_t now);
    void setPlayers(Conn& c, const QByteArray& body, int64_t now);
    // The old rule: reads again the strangers held for room once there is.
    void releaseStrangers(Conn& r);
    bool stranger(const Conn& recipient, const Conn& sender) const;
    // Whether a relay from the sender, of a kind that answers (an
    // acknowledgement or not) or not, is an answer to the recipient, charged
    // to it: spent from the exchange it answers. A relay of a kind a copy
    // answers opens an exchange for the recipient to answer it with.
    struct Exchange;
    bool exchange(Conn& sender, Conn& recipient, const QByteArray& envelope, const Wire::RelayAddress& address, int64_t now);
    // Drops the asker's exchanges that the copy's wait has passed.
    void endExchanges(Conn& asker, int64_t now);
    // Counts the memory its exchanges take.
    void countExchanges(Conn& asker);
    // A user is read no more while the answers waiting for it, or under way
    // to it, and its exchanges opened within answerPromptMs, each whole,
    // reach this: it asks for no more than it reads, and no prompt answer is
    // its answerer's for want of an exchange the asker's sending outran. It
    // keeps this many bytes of exchanges open at most.
    int64_t answersMost() const { return std::min(settings.waitingBudget(), settings.maxOutput) / 2; }

    // Serving a recipient.
    void serve(Conn& r, int64_t now);
    void serveStrangers(Conn& r, int64_t now);
    void deliver(Conn& r, Conn& sender, const QByteArray& envelope, Payer payer, int64_t now);
    bool write(Conn& c, Payer payer, Id sender, const QByteArray& bytes, const QByteArray& more, int64_t now);
    void send(Conn& c, int kind, const QByteArray& body, int64_t now);

    // Accounts.
    // Counts bytes waiting for, or under way to, the recipient from the
    // sender, against whom the payer says.
    void chargeWaiting(Conn& r, Id sender, Payer payer, int64_t bytes);
    void chargeUnderWay(Conn& r, Id sender, Payer payer, int64_t bytes);
    void charge(Conn& r, Id sender, Payer payer, int64_t bytes);
    // Holds it back, or reads it again; given the time, logs a hold for the
    // answers it asked for.
    void recount(Conn& c, int64_t now = -1);
    void checkOwed(Conn& r, int64_t now);
    void checkMemory(int64_t now);
    void checkOutput(int64_t now);
    void setSlow(Conn& r, bool slow, int64_t now);
    void judgeReading(Conn& r, int64_t now);
    void sweep(int64_t now);
    void sweepSilent(int64_t now);
    int64_t roomMs(const Conn& c) const;
    bool blocked(const Conn& c) const;
    void readAgain(Conn& c);
    void settle(int64_t now);
    void wakeAt(Conn& c, int64_t at);
    void wake(Conn& c, int64_t now);

    // Closing.
    void refuse(Conn& c, const QString& why, int64_t now);
    void refuseWith(Conn& c, const QString& why, int kind, const QByteArray& body, int64_t now);
    void gone(Conn& c, int64_t now);
    const char* makeRoom(const QString& group, int64_t now);
    Conn* anonymousToClose(const QString& group) const;
    struct Group;
    void setAnonymous(Group& g, const QString& group, Id id, bool anonymousNow);

    // The user lists.
    void userListChanged(int64_t now);
    int64_t userListWait(int64_t now) const;
    void sendUserList(int64_t now);
    bool behind(const Conn& c) const;
    // Every place up to this one it has been told of by its list.
    int64_t knownPlace(const Conn& c) const;
    // Tells the recipient of a relay of the users it may name that it has
    // not been told of; false when that dropped the recipient.
    bool tellOfSender(Conn& r, const Conn& s, Payer payer, int64_t now);
    // What tellOfSender would write: its bytes, and what it tells from.
    int64_t tellOfSenderBytes(const Conn& r, const Conn& s) const;
    std::tuple<int64_t, int64_t, std::vector<int64_t>> toTellOfSender(const Conn& r, const Conn& s) const;
    // Sends the pieces of its list that its socket and its share allow,
    // beginning a pass where it may.
    void serveList(Conn& c, bool mayBegin, int64_t now);
    static Wire::ListedUser listedAs(const Conn& c);

    // The log.
    void log(const Conn& c, LogBudget::Kind kind, const QString& what, int64_t now, bool always = false);
    bool log(LogBudget::Share* share, LogBudget::Kind kind, const QString& line, int64_t now, bool always = false);
    void forgetIdleGroups(bool pastCap, int64_t now);

    ServerSettings settings;
    LineOf lineOf;
    std::map<Id, std::unique_ptr<Conn>> conns;
    // The same connections by id, for a lookup in constant time: conns keeps
    // the order of ids, which the passes over every connection follow.
    std::unordered_map<Id, Conn*> byId;
    // Connections gone during an event, kept until it is over: the code
    // handling it may still hold them (each knows it is dead).
    std::vector<std::unique_ptr<Conn>> graveyard;
    std::unordered_map<QByteArray, Id> idsByServerID;
    std::set<QString> namesOnline;   // by UserName::key
    std::map<Id, Conn*> loggedIn;    // the user list's order
    std::map<Id, Conn*> anonymous;   // oldest first
    std::deque<std::pair<int64_t, Id>> deadlines; // log-in deadlines, in the order of opening
    struct Group {
        int connections = 0, anonymous = 0;
        std::set<Id> anonymousIds; // oldest first
        LogBudget::Share logShare;
        double logIns = -1; // -1: a burst whole
        int64_t logInsAt = 0;
    };
    std::map<QString, Group> groups;
    // The groups by their anonymous connections, most last, and between
    // those holding as many, the one with the oldest last: (count, minus
    // the oldest's id, group).
    std::set<std::tuple<int, Id, QString>> groupsByAnonymous;
    int idleGroups = 0;
    Id nextId = 1;
    int64_t inputHeld = 0, outputHeld = 0;
    std::vector<Action> actions;
    std::set<Id> readDue;  // released: their frames are taken and they are read again
    std::set<Id> serveDue; // recipients with room in their sockets
    std::set<Id> watched;  // connections with relays waiting or under way: looked at each sweep
    std::set<Id> inFlight; // connections with anything under way: is it acknowledged?
    std::priority_queue<std::pair<int64_t, Id>, std::vector<std::pair<int64_t, Id>>, std::greater<>> wakes;
    int64_t sweepAt = 0;
    LogBudget logBudget;
    LogBudget::Share refusedShare;
    int64_t logSummaryAt = -1;
    // Changes of the user list that come close together go out as one list,
    // once the list has been still for a moment that grows with the changes
    // waiting, and never later than a bound after the first of them.
    UserListChanges userList;
    int64_t listDueAt = -1, firstChangeAt = 0, lastChangeAt = 0;
    int changesWaiting = 0;
    bool settling = false;
    bool outputCheckDue = false; // the server's output in all is past its cap

};
