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

// Relays waiting for a recipient are written to its socket while it holds
// less than this: a message that comes finds at most this, and the relay
// under way, ahead of it there besides a relay of each other sender.
constexpr qint64 servedAhead = 64 * 1024;
// A client that takes nothing of what waits for it for this long, while
// relays wait for it, does not read: it is dropped. Any byte its peer
// acknowledges counts, so a slow line is never taken for a dead reader. A
// reader whose receive buffer is full acknowledges nothing until half of it
// is free and the system's probe of its window (backing off, 0.2 s doubling)
// finds it open: 6.2 s for a buffer of 256 KiB at the floor, 12.6 s for
// one of 512 KiB.
constexpr qint64 stallMs = 15'000;
constexpr int stallCheckMs = 500;
// A client with relays waiting for it reads too slowly for them once it owes
// this many seconds of the floor (minReadRate): each look while its line is
// full adds what the floor would have taken since the last and takes off what
// its peer acknowledged, and it never owes less than nothing. TCP
// acknowledges in bursts: while a slow reader's window is closed nothing is
// acknowledged for seconds, and a reader that takes a step at a time
// acknowledges nothing between its steps (a copy's 256 KiB at the floor is 8
// seconds, where its system holds that much). A reader that keeps the floor never owes more than its longest
// gap; it reads again once it owes half as much. A reader of half the floor
// is judged in twice the time, and meanwhile its senders wait for it.
constexpr double secondsOwedToSlow = 8;

// The senders of what is written to a client that no sender pays for.
constexpr int serverItself = 0;
constexpr int senderGone = -1;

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
    clock.start();
    stallCheck.setInterval(stallCheckMs);
    connect(&stallCheck, &QTimer::timeout, this, [this] {
        judgeStalled();
        sendWritten();
        if (idleGroups > 0) forgetIdleGroups(false);
    });
    stallCheck.start();
    // The lines left out go in one summary a period after the first of them.
    logSummary.setSingleShot(true);
    logSummary.setInterval(settings.logSummaryMs);
    connect(&logSummary, &QTimer::timeout, this, [this] { writeLog(logBudget.takeSummary()); });
    userListDue.setSingleShot(true);
    connect(&userListDue, &QTimer::timeout, this, [this] {
        if (const int wait = userListWait(); wait > 0) userListDue.start(wait);
        else sendUserList();
    });
}

bool GamesServer::listen() { return server.listen(settings.address, settings.port); }

GamesServer::~GamesServer() { writeLog(logBudget.takeSummary()); }

void GamesServer::writeLog(const QString& line) {
    if (line.isEmpty()) return;
    static QTextStream err(stderr);
    err << line << Qt::endl;
}

void GamesServer::log(const Client& client, LogBudget::Kind kind, const QString& what, bool always) const {
    // A connection's lines come out of its address's share, so that many
    // connections from one place hide no one else's; how a connection ends
    // passes the share only when a line of it is in the log already.
    const auto g = groups.find(client.group);
    LogBudget::Share* share = g == groups.end() ? &refusedShare : &g->second.logShare;
    if (log(share, kind, QStringLiteral("connection %1: %2").arg(client.number).arg(what), always && client.heard)) client.heard = true;
}

bool GamesServer::log(LogBudget::Share* share, LogBudget::Kind kind, const QString& line, bool always) const {
    // The line's bytes as written, with its line end.
    if (logBudget.take(share, kind, line.toUtf8().size() + 1, clock.elapsed(), always)) {
        writeLog(line);
        return true;
    }
    if (!logSummary.isActive()) logSummary.start();
    return false;
}

void GamesServer::accept() {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        const QString address = socket->peerAddress().toString();
        const QString group = addressGroup(socket->peerAddress());
        if (const char* full = makeRoom(group)) {
            log(&refusedShare, LogBudget::refusedAtOnce,
                QStringLiteral("connection from %1 port %2 refused: %3").arg(address).arg(socket->peerPort()).arg(QLatin1String(full)));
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
        byNumber.emplace(c.number, &c);
        strangers.emplace(c.number, &c);
        const auto [at, fresh] = groups.try_emplace(group);
        Group& g = at->second;
        if (!fresh && g.connections == 0) --idleGroups;
        ++g.connections;
        ++g.strangers;
        log(c, LogBudget::opened, QStringLiteral("opened from %1 port %2").arg(address).arg(socket->peerPort()));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (auto it = clients.find(socket); it != clients.end()) readFrom(*it->second);
            sendWritten();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            const auto it = clients.find(socket);
            if (it == clients.end()) return;
            Client& c = *it->second;
            // Nothing is written here: what is written while the socket
            // tells of bytes sent is not told of in turn.
            countTaken(c);
            if ((!c.lanes.empty() || !c.strangerLane.empty()) && socket->bytesToWrite() < servedAhead) serveLater(c);
            // A list held back while the client lagged goes now that its
            // output has drained, with the next list that is due.
            if (behind(c) && socket->bytesToWrite() == 0 && !userListDue.isActive()) scheduleUserList();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { gone(socket); });
        QTimer::singleShot(settings.logInDeadlineMs, socket, [this, socket] {
            const auto it = clients.find(socket);
            if (it != clients.end() && it->second->serverID.isEmpty())
                refuse(*it->second, it->second->heldLogIn.kind != 0 ? QStringLiteral("its address logged in more often than the server takes")
                                                                    : QStringLiteral("no log-in in time"));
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
    // Past its budget or its rate: what it sends waits in the system, and it
    // is read again once its relays have gone on (countHeld) or its rate
    // allows (mayRead).
    if (!mayRead(client)) return;
    // Frames read before it was held back wait in the reader. They are taken
    // first, and the system is read only once none of them is left whole: a
    // sender held back at its budget is never read another chunk each time
    // one of its relays goes on, so what it holds here stays its budget and
    // one read.
    enum class Taken { all, heldBack, gone };
    const auto takeFrames = [&] {
        while (!client.heldBack && !client.waitsForRoom && client.heldLogIn.kind == 0) {
            const auto frame = client.reader.next();
            if (!frame) return Taken::all;
            handle(client, *frame);
            // A frame may have closed this connection.
            if (clients.find(socket) == clients.end() || socket->state() != QAbstractSocket::ConnectedState) return Taken::gone;
        }
        return Taken::heldBack;
    };
    try {
        if (client.reader.pending() > 0) {
            const Taken taken = takeFrames();
            if (taken == Taken::gone) return;
            if (taken == Taken::heldBack) {
                countHeld(client);
                return;
            }
        }
        // At most a chunk: the socket holds no more. Reading all there is takes
        // the socket's buffer itself, without a copy. A buffer that holds little
        // (a log-in, a ping) is copied to an array of its size and goes back to
        // the heap at once, where the next connection's read finds it: left with
        // each connection, a crowd's log-ins would each take memory the process
        // has not yet touched, which costs many times the copy.
        // Past its rate a user is read no further: the rest waits in the
        // system, and TCP slows the sender.
        qint64 most = socket->bytesAvailable();
        if (!client.serverID.isEmpty()) {
            most = std::min<qint64>(most, std::max<qint64>(0, qint64(client.allowance)));
            client.allowance -= double(most);
        }
        QByteArray bytes = socket->read(most);
        if (bytes.capacity() >= 2 * bytes.size()) bytes = QByteArray(bytes.constData(), bytes.size());
        if (client.closing) return;
        client.reader.append(bytes);
        if (takeFrames() == Taken::gone) return;
        // What its rate left unread is read once the rate allows.
        if (socket->bytesAvailable() > 0 && mayRead(client)) readAgainLater(client);
    } catch (const ReadError& e) {
        refuse(client, QString::fromUtf8(e.what()));
        return;
    } catch (const std::bad_alloc&) {
        // The memory for this client's message is not to be had: it alone
        // goes, and everyone else is served on.
        if (clients.contains(socket)) refuse(client, QStringLiteral("the server has no memory for what it sends"));
        return;
    }
    // What it holds is one unfinished frame, counted by the memory it holds,
    // which grows with the bytes that came and never with the length its
    // head claims, and its relays waiting or under way. Past the server's
    // cap on those, the clients holding most are dropped first: those whose
    // own sending holds most, or that read too slowly for what waits for
    // them, never one for what it is sent while it reads.
    countHeld(client);
    while (heldInput > settings.maxTotalInput && !clients.empty()) {
        Client* most = nullptr;
        for (const auto& [s, c] : clients)
            if (!most || c->held > most->held) most = c.get();
        refuse(*most, QStringLiteral("the server holds too much of what clients send and it holds most"));
    }
}

void GamesServer::growAllowance(Client& client) const {
    // The allowance grows back at the rate, up to a burst of the budget.
    client.allowance = std::min(double(settings.waitingBudget()),
                                client.allowance + double(client.allowanceAt.nsecsElapsed()) * double(settings.maxRelayRate) / 1e9);
    client.allowanceAt.start();
}

void GamesServer::later(QTcpSocket* socket, int ms, std::function<void(Client&)> act) {
    QTimer::singleShot(ms, socket, [this, socket, act = std::move(act)] {
        const auto it = clients.find(socket);
        if (it == clients.end()) return;
        act(*it->second);
        sendWritten();
    });
}

bool GamesServer::mayRead(Client& client) {
    if (client.heldBack || client.waitsForRoom || client.heldLogIn.kind != 0) return false;
    // Before the log-in only short frames are taken, within a deadline.
    if (client.serverID.isEmpty()) return true;
    // All that waits in the socket is read at once, once it is allowed (or
    // a burst, where that is less): never byte by byte.
    QTcpSocket* socket = client.socket;
    const double wanted = double(std::min<int64_t>(socket->bytesAvailable(), settings.waitingBudget()));
    if (client.allowance >= wanted) return true;
    growAllowance(client);
    if (client.allowance >= wanted) return true;
    if (!std::exchange(client.rateTimer, true)) {
        const int ms = int(std::min<double>(1000, (wanted - client.allowance) * 1000 / double(settings.maxRelayRate))) + 1;
        later(socket, ms, [this](Client& c) {
            c.rateTimer = false;
            readFrom(c);
        });
    }
    return false;
}

void GamesServer::noMemoryFor(QObject* receiver) {
    // A socket's notifiers belong to its engine, which belongs to the socket.
    for (QObject* o = receiver; o; o = o->parent())
        if (const auto it = clients.find(qobject_cast<QTcpSocket*>(o)); it != clients.end()) {
            refuse(*it->second, QStringLiteral("the server has no memory for what it sends"));
            return;
        }
    log(nullptr, LogBudget::other, QStringLiteral("an event found no memory"));
}

void GamesServer::handle(Client& client, const Wire::Frame& frame) {
    const bool loggedIn = !client.serverID.isEmpty();
    switch (frame.kind) {
    case SM::ping:
        send(client, SM::pingReply, QByteArray());
        return;
    case SM::logIn:
        if (loggedIn) throw ReadError("a second log-in");
        logIn(client, frame);
        return;
    default:
        break;
    }
    // A title announced before the log-in is confirmed has no user to go
    // with: the client announces it again once logged in.
    if ((frame.kind == SM::gameStatus || frame.kind == SM::gamePlayers) && !loggedIn) return;
    if (!loggedIn) throw ReadError("a message before the log-in");
    switch (frame.kind) {
    case SM::gameStatus: {
        // A copy announces its title again on many occasions; only a new
        // one is news.
        QByteArray title = Wire::decodeGameStatus(frame.body);
        if (title == client.title) return;
        client.title = std::move(title);
        userList.changed(client.number, listedAs(client));
        userListChanged();
        return;
    }
    case SM::relay:
        relay(client, frame.body);
        return;
    case SM::gamePlayers:
        setPlayers(client, frame.body);
        return;
    default:
        throw ReadError("a kind of message no client sends");
    }
}

void GamesServer::logIn(Client& client, const Wire::Frame& frame) {
    const Wire::LogIn request = Wire::decodeLogIn(frame.body);
    // Log-ins from one address are throttled as its connections are capped:
    // past its allowance the log-in, and what the connection sent after it,
    // waits (within the log-in deadline) until the address may log in again.
    if (!mayLogIn(client.group)) {
        client.heldLogIn = frame;
        const Group& g = groups.at(client.group);
        const int ms = int((1 - g.logIns) * 60'000 / settings.logInsPerMinute) + 1;
        QTcpSocket* socket = client.socket;
        later(socket, ms, [this, socket](Client& c) {
            if (c.closing) return;
            logIn(c, std::exchange(c.heldLogIn, {}));
            if (const auto again = clients.find(socket); again != clients.end() && again->second->heldLogIn.kind == 0) readFrom(c);
        });
        return;
    }
    // Two users of names that show alike, in any case ("Host", "HOST",
    // Cyrillic "Ноst"), would make chat and the lists ambiguous.
    const QString nameKey = UserName::key(QString::fromUtf8(request.userName));
    if (namesOnline.contains(nameKey)) {
        refuseWith(client, QStringLiteral("a log-in under a name already online"), SM::logInRefused,
                   Wire::encodeLogInRefused(request.userName));
        return;
    }
    namesOnline.insert(nameKey);
    strangers.erase(client.number);
    --groups[client.group].strangers;
    client.serverID = serverIDOf(client.number);
    client.appID = request.appID;
    client.userName = request.userName;
    client.nameKey = nameKey;
    client.reader.setMaxLength(settings.maxRelay);
    client.allowance = double(settings.waitingBudget());
    client.allowanceAt.start();
    byServerID[client.serverID] = &client;
    loggedInOrder[client.number] = &client;
    // In one pass, so a "%2" in the name stays as it is.
    log(client, LogBudget::loggedIn, QStringLiteral("logged in as %1 (application %2)")
                    .arg(PlainText::forLog(QByteArrayView(client.userName)), QString::number(client.appID)));
    send(client, SM::logInConfirmed, Wire::encodeLogInConfirmed({client.appID, client.serverID, client.userName}));
    userList.joined(client.number, listedAs(client));
    userListChanged();
}

bool GamesServer::mayLogIn(const QString& group) {
    Group& g = groups.at(group);
    const double burst = settings.maxConnectionsPerAddress;
    const int64_t now = clock.elapsed();
    g.logIns = g.logIns < 0 ? burst : std::min(burst, g.logIns + double(now - g.logInsAt) * settings.logInsPerMinute / 60'000);
    g.logInsAt = now;
    if (g.logIns < 1) return false;
    g.logIns -= 1;
    return true;
}

void GamesServer::forgetIdleGroups(bool pastCap) {
    // Forgetting an address renews its log share and log-ins: only those
    // grown back whole go, unless more addresses wait than connections may
    // be open, when the rest go too until half as many are left.
    const int64_t now = clock.elapsed();
    const auto whole = [&](const Group& g) {
        return LogBudget::whole(g.logShare, now) &&
               (g.logIns < 0 || g.logIns + double(now - g.logInsAt) * settings.logInsPerMinute / 60'000 >= settings.maxConnectionsPerAddress);
    };
    for (bool any : {false, true}) {
        if (any && !pastCap) break;
        for (auto it = groups.begin(); it != groups.end() && idleGroups > (any ? settings.maxConnections / 2 : 0);) {
            if (it->second.connections == 0 && (any || whole(it->second))) {
                it = groups.erase(it);
                --idleGroups;
            } else {
                ++it;
            }
        }
    }
}

void GamesServer::relay(Client& client, const QByteArray& envelope) {
    const Wire::RelayAddress address = Wire::relayAddress(envelope);
    if (address.sender != client.serverID) throw ReadError("a relay sent in another user's name");
    const int number = client.number;
    const auto to = byServerID.find(address.recipient);
    // The recipient has left: the message is dropped, and the sender's wait
    // for its acknowledgement runs out.
    if (to == byServerID.end()) {
        log(client, LogBudget::relayDropped, QStringLiteral("relay to %1 dropped: no such user").arg(PlainText::forLog(QByteArrayView(address.recipient))));
        return;
    }
    Client& recipient = *to->second;
    if (stranger(recipient, client)) {
        relayFromStranger(recipient, client, envelope);
        return;
    }
    const int toNumber = recipient.number;
    if (recipient.lanes.empty() && recipient.socket->bytesToWrite() < servedAhead) {
        // Only a list written first can drop anyone, the sender too.
        deliver(recipient, client, envelope);
        if (Client* sender = numbered(number)) countHeld(*sender);
        if (Client* r = numbered(toNumber)) countHeld(*r);
        return;
    }
    // A player's relays waiting for a user not in its game are as few as
    // strangers' for it: past that they are dropped, so one that reads
    // slowly never holds the player back from its partners.
    if (!client.players.empty() && !client.players.contains(recipient.serverID)) {
        const auto waiting = recipient.lanes.costBySender().find(number);
        if (waiting != recipient.lanes.costBySender().end() && waiting->second + RelayLanes::costOf(envelope) > settings.strangerLaneBudget()) {
            log(client, LogBudget::relayDropped,
                QStringLiteral("relay to %1 dropped: too much waits for one not in its game").arg(QString::fromLatin1(recipient.serverID)));
            return;
        }
    }
    // It waits at the recipient in its sender's lane, and counts against its
    // sender meanwhile, or against a recipient that reads too slowly.
    const int64_t cost = recipient.lanes.push(number, envelope);
    client.waitingAt.insert(&recipient);
    charge(recipient, client, cost, false);
    countHeld(recipient.slow ? recipient : client);
}

void GamesServer::setPlayers(Client& client, const QByteArray& body) {
    // A copy lists only players that the server gave ids, never itself.
    const auto ids = Wire::decodeGamePlayers(body);
    if (!ids || ids->contains(client.serverID)) throw ReadError("a list of the game's players the server does not take");
    std::set<QByteArray> players(ids->begin(), ids->end());
    if (players == client.players) return;
    if (client.players.empty()) {
        // A game's strangers begin with a burst's allowance.
        client.strangerAllowance = double(settings.strangerLaneBudget());
        client.strangerAllowanceAt.start();
    }
    client.players = std::move(players);
    // The relays of senders that are no longer strangers go on in their
    // fair lanes, in the order they came; the others stay.
    std::deque<Client::StrangerRelay> kept;
    std::set<Client*> moved;
    for (Client::StrangerRelay& r : client.strangerLane) {
        Client& from = *numbered(r.sender);
        if (!client.players.empty() && !client.players.contains(from.serverID)) {
            kept.push_back(std::move(r));
            continue;
        }
        client.strangerHeld -= r.cost;
        from.waiting -= r.cost;
        from.strangerAt.erase(&client);
        client.strangerRelaysOf.erase(r.sender);
        const int64_t cost = client.lanes.push(r.sender, r.envelope);
        from.waitingAt.insert(&client);
        charge(client, from, cost, false);
        moved.insert(&from);
    }
    client.strangerLane = std::move(kept);
    std::erase_if(client.strangersHeld, [&](int number) {
        Client* s = numbered(number);
        if (!s || client.players.empty() || client.players.contains(s->serverID)) {
            if (s && std::exchange(s->waitsForRoom, false)) readAgainLater(*s);
            return true;
        }
        return false;
    });
    for (Client* from : moved) countHeld(*from);
    countHeld(client);
    releaseStrangers(client);
    if (!client.lanes.empty() || !client.strangerLane.empty()) serveLater(client);
}

bool GamesServer::stranger(const Client& recipient, const Client& sender) const {
    if (recipient.strangerRelaysOf.contains(sender.number)) return true;
    if (recipient.players.empty() || recipient.players.contains(sender.serverID)) return false;
    return !recipient.lanes.costBySender().contains(sender.number);
}

void GamesServer::relayFromStranger(Client& recipient, Client& sender, const QByteArray& envelope) {
    if (Wire::kindBytes + envelope.size() > settings.maxStrangerRelay) {
        log(sender, LogBudget::relayDropped,
            QStringLiteral("relay to %1 dropped: longer than one not in its game may send").arg(QString::fromLatin1(recipient.serverID)));
        return;
    }
    // It waits in the strangers' lane, counted against its sender alone.
    // The relay that finds the lane past its budget is taken, and its
    // sender read no more until there is room: the lane holds at most a
    // relay more than its budget for each stranger.
    const int64_t cost = RelayLanes::costOf(envelope);
    recipient.strangerLane.push_back({sender.number, envelope, cost});
    ++recipient.strangerRelaysOf[sender.number];
    recipient.strangerHeld += cost;
    sender.waiting += cost;
    sender.strangerAt.insert(&recipient);
    if (recipient.strangerHeld > settings.strangerLaneBudget()) {
        sender.waitsForRoom = true;
        recipient.strangersHeld.push_back(sender.number);
    }
    countHeld(sender);
    serveStrangers(recipient);
}

void GamesServer::serveStrangers(Client& recipient) {
    QTcpSocket* socket = recipient.socket;
    // The burst the allowance grows to takes the longest relay a stranger sends.
    const double burst = double(std::max<int64_t>(settings.strangerLaneBudget(), Wire::lengthBytes + settings.maxStrangerRelay));
    while (!recipient.strangerLane.empty() && socket->bytesToWrite() < servedAhead) {
        const int64_t bytes = RelayLanes::bytesOf(recipient.strangerLane.front().envelope);
        if (recipient.strangerAllowance < double(bytes)) {
            recipient.strangerAllowance = std::min(burst, recipient.strangerAllowance
                                                              + double(recipient.strangerAllowanceAt.nsecsElapsed()) * double(settings.strangerRate) / 1e9);
            recipient.strangerAllowanceAt.start();
        }
        if (recipient.strangerAllowance < double(bytes)) {
            if (!std::exchange(recipient.strangerTimer, true)) {
                const int ms = int((double(bytes) - recipient.strangerAllowance) * 1000 / double(settings.strangerRate)) + 1;
                later(socket, ms, [this](Client& c) {
                    c.strangerTimer = false;
                    serveStrangers(c);
                });
            }
            break;
        }
        recipient.strangerAllowance -= double(bytes);
        Client::StrangerRelay next = std::move(recipient.strangerLane.front());
        recipient.strangerLane.pop_front();
        recipient.strangerHeld -= next.cost;
        const int sender = next.sender;
        // A sender's relays go with it, so the sender of one is here.
        Client& from = *numbered(sender);
        from.waiting -= next.cost;
        if (--recipient.strangerRelaysOf[sender] == 0) {
            recipient.strangerRelaysOf.erase(sender);
            from.strangerAt.erase(&recipient);
        }
        deliver(recipient, from, next.envelope, true);
        // Writing may have dropped the recipient, or others for their output.
        if (Client* f = numbered(sender)) countHeld(*f);
        if (!clients.contains(socket)) return;
    }
    releaseStrangers(recipient);
}

void GamesServer::releaseStrangers(Client& recipient) {
    while (!recipient.strangersHeld.empty() && recipient.strangerHeld <= settings.strangerLaneBudget()) {
        const int number = recipient.strangersHeld.front();
        recipient.strangersHeld.pop_front();
        if (Client* s = numbered(number); s && std::exchange(s->waitsForRoom, false)) readAgainLater(*s);
    }
}

void GamesServer::charge(Client& recipient, Client& sender, int64_t bytes, bool underWay, bool fromStranger) {
    if (recipient.slow && !fromStranger) recipient.backlog += bytes;
    else if (underWay) sender.underWay += bytes;
    else sender.waiting += bytes;
}

void GamesServer::deliver(Client& recipient, Client& sender, const QByteArray& envelope, bool fromStranger) {
    Client* from = &sender;
    // A recipient whose list is held back gets it first, so that it knows
    // every sender it hears from. Writing it may drop clients for their
    // output: the recipient, or the sender, whose relay then goes with it.
    if (behind(recipient)) {
        const int number = sender.number;
        if (!bringUpToDate(recipient) || !(from = numbered(number))) return;
    }
    // The envelope goes on as it came: only the frame's head is new.
    write(recipient, from, Wire::frameHead(SM::relay, envelope.size()), envelope, fromStranger);
}

void GamesServer::serve(Client& recipient) {
    QTcpSocket* socket = recipient.socket;
    while (!recipient.lanes.empty() && socket->bytesToWrite() < servedAhead) {
        RelayLanes::Served next = recipient.lanes.pop();
        const int sender = next.sender;
        // A sender's lanes go with it, so the sender of one is here.
        Client& from = *numbered(sender);
        charge(recipient, from, -next.cost, false);
        if (!recipient.lanes.costBySender().contains(sender)) from.waitingAt.erase(&recipient);
        deliver(recipient, from, next.envelope);
        // Writing may have dropped the recipient, or others for their output.
        if (Client* f = numbered(sender)) countHeld(*f);
        if (!clients.contains(socket)) return;
        countHeld(recipient);
    }
    serveStrangers(recipient);
}

void GamesServer::serveLater(Client& recipient) {
    if (!serveDue.insert(&recipient).second || serveDue.size() > 1) return;
    QMetaObject::invokeMethod(this, [this] {
        while (!serveDue.empty()) {
            Client* c = *serveDue.begin();
            serveDue.erase(serveDue.begin());
            serve(*c);
        }
        sendWritten();
    }, Qt::QueuedConnection);
}

void GamesServer::countTaken(Client& client) {
    const int64_t taken = client.pushed - client.socket->bytesToWrite();
    int64_t n = taken - client.taken;
    if (n <= 0) return;
    client.taken = taken;
    client.lastTaken.start();
    std::vector<int> senders;
    while (n > 0 && !client.outgoing.empty()) {
        Client::Outgoing& o = client.outgoing.front();
        const int64_t part = std::min(n, o.bytes);
        o.bytes -= part;
        n -= part;
        if (o.stranger) client.strangerOut -= part;
        if (o.sender == serverItself) {
            client.own -= part;
            ownOutput -= part;
        } else if (o.sender == senderGone) {
            if (!o.stranger) client.orphans -= part;
        } else if (Client* from = numbered(o.sender)) {
            charge(client, *from, -part, true, o.stranger);
            if (senders.empty() || senders.back() != o.sender) senders.push_back(o.sender);
        }
        if (o.bytes == 0) client.outgoing.pop_front();
    }
    for (int sender : senders)
        if (Client* from = numbered(sender)) countHeld(*from);
    countHeld(client);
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
    // A client with relays waiting for it, or under way to it, that has
    // taken nothing of what was written to it for a while does not read.
    // One that reads too slowly for what waits for it is dropped once more
    // than one client's cap on output waits for it.
    std::vector<QTcpSocket*> stalled, tooSlow;
    for (const auto& [socket, c] : clients) {
        countTaken(*c);
        judgeReading(*c);
        // Strangers' relays make no judgement of a player's reading.
        const bool relaysWait = !c->lanes.empty() || c->pushed - c->taken > c->own + c->strangerOut;
        if (!relaysWait) continue;
        if (const int64_t acknowledged = acknowledgedOf(socket, c->taken); acknowledged > c->acknowledged) {
            c->acknowledged = acknowledged;
            c->lastTaken.start();
        }
        if (c->lastTaken.elapsed() >= stallMs) stalled.push_back(socket);
        else if (c->slow && c->backlog + c->orphans + c->own > settings.maxOutput) tooSlow.push_back(socket);
        else if ((!c->lanes.empty() || !c->strangerLane.empty()) && socket->bytesToWrite() < servedAhead) serveLater(*c);
    }
    for (QTcpSocket* socket : stalled)
        if (const auto it = clients.find(socket); it != clients.end())
            refuse(*it->second, QStringLiteral("it does not read what it is sent"));
    for (QTcpSocket* socket : tooSlow)
        if (const auto it = clients.find(socket); it != clients.end())
            refuse(*it->second, QStringLiteral("it reads too slowly for what it is sent"));
}

void GamesServer::judgeReading(Client& client) {
    // Only what it takes while relays wait for it tells how it reads.
    if (client.lanes.empty() && client.pushed - client.taken <= client.own + client.strangerOut) {
        client.readDebt = 0;
        client.acknowledgedAtLook = -1;
        setSlow(client, false);
        return;
    }
    const int64_t acknowledged = acknowledgedOf(client.socket, client.taken);
    const int64_t before = std::exchange(client.acknowledgedAtLook, acknowledged);
    if (before < 0) {
        client.lookedAt.start(); // relays have just begun to wait: from here on
        return;
    }
    // The floor over the time since the last look, as it passed: a server
    // that looks late owes its clients no more for it.
    const double floorPerLook = double(settings.minReadRate) * double(client.lookedAt.restart()) / 1000;
    // Only a peer that leaves the system holding what it is sent owes for
    // what it did not take: one the server itself gave little (busy, it
    // served others first) is not to blame.
    const int64_t took = acknowledged - before;
    const bool lineFull = client.taken - acknowledged >= servedAhead;
    client.readDebt = std::max(0.0, client.readDebt + (lineFull ? floorPerLook : 0) - double(took));
    const double owedToSlow = double(settings.minReadRate) * secondsOwedToSlow;
    if (!client.slow && client.readDebt > owedToSlow) setSlow(client, true);
    else if (client.slow && client.readDebt <= owedToSlow / 2) setSlow(client, false);
}

void GamesServer::setSlow(Client& client, bool slow) {
    if (client.slow == slow) return;
    log(client, LogBudget::other, slow ? QStringLiteral("reads too slowly: what waits for it counts against it")
                     : QStringLiteral("reads again: what waits for it counts against its senders"));
    // What its lanes hold and what is under way to it, taken off the count
    // it was in and put in the other.
    std::set<Client*> senders;
    const auto recount = [&](int64_t sign) {
        for (const auto& [number, cost] : client.lanes.costBySender())
            if (Client* s = numbered(number)) {
                charge(client, *s, sign * cost, false);
                senders.insert(s);
            }
        for (const Client::Outgoing& o : client.outgoing)
            if (Client* s = o.sender > 0 && !o.stranger ? numbered(o.sender) : nullptr) {
                charge(client, *s, sign * o.bytes, true);
                senders.insert(s);
            }
    };
    recount(-1);
    client.slow = slow;
    recount(1);
    countHeld(client);
    for (Client* s : senders) countHeld(*s);
}

void GamesServer::countHeld(Client& client) {
    const int64_t held = client.reader.held() + client.waiting + client.underWay + (client.slow ? client.backlog + client.orphans : 0);
    heldInput += held - client.held;
    client.held = held;
    // Past its budget it is read no more, and read again once back within it.
    if (client.waiting + client.underWay >= settings.waitingBudget()) client.heldBack = true;
    else if (std::exchange(client.heldBack, false)) readAgainLater(client);
}

GamesServer::Client* GamesServer::numbered(int number) const {
    const auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : it->second;
}

void GamesServer::send(Client& client, int kind, const QByteArray& body) { write(client, nullptr, Wire::encodeFrame(kind, body)); }

bool GamesServer::write(Client& client, Client* sender, const QByteArray& bytes, const QByteArray& more, bool fromStranger) {
    QTcpSocket* socket = client.socket;
    if (socket->state() != QAbstractSocket::ConnectedState) return false;
    // Waiting begins now for a client that had taken all it was sent.
    if (socket->bytesToWrite() == 0) client.lastTaken.start();
    const int number = sender ? sender->number : serverItself;
    for (const QByteArray* part : {&bytes, &more}) {
        const qint64 n = part->isEmpty() ? 0 : socket->write(*part);
        if (n <= 0) continue;
        client.pushed += n;
        if (!client.outgoing.empty() && client.outgoing.back().sender == number && client.outgoing.back().stranger == fromStranger)
            client.outgoing.back().bytes += n;
        else
            client.outgoing.push_back({number, n, fromStranger});
        if (fromStranger) client.strangerOut += n;
        if (sender) {
            charge(client, *sender, n, true, fromStranger);
        } else {
            client.own += n;
            ownOutput += n;
        }
    }
    written.insert(socket);
    // Relays count against their senders; what the server sends of its own
    // counts against the client, and in all.
    if (sender) return true;
    if (client.own > settings.maxOutput) {
        refuse(client, QStringLiteral("it does not read what it is sent"));
        return false;
    }
    // What was written while this event is handled has not yet been offered
    // to the system: a list written to everyone at once would count whole
    // for each of them. The system takes what it can before the clients that
    // lag are judged.
    if (ownOutput > settings.maxTotalOutput) {
        sendWritten();
        for (const auto& [s, c] : clients) countTaken(*c);
        if (!clients.contains(socket)) return false; // the system found it gone
    }
    // Past the server's cap, the clients that lag most are dropped first,
    // those that read too slowly before those that read.
    bool kept = true;
    while (ownOutput > settings.maxTotalOutput && !clients.empty()) {
        Client* most = nullptr;
        for (const auto& [s, c] : clients)
            if (!most || std::pair(c->slow, c->own) > std::pair(most->slow, most->own)) most = c.get();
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
    log(client, LogBudget::closed, QStringLiteral("closing: ") + why, true);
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
    log(client, LogBudget::closed, QStringLiteral("closed: ") + why, true);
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
    byNumber.erase(client->number);
    serveDue.erase(client.get());
    ownOutput -= client->own;
    heldInput -= client->held;
    // As a recipient: the relays waiting for it are dropped, as relays to a
    // user who has left, and with those under way to it they no longer count
    // against their senders, which are read again if they were held back.
    // (What counted against it, when it read too slowly, goes with it.)
    for (const auto& [number, cost] : client->lanes.costBySender())
        if (Client* sender = numbered(number)) {
            if (!client->slow) sender->waiting -= cost;
            sender->waitingAt.erase(client.get());
            log(*sender, LogBudget::relayDropped, QStringLiteral("relays to %1 dropped: gone").arg(QString::fromLatin1(client->serverID)));
            countHeld(*sender);
        }
    for (const Client::Outgoing& o : client->outgoing)
        if (Client* sender = o.sender > 0 ? numbered(o.sender) : nullptr) {
            if (!client->slow || o.stranger) sender->underWay -= o.bytes;
            countHeld(*sender);
        }
    for (const Client::StrangerRelay& r : client->strangerLane)
        if (Client* sender = numbered(r.sender)) {
            sender->waiting -= r.cost;
            sender->strangerAt.erase(client.get());
            countHeld(*sender);
        }
    for (int number : client->strangersHeld)
        if (Client* sender = numbered(number); sender && std::exchange(sender->waitsForRoom, false)) readAgainLater(*sender);
    // As a sender: its relays waiting go with it; those under way go on to
    // the end, for a frame is never cut short, paid for by no one: the
    // recipient is judged by its reading alone, and one that reads too
    // slowly holds them against itself.
    for (Client* recipient : client->waitingAt) {
        const int64_t cost = recipient->lanes.drop(client->number);
        if (recipient->slow) {
            recipient->backlog -= cost;
            countHeld(*recipient);
        }
    }
    for (Client* recipient : client->strangerAt) {
        const int number = client->number;
        std::erase_if(recipient->strangerLane, [&](const Client::StrangerRelay& r) {
            if (r.sender == number) recipient->strangerHeld -= r.cost;
            return r.sender == number;
        });
        recipient->strangerRelaysOf.erase(number);
        std::erase(recipient->strangersHeld, number);
        releaseStrangers(*recipient);
    }
    if (!client->serverID.isEmpty())
        for (const auto& [s, c] : clients) {
            bool orphaned = false;
            for (Client::Outgoing& o : c->outgoing)
                if (o.sender == client->number) {
                    o.sender = senderGone;
                    if (o.stranger) continue;
                    if (c->slow) c->backlog -= o.bytes;
                    c->orphans += o.bytes;
                    orphaned = true;
                }
            if (orphaned) countHeld(*c);
        }
    const bool wasListed = !client->serverID.isEmpty();
    Group& g = groups[client->group];
    --g.connections;
    if (!wasListed) --g.strangers;
    log(*client, LogBudget::gone, QStringLiteral("gone"), true);
    // Its address is remembered while its log share and log-ins grow back.
    if (g.connections == 0 && ++idleGroups > settings.maxConnections) forgetIdleGroups(true);
    if (wasListed) {
        byServerID.erase(client->serverID);
        namesOnline.erase(client->nameKey);
        loggedInOrder.erase(client->number);
    } else {
        strangers.erase(client->number);
    }
    socket->disconnect(this);
    socket->deleteLater();
    if (wasListed) {
        userList.left(client->number);
        userListChanged();
    }
}

QByteArray GamesServer::serverIDOf(int number) { return QByteArray::number(number); }

Wire::ListedUser GamesServer::listedAs(const Client& client) { return {client.appID, client.serverID, client.userName, client.title}; }

void GamesServer::userListChanged() {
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

bool GamesServer::behind(const Client& client) const { return !client.serverID.isEmpty() && client.listSent != userList.version(); }

bool GamesServer::bringUpToDate(Client& client) {
    // Told of the users as they are before the write, which may change them
    // (by dropping someone) for the next changes to tell.
    const QByteArray frame = userList.frameFor(client.listSent);
    client.listSent = userList.version();
    userList.sent();
    return frame.isEmpty() || write(client, nullptr, frame);
}

void GamesServer::sendUserList() {
    // Each user is told once of the changes since it was last told; a user
    // whose output has not drained (it has not read what it was sent) is
    // told when it has, so a slow reader holds at most a list's worth
    // however often the list changes. A client dropped while the changes go
    // out is a change of its own, which the next turn sends.
    changesWaiting = 0;
    std::vector<int> recipients;
    for (const auto& [number, c] : loggedInOrder)
        if (behind(*c) && c->socket->bytesToWrite() == 0) recipients.push_back(number);
    for (int number : recipients) {
        const auto it = loggedInOrder.find(number);
        if (it == loggedInOrder.end() || !behind(*it->second)) continue;
        bringUpToDate(*it->second);
    }
    // The leavings every user online has been told of are no news to anyone.
    int64_t oldest = userList.version();
    for (const auto& [number, c] : loggedInOrder)
        if (c->listSent >= 0) oldest = std::min(oldest, c->listSent);
    userList.everyoneToldOf(oldest);
    // Kept no longer than the turn: the clients still behind are each behind
    // by changes of their own.
    userList.dropFrames();
    sendWritten();
}
