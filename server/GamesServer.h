#pragma once
// The games server: lists the users online and relays game messages between
// them. It speaks first (SM::hello), takes a log-in "appID,name", answers
// with the server id it gives the user and sends everyone the user list
// again after every log-in, leaving and title change; it relays envelopes
// unchanged and in order, and answers pings at once.
//
// A connection that breaks the protocol is closed: a bad frame, a name the
// server does not take, anything before the log-in but the log-in and a ping,
// a relay whose sender is not the connection's own user (no one speaks for
// another), a kind a client never sends, or output it will not read.
#include "wire/GamesServerFrame.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <map>
#include <memory>

class QTcpSocket;

struct ServerSettings {
    QHostAddress address = QHostAddress::Any;
    uint16_t port = Wire::defaultPort;
    // Bytes waiting to go out to one client before it is dropped: room for
    // two of the largest messages.
    int64_t maxOutput = 2 * Wire::maxFrameLength + 1024 * 1024;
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
        QByteArray serverID; // empty until logged in
        int appID = 0;
        QByteArray userName;
        QByteArray title;
        int number = 0;
    };

    void accept();
    void readFrom(Client& client);
    void handle(Client& client, const Wire::Frame& frame);
    void relay(Client& client, const QByteArray& envelope);
    void send(Client& client, int kind, const QByteArray& body);
    void refuse(Client& client, const QString& why);
    void gone(QTcpSocket* socket);
    void sendUserList();
    void log(const Client& client, const QString& what) const;

    ServerSettings settings;
    QTcpServer server;
    // By socket, in the order of connection numbers through number.
    std::map<QTcpSocket*, std::unique_ptr<Client>> clients;
    std::map<QByteArray, Client*> byServerID;
    std::map<int, Client*> loggedInOrder; // by connection number: the user list's order
    int nextNumber = 1;
};
