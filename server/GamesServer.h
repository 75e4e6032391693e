#pragma once
// The games server: lists the users online and relays game messages between
// them. It speaks first (SM::hello), takes a log-in "appID,name", answers
// with the server id it gives the user and sends everyone the user list
// again after every log-in, leaving and title change; it relays envelopes
// unchanged and in order, and answers pings at once.
//
// A connection that breaks the protocol is closed: a bad frame, a name the
// server does not take or one already online, anything before the log-in but
// the log-in, a ping and a title (which is ignored), a relay whose sender is
// not the connection's own user (no one speaks for another), a kind a client
// never sends, or output it will not read.
//
// Strangers cannot exhaust it: before the log-in a connection may send only
// frames as short as a log-in or a title, and must log in within a deadline;
// output waiting to go out is capped per connection and in all, unfinished
// frames in all; connections
// are capped in all and per address, and the excess is closed at once.
#include "wire/GamesServerFrame.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <map>
#include <memory>
#include <set>

class QTcpSocket;

struct ServerSettings {
    QHostAddress address = QHostAddress::Any;
    uint16_t port = Wire::defaultPort;
    // Bytes waiting to go out to one client before it is dropped: room for
    // two of the largest messages.
    int64_t maxOutput = 2 * Wire::maxFrameLength + 1024 * 1024;
    // Bytes waiting to go out to all clients together; past it the client
    // with the most waiting is dropped. Above one client's cap, so the
    // largest message reaches a client that reads while others lag.
    int64_t maxTotalOutput = 4 * Wire::maxFrameLength;
    // Bytes of unfinished frames held for all clients together; past it the
    // client holding most is dropped. Logging in costs a stranger nothing, so
    // this is what bounds frames begun and never finished.
    int64_t maxTotalInput = 4 * Wire::maxFrameLength;
    // Connections at once, in all and from one address.
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 20;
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

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        Wire::FrameReader reader;
        QString address;
        QByteArray serverID; // empty until logged in
        int appID = 0;
        QByteArray userName;
        QByteArray title;
        int number = 0;
        int64_t queued = 0; // bytes written to the socket and not yet sent on
        int64_t held = 0;   // bytes of an unfinished frame, as counted in heldInput
        int64_t listSent = 0; // the version of the user list it was last sent
    };

    void accept();
    void readFrom(Client& client);
    void handle(Client& client, const Wire::Frame& frame);
    void relay(Client& client, const QByteArray& envelope);
    void send(Client& client, int kind, const QByteArray& body);
    // Writes, to go out at the end of the event being handled (sendWritten);
    // false when this dropped the client.
    bool write(Client& client, const QByteArray& bytes, const QByteArray& more = QByteArray());
    void sendWritten();
    void refuse(Client& client, const QString& why);
    void gone(QTcpSocket* socket);
    void userListChanged();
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
    std::set<QByteArray> namesOnline;
    std::map<int, Client*> loggedInOrder; // by connection number: the user list's order
    std::map<QString, int> connectionsFrom;
    int64_t queuedOutput = 0; // all clients' queued together
    int64_t heldInput = 0;    // all clients' held together
    std::set<QTcpSocket*> written; // connections written to and not yet sent on
    // Every change of the user list in one turn of the event loop is sent
    // as one list.
    QTimer userListDue;
    int64_t listVersion = 0; // counts the changes
    QByteArray listFrame;    // the newest list, framed, once per version
    int64_t listFrameVersion = -1;
    int nextNumber = 1;
};
