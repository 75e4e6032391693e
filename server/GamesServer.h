#pragma once
// The games server: lists the users online and relays game messages between
// them. It speaks first (SM::hello), takes a log-in "appID,name", answers
// with the server id it gives the user and tells everyone of log-ins,
// leavings and title changes; it relays envelopes
// unchanged and in order, and answers pings at once. A newcomer is sent the
// whole list, and everyone is told of each change after as a line of its own
// (SM::userChanges), so a change costs a line for each user told of it, and
// a user who came and went unheard of costs nothing (UserListChanges).
//
// A connection that breaks the protocol is closed: a bad frame, a name the
// server does not take, anything before the log-in but the log-in, a ping
// and a title (which is ignored), a relay whose sender is not the
// connection's own user (no one speaks for another), a kind a client never
// sends, or output it will not read. A log-in under a name already online,
// or one that shows like it in any case, is told so (SM::logInRefused)
// before the connection closes.
//
// Each client pays for its own traffic alone. A relay goes on at once
// while little waits for its recipient; otherwise it waits at the recipient
// in its sender's lane, and the lanes are served by fair queueing
// (RelayLanes), one relay at a time, as the recipient takes what it is sent:
// a small message waits for the relay under way and about its own length
// from each other sender. What waits, or is under way to a recipient that
// reads, counts against its sender, and only a sender past its own budget is
// held back (nothing more is read from it until its relays have gone on), so
// it slows itself and no one else. What waits for a recipient that reads too
// slowly (less than a floor a second) counts against that recipient
// instead, and holds back no sender: a player's answers to a stranger that
// will not take them never stall the player's moves to others. A sender may
// relay only so many bytes a second, far above what a game sends, and past
// that it is read no further; no relay is longer than the largest message a
// game sends with room to spare. A client that takes nothing of what waits
// for it for a while, or reads too slowly for what waits for it, is dropped,
// and the senders held back on it are read again at once.
//
// A user in a launched game names its game's other players
// (SM::gamePlayers); to it anyone else is a stranger, relayed only short
// messages, all strangers' in one lane at a small rate, held back at their
// end while that lane is full, and never counted against the player.
//
// Strangers cannot exhaust it: before the log-in a connection may send only
// frames as short as a log-in or a title, and must log in within a deadline;
// connections not logged in have a budget of their own, below the cap on all
// connections, and a newcomer beyond a cap takes the place of a stranger, so
// players are never locked out by connections that do not log in; log-ins
// from one address are throttled beyond a burst of its connections. Output
// waiting to go out is capped per connection and in all, unfinished frames in
// all; connections are capped in all and per address (an IPv6 /64 counting
// as one).
//
// No connection holds up the others: each turn of the event loop reads at
// most a chunk from each, and a large message passes on without being copied.
#include "LogBudget.h"
#include "RelayLanes.h"
#include "UserListChanges.h"
#include "wire/GamesServerFrame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTcpSocket;

struct ServerSettings {
    QHostAddress address = QHostAddress::Any;
    uint16_t port = Wire::defaultPort;
    // The longest relay frame taken (its N). A client that sends a longer one
    // is closed.
    int64_t maxRelay = Wire::longestRelay;
    // What one sender's relays may hold waiting for their recipients or
    // under way to them before it is read no more; 0 for two of the longest
    // and 64 KiB.
    int64_t maxWaiting = 0;
    int64_t waitingBudget() const { return maxWaiting > 0 ? maxWaiting : 2 * maxRelay + 64 * 1024; }
    // Bytes one sender may relay a second, beyond a burst of its budget.
    int64_t maxRelayRate = 16LL * 1024 * 1024;
    // To a user that named the players of its game (SM::gamePlayers), anyone
    // else is a stranger: its relays up to this frame length are taken (the
    // longest chat or join request, with room) and longer ones dropped, and
    // all strangers' relays to that user share one lane served at
    // strangerRate, beyond a burst of strangerBudget. A stranger whose relay
    // finds the lane holding its budget is read no more until there is room.
    int64_t maxStrangerRelay = 8 * 1024;
    int64_t strangerRate = 8 * 1024;
    int64_t strangerBudget = 0; // 0 for two of the longest a stranger sends
    int64_t strangerLaneBudget() const { return strangerBudget > 0 ? strangerBudget : 2 * maxStrangerRelay; }
    // Bytes a second a client that has relays waiting for it must take to
    // count as reading them: below it, what waits for it counts against it
    // rather than its senders, and past maxOutput it is dropped.
    int64_t minReadRate = 32 * 1024;
    // The server's own messages (lists, replies) waiting for one client
    // before it is dropped, and for all clients together before the one with
    // the most waiting is dropped. The first also bounds what waits for a
    // client that reads too slowly.
    int64_t maxOutput = 8LL * 1024 * 1024;
    int64_t maxTotalOutput = 192LL * 1024 * 1024;
    // Memory held for what clients send, of all clients together: frames
    // begun and not finished, and relays waiting or under way, each with its
    // upkeep. Past it the client holding most is dropped: a sender for its
    // own relays, a client that reads too slowly for what waits for it. Logging in costs a stranger nothing, so
    // this bounds frames begun and never finished, and the budgets of many
    // senders together.
    int64_t maxTotalInput = 192LL * 1024 * 1024;
    // Connections at once, in all and from one address (an IPv6 /64).
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 20;
    // Connections not yet logged in at once; 0 for half of maxConnections.
    int maxStrangers = 0;
    int strangerCap() const { return maxStrangers > 0 ? maxStrangers : std::max(1, maxConnections / 2); }
    // The time a new connection has to log in.
    int logInDeadlineMs = 10'000;
    // Log-ins from one address (as the caps on connections count it) a
    // minute, beyond a burst of maxConnectionsPerAddress; a log-in past them
    // waits, within the deadline, until its address may log in again.
    int logInsPerMinute = 60;
    // How long after a line is left out of the log the summary of the lines
    // left out is written: at most one summary a period.
    int logSummaryMs = 60'000;
};

class GamesServer : public QObject {
    Q_OBJECT
public:
    explicit GamesServer(ServerSettings settings);
    // Writes the summary of the lines left out of the log, if any wait.
    ~GamesServer() override;
    bool listen();
    QString errorString() const { return server.errorString(); }
    uint16_t port() const { return server.serverPort(); }
    // An address as the caps on connections count it: an IPv4 address (also
    // one written as IPv6) on its own, an IPv6 address by its /64, which one
    // subscriber gets whole.
    static QString addressGroup(const QHostAddress& address);
    // Handling an event of the receiver found no memory where the server's
    // own code could not catch it (the system's bytes taken in for a
    // connection): the client the receiver belongs to goes, as one whose
    // message finds no memory, and everyone else is served on.
    void noMemoryFor(QObject* receiver);

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        Wire::FrameReader reader;
        QString address;
        QString group; // the address as the caps count it
        QByteArray serverID; // empty until logged in
        int appID = 0;
        QByteArray userName;
        QString nameKey; // the name as names are compared (UserName::key): as it shows, in any case
        bool closing = false; // told why it is closed; nothing more is read
        QByteArray title;
        int number = 0;
        int64_t listSent = -1; // the version of the user list it was last told of; -1 before its first list
        mutable bool heard = false; // a line of it is in the log: how it ends goes in too
        Wire::Frame heldLogIn; // a log-in waiting until its address may log in (kind 0: none)

        // As a recipient. What was written to its socket, in order, with the
        // sender of each relay (0 for the server's own, -1 for a relay whose
        // sender has gone), until the system has taken it;
        // bytes written in all and taken of them.
        // A stranger's relay (to a recipient in a game it does not play in)
        // counts against its sender alone, whatever the recipient's reading.
        struct Outgoing {
            int sender;
            int64_t bytes;
            bool stranger = false;
        };
        std::deque<Outgoing> outgoing;
        int64_t pushed = 0;
        int64_t taken = 0;
        int64_t own = 0; // of what waits in its socket, the server's own
        int64_t orphans = 0; // of what waits in its socket, relays whose senders have gone
        RelayLanes lanes; // relays waiting for room in its socket
        // The other players of the game it plays (SM::gamePlayers); empty in
        // the lobby, where every sender is served alike.
        std::set<QByteArray> players;
        // Strangers' relays waiting for it, all in one lane in the order
        // they came, served at the strangers' rate; what they hold; the
        // senders read no more until the lane has room, first held first;
        // the rate's allowance; strangers' bytes in its socket.
        struct StrangerRelay {
            int sender;
            QByteArray envelope;
            int64_t cost;
        };
        std::deque<StrangerRelay> strangerLane;
        std::map<int, int> strangerRelaysOf; // by sender: its relays in the lane
        int64_t strangerHeld = 0;
        std::deque<int> strangersHeld;
        double strangerAllowance = 0;
        QElapsedTimer strangerAllowanceAt;
        bool strangerTimer = false;
        int64_t strangerOut = 0;
        // It reads too slowly for what waits for it: its lanes and the relays
        // under way to it count against it (backlog), not their senders.
        bool slow = false;
        int64_t backlog = 0;
        // Bytes of the floor it owes while relays wait for it (judgeReading),
        // and what its peer had acknowledged at the last look.
        double readDebt = 0;
        int64_t acknowledgedAtLook = -1; // none while nothing waits
        QElapsedTimer lookedAt;
        // Of what it has taken, the bytes its peer had acknowledged at the
        // last look, and the time since it last took any.
        int64_t acknowledged = 0;
        QElapsedTimer lastTaken;

        // As a sender. Its relays waiting in lanes and under way to
        // recipients that read, and what it holds of an unfinished frame:
        // all counted in heldInput.
        int64_t waiting = 0;
        int64_t underWay = 0;
        int64_t held = 0;
        std::set<Client*> waitingAt; // recipients with a lane of its relays
        bool heldBack = false;       // past its budget: not read meanwhile
        std::set<Client*> strangerAt; // recipients with its relays in their strangers' lane
        bool waitsForRoom = false;    // held until a strangers' lane has room
        // Bytes it may send now; it is read again once they are above 0.
        double allowance = 0;
        QElapsedTimer allowanceAt;
        bool rateTimer = false; // a read is due once the allowance is back
    };

    void accept();
    // Makes room for a newcomer from the address group by closing a
    // stranger where a cap is reached; why the newcomer is refused when no
    // stranger can give way.
    const char* makeRoom(const QString& group);
    // The stranger to close for a newcomer: the oldest of the group given,
    // or else the oldest of the group that holds most strangers.
    Client* strangerToClose(const QString& group = QString()) const;
    void readFrom(Client& client);
    void handle(Client& client, const Wire::Frame& frame);
    void relay(Client& client, const QByteArray& envelope);
    // The user names the other players of its game.
    void setPlayers(Client& client, const QByteArray& body);
    // Whether the sender's relays to the recipient go in its strangers'
    // lane: the recipient plays a game the sender does not, and no earlier
    // relay of the sender waits in its fair lanes (a sender's relays keep
    // their order).
    bool stranger(const Client& recipient, const Client& sender) const;
    void relayFromStranger(Client& recipient, Client& sender, const QByteArray& envelope);
    // Writes strangers' relays while the socket holds little and their rate
    // allows, and reads again the strangers held for room once there is.
    void serveStrangers(Client& recipient);
    void releaseStrangers(Client& recipient);
    // Writes a relay to its recipient's socket, with the list first when the
    // recipient has not yet been sent the newest.
    void deliver(Client& recipient, Client& sender, const QByteArray& envelope, bool fromStranger = false);
    // Writes the relays waiting for the recipient in turn while its socket
    // holds little.
    void serve(Client& recipient);
    void serveLater(Client& recipient);
    // What the system has taken of what was written to the client: the
    // server's own messages and the relays under way counted off.
    void countTaken(Client& client);
    // Whether the sender may be read: within its budget and its rate.
    bool mayRead(Client& client);
    // Calls act with the client in ms milliseconds, if it is still there,
    // and then sends what that wrote.
    void later(QTcpSocket* socket, int ms, std::function<void(Client&)> act);
    // Judges whether the client reads too slowly for what waits for it,
    // from what its peer acknowledged against the floor over time.
    void judgeReading(Client& client);
    // Moves what waits for the client, and what is under way to it, between
    // its senders' count and its own.
    void setSlow(Client& client, bool slow);
    // Counts bytes waiting for, or under way to, the recipient from the
    // sender: against the sender, or the recipient that reads too slowly.
    void charge(Client& recipient, Client& sender, int64_t bytes, bool underWay, bool fromStranger = false);
    void growAllowance(Client& client) const;
    // Counts what the client holds, and reads it again once it is back
    // within its budget.
    void countHeld(Client& client);
    void readAgainLater(Client& client);
    // Drops the clients that take nothing of the relays waiting for them.
    void judgeStalled();
    Client* numbered(int number) const;
    void send(Client& client, int kind, const QByteArray& body);
    // Writes, to go out at the end of the event being handled (sendWritten),
    // or at once with all written before it while the server's output is past
    // its cap; false when this dropped the client.
    // A relay's bytes are written for its sender, the server's own for none.
    bool write(Client& client, Client* sender, const QByteArray& bytes, const QByteArray& more = QByteArray(), bool fromStranger = false);
    void sendWritten();
    void refuse(Client& client, const QString& why);
    // Tells the client why with one message, then closes once it has gone out.
    void refuseWith(Client& client, const QString& why, int kind, const QByteArray& body);
    void gone(QTcpSocket* socket);
    // The users' lines changed (userList): the changes go out together.
    void userListChanged();
    static QByteArray serverIDOf(int number);
    static Wire::ListedUser listedAs(const Client& client);
    void scheduleUserList();
    // Milliseconds until the list is due: still for a moment, or the bound
    // after the first change reached.
    int userListWait() const;
    void sendUserList();
    // Logged in, and not yet sent the newest list.
    bool behind(const Client& client) const;
    // Tells the client of the users as they are now (userList.frameFor), if
    // anything it knows of changed; false when writing dropped it.
    bool bringUpToDate(Client& client);
    // Takes the log-in of the frame given now, or holds it (and the frames
    // after it) until its address may log in again.
    void logIn(Client& client, const Wire::Frame& frame);
    // Whether the address group may log in another user now; if so, counts it.
    bool mayLogIn(const QString& group);
    // Forgets the addresses with no connection whose log share and log-ins
    // have grown back whole, or the oldest of them past a cap.
    void forgetIdleGroups(bool pastCap);
    // A line about the client, within its share of the log unless it is
    // one of the few a connection has once (how it ended), and within the
    // log's budget.
    void log(const Client& client, LogBudget::Kind kind, const QString& what, bool always = false) const;
    // A line from the source given (none for the server's own), within the
    // log's budget; a line left out is summed in the next summary. Whether
    // it was written.
    bool log(LogBudget::Share* share, LogBudget::Kind kind, const QString& line, bool always = false) const;
    static void writeLog(const QString& line);

    ServerSettings settings;
    QTcpServer server;
    // By socket, in the order of connection numbers through number.
    std::map<QTcpSocket*, std::unique_ptr<Client>> clients;
    std::map<QByteArray, Client*> byServerID;
    std::set<QString> namesOnline; // by nameKey
    std::map<int, Client*> loggedInOrder; // by connection number: the user list's order
    std::map<int, Client*> strangers;     // not logged in, by connection number: oldest first
    // An address group's connections, and what it may still do: its
    // connections share one share of the log and one allowance of log-ins,
    // kept a while after the last has gone so that coming back renews
    // neither.
    struct Group {
        int connections = 0, strangers = 0;
        mutable LogBudget::Share logShare;
        double logIns = -1; // -1: a burst whole
        int64_t logInsAt = 0;
    };
    std::map<QString, Group> groups; // by address group
    int idleGroups = 0;              // of them, those with no connection
    std::set<QTcpSocket*> written; // connections written to and not yet sent on
    std::set<Client*> serveDue;    // recipients whose socket has drained
    std::map<int, Client*> byNumber;
    int64_t ownOutput = 0;         // all clients' own together
    int64_t heldInput = 0;         // all clients' held together
    QTimer stallCheck;             // looks at the clients with relays waiting
    // The log's budget, shared by everyone; the share of the connections
    // refused at once, of all addresses together; and the summary of the
    // lines left out, due a period after the first of them.
    mutable LogBudget logBudget;
    mutable LogBudget::Share refusedShare;
    mutable QTimer logSummary;
    QElapsedTimer clock;           // the log budgets' time
    // Changes of the user list that come close together go out as one
    // list, once the list has been still for a moment that grows with the
    // changes waiting, and never later than a bound after the first of them:
    // a crowd logging in is sent the list of everyone once, not a list per
    // arrival.
    QTimer userListDue;
    QElapsedTimer firstChangeWaiting, lastChange;
    int changesWaiting = 0;
    UserListChanges userList;
    int nextNumber = 1;
};
