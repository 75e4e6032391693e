#include "GamesServer.h"

#include "core/BrimholtError.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QTcpSocket>
#include <QTextStream>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// Dead peers are found by TCP keep-alive: probed after a minute of silence,
// every ten seconds, given up after three unanswered probes.
void keepAlive(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
#ifdef Q_OS_LINUX
    const int fd = int(socket->socketDescriptor());
    int idle = 60, interval = 10, count = 3;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
}

} // namespace

GamesServer::GamesServer(ServerSettings settings) : settings(settings) {
    server.setMaxPendingConnections(256);
    connect(&server, &QTcpServer::newConnection, this, &GamesServer::accept);
    userListDue.setSingleShot(true);
    userListDue.setInterval(0);
    connect(&userListDue, &QTimer::timeout, this, &GamesServer::sendUserList);
}

bool GamesServer::listen() { return server.listen(settings.address, settings.port); }

void GamesServer::log(const QString& what) {
    static QTextStream err(stderr);
    err << what << Qt::endl;
}

void GamesServer::log(const Client& client, const QString& what) const {
    log(QStringLiteral("connection %1: %2").arg(client.number).arg(what));
}

void GamesServer::accept() {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        const QString address = socket->peerAddress().toString();
        const char* full = int(clients.size()) >= settings.maxConnections ? "the server is full"
                           : connectionsFrom[address] >= settings.maxConnectionsPerAddress
                               ? "that address has all the connections it may have"
                               : nullptr;
        if (full) {
            log(QStringLiteral("connection from %1 port %2 refused: %3").arg(address).arg(socket->peerPort()).arg(QLatin1String(full)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connectionsFrom[address];
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->address = address;
        client->number = nextNumber++;
        // Until the log-in, nothing longer than a log-in or a title can be valid.
        client->reader.setMaxLength(Wire::kindBytes + Wire::maxBodyBeforeLogIn);
        keepAlive(socket);
        Client& c = *client;
        clients.emplace(socket, std::move(client));
        log(c, QStringLiteral("opened from %1 port %2").arg(address).arg(socket->peerPort()));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (auto it = clients.find(socket); it != clients.end()) readFrom(*it->second);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 n) {
            if (auto it = clients.find(socket); it != clients.end()) {
                it->second->queued -= n;
                queuedOutput -= n;
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { gone(socket); });
        QTimer::singleShot(settings.logInDeadlineMs, socket, [this, socket] {
            const auto it = clients.find(socket);
            if (it != clients.end() && it->second->serverID.isEmpty()) refuse(*it->second, QStringLiteral("no log-in in time"));
        });
        send(c, SM::hello, QByteArray());
    }
}

void GamesServer::readFrom(Client& client) {
    QTcpSocket* socket = client.socket;
    client.reader.append(socket->readAll());
    try {
        while (auto frame = client.reader.next()) {
            handle(client, *frame);
            // A frame may have closed this connection.
            if (clients.find(socket) == clients.end() || socket->state() != QAbstractSocket::ConnectedState) return;
        }
    } catch (const ReadError& e) {
        refuse(client, QString::fromUtf8(e.what()));
    }
}

void GamesServer::handle(Client& client, const Wire::Frame& frame) {
    const bool loggedIn = !client.serverID.isEmpty();
    switch (frame.kind) {
    case SM::ping:
        send(client, SM::pingReply, QByteArray());
        return;
    case SM::logIn: {
        if (loggedIn) throw ReadError("a second log-in");
        const Wire::LogIn logIn = Wire::decodeLogIn(frame.body);
        // Two users of one name would make chat and the lists ambiguous.
        if (namesOnline.contains(logIn.userName)) throw ReadError("a log-in under a name already online");
        namesOnline.insert(logIn.userName);
        client.serverID = QByteArray::number(client.number);
        client.appID = logIn.appID;
        client.userName = logIn.userName;
        client.reader.setMaxLength(Wire::maxFrameLength);
        byServerID[client.serverID] = &client;
        loggedInOrder[client.number] = &client;
        log(client, QStringLiteral("logged in as %1 (application %2)")
                        .arg(QString::fromUtf8(client.userName))
                        .arg(client.appID));
        send(client, SM::logInConfirmed, Wire::encodeLogInConfirmed({client.appID, client.serverID, client.userName}));
        userListChanged();
        return;
    }
    default:
        break;
    }
    // A title announced before the log-in is confirmed has no user to go
    // with: the client announces it again once logged in.
    if (frame.kind == SM::gameStatus && !loggedIn) return;
    if (!loggedIn) throw ReadError("a message before the log-in");
    switch (frame.kind) {
    case SM::gameStatus:
        client.title = Wire::decodeGameStatus(frame.body);
        userListChanged();
        return;
    case SM::relay:
        relay(client, frame.body);
        return;
    default:
        throw ReadError("a kind of message no client sends");
    }
}

void GamesServer::relay(Client& client, const QByteArray& envelope) {
    const Wire::RelayAddress address = Wire::relayAddress(envelope);
    if (address.sender != client.serverID) throw ReadError("a relay sent in another user's name");
    const auto to = byServerID.find(address.recipient);
    // The recipient has left: the message is dropped, and the sender's wait
    // for its acknowledgement runs out.
    if (to == byServerID.end()) {
        log(client, QStringLiteral("relay to %1 dropped: no such user").arg(QString::fromLatin1(address.recipient)));
        return;
    }
    send(*to->second, SM::relay, envelope);
}

void GamesServer::send(Client& client, int kind, const QByteArray& body) {
    QTcpSocket* socket = client.socket;
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    const qint64 written = socket->write(Wire::encodeFrame(kind, body));
    if (written > 0) {
        client.queued += written;
        queuedOutput += written;
    }
    if (socket->bytesToWrite() > settings.maxOutput) {
        refuse(client, QStringLiteral("it does not read what it is sent"));
        return;
    }
    // Past the server's cap, the clients that lag most are dropped first, so
    // one that reads gets even the largest message.
    while (queuedOutput > settings.maxTotalOutput && !clients.empty()) {
        Client* most = nullptr;
        for (const auto& [s, c] : clients)
            if (!most || c->queued > most->queued) most = c.get();
        refuse(*most, QStringLiteral("the server's output is full and it reads least of all"));
    }
}

void GamesServer::refuse(Client& client, const QString& why) {
    log(client, QStringLiteral("closed: ") + why);
    // Nothing more is read or written; what was queued is dropped.
    QTcpSocket* socket = client.socket;
    socket->abort();
    gone(socket);
}

void GamesServer::gone(QTcpSocket* socket) {
    const auto it = clients.find(socket);
    if (it == clients.end()) return;
    std::unique_ptr<Client> client = std::move(it->second);
    clients.erase(it);
    queuedOutput -= client->queued;
    if (--connectionsFrom[client->address] == 0) connectionsFrom.erase(client->address);
    log(*client, QStringLiteral("gone"));
    const bool wasListed = !client->serverID.isEmpty();
    if (wasListed) {
        byServerID.erase(client->serverID);
        namesOnline.erase(client->userName);
        loggedInOrder.erase(client->number);
    }
    socket->disconnect(this);
    socket->deleteLater();
    if (wasListed) userListChanged();
}

void GamesServer::userListChanged() {
    if (!userListDue.isActive()) userListDue.start();
}

void GamesServer::sendUserList() {
    QList<Wire::ListedUser> users;
    for (const auto& [number, c] : loggedInOrder) users.append({c->appID, c->serverID, c->userName, c->title});
    const QByteArray body = Wire::encodeUserList(users);
    // A client dropped while the list goes out leaves the list; it is sent
    // again without it.
    std::vector<int> recipients;
    for (const auto& [number, c] : loggedInOrder) recipients.push_back(number);
    for (int number : recipients) {
        const auto it = loggedInOrder.find(number);
        if (it != loggedInOrder.end()) send(*it->second, SM::userList, body);
    }
}
