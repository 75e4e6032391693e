#include "GamesServer.h"

#include <QTcpSocket>
#include <QTextStream>
#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace {

// A peer that has gone without a word, with nothing under way to it, is
// given up by the system's keep-alive (GamesServer::keepAliveIdleS); the
// socket's error then closes the connection, as Qt reports it or, for a
// socket not being read, as the sweep finds it.
void keepAlive(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
#ifdef Q_OS_LINUX
    const int fd = int(socket->socketDescriptor());
    const int idle = GamesServer::keepAliveIdleS, interval = GamesServer::keepAliveIntervalS, count = GamesServer::keepAliveProbes;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#endif
}

// The most the system takes to send to one connection at a time: what is
// on its way, unacknowledged. Of that, the system keeps little that it has
// not sent yet (TCP_NOTSENT_LOWAT): what a slow line cannot carry waits in
// the policy's fair lanes, where a partner's message overtakes a flood,
// not in the system's queue in the order it was written.
constexpr int sendBuffer = 256 * 1024;
constexpr int notSentMost = int(RelayPolicy::servedAhead);

void keepUnsentShort(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, sendBuffer);
#ifdef Q_OS_LINUX
    const int fd = int(socket->socketDescriptor());
    setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &notSentMost, sizeof notSentMost);
#endif
}

// What the system holds of a connection's bytes that it has not sent yet.
int64_t unsentBySystem(int fd) {
#ifdef Q_OS_LINUX
    int bytes = 0;
    if (ioctl(fd, SIOCOUTQNSD, &bytes) == 0) return bytes;
#else
    Q_UNUSED(fd);
#endif
    return 0;
}

// Many clients may connect at once (a crowd after the server restarts): the
// system queues that many unanswered connections rather than make them try
// again a second later, and the server takes a batch of them each turn of
// the event loop.
constexpr int listenBacklog = 1024;
constexpr int acceptBatch = 64;
// How often the sockets not being read are looked at, and how long a socket
// closing after what was written to it may wait for its peer to read that.
constexpr int sweepMs = 250;
constexpr int64_t lingerMs = 5'000;
// The policy's timer is armed no further ahead: a tick that comes early
// finds nothing due and arms it again.
constexpr int64_t longestWaitMs = 60'000;

} // namespace

QString GamesServer::addressGroup(const QHostAddress& address) {
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4) return QHostAddress(ip4).toString();
    Q_IPV6ADDR ip6 = address.toIPv6Address();
    for (int i = 8; i < 16; ++i) ip6[i] = 0;
    return QHostAddress(ip6).toString() + QStringLiteral("/64");
}

GamesServer::GamesServer(ServerSettings settings)
    : settings(settings), policy(settings, [this](Id id) { return lineOf(id); }) {
    clock.start();
    server.setListenBacklogSize(listenBacklog);
    // Qt accepts connections until this many wait to be taken: a flood of
    // them costs one turn a batch.
    server.setMaxPendingConnections(acceptBatch);
    connect(&server, &QTcpServer::newConnection, this, &GamesServer::acceptLater);
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    connect(&tick, &QTimer::timeout, this, [this] {
        // The server's output in all is judged once the system has taken
        // what it can of it, so a list written to everyone counts only what
        // the sockets could not pass on.
        if (policy.nextTick() == INT64_MIN) passAllOn();
        policy.tick(now());
        finish();
    });
    sweeper.setInterval(sweepMs);
    connect(&sweeper, &QTimer::timeout, this, &GamesServer::sweep);
    finish();
}

bool GamesServer::listen() { return server.listen(settings.address, settings.port); }

GamesServer::~GamesServer() {
    // The sockets go with the listening server after this: nothing they
    // tell of as they close is heard.
    for (const auto& [socket, id] : ids) socket->disconnect(this);
    policy.flushLog();
    carryOut();
}

void GamesServer::writeLog(const QString& line) {
    if (line.isEmpty()) return;
    static QTextStream err(stderr);
    err << line << Qt::endl;
}

GamesServer::Link* GamesServer::find(Id id) {
    const auto it = links.find(id);
    return it == links.end() ? nullptr : &it->second;
}

void GamesServer::acceptLater() {
    // Qt tells of each connection as it accepts it, and goes on accepting
    // for as long as they are taken at once: taken on the next turn, they
    // stop at a batch.
    if (std::exchange(acceptDue, true)) return;
    QMetaObject::invokeMethod(this, &GamesServer::accept, Qt::QueuedConnection);
}

void GamesServer::accept() {
    acceptDue = false;
    for (int n = 0; n < acceptBatch; ++n) {
        QTcpSocket* socket = server.nextPendingConnection();
        if (!socket) break;
        const QHostAddress peer = socket->peerAddress();
        const QString from = QStringLiteral("%1 port %2").arg(peer.toString(), QString::number(socket->peerPort()));
        const QString group = addressGroup(peer);
        readBeforeEviction(group);
        const Id id = policy.opened(from, group, now());
        if (id == 0) {
            socket->abort();
            socket->deleteLater();
            carryOut();
            continue;
        }
        keepAlive(socket);
        // The system holds what this connection sends beyond a chunk until it
        // is read: a fast sender waits for the server, not the others for it.
        socket->setReadBufferSize(RelayPolicy::readChunk);
        keepUnsentShort(socket);
        links.emplace(id, Link{socket});
        ids.emplace(socket, id);
        connect(socket, &QTcpSocket::readyRead, this, [this, id] {
            readFrom(id);
            finish();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id] {
            countTaken(id);
            finish();
        });
        const auto gone = [this, socket] {
            closed(socket);
            finish();
        };
        connect(socket, &QTcpSocket::disconnected, this, gone);
        connect(socket, &QTcpSocket::errorOccurred, this, gone);
        // What came before the connections above is read as if just told of.
        if (socket->bytesAvailable() > 0) readLater(links.at(id), id);
        carryOut();
    }
    if (server.hasPendingConnections()) acceptLater();
    finish();
}

void GamesServer::readBeforeEviction(const QString& group) {
    // A newcomer past a cap takes the place of an anonymous connection: one
    // whose log-in has come, though the loop has not yet read it, is judged
    // by it. Read, it may leave the candidates, and the next is read in
    // turn, a few at most: under a flood most have sent nothing, and cost a
    // look each.
    Id last = 0;
    for (int n = 0; n < evictionReads; ++n) {
        const Id id = policy.evictionCandidate(group);
        if (id == 0 || id == last) return;
        last = id;
        readWaiting(id);
    }
}

void GamesServer::readWaiting(Id id) {
    Link* link = find(id);
    if (!link) return;
    QTcpSocket* socket = link->socket;
    if (socket->bytesAvailable() > 0) {
        readFrom(id);
        carryOut();
    }
#ifdef Q_OS_LINUX
    // What the system holds is taken as the loop's next turn would take it:
    // Qt reads it and tells of it (readyRead, or the peer gone), and the
    // connection's own handlers read it or close it. Asked only when the
    // system has something: Qt's wait, finding nothing, would tell of a
    // time-out as the socket's error, on which the connection is closed.
    pollfd p{int(socket->socketDescriptor()), POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && p.revents != 0) socket->waitForReadyRead(0);
#endif
}

void GamesServer::readFrom(Id id) {
    Link* link = find(id);
    if (!link) return;
    QTcpSocket* socket = link->socket;
    const int64_t t = now();
    if (socket->bytesAvailable() > 0 && policy.has(id)) {
        const int64_t most = std::min<int64_t>(policy.readable(id, t), socket->bytesAvailable());
        if (most > 0) {
            try {
                // At most a chunk: the socket holds no more. Reading all there
                // is takes the socket's buffer itself, without a copy. A buffer
                // that holds little (a log-in, a ping) is copied to an array of
                // its size and goes back to the heap at once, where the next
                // connection's read finds it: left with each connection, a
                // crowd's log-ins would each take memory the process has not
                // yet touched, which costs many times the copy.
                QByteArray bytes = socket->read(most);
                if (bytes.capacity() >= 2 * bytes.size()) bytes = QByteArray(bytes.constData(), bytes.size());
                policy.received(id, bytes, t);
            } catch (const std::bad_alloc&) {
                policy.noMemory(id, t);
                return;
            }
        }
    }
    if (socket->bytesAvailable() == 0) {
        unread.erase(socket);
        return;
    }
    unread.insert(socket);
    // The rest waits for the next turn, so that one connection with much to
    // send holds up no other.
    if (policy.has(id) && policy.readable(id, t) > 0) readLater(*link, id);
}

void GamesServer::readLater(Link& link, Id id) {
    if (std::exchange(link.readQueued, true)) return;
    readsDue.push_back(id);
    // One pass on the next turn reads them all.
    if (readsDue.size() == 1) QMetaObject::invokeMethod(this, &GamesServer::readQueued, Qt::QueuedConnection);
}

void GamesServer::readQueued() {
    for (const Id id : std::exchange(readsDue, {})) {
        Link* link = find(id);
        if (!link) continue;
        link->readQueued = false;
        readFrom(id);
        carryOut();
    }
    finish();
}

void GamesServer::passAllOn() {
    // What a socket tells of meanwhile (bytes sent) waits for the caller's
    // finish(); one that fails is forgotten while this goes on.
    std::vector<Id> holding;
    for (const auto& [id, link] : links)
        if (link.socket->bytesToWrite() > 0) holding.push_back(id);
    ++depth;
    for (const Id id : holding)
        if (Link* link = find(id)) {
            link->socket->flush();
            countTaken(id);
        }
    --depth;
}

void GamesServer::countTaken(Id id) {
    Link* link = find(id);
    if (!link) return;
    // Counted from what the socket still holds rather than from what it
    // tells of: it does not tell of what is sent while it is telling.
    const int64_t taken = link->written - link->socket->bytesToWrite();
    if (taken <= link->taken) return;
    const int64_t n = taken - std::exchange(link->taken, taken);
    policy.taken(id, n, now());
}

void GamesServer::closed(QTcpSocket* socket) {
    const auto it = ids.find(socket);
    if (it == ids.end()) return;
    const Id id = it->second;
    unmap(id);
    policy.closed(id, now());
    socket->deleteLater();
}

QTcpSocket* GamesServer::unmap(Id id) {
    const auto it = links.find(id);
    if (it == links.end()) return nullptr;
    QTcpSocket* socket = it->second.socket;
    links.erase(it);
    ids.erase(socket);
    unread.erase(socket);
    written.erase(socket);
    socket->disconnect(this);
    return socket;
}

void GamesServer::sweep() {
    const int64_t t = now();
    while (!lingering.empty() && lingering.front().first <= t) {
        if (QTcpSocket* socket = lingering.front().second) {
            socket->abort();
            socket->deleteLater();
        }
        lingering.pop_front();
    }
#ifdef Q_OS_LINUX
    // A connection not being read (held back, or its log-in waiting) is
    // still seen to close, and its place freed at once.
    std::vector<pollfd> fds;
    std::vector<QTcpSocket*> polled;
    fds.reserve(unread.size());
    polled.reserve(unread.size());
    for (QTcpSocket* socket : unread) {
        fds.push_back({int(socket->socketDescriptor()), POLLRDHUP, 0});
        polled.push_back(socket);
    }
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0)
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                QTcpSocket* socket = polled[i];
                if (!ids.contains(socket)) continue;
                closed(socket);
                socket->abort();
            }
#endif
    finish();
}

RelayPolicy::Line GamesServer::lineOf(Id id) {
    Link* link = find(id);
    return link ? lineOfSocket(int(link->socket->socketDescriptor())) : RelayPolicy::Line{};
}

RelayPolicy::Line GamesServer::lineOfSocket(int fd) {
    RelayPolicy::Line line;
#ifdef Q_OS_LINUX
    int bytes = 0;
    if (ioctl(fd, SIOCOUTQ, &bytes) == 0) line.unacknowledged = bytes;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return line;
    // A probe of a shut window, or a resend, counts until the peer answers.
    line.quietMs = info.tcpi_last_ack_recv;
    line.unanswered = info.tcpi_probes > 0 || info.tcpi_retransmits > 0;
    // Systems before Linux 5.4 do not tell the window.
    if (size >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) line.window = info.tcpi_snd_wnd;
#else
    Q_UNUSED(fd);
#endif
    return line;
}

void GamesServer::noMemoryFor(QObject* receiver) {
    // A socket's notifiers belong to its engine, which belongs to the socket.
    Id id = 0;
    for (QObject* o = receiver; o && id == 0; o = o->parent())
        if (const auto it = ids.find(qobject_cast<QTcpSocket*>(o)); it != ids.end()) id = it->second;
    // Of no connection (0), it is a line in the log.
    policy.noMemory(id, now());
    finish();
}

void GamesServer::finish() {
    // Events that come while this sends (a socket telling of bytes sent)
    // leave their answers to it.
    if (depth > 0) return;
    ++depth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth};
    // What was written goes out now, each connection's in one piece, rather
    // than on the next turn of the loop, unless the system already holds
    // its share unsent (TCP_NOTSENT_LOWAT): then it goes as the system asks
    // for more (Qt's write notifier), since pushed in at once it would be
    // queued ahead of a relay that comes later, which waits in the fair
    // lanes instead. Each socket is sent on once: what the policy writes to
    // it when told of what that took goes on the next turn, as the socket
    // takes it.
    std::unordered_set<QTcpSocket*> sent;
    for (;;) {
        carryOut();
        std::vector<QTcpSocket*> due;
        for (auto it = written.begin(); it != written.end();)
            if (sent.insert(*it).second) {
                due.push_back(*it);
                it = written.erase(it);
            } else {
                ++it;
            }
        if (due.empty()) break;
        for (QTcpSocket* socket : due) {
            const auto it = ids.find(socket);
            if (it == ids.end()) continue;
            if (unsentBySystem(int(socket->socketDescriptor())) < notSentMost) socket->flush();
            countTaken(it->second);
        }
    }
    const int64_t due = policy.nextTick();
    if (!tick.isActive() || due < tickAt) {
        tickAt = due;
        const int64_t t = now();
        tick.start(due <= t ? 0 : int(std::min<int64_t>(due - t, longestWaitMs)));
    }
    if (unread.empty() && lingering.empty()) sweeper.stop();
    else if (!sweeper.isActive()) sweeper.start();
}

void GamesServer::carryOut() {
    for (;;) {
        std::vector<RelayPolicy::Action> actions = policy.takeActions();
        if (actions.empty()) return;
        for (RelayPolicy::Action& a : actions) switch (a.kind) {
            case RelayPolicy::Action::write:
                if (Link* link = find(a.id)) {
                    // A relay's envelope is passed on as it came, without a copy.
                    for (const QByteArray* part : {&a.bytes, &a.more})
                        if (!part->isEmpty())
                            if (const qint64 n = link->socket->write(*part); n > 0) link->written += n;
                    written.insert(link->socket);
                }
                break;
            case RelayPolicy::Action::resume:
                if (Link* link = find(a.id)) readLater(*link, a.id);
                break;
            case RelayPolicy::Action::close:
                close(a.id, a.flushFirst);
                break;
            case RelayPolicy::Action::log:
                writeLog(a.text);
                break;
            }
    }
}

void GamesServer::close(Id id, bool flushFirst) {
    QTcpSocket* socket = unmap(id);
    if (!socket) return;
    if (flushFirst) {
        socket->flush();
        socket->disconnectFromHost();
        // Closed once its peer has taken the rest, or given up on shortly.
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            lingering.emplace_back(now() + lingerMs, socket);
            return;
        }
    } else {
        socket->abort();
    }
    socket->deleteLater();
}
