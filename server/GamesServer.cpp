#include "GamesServer.h"

#include "wire/BrimholtError.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QTcpSocket>
#include <QTextStream>
#include <utility>
#include <vector>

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
    // Many clients may connect at once (a crowd after the server restarts):
    // the system queues that many unanswered connections rather than make
    // them try again a second later.
    server.setListenBacklogSize(1024);
    server.setMaxPendingConnections(1024);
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
            sendWritten();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 n) {
            const auto it = clients.find(socket);
            if (it == clients.end()) return;
            Client& c = *it->second;
            c.queued -= n;
            queuedOutput -= n;
            // A list held back while the client lagged goes now that its
            // output has drained: one turn later, so that nothing is written
            // from inside this report.
            if (behind(c) && socket->bytesToWrite() == 0 && !userListDue.isActive()) userListDue.start();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { gone(socket); });
        QTimer::singleShot(settings.logInDeadlineMs, socket, [this, socket] {
            const auto it = clients.find(socket);
            if (it != clients.end() && it->second->serverID.isEmpty()) refuse(*it->second, QStringLiteral("no log-in in time"));
        });
        send(c, SM::hello, QByteArray());
    }
    sendWritten();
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
        return;
    }
    // What is left is one unfinished frame. Past the server's cap on those,
    // the clients holding most are dropped first, so a client that sends
    // a large message while others hold little gets it through.
    heldInput += client.reader.pending() - client.held;
    client.held = client.reader.pending();
    while (heldInput > settings.maxTotalInput && !clients.empty()) {
        Client* most = nullptr;
        for (const auto& [s, c] : clients)
            if (!most || c->held > most->held) most = c.get();
        refuse(*most, QStringLiteral("the server holds too much of unfinished messages and it holds most"));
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
    Client& recipient = *to->second;
    // A recipient whose list is held back gets it first, so that it knows
    // every sender it hears from.
    if (behind(recipient) && !write(recipient, userListFrame())) return;
    recipient.listSent = listVersion;
    // The envelope goes on as it came: only the frame's head is new.
    write(recipient, Wire::frameHead(SM::relay, envelope.size()), envelope);
}

void GamesServer::send(Client& client, int kind, const QByteArray& body) { write(client, Wire::encodeFrame(kind, body)); }

bool GamesServer::write(Client& client, const QByteArray& bytes, const QByteArray& more) {
    QTcpSocket* socket = client.socket;
    if (socket->state() != QAbstractSocket::ConnectedState) return false;
    for (const QByteArray* part : {&bytes, &more}) {
        const qint64 written = part->isEmpty() ? 0 : socket->write(*part);
        if (written > 0) {
            client.queued += written;
            queuedOutput += written;
        }
    }
    if (socket->bytesToWrite() > settings.maxOutput) {
        refuse(client, QStringLiteral("it does not read what it is sent"));
        return false;
    }
    // Past the server's cap, the clients that lag most are dropped first, so
    // one that reads gets even the largest message.
    bool kept = true;
    while (queuedOutput > settings.maxTotalOutput && !clients.empty()) {
        Client* most = nullptr;
        for (const auto& [s, c] : clients)
            if (!most || c->queued > most->queued) most = c.get();
        kept = kept && most != &client;
        refuse(*most, QStringLiteral("the server's output is full and it reads least of all"));
    }
    if (kept) written.insert(socket);
    return kept;
}

void GamesServer::sendWritten() {
    // What was written while one event was handled goes out now, each
    // connection's in one piece, rather than on the next turn of the loop.
    for (QTcpSocket* socket : std::exchange(written, {}))
        if (clients.contains(socket)) socket->flush();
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
    heldInput -= client->held;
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
    ++listVersion;
    if (!userListDue.isActive()) userListDue.start();
}

bool GamesServer::behind(const Client& client) const { return !client.serverID.isEmpty() && client.listSent != listVersion; }

const QByteArray& GamesServer::userListFrame() {
    if (listFrameVersion != listVersion) {
        QList<Wire::ListedUser> users;
        for (const auto& [number, c] : loggedInOrder) users.append({c->appID, c->serverID, c->userName, c->title});
        listFrame = Wire::encodeFrame(SM::userList, Wire::encodeUserList(users));
        listFrameVersion = listVersion;
    }
    return listFrame;
}

void GamesServer::sendUserList() {
    // Each user gets the newest list once; a user whose output has not
    // drained (it has not read what it was sent) gets it when it has, so a
    // slow reader holds one list at most however often the list changes.
    // A client dropped while the list goes out leaves the list; the next
    // turn sends it again without it.
    std::vector<int> recipients;
    for (const auto& [number, c] : loggedInOrder)
        if (behind(*c) && c->socket->bytesToWrite() == 0) recipients.push_back(number);
    for (int number : recipients) {
        const auto it = loggedInOrder.find(number);
        if (it == loggedInOrder.end() || !behind(*it->second)) continue;
        it->second->listSent = listVersion;
        write(*it->second, userListFrame());
    }
    sendWritten();
}
