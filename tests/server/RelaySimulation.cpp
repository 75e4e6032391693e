#include "RelaySimulation.h"

#include "RelayPolicy.h"
#include "VirtualPipe.h"
#include "game/EventMgmtTimer.h"
#include "game/StrangerShare.h"
#include "wire/Allowance.h"
#include "wire/BrimholtError.h"
#include "wire/GameMessages.h"
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cassert>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int64_t KiB = 1024;
// The system's buffers: what the server's side of a connection holds
// beyond what the client's receive buffer does, and, the other way, the
// client's send buffer and the server's receive buffer together. A client
// writes while its socket holds less; a hostile may overshoot it by one frame,
// as its own program would buffer it.
constexpr int64_t serverSendBuffer = 256 * KiB;
constexpr int64_t clientSocket = 256 * KiB + 128 * KiB;
// Once no one sends anything new, what was sent has at most this long to
// arrive; each relay between players is held to its own bound long before.
constexpr int64_t drainMostMs = 300'000;
// The policy's log lines kept for a failure's report.
constexpr size_t logLinesKept = 12;

// Bodies that tell one relay from another: the alphabet from a letter the
// salt picks, over and over, cut from one tape long enough for the longest.
const QByteArray& tape() {
    static const QByteArray letters = [] {
        QByteArray t;
        t.reserve(qsizetype(Wire::longestRelay + 26));
        for (char c = 'a'; c <= 'z'; ++c) t.append(c);
        while (t.size() < Wire::longestRelay + 26) t.append(t.left(std::min<qsizetype>(t.size(), Wire::longestRelay + 26 - t.size())));
        return t;
    }();
    return letters;
}

QByteArray pattern(int64_t size, uint64_t salt) { return tape().mid(qsizetype(salt % 26), qsizetype(size)); }

QString at(int64_t ms) { return QStringLiteral("%1 s").arg(double(ms) / 1000, 0, 'f', 3); }

// A relay between two players on its way, with what its bound is made of
// as it was sent.
struct InFlight {
    QByteArray envelope;
    int64_t sentAt = 0;
    int64_t frameBytes = 0;    // L
    int64_t laneAhead = 0;     // Q: the sender's bytes to the recipient still on their way
    int64_t socketAhead = 0;   // the sender's own bytes ahead of it in its socket
    int64_t ownReadAtSend = 0; // the recipient's count of the server's own bytes it had read
};

struct Bucket {
    double held;
    int64_t at = INT64_MIN;
};

struct Client {
    bool player = false;
    int plan = 0; // of the population's players or hostiles
    QByteArray name;
    QString from, group;
    int64_t connectedAt = 0;
    RelayPolicy::Id id = 0;
    // Written by the client, not yet read by the server; written by the
    // policy, not yet taken by the system; taken, not yet read by the client.
    VirtualPipe up, shell, down;
    int64_t downCapacity = 0;
    bool awaitingResume = false;
    bool known = false;    // the policy knows the connection
    bool flushing = false; // closed by the server once what it wrote has gone out
    bool over = false;     // the server's side is closed
    bool leftOrSeenClosed = false;

    // The client's own side.
    ReaderPlan reader;
    int64_t nextReadAt = 0;
    Wire::FrameReader frames;
    QByteArray serverID;
    int64_t confirmedAt = -1; // when the server logged it in
    QList<Wire::ListedUser> users;

    // A player.
    std::map<int, QByteArray> partnerIDs; // by client
    bool named = false;
    int64_t nextActionAt = 0;
    std::map<int, int> acksOwed; // by partner
    int iteration = 0;
    int undosLeft = 0;
    int64_t nextUndoAt = 0;
    Bucket allStrangers{double(StrangerShare::allBurst)};
    std::map<QByteArray, Bucket> eachStranger;
    std::map<QByteArray, int64_t> joinAnsweredAt;
    // As a recipient, what its bound is made of: the longest relay that may
    // come to it whole, the senders that may have a lane of their own at it,
    // the time from which strangers' relays can no longer have one (it has
    // named its game), and the server's own bytes it has read.
    int64_t longestTo = 0;
    std::set<QByteArray> lanesTo;
    int64_t strangersShareFrom = INT64_MAX;
    int64_t ownRead = 0;

    // A hostile. What it has read and not yet looked at, and of that the
    // bytes of a relay's body it passes over.
    VirtualPipe inbox;
    int64_t skipping = 0;
    double floodCredit = 0, pingCredit = 0;
    size_t floodTurn = 0;
    QByteArray victim; // the hostile its floods of hostiles go to
    int64_t nextAskAt = 0, nextNamingAt = 0, leavesAt = INT64_MAX;
    // Its flood's frame to each target: the head and envelope, and the body.
    struct Flood {
        QByteArray head;
        int64_t bodyBytes = 0; // of the tape
    };
    std::map<QByteArray, Flood> floods;
};

class World {
public:
    World(const Population& population, bool oldRule)
        : pop(population), budget(population.settings.waitingBudget()), random(population.seed * 0x2545F4914F6CDD1DULL + 1),
          policy(population.settings, [this](RelayPolicy::Id id) { return unacknowledged(id); }) {
        policy.holdStrangersAtFullLane = oldRule;
    }

    SimOutcome run();

private:
    const Population& pop;
    const int64_t budget;
    SimRandom random;
    RelayPolicy policy;
    int64_t now = 0;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<int> players;                   // their clients, in the population's order
    std::map<RelayPolicy::Id, int> byId;        // every connection the policy gave
    std::map<QByteArray, int> byServerID;       // every user logged in
    std::multimap<int64_t, int> arrivals;       // hostiles due to connect: when, their plan
    std::map<std::pair<int, int>, std::deque<InFlight>> inFlight; // by sender and recipient
    std::deque<QString> lastLogLines;
    const QByteArray ping = Wire::encodeFrame(SM::ping, QByteArray());
    int raiders = 0;
    SimOutcome outcome;

    void fail(const QString& what);
    bool failed() const { return !outcome.held; }
    int64_t unacknowledged(RelayPolicy::Id id) const {
        const auto it = byId.find(id);
        return it == byId.end() ? 0 : clients[it->second]->down.size();
    }

    // The shell: the policy's actions carried out, connections read and written.
    void apply();
    void open(int index);
    void leave(Client& c);
    void readConnections();
    void writeConnections();

    // The clients.
    void addPlayer(int plan);
    void addHostile(int plan);
    void readClients();
    void skim(int index);
    void hear(int index, const Wire::Frame& frame);
    void playerHears(int index, const QByteArray& envelope);
    void playerActs(int index);
    void hostileActs(int index);
    void sendFrame(Client& c, int kind, const QByteArray& body) { c.up.push(Wire::encodeFrame(kind, body)); }
    void sendRelay(int from, const QByteArray& to, int kind, std::optional<uint16_t> iteration, const QByteArray& body);
    Client* noteRelay(const Client& sender, const QByteArray& to, int64_t frameBytes);
    void sendGameMessage(int from, int partner, int kind, const QByteArray& body);
    bool admitsStranger(Client& p, const QByteArray& stranger);
    std::vector<QByteArray> listed(const Client& c, bool wantPlayers, bool wantHostiles) const;

    // The checks.
    int64_t deadlineOf(const InFlight& f, const Client& recipient) const;
    bool knowsPartners(const Client& p) const;
    void check();
    QString state() const;
};

void World::fail(const QString& what) {
    if (failed()) return;
    outcome.held = false;
    outcome.endedAt = now;
    QString text = QStringLiteral("at %1: %2\n    %3").arg(at(now), what, state());
    if (!lastLogLines.empty()) {
        text += QStringLiteral("\n    the server's last lines:");
        for (const QString& line : lastLogLines) text += QStringLiteral("\n      ") + line;
    }
    outcome.failure = text;
}

QString World::state() const {
    QStringList s;
    for (int i : players) {
        const Client& c = *clients[i];
        QString line = QStringLiteral("%1 (connection %2): own %3, owed %4, unsent %5, in the system %6, in its socket %7")
                           .arg(QString::fromLatin1(c.name))
                           .arg(c.id)
                           .arg(policy.own(c.id))
                           .arg(policy.owed(c.id))
                           .arg(policy.unsent(c.id))
                           .arg(c.down.size())
                           .arg(c.up.size());
        if (policy.heldBack(c.id)) line += QStringLiteral(", held back");
        if (policy.slow(c.id)) line += QStringLiteral(", slow");
        if (c.awaitingResume) line += QStringLiteral(", told to wait");
        if (!c.known) line += QStringLiteral(", closed");
        s << line;
    }
    return s.join(QStringLiteral("\n    "));
}

// ---------------------------------------------------------------- the shell

void World::apply() {
    for (RelayPolicy::Action& a : policy.takeActions()) {
        if (a.kind == RelayPolicy::Action::log) {
            ++outcome.logLines;
            lastLogLines.push_back(a.text);
            if (lastLogLines.size() > logLinesKept) lastLogLines.pop_front();
            continue;
        }
        const auto it = byId.find(a.id);
        Client* c = it == byId.end() ? nullptr : clients[it->second].get();
        switch (a.kind) {
        case RelayPolicy::Action::write:
            if (!c || !c->known) {
                fail(QStringLiteral("the server wrote to connection %1, which it does not have").arg(a.id));
                break;
            }
            c->shell.push(a.bytes);
            c->shell.push(a.more);
            break;
        case RelayPolicy::Action::resume:
            if (c) c->awaitingResume = false;
            break;
        case RelayPolicy::Action::close:
            if (!c || !c->known) {
                fail(QStringLiteral("the server closed connection %1, which it does not have").arg(a.id));
                break;
            }
            c->known = false;
            ++outcome.closedByServer;
            c->up.clear();
            if (a.flushFirst) {
                c->flushing = true;
            } else {
                c->shell.clear();
                c->over = true;
            }
            if (c->player) fail(QStringLiteral("player %1 was closed: %2").arg(QString::fromLatin1(c->name), a.text));
            break;
        case RelayPolicy::Action::log:
            break;
        }
    }
}

void World::open(int index) {
    Client& c = *clients[index];
    c.connectedAt = now;
    c.nextReadAt = now;
    const RelayPolicy::Id id = policy.opened(c.from, c.group, now);
    if (id == 0) {
        c.over = true;
        if (c.player) fail(QStringLiteral("player %1 was refused its connection").arg(QString::fromLatin1(c.name)));
        apply();
        return;
    }
    if (byId.contains(id)) fail(QStringLiteral("connection %1 was given twice").arg(id));
    c.id = id;
    c.known = true;
    byId[id] = index;
    ++outcome.connections;
    // The hello needs no wait: a client logs in at once.
    sendFrame(c, SM::logIn, Wire::encodeLogIn({Wire::applicationID, c.name}));
    apply();
}

void World::leave(Client& c) {
    c.leftOrSeenClosed = true;
    if (!c.known) return;
    c.known = false;
    c.over = true;
    c.up.clear();
    c.shell.clear();
    c.down.clear();
    policy.closed(c.id, now);
    apply();
}

void World::readConnections() {
    // Every connection in turn, at most what the policy allows; one told to
    // wait is read again only when the policy says so.
    for (const auto& [id, index] : byId) {
        Client& c = *clients[index];
        if (!c.known || c.awaitingResume || c.up.empty()) continue;
        const int64_t most = policy.readable(id, now);
        apply();
        if (most > RelayPolicy::readChunk) fail(QStringLiteral("connection %1 may be read %2 bytes at once").arg(id).arg(most));
        if (most <= 0) {
            c.awaitingResume = true;
            continue;
        }
        policy.received(id, c.up.take(most), now);
        apply();
        // Who is who, for the checks, as soon as the server gives an id.
        if (c.known && c.serverID.isEmpty())
            if (const QByteArray sid = policy.serverID(id); !sid.isEmpty() && byServerID.try_emplace(sid, index).second) c.confirmedAt = now;
        if (failed()) return;
    }
}

void World::writeConnections() {
    // The system takes what it has room for, and the policy hears of it.
    for (size_t index = 0; index < clients.size(); ++index) {
        Client& c = *clients[index];
        if (c.over) continue;
        while (!c.shell.empty()) {
            const int64_t room = c.downCapacity - c.down.size();
            if (room <= 0) break;
            const int64_t moved = c.shell.moveTo(c.down, room);
            outcome.bytesTaken += moved;
            if (!c.known) continue;
            policy.taken(c.id, moved, now);
            apply();
        }
        if (c.flushing && c.shell.empty()) {
            c.flushing = false;
            c.over = true;
        }
        if (failed()) return;
    }
}

// ---------------------------------------------------------------- the clients

void World::addPlayer(int plan) {
    const PlayerPlan& p = pop.players[size_t(plan)];
    auto c = std::make_unique<Client>();
    c->player = true;
    c->plan = plan;
    c->name = p.name;
    c->from = QStringLiteral("127.1.0.%1:%2").arg(plan + 1).arg(40000 + plan);
    c->group = QStringLiteral("127.1.0.%1").arg(plan + 1);
    c->reader = p.reader;
    c->downCapacity = serverSendBuffer + p.reader.receiveBuffer;
    players.push_back(int(clients.size()));
    clients.push_back(std::move(c));
}

void World::addHostile(int plan) {
    const HostilePlan& h = pop.hostiles[size_t(plan)];
    auto c = std::make_unique<Client>();
    c->plan = plan;
    c->name = "Raider " + QByteArray::number(++raiders);
    const int address = int(random.in(1, h.addresses));
    c->group = QStringLiteral("127.2.%1.%2").arg(plan + 1).arg(address);
    c->from = c->group + QStringLiteral(":%1").arg(random.in(1024, 65535));
    c->reader = h.reader;
    c->downCapacity = serverSendBuffer + h.reader.receiveBuffer;
    if (h.has(HostilePlan::churns)) c->leavesAt = now + h.staysMs;
    clients.push_back(std::move(c));
    open(int(clients.size()) - 1);
}

std::vector<QByteArray> World::listed(const Client& c, bool wantPlayers, bool wantHostiles) const {
    std::vector<QByteArray> ids;
    for (const Wire::ListedUser& u : c.users) {
        if (u.serverID == c.serverID) continue;
        const bool isPlayer = !u.userName.startsWith("Raider ");
        if (isPlayer ? wantPlayers : wantHostiles) ids.push_back(u.serverID);
    }
    return ids;
}

void World::readClients() {
    for (size_t index = 0; index < clients.size(); ++index) {
        Client& c = *clients[index];
        if (c.leftOrSeenClosed) continue;
        const bool stopped = c.reader.stopsAfterMs >= 0 && now - c.connectedAt >= c.reader.stopsAfterMs;
        // A step each period, of what is there then.
        if (!stopped && now >= c.nextReadAt) {
            c.nextReadAt = now + c.reader.periodMs;
            try {
                if (c.player) {
                    c.frames.append(c.down.take(c.reader.step));
                    while (const auto frame = c.frames.next()) {
                        hear(int(index), *frame);
                        if (failed()) return;
                    }
                } else {
                    c.down.moveTo(c.inbox, c.reader.step);
                    skim(int(index));
                }
            } catch (const ReadError& e) {
                fail(QStringLiteral("%1 was sent a frame no client reads: %2").arg(QString::fromLatin1(c.name), QString::fromUtf8(e.what())));
            }
            if (failed()) return;
        }
        // A connection the server closed is seen closed once what came before is read.
        if (c.over && (c.down.empty() || stopped)) {
            c.leftOrSeenClosed = true;
            c.down.clear();
            if (!c.player && pop.hostiles[size_t(c.plan)].has(HostilePlan::churns) && now < pop.activeMs)
                arrivals.emplace(now + random.in(0, 100), c.plan);
        }
    }
}

void World::skim(int index) {
    // A hostile reads the frames as they come, but has no use for what
    // others relay to it: their bodies are passed over, never copied.
    Client& c = *clients[size_t(index)];
    constexpr int64_t headBytes = Wire::lengthBytes + Wire::kindBytes;
    for (;;) {
        c.skipping -= c.inbox.drop(c.skipping);
        if (c.skipping > 0 || c.inbox.size() < headBytes) return;
        const QByteArray head = c.inbox.peek(headBytes);
        const int64_t n = qFromBigEndian<qint32>(head.constData());
        if (n < Wire::kindBytes || n > Wire::maxFrameLength)
            return fail(QStringLiteral("%1 was sent a frame of length %2").arg(QString::fromLatin1(c.name)).arg(n));
        const int kind = Wire::decodeKind(head.constData() + Wire::lengthBytes);
        if (kind == SM::relay) {
            c.inbox.drop(headBytes);
            c.skipping = n - Wire::kindBytes;
            continue;
        }
        if (c.inbox.size() < Wire::lengthBytes + n) return;
        c.inbox.drop(headBytes);
        hear(index, {kind, c.inbox.take(n - Wire::kindBytes)});
        if (failed()) return;
    }
}

void World::hear(int index, const Wire::Frame& frame) {
    Client& c = *clients[index];
    const int64_t bytes = Wire::lengthBytes + Wire::kindBytes + frame.body.size();
    switch (frame.kind) {
    case SM::relay:
        if (c.player) playerHears(index, frame.body);
        return;
    case SM::logInConfirmed:
        c.serverID = Wire::decodeLogInConfirmed(frame.body).serverID;
        byServerID[c.serverID] = index;
        break;
    case SM::userList:
        c.users = Wire::decodeUserList(frame.body);
        break;
    case SM::userChanges:
        Wire::applyUserChanges(c.users, Wire::decodeUserChanges(frame.body));
        break;
    case SM::hello:
    case SM::pingReply:
        break;
    default:
        fail(QStringLiteral("%1 was sent a frame of kind %2").arg(QString::fromLatin1(c.name)).arg(frame.kind));
        return;
    }
    c.ownRead += bytes;
}

Client* World::noteRelay(const Client& s, const QByteArray& to, int64_t frameBytes) {
    const auto r = byServerID.find(to);
    if (r == byServerID.end() || !clients[size_t(r->second)]->player) return nullptr;
    Client& recipient = *clients[size_t(r->second)];
    // Once the recipient has named its game, a stranger's relay longer than
    // a stranger may send is dropped, and the rest share one lane.
    if (s.player || now < recipient.strangersShareFrom) {
        recipient.longestTo = std::max(recipient.longestTo, frameBytes);
        recipient.lanesTo.insert(s.serverID);
    } else {
        recipient.longestTo = std::max(recipient.longestTo, std::min(frameBytes, Wire::lengthBytes + pop.settings.maxStrangerRelay));
    }
    return &recipient;
}

void World::sendRelay(int from, const QByteArray& to, int kind, std::optional<uint16_t> iteration, const QByteArray& body) {
    Client& s = *clients[size_t(from)];
    const QByteArray envelope = Wire::encodeRelayEnvelope({to, s.serverID, kind, iteration, body});
    const QByteArray frame = Wire::encodeFrame(SM::relay, envelope);
    const int64_t socketAhead = s.up.size();
    s.up.push(frame);
    const Client* recipient = noteRelay(s, to, frame.size());
    if (!recipient || !s.player) return;
    std::deque<InFlight>& pair = inFlight[{from, byServerID.at(to)}];
    int64_t laneAhead = 0;
    for (const InFlight& f : pair) laneAhead += f.frameBytes;
    pair.push_back({envelope, now, frame.size(), laneAhead, socketAhead, recipient->ownRead});
}

void World::sendGameMessage(int from, int partner, int kind, const QByteArray& body) {
    Client& p = *clients[size_t(from)];
    const MessageKind* row = messageKind(kind);
    const std::optional<uint16_t> iteration = row->gameAction ? std::optional(Wire::wireIteration(p.iteration)) : std::nullopt;
    sendRelay(from, p.partnerIDs.at(partner), kind, iteration, body);
    if (row->acked) ++p.acksOwed[partner];
}

bool World::admitsStranger(Client& p, const QByteArray& stranger) {
    // The copy's share for users not in its game: a few messages each
    // beyond a burst, a few more for all together.
    Bucket& one = p.eachStranger.try_emplace(stranger, Bucket{double(StrangerShare::burst)}).first->second;
    one.held = Wire::grownAllowance(one.held, one.at, now, double(StrangerShare::msPerMessage), StrangerShare::burst);
    p.allStrangers.held = Wire::grownAllowance(p.allStrangers.held, p.allStrangers.at, now, double(StrangerShare::allMsPerMessage),
                                               StrangerShare::allBurst);
    if (one.held < 1 || p.allStrangers.held < 1) return false;
    one.held -= 1;
    p.allStrangers.held -= 1;
    return true;
}

void World::playerHears(int index, const QByteArray& envelopeBytes) {
    Client& p = *clients[size_t(index)];
    const Wire::RelayEnvelope envelope = Wire::decodeRelayEnvelope(envelopeBytes);
    if (envelope.recipient != p.serverID) {
        fail(QStringLiteral("%1 was sent a relay for %2").arg(QString::fromLatin1(p.name), QString::fromLatin1(envelope.recipient)));
        return;
    }
    const auto from = byServerID.find(envelope.sender);
    const int sender = from == byServerID.end() ? -1 : from->second;
    if (sender >= 0 && clients[size_t(sender)]->player) {
        Client& s = *clients[size_t(sender)];
        std::deque<InFlight>& pair = inFlight[{sender, index}];
        const QString what = QStringLiteral("a relay from %1 to %2").arg(QString::fromLatin1(s.name), QString::fromLatin1(p.name));
        if (pair.empty() || pair.front().envelope != envelopeBytes) {
            const auto later = std::find_if(pair.begin(), pair.end(), [&](const InFlight& f) { return f.envelope == envelopeBytes; });
            fail(pair.empty() ? QStringLiteral("%1 came that was not sent, or came twice").arg(what)
                 : later != pair.end() ? QStringLiteral("%1 came ahead of %2 sent before it").arg(what).arg(later - pair.begin())
                                       : QStringLiteral("%1 came changed, or came twice").arg(what));
            return;
        }
        const InFlight& f = pair.front();
        const int64_t deadline = deadlineOf(f, p);
        if (now > deadline) {
            fail(QStringLiteral("%1 (%2 bytes, sent at %3) came after its bound, %4").arg(what).arg(f.frameBytes).arg(at(f.sentAt), at(deadline)));
            return;
        }
        if (const int64_t share = (now - f.sentAt) * 1000 / (deadline - f.sentAt); share > outcome.nearestToBound) {
            outcome.nearestToBound = share;
            outcome.nearest = QStringLiteral("%1 (%2 bytes, sent at %3) took %4 of %5: M %6, B %7, n %8, Q %9, S %10, at %11 bytes/s")
                                  .arg(what)
                                  .arg(f.frameBytes)
                                  .arg(at(f.sentAt), at(now - f.sentAt), at(deadline - f.sentAt))
                                  .arg(p.longestTo)
                                  .arg(p.downCapacity)
                                  .arg(p.lanesTo.size() + 1)
                                  .arg(f.laneAhead)
                                  .arg(p.ownRead - f.ownReadAtSend)
                                  .arg(p.reader.bytesPerSecond());
        }
        ++outcome.relaysBetweenPlayers;
        outcome.slowestRelayMs = std::max(outcome.slowestRelayMs, now - f.sentAt);
        pair.pop_front();
        if (envelope.kind == GM::ack) {
            if (--p.acksOwed[sender] < 0) fail(QStringLiteral("%1 acknowledged more than it was sent").arg(QString::fromLatin1(s.name)));
            const bool allIn = std::all_of(p.acksOwed.begin(), p.acksOwed.end(), [](const auto& owed) { return owed.second == 0; });
            if (allIn) p.nextActionAt = now + random.in(20, pop.players[size_t(p.plan)].thinkMs);
        } else if (messageKind(envelope.kind)->acked) {
            sendRelay(index, envelope.sender, GM::ack, std::nullopt, Wire::encodeAckBody({envelope.kind, envelope.iteration}));
        }
        return;
    }
    // Anyone else is a stranger: taken in within its share, and of what it
    // sends only a join request is answered, once in a while per requester.
    ++outcome.strangersHeard;
    if (!admitsStranger(p, envelope.sender) || envelope.kind != GM::joinRequest) return;
    const auto answered = p.joinAnsweredAt.find(envelope.sender);
    if (answered != p.joinAnsweredAt.end() && now - answered->second < EventMgmtTimer::joinAnswerGapDefaultMs) return;
    p.joinAnsweredAt[envelope.sender] = now;
    ++outcome.strangersAnswered;
    sendRelay(index, envelope.sender, GM::ack, std::nullopt, Wire::encodeAckBody({GM::joinRequest, std::nullopt}));
    sendRelay(index, envelope.sender, GM::joinReply, std::nullopt, pattern(random.in(150, 193), random.next()));
}

void World::playerActs(int index) {
    Client& p = *clients[size_t(index)];
    const PlayerPlan& plan = pop.players[size_t(p.plan)];
    if (!p.known || p.serverID.isEmpty()) return;
    if (!p.named) {
        if (now < plan.namesAt) return;
        // Its game names the others once the list shows them all.
        for (int other : players) {
            if (other == index) continue;
            const QByteArray& name = clients[size_t(other)]->name;
            const auto u = std::find_if(p.users.begin(), p.users.end(), [&](const Wire::ListedUser& x) { return x.userName == name; });
            if (u == p.users.end()) return;
            p.partnerIDs[other] = u->serverID;
        }
        QList<QByteArray> ids;
        for (const auto& [other, id] : p.partnerIDs) ids << id;
        sendFrame(p, SM::gamePlayers, Wire::encodeGamePlayers(ids));
        p.named = true;
        // The server reads its socket within a step or so of each chunk in it.
        p.strangersShareFrom = now + pop.stepMs * (2 + p.up.size() / RelayPolicy::readChunk);
        p.nextActionAt = now + random.in(0, plan.thinkMs);
        return;
    }
    if (now >= pop.activeMs) return;
    // An undo held down repeats at the keyboard's rate, without waiting.
    if (p.undosLeft > 0) {
        if (now < p.nextUndoAt) return;
        --p.undosLeft;
        p.nextUndoAt = now + 40;
        const QByteArray saved = pattern(random.in(15'000, 44'000), random.next());
        ++p.iteration;
        for (const auto& [other, id] : p.partnerIDs) sendGameMessage(index, other, GM::undo, saved);
        return;
    }
    const bool waiting = std::any_of(p.acksOwed.begin(), p.acksOwed.end(), [](const auto& owed) { return owed.second > 0; });
    if (waiting || now < p.nextActionAt) return;
    p.nextActionAt = now + random.in(20, plan.thinkMs);
    ++p.iteration;
    if (random.chance(plan.savedGamePercent)) {
        if (random.chance(20)) {
            p.undosLeft = int(random.in(2, 6));
            return;
        }
        const QByteArray saved = pattern(random.in(15'000, 44'000), random.next());
        for (const auto& [other, id] : p.partnerIDs) sendGameMessage(index, other, GM::revert, saved);
        return;
    }
    // Mostly moves of 40 to 60 bytes; now and then dice or a phase.
    const int what = int(random.in(1, 100));
    const int kind = what <= 60 ? GM::pieceMove : what <= 75 ? GM::placeNewUnit : what <= 85 ? GM::diceResults : GM::phaseButton;
    const int64_t size = kind == GM::pieceMove      ? random.in(40, 60)
                         : kind == GM::placeNewUnit ? random.in(40, 49)
                         : kind == GM::diceResults  ? random.in(80, 240)
                                                    : random.in(1, 11);
    for (const auto& [other, id] : p.partnerIDs) sendGameMessage(index, other, kind, pattern(size, random.next()));
}

void World::hostileActs(int index) {
    Client& c = *clients[size_t(index)];
    const HostilePlan& h = pop.hostiles[size_t(c.plan)];
    if (c.leftOrSeenClosed || !c.known) return;
    if (now >= c.leavesAt) {
        leave(c);
        if (now < pop.activeMs) arrivals.emplace(now + random.in(0, 100), c.plan);
        return;
    }
    if (c.serverID.isEmpty() || now >= pop.activeMs) return;
    const double perStep = double(pop.stepMs) / 1000;
    if (h.has(HostilePlan::namesPlayers) && now >= c.nextNamingAt) {
        // A game of its own, with a player or another hostile in it.
        std::vector<QByteArray> ids = listed(c, true, true);
        if (!ids.empty()) {
            QList<QByteArray> named;
            const int64_t n = random.in(1, std::min<int64_t>(3, int64_t(ids.size())));
            for (int64_t i = 0; i < n; ++i) {
                const QByteArray& id = ids[size_t(random.in(0, int64_t(ids.size()) - 1))];
                if (!named.contains(id)) named << id;
            }
            sendFrame(c, SM::gamePlayers, Wire::encodeGamePlayers(named));
        }
        c.nextNamingAt = now + random.in(1000, 3000);
    }
    if (h.has(HostilePlan::asksToJoin)) {
        const std::vector<QByteArray> ids = listed(c, true, false);
        for (; now >= c.nextAskAt; c.nextAskAt = std::max(c.nextAskAt, now - 1000) + 1000 / h.asksPerSecond)
            if (!ids.empty()) sendRelay(index, ids[size_t(random.in(0, int64_t(ids.size()) - 1))], GM::joinRequest, std::nullopt, pattern(random.in(40, 80), 7));
    }
    if (h.has(HostilePlan::pings)) {
        c.pingCredit = std::min(c.pingCredit + h.pingsPerSecond * perStep, double(h.pingsPerSecond));
        for (; c.pingCredit >= 1 && c.up.size() < clientSocket; c.pingCredit -= 1) c.up.push(ping);
    }
    const bool floods = h.has(HostilePlan::floodsEarly) || h.has(HostilePlan::floodsLong) || h.has(HostilePlan::floodsTiny);
    if (!floods) return;
    // Players each in turn; of the hostiles, one.
    std::vector<QByteArray> targets = listed(c, h.floodsPlayers, false);
    if (h.floodsHostiles) {
        const std::vector<QByteArray> others = listed(c, false, true);
        if (std::find(others.begin(), others.end(), c.victim) == others.end() && !others.empty())
            c.victim = others[size_t(random.in(0, int64_t(others.size()) - 1))];
        if (!others.empty()) targets.push_back(c.victim);
    }
    if (targets.empty()) return;
    const bool longest = !h.has(HostilePlan::floodsTiny);
    c.floodCredit += double(h.floodBytesPerSecond) * perStep;
    while (c.up.size() < clientSocket) {
        const QByteArray& to = targets[c.floodTurn++ % targets.size()];
        Client::Flood& flood = c.floods[to];
        if (flood.head.isEmpty()) {
            // A chat's envelope is its addresses and kind, and the body after
            // them; the longest relay's N is maxRelay.
            const QByteArray envelope = Wire::encodeRelayEnvelope({to, c.serverID, GM::chat, std::nullopt, QByteArray()});
            const int64_t bodyBytes = longest ? pop.settings.maxRelay - Wire::kindBytes - envelope.size() : 1;
            assert(bodyBytes <= tape().size());
            flood = {Wire::frameHead(SM::relay, envelope.size() + bodyBytes) + envelope, bodyBytes};
        }
        const int64_t frameBytes = flood.head.size() + flood.bodyBytes;
        if (c.floodCredit < double(frameBytes)) break;
        c.floodCredit -= double(frameBytes);
        c.up.push(flood.head);
        c.up.push(tape(), 0, qsizetype(flood.bodyBytes));
        noteRelay(c, to, frameBytes);
    }
    // What did not fit waits for room, never piling up beyond a frame.
    c.floodCredit = std::min(c.floodCredit, double(longest ? Wire::lengthBytes + pop.settings.maxRelay : 64));
}

// ---------------------------------------------------------------- the checks

// The bound on a relay between players. Its recipient reads R bytes a
// second, at most a step every period. Ahead of the relay there can be: the
// longest relay that may come whole to the recipient, under way or tagged
// first (M); what the policy writes ahead while the recipient's buffer at the
// server holds less than servedAhead (A); what the system holds (B, its send
// and receive buffers); and, by fair queueing, about the relay's own length,
// and its sender's bytes to the recipient still on their way, from each lane
// (n: each sender that may have a lane there, and the strangers' lane); and
// the server's own messages written meanwhile (S, the user lists):
//
//     (M + A + B + n (L + Q) + S) / R
//
// besides the time the server takes to read the sender's socket up to it (a
// chunk a step), and a slack for the granularity of the simulation: a sweep
// (0.5 s), the recipient's period and two steps. The slowest relays come
// within a few percent of it, behind a flood that began before their
// recipient named its game and filled M, A and B.
int64_t World::deadlineOf(const InFlight& f, const Client& r) const {
    const int64_t n = int64_t(r.lanesTo.size()) + 1;
    const int64_t ahead = r.longestTo + RelayPolicy::servedAhead + r.downCapacity + n * (f.frameBytes + f.laneAhead) + (r.ownRead - f.ownReadAtSend);
    const int64_t readMs = ahead * 1000 / r.reader.bytesPerSecond() + 1;
    const int64_t socketMs = pop.stepMs * (1 + f.socketAhead / RelayPolicy::readChunk);
    const int64_t slackMs = RelayPolicy::sweepMs + r.reader.periodMs + 2 * pop.stepMs;
    return f.sentAt + socketMs + readMs + slackMs;
}

bool World::knowsPartners(const Client& p) const {
    for (int other : players) {
        if (clients[size_t(other)].get() == &p) continue;
        const QByteArray& name = clients[size_t(other)]->name;
        if (std::none_of(p.users.begin(), p.users.end(), [&](const Wire::ListedUser& u) { return u.userName == name; })) return false;
    }
    return true;
}

void World::check() {
    const ServerSettings& s = pop.settings;
    // The list tells a player of its partners at most a while after the
    // last of them logged in (the changes coalesced, then a sweep), once
    // what is ahead of it in the player's buffers has been read.
    int64_t lastLogIn = 0;
    for (int i : players) lastLogIn = clients[size_t(i)]->confirmedAt < 0 ? INT64_MAX : std::max(lastLogIn, clients[size_t(i)]->confirmedAt);
    if (lastLogIn != INT64_MAX)
        for (int i : players) {
            const Client& p = *clients[size_t(i)];
            const int64_t ahead = p.longestTo + RelayPolicy::servedAhead + p.downCapacity;
            const int64_t deadline = lastLogIn + 2000 + RelayPolicy::sweepMs + ahead * 1000 / p.reader.bytesPerSecond() + p.reader.periodMs + 2 * pop.stepMs;
            if (now > deadline && !knowsPartners(p))
                return fail(QStringLiteral("player %1 has not heard of all its partners by %2").arg(QString::fromLatin1(p.name), at(deadline)));
        }
    for (int i : players) {
        const Client& c = *clients[size_t(i)];
        if (!c.known) continue;
        // Its own bytes past its budget are a player's only excuse to wait.
        const bool pastBudget = policy.own(c.id) >= budget;
        if (policy.heldBack(c.id) && !pastBudget) return fail(QStringLiteral("player %1 is held back").arg(QString::fromLatin1(c.name)));
        if (c.awaitingResume && !pastBudget) return fail(QStringLiteral("player %1 is told to wait").arg(QString::fromLatin1(c.name)));
        if (policy.slow(c.id)) return fail(QStringLiteral("player %1 is judged slow").arg(QString::fromLatin1(c.name)));
    }
    for (const auto& [pair, relays] : inFlight)
        for (const InFlight& f : relays)
            if (const int64_t deadline = deadlineOf(f, *clients[size_t(pair.second)]); now > deadline)
                return fail(QStringLiteral("a relay from %1 to %2 (%3 bytes, sent at %4) has not come by its bound, %5")
                                .arg(QString::fromLatin1(clients[size_t(pair.first)]->name), QString::fromLatin1(clients[size_t(pair.second)]->name))
                                .arg(f.frameBytes)
                                .arg(at(f.sentAt), at(deadline)));
    // What the server holds of what clients send may pass its cap by what
    // one read or one relay adds before the next look.
    if (policy.totalInput() > s.maxTotalInput + s.maxRelay + RelayPolicy::readChunk)
        return fail(QStringLiteral("the server holds %1 bytes of what clients send, over its cap of %2").arg(policy.totalInput()).arg(s.maxTotalInput));
    if (policy.totalOutput() > s.maxTotalOutput)
        return fail(QStringLiteral("the server's own output holds %1 bytes, over its cap of %2").arg(policy.totalOutput()).arg(s.maxTotalOutput));
    for (const auto& [id, index] : byId) {
        const Client& c = *clients[size_t(index)];
        if (c.known && policy.unsent(id) != c.shell.size())
            return fail(QStringLiteral("the server counts %1 bytes unsent to connection %2, which holds %3").arg(policy.unsent(id)).arg(id).arg(c.shell.size()));
        if (c.known != policy.has(id)) return fail(QStringLiteral("the server %1 connection %2").arg(c.known ? "forgot" : "still has").arg(id));
    }
}

SimOutcome World::run() {
    for (int i = 0; i < int(pop.players.size()); ++i) addPlayer(i);
    for (int i = 0; i < int(pop.hostiles.size()); ++i) arrivals.emplace(pop.hostiles[size_t(i)].startsAt, i);
    for (now = 0; !failed(); now += pop.stepMs) {
        if (now >= policy.nextTick()) {
            policy.tick(now);
            apply();
        }
        for (int i : players)
            if (clients[size_t(i)]->id == 0 && now >= pop.players[size_t(clients[size_t(i)]->plan)].connectsAt) open(i);
        while (!arrivals.empty() && arrivals.begin()->first <= now) {
            const int plan = arrivals.begin()->second;
            arrivals.erase(arrivals.begin());
            addHostile(plan);
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            if (clients[i]->player) playerActs(int(i));
            else hostileActs(int(i));
        }
        readConnections();
        writeConnections();
        readClients();
        check();
        if (failed()) break;
        if (now < pop.activeMs) continue;
        // Once no one starts anything new, every relay between players
        // arrives, each within its bound.
        const bool drained = std::all_of(inFlight.begin(), inFlight.end(), [](const auto& pair) { return pair.second.empty(); }) &&
                             std::all_of(players.begin(), players.end(), [&](int i) { return clients[size_t(i)]->named; });
        if (drained) {
            outcome.endedAt = now;
            break;
        }
        if (now > pop.activeMs + drainMostMs) fail(QStringLiteral("relays between players are still on their way"));
    }
    return outcome;
}

} // namespace

SimOutcome RelaySimulation::run(const Population& population, bool holdStrangersAtFullLane) {
    World world(population, holdStrangersAtFullLane);
    return world.run();
}
