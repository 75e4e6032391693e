#pragma once
// The games server: lists the users online and relays game messages between
// them. It speaks first (SM::hello), takes a log-in "appID,name", answers
// with the server id it gives the user and sends everyone the user list
// again after log-ins, leavings and title changes; it relays envelopes
// unchanged and in order, and answers pings at once.
//
// A connection that breaks the protocol is closed: a bad frame, a name the
// server does not take, anything before the log-in but the log-in, a ping
// and a title (which is ignored), a relay whose sender is not the
// connection's own user (no one speaks for another), a kind a client never
// sends, or output it will not read. A log-in under a name already online
// (whatever its case) is told so (SM::logInRefused) before the connection
// closes.
//
// No one is dropped for being sent more than it can take at once: a relay
// that finds no room in what may wait for its recipient, or for all clients
// together, waits with its sender, and nothing more is read from the sender
// until it has gone on. A sender fills no one faster than they read, and
// what the caps below judge is a client that does not read: one that takes
// nothing for a while of what waits for it while a relay waits for room
// behind it is dropped, and so are clients past a cap.
//
// Strangers cannot exhaust it: before the log-in a connection may send only
// frames as short as a log-in or a title, and must log in within a deadline;
// connections not logged in have a budget of their own, below the cap on all
// connections, and a newcomer beyond a cap takes the place of a stranger, so
// players are never locked out by connections that do not log in. Output
// waiting to go out is capped per connection and in all, unfinished frames in
// all; connections are capped in all and per address (an IPv6 /64 counting
// as one).
//
// No connection holds up the others: each turn of the event loop reads at
// most a chunk from each, and a large message passes on without being copied.
#include "wire/GamesServerFrame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTcpSocket;

struct ServerSettings {
    QHostAddress address = QHostAddress::Any;
    uint16_t port = Wire::defaultPort;
    // Bytes waiting to go out to one client before it is dropped: room for
    // two of the largest messages. Relays are held back short of it.
    int64_t maxOutput = 2 * Wire::maxFrameLength + 1024 * 1024;
    // Bytes waiting to go out to all clients together; past it the client
    // with the most waiting is dropped. Relays are held back short of it.
    // Above one client's cap, so the largest message reaches a client that
    // reads while others lag.
    int64_t maxTotalOutput = 4 * Wire::maxFrameLength;
    // Memory held for unfinished frames and relays held back, of all
    // clients together; past it the client holding most is dropped. Logging
    // in costs a stranger nothing, so this is what bounds frames begun and
    // never finished, and relays to those who read slowly.
    int64_t maxTotalInput = 4 * Wire::maxFrameLength;
    // Connections at once, in all and from one address (an IPv6 /64).
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 20;
    // Connections not yet logged in at once; 0 for half of maxConnections.
    int maxStrangers = 0;
    int strangerCap() const { return maxStrangers > 0 ? maxStrangers : std::max(1, maxConnections / 2); }
    // The time a new connection has to log in.
    int logInDeadlineMs = 10'000;
};

class GamesServer : public QObject {
    Q_OBJECT
public:
    explicit GamesServer(ServerSettings settings);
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
        int64_t queued = 0; // bytes written to the socket and not yet sent on
        int64_t held = 0;   // memory held for an unfinished frame, as counted in heldInput
        int64_t listSent = 0; // the version of the user list it was last sent
        // Held back: the relay it sent that waits for room at this recipient
        // (counted in held); nothing more is read from it meanwhile.
        Client* parkedOn = nullptr;
        QByteArray parkedRelay;
        int heldBackFor = 0; // senders held back for room at this recipient
        // What it has taken of what was sent to it: the bytes the system took
        // in all, of those the bytes its peer had acknowledged at the last look,
        // and the time since it last took any.
        int64_t taken = 0;
        int64_t acknowledged = 0;
        QElapsedTimer lastTaken;
        // The bytes per second it took over the last while its output
        // waited (-1 until known): from paceFrom acknowledged at paceSince.
        int64_t pace = -1;
        int64_t paceFrom = 0;
        QElapsedTimer paceSince;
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
    // The bytes a relay adds to what waits for its recipient (with the list
    // it is sent first), and whether that fits at the recipient and in all.
    int64_t relayBytes(const Client& recipient, const QByteArray& envelope);
    bool roomAt(const Client& recipient, int64_t bytes) const;
    bool roomInAll(int64_t bytes) const;
    void deliver(Client& recipient, const QByteArray& envelope);
    // Sends on the relays held back that now have room, in the order they
    // were held, and reads their senders again.
    void deliverParked();
    void scheduleDelivery();
    // Drops the clients in the way of the relays held back that do not read,
    // or, while a relay waits for room in all, read too slowly.
    void judgeStalled();
    void readAgainLater(Client& client);
    // Counts what the client holds of its input: its unfinished frame and the
    // relay it holds back.
    void countHeld(Client& client);
    void send(Client& client, int kind, const QByteArray& body);
    // Writes, to go out at the end of the event being handled (sendWritten),
    // or at once with all written before it while the server's output is past
    // its cap; false when this dropped the client.
    bool write(Client& client, const QByteArray& bytes, const QByteArray& more = QByteArray());
    void sendWritten();
    void refuse(Client& client, const QString& why);
    // Tells the client why with one message, then closes once it has gone out.
    void refuseWith(Client& client, const QString& why, int kind, const QByteArray& body);
    void gone(QTcpSocket* socket);
    void userListChanged();
    void scheduleUserList();
    // Milliseconds until the list is due: still for a moment, or the bound
    // after the first change reached.
    int userListWait() const;
    void sendUserList();
    // Logged in, and not yet sent the newest list.
    bool behind(const Client& client) const;
    const QByteArray& userListFrame();
    void log(const Client& client, const QString& what) const;
    static void log(const QString& what);

    ServerSettings settings;
    QTcpServer server;
    // By socket, in the order of connection numbers through number.
    std::map<QTcpSocket*, std::unique_ptr<Client>> clients;
    std::map<QByteArray, Client*> byServerID;
    std::set<QString> namesOnline; // by nameKey
    std::map<int, Client*> loggedInOrder; // by connection number: the user list's order
    std::map<int, Client*> strangers;     // not logged in, by connection number: oldest first
    struct Group {
        int connections = 0, strangers = 0;
    };
    std::map<QString, Group> groups; // by address group
    int64_t queuedOutput = 0; // all clients' queued together
    int64_t heldInput = 0;    // all clients' held together
    std::set<QTcpSocket*> written; // connections written to and not yet sent on
    std::deque<Client*> parked;    // senders held back, in the order they were
    bool deliveryDue = false;      // a look at them is posted
    bool waitingForAll = false;    // the first that has room at its recipient lacks it in all
    QTimer stallCheck;             // runs while any sender is held back
    // Changes of the user list that come close together go out as one
    // list, once the list has been still for a moment that grows with the
    // changes waiting, and never later than a bound after the first of them:
    // a crowd logging in is sent the list of everyone once, not a list per
    // arrival.
    QTimer userListDue;
    QElapsedTimer firstChangeWaiting, lastChange;
    int changesWaiting = 0;
    int64_t listVersion = 0; // counts the changes
    QByteArray listFrame;    // the newest list, framed, once per version
    int64_t listFrameVersion = -1;
    int nextNumber = 1;
};
