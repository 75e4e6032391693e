#pragma once
// The games server's sockets: it accepts connections, reads what they send
// and writes what they are sent, and leaves every decision to its
// RelayPolicy, which it tells what happens (a connection opened, sent bytes,
// had bytes taken by the system, closed; the time) and whose answers it
// carries out (write, read again, close, log). The rules are the policy's.
//
// Every connection costs the event loop the same small amount: no timer of
// its own (one timer drives the policy, one sweep looks at the sockets that
// need it), at most a chunk read from it in one turn, and at most a batch of
// newcomers accepted in one turn, so a flood of connections makes no turn
// long.
#include "RelayPolicy.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QTcpSocket;

class GamesServer : public QObject {
    Q_OBJECT
public:
    explicit GamesServer(ServerSettings settings);
    // Writes the summary of the lines left out of the log, if any wait.
    ~GamesServer() override;
    bool listen();
    QString errorString() const { return server.errorString(); }
    uint16_t port() const { return server.serverPort(); }
    // A peer whose host has gone without a word (no FIN, no reset) is given
    // up, and its place freed: with nothing under way to it, by the system
    // once keep-alive probes go unanswered (the first after keepAliveIdleS
    // of silence, then every keepAliveIntervalS, keepAliveProbes of them:
    // 25 s); with bytes under way, while keep-alive waits on the system's
    // retries for some 15 minutes, by the rules once it has answered nothing
    // (not even the system's resends and probes of its window) for
    // RelayPolicy::silentMs, a resend or probe waiting answerGraceMs for its
    // answer. (The system's own limit on
    // unacknowledged bytes, TCP_USER_TIMEOUT, is not used: it also counts
    // the time a small receive window keeps the line shut to a peer that
    // reads, and gives that peer up.)
    static constexpr int keepAliveIdleS = 10;
    static constexpr int keepAliveIntervalS = 5;
    static constexpr int keepAliveProbes = 3;
    static_assert((keepAliveIdleS + keepAliveIntervalS * keepAliveProbes) * 1000 + RelayPolicy::silentMs + RelayPolicy::answerGraceMs < 60'000);
    // The most anonymous connections read before a newcomer is let in, each
    // as the one it would take the place of until the one before logged in.
    static constexpr int evictionReads = 8;
    // An address as the caps on connections count it: an IPv4 address (also
    // one written as IPv6) on its own, an IPv6 address by its /64, which one
    // subscriber gets whole.
    static QString addressGroup(const QHostAddress& address);
    // Handling an event of the receiver found no memory where the server's
    // own code could not catch it (the system's bytes taken in for a
    // connection): the client the receiver belongs to goes, as one whose
    // message finds no memory, and everyone else is served on.
    void noMemoryFor(QObject* receiver);
    // What the system knows now of a connected TCP socket's line to its
    // peer (RelayPolicy::Line): on Linux, the bytes it holds unacknowledged
    // (SIOCOUTQ) and, from TCP_INFO, the window the peer last advertised,
    // how long since the peer last answered anything, and whether a probe
    // of its window or a resend waits for an answer; elsewhere, nothing
    // (the rules then judge a peer by what it acknowledges alone).
    static RelayPolicy::Line lineOfSocket(int fd);

private:
    using Id = RelayPolicy::Id;
    struct Link {
        QTcpSocket* socket = nullptr;
        // Bytes written to the socket, and of them those the policy was told
        // the system took.
        int64_t written = 0;
        int64_t taken = 0;
        bool readQueued = false;
    };

    int64_t now() const { return clock.elapsed(); }
    Link* find(Id id);
    void acceptLater();
    void accept();
    // Reads what waits from the anonymous connections a newcomer from the
    // group would take the place of, before the policy judges them.
    void readBeforeEviction(const QString& group);
    void readWaiting(Id id);
    void readFrom(Id id);
    void readLater(Link& link, Id id);
    void readQueued();
    // Hands the system at once what every socket holds that it takes.
    void passAllOn();
    // Tells the policy what the system took of what was written to the
    // connection since it was last told.
    void countTaken(Id id);
    void closed(QTcpSocket* socket);
    // Forgets the connection's socket (the policy has forgotten it); the
    // socket itself is left to the caller.
    QTcpSocket* unmap(Id id);
    void sweep();
    RelayPolicy::Line lineOf(Id id);

    // Carries out what the policy answered, sends what that wrote and arms
    // the timer for the policy's next tick: the end of every event.
    void finish();
    void carryOut();
    void close(Id id, bool flushFirst);
    static void writeLog(const QString& line);

    ServerSettings settings;
    QTcpServer server;
    RelayPolicy policy;
    QElapsedTimer clock;
    std::unordered_map<Id, Link> links;
    std::unordered_map<QTcpSocket*, Id> ids;
    // Events handled within another (a socket telling of bytes sent while
    // the server flushes it) leave the actions to the outer one.
    int depth = 0;
    bool acceptDue = false;
    std::vector<Id> readsDue; // read on the next turn, each once
    std::unordered_set<QTcpSocket*> written; // sent on at the end of the event
    // Sockets with bytes the server has not read: a full read buffer stops
    // Qt reading, and with it seeing the peer close, so the sweep looks.
    std::unordered_set<QTcpSocket*> unread;
    // Sockets closing once what was written to them has gone, in the order
    // they close, each with the time it is aborted at if it has not.
    std::deque<std::pair<int64_t, QPointer<QTcpSocket>>> lingering;
    QTimer tick;
    int64_t tickAt = 0;
    QTimer sweeper;
};
