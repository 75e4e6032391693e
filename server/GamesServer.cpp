#include "GamesServer.h"

#include "wire/BrimholtError.h"
#include "wire/PlainText.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTextStream>
#include <new>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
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

// The most read from one connection in one turn of the event loop: every
// connection is read in turn, so one that sends a large message holds up no
// other.
constexpr qint64 readChunk = 64 * 1024;
// The most the system takes to send to one connection at a time, and so the
// most written to it in one turn.
constexpr qint64 writeChunk = 256 * 1024;

// Room kept at each client and in all, beside the relays, for what the
// server sends of its own: the answers to a chunk of pings.
constexpr int64_t roomKept = readChunk;
// A client that takes nothing of what waits for it for this long, while a
// relay waits for room behind it, does not read: it is dropped. Any byte its
// peer acknowledges counts, so a slow line is never taken for a dead reader.
constexpr qint64 stallMs = 5000;
constexpr int stallCheckMs = 500;
// While a relay waits for room in all, a client that would take longer than
// this to take what waits for it, at the pace it reads, gives way: slow
// readers do not hold up everyone's relays for long.
constexpr qint64 drainMs = 30'000;

// The bytes the peer has acknowledged of the taken given: the system still
// holds those it has not.
int64_t acknowledgedOf(QTcpSocket* socket, int64_t taken) {
#ifdef Q_OS_LINUX
    int unacknowledged = 0;
    if (ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0) return taken - unacknowledged;
#else
    Q_UNUSED(socket);
#endif
    return taken;
}

// How long the user list waits for the changes to stop before it goes out:
// a moment, and a millisecond more for each change waiting, up to a bound;
// never longer than the last bound after the first change waiting.
constexpr int listQuietMs = 20;
constexpr int listQuietMostMs = 500;
constexpr int listLatestMs = 2000;

} // namespace

QString GamesServer::addressGroup(const QHostAddress& address) {
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4) return QHostAddress(ip4).toString();
    Q_IPV6ADDR ip6 = address.toIPv6Address();
    for (int i = 8; i < 16; ++i) ip6[i] = 0;
    return QHostAddress(ip6).toString() + QStringLiteral("/64");
}

GamesServer::GamesServer(ServerSettings settings) : settings(settings) {
    // Many clients may connect at once (a crowd after the server restarts):
    // the system queues that many unanswered connections rather than make
    // them try again a second later.
    server.setListenBacklogSize(1024);
    server.setMaxPendingConnections(1024);
    connect(&server, &QTcpServer::newConnection, this, &GamesServer::accept);
    stallCheck.setInterval(stallCheckMs);
    connect(&stallCheck, &QTimer::timeout, this, [this] {
        judgeStalled();
        sendWritten();
    });
    userListDue.setSingleShot(true);
    connect(&userListDue, &QTimer::timeout, this, [this] {
        if (const int wait = userListWait(); wait > 0) userListDue.start(wait);
        else sendUserList();
    });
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
        const QString group = addressGroup(socket->peerAddress());
        if (const char* full = makeRoom(group)) {
            log(QStringLiteral("connection from %1 port %2 refused: %3").arg(address).arg(socket->peerPort()).arg(QLatin1String(full)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->address = address;
        client->group = group;
        client->number = nextNumber++;
        client->lastTaken.start();
        // Until the log-in, nothing longer than a log-in or a title can be valid.
        client->reader.setMaxLength(Wire::kindBytes + Wire::maxBodyBeforeLogIn);
        keepAlive(socket);
        // The system holds what this connection sends beyond a chunk until it
        // is read: a fast sender waits for the server, not the others for it.
        socket->setReadBufferSize(readChunk);
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(writeChunk));
        Client& c = *client;
        clients.emplace(socket, std::move(client));
        strangers.emplace(c.number, &c);
        Group& g = groups[group];
        ++g.connections;
        ++g.strangers;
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
            c.taken += n;
            c.lastTaken.start();
            // Room made here may be what a relay held back waits for.
            if (!parked.empty()) scheduleDelivery();
            // A list held back while the client lagged goes now that its
            // output has drained, with the next list that is due.
            if (behind(c) && socket->bytesToWrite() == 0 && !userListDue.isActive()) scheduleUserList();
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

const char* GamesServer::makeRoom(const QString& group) {
    // A connection that has not logged in is the one to give way: players
    // are never locked out by connections that only wait.
    const auto here = groups.find(group);
    if (here != groups.end() && here->second.connections >= settings.maxConnectionsPerAddress) {
        if (here->second.strangers == 0) return "that address has all the connections it may have";
        refuse(*strangerToClose(group), QStringLiteral("a newer connection from its address took its place before it logged in"));
    }
    if (int(clients.size()) >= settings.maxConnections || int(strangers.size()) >= settings.strangerCap()) {
        if (strangers.empty()) return "the server is full";
        refuse(*strangerToClose(), QStringLiteral("a newer connection took its place before it logged in"));
    }
    return nullptr;
}

GamesServer::Client* GamesServer::strangerToClose(const QString& group) const {
    // The address holding most strangers gives way first, so a newcomer
    // from elsewhere is not the one closed for the many from one place.
    QString from = group;
    if (from.isEmpty()) {
        int most = 0;
        for (const auto& [name, g] : groups)
            if (g.strangers > most) {
                most = g.strangers;
                from = name;
            }
    }
    for (const auto& [number, c] : strangers)
        if (c->group == from) return c;
    return strangers.begin()->second;
}

void GamesServer::readFrom(Client& client) {
    QTcpSocket* socket = client.socket;
    // Held back: what it sends waits in the system, and it waits for the
    // recipient of its relay (readAgainLater).
    if (client.parkedOn) return;
    // At most a chunk: the socket holds no more. Reading all there is takes
    // the socket's buffer itself, without a copy. A buffer that holds little
    // (a log-in, a ping) is copied to an array of its size and goes back to
    // the heap at once, where the next connection's read finds it: left with
    // each connection, a crowd's log-ins would each take memory the process
    // has not yet touched, which costs many times the copy.
    try {
        QByteArray bytes = socket->read(socket->bytesAvailable());
        if (bytes.capacity() >= 2 * bytes.size()) bytes = QByteArray(bytes.constData(), bytes.size());
        if (client.closing) return;
        client.reader.append(bytes);
        // Frames read before it was held back wait in the reader with it.
        while (!client.parkedOn) {
            const auto frame = client.reader.next();
            if (!frame) break;
            handle(client, *frame);
            // A frame may have closed this connection.
            if (clients.find(socket) == clients.end() || socket->state() != QAbstractSocket::ConnectedState) return;
        }
    } catch (const ReadError& e) {
        refuse(client, QString::fromUtf8(e.what()));
        return;
    } catch (const std::bad_alloc&) {
        // The memory for this client's message is not to be had: it alone
        // goes, and everyone else is served on.
        if (clients.contains(socket)) refuse(client, QStringLiteral("the server has no memory for what it sends"));
        return;
    }
    // What is left is one unfinished frame, counted by the memory it holds,
    // which grows with the bytes that came and never with the length its
    // head claims, and a relay held back. Past the server's cap on those,
    // the clients holding most are dropped first, so a client that sends a
    // large message while others hold little gets it through.
    countHeld(client);
    while (heldInput > settings.maxTotalInput && !clients.empty()) {
        Client* most = nullptr;
        for (const auto& [s, c] : clients)
            if (!most || c->held > most->held) most = c.get();
        refuse(*most, QStringLiteral("the server holds too much of unfinished messages and it holds most"));
    }
}

void GamesServer::noMemoryFor(QObject* receiver) {
    // A socket's notifiers belong to its engine, which belongs to the socket.
    for (QObject* o = receiver; o; o = o->parent())
        if (const auto it = clients.find(qobject_cast<QTcpSocket*>(o)); it != clients.end()) {
            refuse(*it->second, QStringLiteral("the server has no memory for what it sends"));
            return;
        }
    log(QStringLiteral("an event found no memory"));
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
        // Two users of names that show alike, in any case ("Host", "HOST",
        // Cyrillic "Ноst"), would make chat and the lists ambiguous.
        const QString nameKey = UserName::key(QString::fromUtf8(logIn.userName));
        if (namesOnline.contains(nameKey)) {
            refuseWith(client, QStringLiteral("a log-in under a name already online"), SM::logInRefused,
                       Wire::encodeLogInRefused(logIn.userName));
            return;
        }
        namesOnline.insert(nameKey);
        strangers.erase(client.number);
        --groups[client.group].strangers;
        client.serverID = QByteArray::number(client.number);
        client.appID = logIn.appID;
        client.userName = logIn.userName;
        client.nameKey = nameKey;
        client.reader.setMaxLength(Wire::maxFrameLength);
        byServerID[client.serverID] = &client;
        loggedInOrder[client.number] = &client;
        // In one pass, so a "%2" in the name stays as it is.
        log(client, QStringLiteral("logged in as %1 (application %2)")
                        .arg(PlainText::forLog(QByteArrayView(client.userName)), QString::number(client.appID)));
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
    const int64_t bytes = relayBytes(recipient, envelope);
    if (recipient.heldBackFor == 0 && !waitingForAll && roomAt(recipient, bytes) && roomInAll(bytes)) {
        deliver(recipient, envelope);
        return;
    }
    // No room, or relays held back before it: it waits with its sender, and
    // the sender sends nothing more meanwhile. So a sender fills no one
    // faster than they read, and no one is dropped for what others send.
    ++recipient.heldBackFor;
    client.parkedOn = &recipient;
    client.parkedRelay = envelope;
    parked.push_back(&client);
    if (!stallCheck.isActive()) stallCheck.start();
    scheduleDelivery();
}

int64_t GamesServer::relayBytes(const Client& recipient, const QByteArray& envelope) {
    return (behind(recipient) ? userListFrame().size() : 0) + Wire::lengthBytes + Wire::kindBytes + envelope.size();
}

bool GamesServer::roomAt(const Client& recipient, int64_t bytes) const {
    // With nothing waiting, a relay goes on whatever its size.
    const int64_t waiting = recipient.socket->bytesToWrite();
    return waiting == 0 || waiting + bytes <= settings.maxOutput - roomKept;
}

bool GamesServer::roomInAll(int64_t bytes) const {
    return queuedOutput == 0 || queuedOutput + bytes <= settings.maxTotalOutput - roomKept;
}

void GamesServer::deliver(Client& recipient, const QByteArray& envelope) {
    // A recipient whose list is held back gets it first, so that it knows
    // every sender it hears from.
    if (behind(recipient) && !write(recipient, userListFrame())) return;
    recipient.listSent = listVersion;
    // The envelope goes on as it came: only the frame's head is new.
    write(recipient, Wire::frameHead(SM::relay, envelope.size()), envelope);
}

void GamesServer::scheduleDelivery() {
    if (std::exchange(deliveryDue, true)) return;
    QMetaObject::invokeMethod(this, [this] {
        deliverParked();
        sendWritten();
    }, Qt::QueuedConnection);
}

void GamesServer::deliverParked() {
    deliveryDue = false;
    waitingForAll = false;
    for (;;) {
        // The first held back that has room goes on. Relays to one recipient
        // go in the order they came; one that lacks room in all holds back
        // all behind it, so that small relays never pass a large one for ever.
        Client* sender = nullptr;
        std::vector<const Client*> full;
        for (Client* s : parked) {
            const Client& to = *s->parkedOn;
            if (std::find(full.begin(), full.end(), &to) != full.end()) continue;
            const int64_t bytes = relayBytes(to, s->parkedRelay);
            if (!roomAt(to, bytes)) {
                full.push_back(&to);
                continue;
            }
            if (roomInAll(bytes)) sender = s;
            else waitingForAll = true;
            break;
        }
        if (!sender) break;
        parked.erase(std::find(parked.begin(), parked.end(), sender));
        Client& recipient = *std::exchange(sender->parkedOn, nullptr);
        --recipient.heldBackFor;
        const QByteArray envelope = std::exchange(sender->parkedRelay, QByteArray());
        countHeld(*sender);
        readAgainLater(*sender);
        deliver(recipient, envelope);
    }
    if (parked.empty()) stallCheck.stop();
}

void GamesServer::readAgainLater(Client& client) {
    // Not at once: the frames it sent next may drop clients, which the caller
    // may be in the middle of.
    QTcpSocket* socket = client.socket;
    QMetaObject::invokeMethod(socket, [this, socket] {
        if (const auto it = clients.find(socket); it != clients.end()) readFrom(*it->second);
        sendWritten();
    }, Qt::QueuedConnection);
}

void GamesServer::judgeStalled() {
    // What each client with output waiting has taken since the last look,
    // and the pace it took it at over the last while.
    for (const auto& [socket, c] : clients) {
        if (socket->bytesToWrite() == 0) {
            c->paceSince.invalidate();
            c->pace = -1;
            continue;
        }
        if (const int64_t acknowledged = acknowledgedOf(socket, c->taken); acknowledged > c->acknowledged) {
            c->acknowledged = acknowledged;
            c->lastTaken.start();
        }
        if (!c->paceSince.isValid()) {
            c->paceSince.start();
            c->paceFrom = c->acknowledged;
        } else if (const qint64 ms = c->paceSince.elapsed(); ms >= stallMs) {
            c->pace = (c->acknowledged - c->paceFrom) * 1000 / ms;
            c->paceSince.start();
            c->paceFrom = c->acknowledged;
        }
    }
    // Those in the way of the relays held back: the recipient of each that
    // lacks room there, and every client with output waiting while the first
    // that has room there lacks it in all. One that has taken nothing for a
    // while does not read. Room in all is shared: while a relay waits for
    // it, the client that would take longest to take what waits for it, at
    // its pace, gives way once that is too long.
    std::vector<QTcpSocket*> stalled;
    std::vector<const Client*> seen;
    Client* slowest = nullptr;
    qint64 slowestMs = drainMs;
    for (Client* s : parked) {
        const Client& to = *s->parkedOn;
        if (std::find(seen.begin(), seen.end(), &to) != seen.end()) continue;
        seen.push_back(&to);
        if (!roomAt(to, relayBytes(to, s->parkedRelay))) {
            if (to.lastTaken.elapsed() >= stallMs) stalled.push_back(to.socket);
            continue;
        }
        for (const auto& [socket, c] : clients) {
            const int64_t waiting = socket->bytesToWrite();
            if (waiting == 0) continue;
            if (c->lastTaken.elapsed() >= stallMs) {
                stalled.push_back(socket);
            } else if (c->pace >= 0) {
                if (const qint64 ms = waiting * 1000 / std::max<int64_t>(c->pace, 1); ms > slowestMs) {
                    slowest = c.get();
                    slowestMs = ms;
                }
            }
        }
        break;
    }
    for (QTcpSocket* socket : stalled)
        if (const auto it = clients.find(socket); it != clients.end())
            refuse(*it->second, QStringLiteral("it does not read what it is sent"));
    if (stalled.empty() && slowest) refuse(*slowest, QStringLiteral("the server's output is full and it reads least of all"));
    deliverParked();
}

void GamesServer::countHeld(Client& client) {
    const int64_t held = client.reader.held() + client.parkedRelay.capacity();
    heldInput += held - client.held;
    client.held = held;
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
    written.insert(socket);
    // What was written while this event is handled has not yet been offered
    // to the system: a list written to everyone at once would count whole
    // for each of them. The system takes what it can before the clients that
    // lag are judged.
    if (queuedOutput > settings.maxTotalOutput) {
        sendWritten();
        if (!clients.contains(socket)) return false; // the system found it gone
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
    return kept;
}

void GamesServer::sendWritten() {
    // What was written while one event was handled goes out now, each
    // connection's in one piece, rather than on the next turn of the loop.
    for (QTcpSocket* socket : std::exchange(written, {}))
        if (clients.contains(socket)) socket->flush();
}

void GamesServer::refuseWith(Client& client, const QString& why, int kind, const QByteArray& body) {
    log(client, QStringLiteral("closing: ") + why);
    client.closing = true;
    QTcpSocket* socket = client.socket;
    send(client, kind, body);
    // Sending may itself have dropped it, as one that does not read.
    if (!clients.contains(socket)) return;
    // Closes once the message has gone out; the disconnection ends it (gone).
    socket->flush();
    socket->disconnectFromHost();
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
    // Its own relay held back goes with it; relays held back for it are
    // dropped, as relays to a user who has left, and their senders are read
    // again.
    if (client->parkedOn) {
        parked.erase(std::find(parked.begin(), parked.end(), client.get()));
        --client->parkedOn->heldBackFor;
    }
    for (auto s = parked.begin(); s != parked.end();) {
        Client& sender = **s;
        if (sender.parkedOn != client.get()) {
            ++s;
            continue;
        }
        s = parked.erase(s);
        sender.parkedOn = nullptr;
        sender.parkedRelay = QByteArray();
        countHeld(sender);
        log(sender, QStringLiteral("relay to %1 dropped: gone").arg(QString::fromLatin1(client->serverID)));
        readAgainLater(sender);
    }
    // What waited for it made room in all.
    if (!parked.empty()) {
        scheduleDelivery();
    } else {
        stallCheck.stop();
        waitingForAll = false;
    }
    const bool wasListed = !client->serverID.isEmpty();
    Group& g = groups[client->group];
    --g.connections;
    if (!wasListed) --g.strangers;
    if (g.connections == 0) groups.erase(client->group);
    log(*client, QStringLiteral("gone"));
    if (wasListed) {
        byServerID.erase(client->serverID);
        namesOnline.erase(client->nameKey);
        loggedInOrder.erase(client->number);
    } else {
        strangers.erase(client->number);
    }
    socket->disconnect(this);
    socket->deleteLater();
    if (wasListed) userListChanged();
}

void GamesServer::userListChanged() {
    ++listVersion;
    if (changesWaiting++ == 0) firstChangeWaiting.start();
    lastChange.start();
    // The timer is armed, not moved: moving it for each of a crowd's log-ins
    // would cost each a search through the timers of all connections. When
    // it goes off it waits on for as long as the list is still changing.
    if (!userListDue.isActive()) scheduleUserList();
}

void GamesServer::scheduleUserList() { userListDue.start(userListWait()); }

int GamesServer::userListWait() const {
    // Only lists held back from laggards are left: they go at once.
    if (changesWaiting == 0) return 0;
    const qint64 quiet = std::min(listQuietMostMs, listQuietMs + changesWaiting) - lastChange.elapsed();
    const qint64 latest = listLatestMs - firstChangeWaiting.elapsed();
    return int(std::max<qint64>(0, std::min(quiet, latest)));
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
    changesWaiting = 0;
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
