#include "RelaySimulation.h"

#include "GamesServer.h"
#include "RelayLanes.h"
#include "RelayPolicy.h"
#include "SimLine.h"
#include "VirtualPipe.h"
#include "game/EventMgmtTimer.h"
#include "game/StrangerShare.h"
#include "wire/Allowance.h"
#include "wire/BrimholtError.h"
#include "wire/GameMessages.h"
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QHostAddress>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int64_t KiB = 1024;
// The system's buffers: the server's send buffer toward a client (its
// receive buffer is the client's plan), and, the other way, the client's
// send buffer and the server's receive buffer together. A client writes
// while its socket holds less; a hostile may overshoot it by one frame, as
// its own program would buffer it.
constexpr int64_t serverSendBuffer = 256 * KiB;
constexpr int64_t clientSocket = 256 * KiB + 128 * KiB;
// Once no one sends anything new, what was sent has at most this long to
// arrive; each relay between players is held to its own bound long before.
constexpr int64_t drainMostMs = 300'000;
// The policy's log lines kept for a failure's report.
constexpr size_t logLinesKept = 12;
// Whom a relay is from when the server wrote it itself.
constexpr int server = -1;
// The longest line of a user list: a name, a title, an id and the rest.
constexpr int64_t listLineMost = Wire::maxUserNameBytes + Wire::maxTitleBytes + 32;
// The head of a frame and the most of an envelope that names both users.
constexpr int64_t headBytes = Wire::lengthBytes + Wire::kindBytes;
constexpr int64_t addressBytes = 24;
// A set-up block as a host writes it for a joiner: the game and a line for
// each player.
int64_t setUpBlockBytes(int players) { return 160 + 90 * int64_t(players); }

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

// What a relay waiting at the server costs it beyond its bytes.
int64_t upkeep() {
    static const int64_t bytes = RelayLanes::costOf(QByteArray());
    return bytes;
}

// A relay between two players on its way, with what its bound is made of.
struct InFlight {
    QByteArray envelope;
    int64_t sentAt = 0;
    int64_t readAt = -1;       // when the server had read it whole
    int64_t frameBytes = 0;    // L
    int64_t laneAhead = 0;     // Q: the sender's bytes to the recipient still on their way
    std::set<int> lanes;       // the senders whose relays shared the recipient while it waited
};

struct Bucket {
    double held = 0;
    int64_t at = INT64_MIN;
};

// A frame a client wrote, until the server has read it whole.
struct UpFrame {
    int64_t end = 0; // in the client's stream
    int kind = 0;
    int to = server; // a relay's recipient, when the simulation knows it
    bool answer = false;
    bool tracked = false; // a relay between players
    std::optional<std::set<int>> names; // SM::gamePlayers: the clients named
};

UpFrame upFrame(int kind, int to = server, bool answer = false) {
    UpFrame f;
    f.kind = kind;
    f.to = to;
    f.answer = answer;
    return f;
}

// Relays from one client to another that the server has read whole and not
// yet written (they wait, or were dropped unseen), and those written and not
// yet taken by the system; answers (an acknowledgement, a join's reply, an
// answerer's) apart.
struct Pair {
    struct Waiting {
        int64_t bytes;
        bool answer;
    };
    std::deque<Waiting> waiting;
    int64_t waitingBytes = 0, waitingCount = 0, waitingAnswerBytes = 0, waitingAnswerCount = 0;
    int64_t inShell = 0, inShellAnswers = 0;
    void push(int64_t bytes, bool answer) {
        waiting.push_back({bytes, answer});
        (answer ? waitingAnswerBytes : waitingBytes) += bytes;
        ++(answer ? waitingAnswerCount : waitingCount);
    }
    void popFront() {
        const Waiting w = waiting.front();
        waiting.pop_front();
        (w.answer ? waitingAnswerBytes : waitingBytes) -= w.bytes;
        --(w.answer ? waitingAnswerCount : waitingCount);
    }
    void dropWaiting() {
        waiting.clear();
        waitingBytes = waitingCount = waitingAnswerBytes = waitingAnswerCount = 0;
    }
    bool pending() const { return !waiting.empty() || inShell > 0; }
};

struct Client {
    bool player = false;
    int plan = 0; // of the population's players or hostiles
    unsigned traits = 0;
    QByteArray name;
    QString from, group;
    int64_t connectedAt = 0;
    RelayPolicy::Id id = 0;
    // Written by the client, not yet read by the server; written by the
    // policy, not yet taken by the system; the system itself.
    VirtualPipe up, shell;
    SimLine line;
    bool awaitingResume = false;
    int64_t heldSince = -1;
    bool known = false;    // the policy knows the connection
    bool flushing = false; // closed by the server once what it wrote has gone out
    bool over = false;     // the server's side is closed
    bool leftOrSeenClosed = false;
    QString closedFor;

    // The client's stream to the server, frame by frame.
    std::deque<UpFrame> upFrames;
    int64_t upPushed = 0, upRead = 0, lastWholeEnd = 0;
    // What the server wrote to it, parsed as it comes: the frame under way,
    // and the runs in the shell by whom they are from.
    struct Run {
        int sender;
        bool answer;
        int64_t bytes;
    };
    std::deque<Run> shellRuns;
    int64_t frameLeft = 0;
    int frameSender = server;
    bool frameAnswer = false;
    QByteArray frameHead;
    int64_t serverInShell = 0;
    // Its game as the server has read it, and whether it ever named one.
    std::set<int> namedByServer;
    std::vector<std::set<int>> namesRead; // read whole, perhaps not yet taken
    bool namedEver = false;
    Bucket strangersShare;
    std::set<int> relayedTo;
    std::set<int> askedOf; // those it relayed to other than to answer them
    // Its sending, against the server's rate.
    Bucket allowance;
    int64_t rateExcusedUntil = INT64_MIN;
    int64_t budgetExcusedAt = INT64_MIN;
    // Relays waiting beyond its line, without a break since then.
    int64_t pressedSince = -1;
    // Summed from the relays each step: its own, at most and at least as the
    // server may count them; waiting for it; under way to it.
    int64_t ownMost = 0, ownLeast = 0, waitingFor = 0, underWayTo = 0;
    // What may count against it while it reads: the answers of those it asked.
    int64_t mayOwe = 0;
    int64_t lastTakenAt = 0;

    // The client's own side.
    ReaderPlan reader;
    int64_t nextReadAt = 0;
    Wire::FrameReader frames;
    QByteArray serverID; // as the client has heard it
    QByteArray sid;      // as the server gave it
    int64_t confirmedAt = -1; // when the server logged it in
    QList<Wire::ListedUser> users;

    // A copy (a player, or one in the lobby).
    std::map<int, QByteArray> partnerIDs; // by client
    std::set<int> setUp;                  // the host's set-up: joiners taken in
    bool named = false;
    int64_t nextActionAt = 0;
    std::map<int, int> acksOwed; // by partner
    int iteration = 0;
    int undosLeft = 0;
    int64_t nextUndoAt = 0;
    Bucket allStrangers{double(StrangerShare::allBurst)};
    std::map<QByteArray, Bucket> eachStranger;
    std::map<QByteArray, int64_t> joinAnsweredAt;
    int adopted = -1; // the client it counts among its game's players for a while
    // As a recipient of players: the longest relay that may come to it whole.
    int64_t longestTo = 0;

    // A hostile. What it has read and not yet looked at, and of that the
    // bytes of a relay's body it passes over.
    VirtualPipe inbox;
    int64_t skipping = 0;
    double floodCredit = 0, pingCredit = 0, chatCredit = 0;
    size_t floodTurn = 0;
    QByteArray victim; // the hostile its floods of hostiles go to
    int64_t nextAskAt = 0, nextNamingAt = 0, nextTitleAt = 0, leavesAt = INT64_MAX;
    int64_t chatLeft = 0; // of what it means to send a copy
    int target = -1;      // the copy it works on
    int askTurn = 0;
    bool welcomed = false;
    // Its flood's frame to each target: the head and envelope, and the body.
    struct Flood {
        QByteArray head;
        int64_t bodyBytes = 0; // of the tape
    };
    std::map<QByteArray, Flood> floods;
    std::vector<QByteArray> targets, others;
    int64_t targetsAt = 0;

    bool has(HostilePlan::Trait t) const { return !player && (traits & t); }
    bool copy() const { return player || has(HostilePlan::copy); }
    bool loggedIn() const { return confirmedAt >= 0; }
};

class World {
public:
    World(const Population& population, bool oldRule)
        : pop(population), s(population.settings), budget(population.settings.waitingBudget()),
          random(population.seed * 0x2545F4914F6CDD1DULL + 1),
          policy(population.settings, [this](RelayPolicy::Id id) { return unacknowledged(id); }) {
        policy.holdStrangersAtFullLane = oldRule;
    }

    SimOutcome run();

private:
    const Population& pop;
    const ServerSettings& s;
    const int64_t budget;
    SimRandom random;
    RelayPolicy policy;
    int64_t now = 0;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<int> players;                   // their clients, in the population's order
    std::map<int, std::vector<int>> ofPlan;     // the hostiles' clients by plan, as they came
    std::map<RelayPolicy::Id, int> byId;        // every connection the policy gave
    std::map<QByteArray, int> byServerID;       // every user logged in
    std::set<int> awaitingID;                   // connections not yet logged in
    std::vector<int> live;                      // the clients not yet gone for good
    std::multimap<int64_t, int> arrivals;       // hostiles due to connect: when, their plan
    std::map<std::pair<int, int>, std::deque<InFlight>> inFlight; // by sender and recipient
    std::map<std::pair<int, int>, Pair> pairs;  // by recipient and sender
    std::deque<QString> lastLogLines;
    const QByteArray ping = Wire::encodeFrame(SM::ping, QByteArray());
    int raiders = 0;
    int outputOverSteps = 0;
    SimOutcome outcome;

    void fail(const QString& what);
    bool failed() const { return !outcome.held; }
    QString nameOf(int index) const { return QString::fromLatin1(clients[size_t(index)]->name.left(16)); }
    int64_t unacknowledged(RelayPolicy::Id id) const {
        const auto it = byId.find(id);
        return it == byId.end() ? 0 : clients[size_t(it->second)]->line.unacknowledged();
    }

    // The shell: the policy's actions carried out, connections read and written.
    void apply();
    void learnIDs();
    void open(int index);
    void leave(Client& c);
    void forget(int index);
    void readConnections();
    void readOne(int index);
    void writeConnections();
    void written(int index, const QByteArray& bytes);
    void addRun(int index, int64_t bytes);
    void wroteRelay(int recipient, int sender, int64_t frameBytes);
    void shellTaken(Client& r, int64_t bytes);
    void serverRead(int index);
    void namesTaken(int index);

    // The clients.
    void addPlayer(int plan);
    QHostAddress addressOf(int plan, int64_t group);
    void addHostile(int plan);
    void readClients();
    void skim(int index);
    void hear(int index, const Wire::Frame& frame);
    void copyHears(int index, const QByteArray& envelope);
    void answerJoin(int index, int joiner, const QByteArray& joinerID);
    void playerActs(int index);
    void hostileActs(int index);
    void floods(int index, const HostilePlan& h, double perStep);
    void pushFrame(Client& c, const QByteArray& frame, UpFrame f);
    void spend(Client& c, int64_t bytes);
    void sendRelay(int from, const QByteArray& to, int kind, std::optional<uint16_t> iteration, const QByteArray& body, bool answer = false);
    void noteRecipient(Client& s, int to, int64_t frameBytes, bool answer);
    void sendGameMessage(int from, int partner, int kind, const QByteArray& body);
    void name(int index, const std::set<int>& named);
    bool admitsStranger(Client& p, const QByteArray& stranger);
    int clientOf(const QByteArray& serverID) const {
        const auto it = byServerID.find(serverID);
        return it == byServerID.end() ? server : it->second;
    }
    std::vector<QByteArray> listed(const Client& c, bool wantPlayers, bool wantHostiles) const;
    int copyToWorkOn(const Client& c) const;

    // The checks.
    bool keepsFloor(const Client& c) const;
    bool stranger(const Client& r, int sender) const {
        return r.namesRead.empty() && !r.namedByServer.empty() && !r.namedByServer.contains(sender);
    }
    int64_t deadlineOf(const InFlight& f, int sender, const Client& recipient) const;
    bool knowsPartners(const Client& p) const;
    void judgeClose(int index, const QString& why);
    void noteLanes();
    void check();
    void checkClients();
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
    QStringList lines;
    for (int i : players) {
        const Client& c = *clients[size_t(i)];
        QString line = QStringLiteral("%1 (connection %2): own %3, owed %4, unsent %5, in the system %6 and %7, in its socket %8")
                           .arg(QString::fromLatin1(c.name))
                           .arg(c.id)
                           .arg(policy.own(c.id))
                           .arg(policy.owed(c.id))
                           .arg(policy.unsent(c.id))
                           .arg(c.line.unacknowledged())
                           .arg(c.line.received().size())
                           .arg(c.up.size());
        if (policy.heldBack(c.id)) line += QStringLiteral(", held back");
        if (policy.slow(c.id)) line += QStringLiteral(", slow");
        if (c.awaitingResume) line += QStringLiteral(", told to wait");
        if (!c.known) line += QStringLiteral(", closed");
        lines << line;
    }
    return lines.join(QStringLiteral("\n    "));
}

// ---------------------------------------------------------------- the shell

void World::learnIDs() {
    // Who is who, for the checks, as soon as the server gives an id.
    for (auto it = awaitingID.begin(); it != awaitingID.end();) {
        Client& c = *clients[size_t(*it)];
        const QByteArray sid = c.known ? policy.serverID(c.id) : QByteArray();
        if (c.known && sid.isEmpty()) {
            ++it;
            continue;
        }
        if (!sid.isEmpty()) {
            c.sid = sid;
            byServerID[sid] = *it;
            c.confirmedAt = now;
            c.allowance = {double(budget), now};
        }
        it = awaitingID.erase(it);
    }
}

void World::apply() {
    learnIDs();
    for (RelayPolicy::Action& a : policy.takeActions()) {
        if (a.kind == RelayPolicy::Action::log) {
            ++outcome.logLines;
            lastLogLines.push_back(a.text);
            if (lastLogLines.size() > logLinesKept) lastLogLines.pop_front();
            continue;
        }
        const auto it = byId.find(a.id);
        const int index = it == byId.end() ? server : it->second;
        Client* c = index == server ? nullptr : clients[size_t(index)].get();
        switch (a.kind) {
        case RelayPolicy::Action::write:
            if (!c || !c->known) {
                fail(QStringLiteral("the server wrote to connection %1, which it does not have").arg(a.id));
                break;
            }
            c->shell.push(a.bytes);
            c->shell.push(a.more);
            written(index, a.bytes);
            written(index, a.more);
            break;
        case RelayPolicy::Action::resume:
            if (c) {
                c->awaitingResume = false;
                c->heldSince = -1;
            }
            break;
        case RelayPolicy::Action::close:
            if (!c || !c->known) {
                fail(QStringLiteral("the server closed connection %1, which it does not have").arg(a.id));
                break;
            }
            ++outcome.closedByServer;
            c->closedFor = a.text;
            judgeClose(index, a.text);
            forget(index);
            c->up.clear();
            if (a.flushFirst) {
                c->flushing = true;
            } else {
                c->shell.clear();
                c->line.clear();
                c->over = true;
            }
            break;
        case RelayPolicy::Action::log:
            break;
        }
    }
}

void World::open(int index) {
    Client& c = *clients[size_t(index)];
    c.connectedAt = now;
    c.nextReadAt = now;
    // A newcomer past a cap takes an anonymous connection's place: what waits
    // in that one's socket is read first, so a log-in sent is taken.
    if (const RelayPolicy::Id candidate = policy.evictionCandidate(c.group); candidate != 0) {
        apply();
        if (const auto it = byId.find(candidate); it != byId.end()) readOne(it->second);
        if (failed()) return;
    }
    const RelayPolicy::Id id = policy.opened(c.from, c.group, now);
    if (id == 0) {
        c.over = true;
        c.leftOrSeenClosed = true;
        if (c.player) fail(QStringLiteral("player %1 was refused its connection").arg(QString::fromLatin1(c.name)));
        apply();
        if (c.has(HostilePlan::holdsPlaces) || c.has(HostilePlan::churns))
            if (now < pop.activeMs) arrivals.emplace(now + random.in(50, 500), c.plan);
        return;
    }
    if (byId.contains(id)) fail(QStringLiteral("connection %1 was given twice").arg(id));
    c.id = id;
    c.known = true;
    byId[id] = index;
    awaitingID.insert(index);
    ++outcome.connections;
    // The hello needs no wait: a client logs in at once, but one holding a
    // place, which sends the log-in's first bytes alone.
    const QByteArray logIn = Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, c.name}));
    pushFrame(c, c.has(HostilePlan::holdsPlaces) ? logIn.left(3) : logIn, upFrame(SM::logIn));
    apply();
}

void World::forget(int index) {
    // The server has let go of the connection: its relays waiting go with it,
    // those under way go on, counted against no one; what waits for it goes.
    Client& c = *clients[size_t(index)];
    c.known = false;
    for (auto it = pairs.begin(); it != pairs.end();) {
        const auto [recipient, sender] = it->first;
        if (sender == index) it->second.dropWaiting();
        if (recipient == index || (sender == index && it->second.inShell == 0)) it = pairs.erase(it);
        else ++it;
    }
    c.shellRuns.clear();
    c.serverInShell = 0;
    c.frameLeft = 0;
    c.frameHead.clear();
    c.pressedSince = -1;
    c.awaitingResume = false;
}

void World::leave(Client& c) {
    c.leftOrSeenClosed = true;
    if (!c.known) return;
    const int index = byId.at(c.id);
    forget(index);
    c.over = true;
    c.up.clear();
    c.shell.clear();
    c.line.clear();
    policy.closed(c.id, now);
    apply();
}

void World::readConnections() {
    // Every connection in turn, at most what the policy allows; one told to
    // wait is read again only when the policy says so.
    for (size_t n = 0; n < live.size(); ++n) {
        readOne(live[n]);
        if (failed()) return;
    }
}

void World::readOne(int index) {
    Client& c = *clients[size_t(index)];
    if (!c.known || c.awaitingResume || c.up.empty()) return;
    const int64_t most = policy.readable(c.id, now);
    apply();
    if (most > RelayPolicy::readChunk) fail(QStringLiteral("connection %1 may be read %2 bytes at once").arg(c.id).arg(most));
    if (most <= 0) {
        c.awaitingResume = true;
        c.heldSince = now;
        return;
    }
    const QByteArray bytes = c.up.take(most);
    c.upRead += bytes.size();
    if (c.loggedIn()) spend(c, bytes.size());
    policy.received(c.id, bytes, now);
    // What it has read whole, before what the server wrote for it.
    serverRead(index);
    namesTaken(index);
    apply();
}

void World::serverRead(int index) {
    // The frames the server has read whole: a relay waits for its recipient
    // (or was dropped, as the recipient's game or the answers' bound says),
    // a naming holds from here on.
    Client& c = *clients[size_t(index)];
    while (!c.upFrames.empty() && c.upFrames.front().end <= c.upRead) {
        const UpFrame f = std::move(c.upFrames.front());
        c.upFrames.pop_front();
        const int64_t bytes = f.end - std::exchange(c.lastWholeEnd, f.end);
        if (f.names) c.namesRead.push_back(*f.names);
        if (f.kind != SM::relay || f.to == server || !clients[size_t(f.to)]->known) continue;
        pairs[{f.to, index}].push(bytes, f.answer);
    }
}

void World::namesTaken(int index) {
    // A client held back has its frames read and not yet taken: its game
    // is as it named it only once it is read on.
    Client& c = *clients[size_t(index)];
    if (c.namesRead.empty() || (c.known && policy.heldBack(c.id))) return;
    // Its game's strangers begin with a burst's allowance.
    if (c.namedByServer.empty()) c.strangersShare = {double(s.strangerLaneBudget()), now};
    c.namedByServer = c.namesRead.back();
    c.namesRead.clear();
}

void World::addRun(int index, int64_t bytes) {
    Client& r = *clients[size_t(index)];
    r.shellRuns.push_back({r.frameSender, r.frameAnswer, bytes});
    if (r.frameSender == server) {
        r.serverInShell += bytes;
        return;
    }
    Pair& pair = pairs[{index, r.frameSender}];
    pair.inShell += bytes;
    if (r.frameAnswer) pair.inShellAnswers += bytes;
}

void World::written(int index, const QByteArray& bytes) {
    // The server's stream to the client, frame by frame: whom each run of
    // bytes is from, a relay known by the two users its envelope names.
    Client& r = *clients[size_t(index)];
    const auto need = [&] {
        if (r.frameHead.size() < headBytes) return qsizetype(headBytes);
        const int64_t n = qFromBigEndian<qint32>(r.frameHead.constData());
        const int kind = Wire::decodeKind(r.frameHead.constData() + Wire::lengthBytes);
        return kind == SM::relay ? qsizetype(std::min<int64_t>(Wire::lengthBytes + n, headBytes + addressBytes)) : qsizetype(headBytes);
    };
    qsizetype i = 0;
    while (i < bytes.size() && !failed()) {
        if (r.frameLeft > 0) {
            const int64_t part = std::min<int64_t>(r.frameLeft, bytes.size() - i);
            addRun(index, part);
            r.frameLeft -= part;
            i += part;
            continue;
        }
        const qsizetype part = std::min<qsizetype>(need() - r.frameHead.size(), bytes.size() - i);
        r.frameHead.append(bytes.constData() + i, part);
        i += part;
        if (r.frameHead.size() < need()) continue;
        const int64_t n = qFromBigEndian<qint32>(r.frameHead.constData());
        if (n < Wire::kindBytes || n > Wire::maxFrameLength) return fail(QStringLiteral("the server wrote %1 a frame of length %2").arg(nameOf(index)).arg(n));
        r.frameSender = server;
        r.frameAnswer = false;
        if (Wire::decodeKind(r.frameHead.constData() + Wire::lengthBytes) == SM::relay) {
            int sender = server;
            try {
                sender = clientOf(Wire::relayAddress(r.frameHead.mid(headBytes)).sender);
            } catch (const ReadError&) {
            }
            if (sender == server) return fail(QStringLiteral("the server wrote %1 a relay from no user it knows").arg(nameOf(index)));
            wroteRelay(index, sender, Wire::lengthBytes + n);
            r.frameSender = sender;
        }
        r.frameLeft = Wire::lengthBytes + n - r.frameHead.size();
        addRun(index, r.frameHead.size());
        r.frameHead.clear();
    }
}

void World::wroteRelay(int recipient, int sender, int64_t frameBytes) {
    Client& r = *clients[size_t(recipient)];
    Pair& pair = pairs[{recipient, sender}];
    // Relays go on whole and in their sender's order: the one written is the
    // first of the sender's still waiting of its length, those before it
    // dropped.
    const auto match = std::find_if(pair.waiting.begin(), pair.waiting.end(), [&](const Pair::Waiting& w) { return w.bytes == frameBytes; });
    if (match == pair.waiting.end())
        return fail(QStringLiteral("the server wrote %1 a relay of %2 bytes from %3 that it had not read")
                        .arg(nameOf(recipient))
                        .arg(frameBytes)
                        .arg(nameOf(sender)));
    for (auto dropped = match - pair.waiting.begin(); dropped > 0; --dropped) pair.popFront();
    r.frameAnswer = pair.waiting.front().answer;
    pair.popFront();
    // To a user in a game, a stranger's relay is short, and all strangers'
    // together come no faster than their share.
    if (!stranger(r, sender)) return;
    if (frameBytes > Wire::lengthBytes + s.maxStrangerRelay)
        return fail(QStringLiteral("the server wrote %1, in a game, a relay of %2 bytes from %3, not of its game")
                        .arg(nameOf(recipient))
                        .arg(frameBytes)
                        .arg(nameOf(sender)));
    const double burst = double(std::max<int64_t>(s.strangerLaneBudget(), Wire::lengthBytes + s.maxStrangerRelay));
    r.strangersShare.held = Wire::grownAllowance(r.strangersShare.held, r.strangersShare.at, now, 1000.0 / double(s.strangerRate), burst);
    r.strangersShare.held -= double(frameBytes);
    if (r.strangersShare.held < -double(Wire::lengthBytes + s.maxStrangerRelay))
        fail(QStringLiteral("strangers' relays to %1 come faster than their share, %2 bytes past it").arg(nameOf(recipient)).arg(-r.strangersShare.held));
}

void World::shellTaken(Client& r, int64_t bytes) {
    const int index = byId.at(r.id);
    while (bytes > 0 && !r.shellRuns.empty()) {
        Client::Run& run = r.shellRuns.front();
        const int64_t part = std::min(bytes, run.bytes);
        if (run.sender == server) r.serverInShell -= part;
        else {
            Pair& pair = pairs[{index, run.sender}];
            pair.inShell -= part;
            if (run.answer) pair.inShellAnswers -= part;
        }
        run.bytes -= part;
        bytes -= part;
        if (run.bytes == 0) r.shellRuns.pop_front();
    }
}

void World::writeConnections() {
    // The system takes what it has room for, and the policy hears of it;
    // the line acknowledges and probes as TCP does.
    for (const int index : live) {
        Client& c = *clients[size_t(index)];
        if (c.over && c.line.empty()) continue;
        c.line.advance(now);
        while (!c.shell.empty()) {
            const int64_t room = c.line.room();
            if (room <= 0) break;
            const int64_t moved = c.line.take(c.shell, room);
            outcome.bytesTaken += moved;
            c.lastTakenAt = now;
            if (!c.known) continue;
            shellTaken(c, moved);
            policy.taken(c.id, moved, now);
            apply();
            if (failed()) return;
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
    if (p.sharesAddressOf >= 0) {
        const QHostAddress peer = addressOf(p.sharesAddressOf, 1);
        c->group = GamesServer::addressGroup(peer);
        c->from = QStringLiteral("%1 port %2").arg(peer.toString()).arg(40000 + plan);
    }
    c->reader = p.reader;
    c->line = SimLine({serverSendBuffer, p.reader.receiveBuffer, p.reader.ackEveryMs, p.reader.tellsOfWindow});
    players.push_back(int(clients.size()));
    live.push_back(int(clients.size()));
    clients.push_back(std::move(c));
}

QHostAddress World::addressOf(int plan, int64_t group) {
    // One of the plan's addresses as the server groups them: IPv4 addresses
    // each on their own, IPv6 ones by their /64, of which a plan uses many
    // addresses each.
    return QHostAddress(plan % 2 ? QStringLiteral("2001:db8:%1:%2::%3").arg(plan + 1).arg(group).arg(random.in(1, 0xffff), 0, 16)
                                 : QStringLiteral("127.2.%1.%2").arg(plan + 1).arg(group));
}

void World::addHostile(int plan) {
    const HostilePlan& h = pop.hostiles[size_t(plan)];
    auto c = std::make_unique<Client>();
    c->plan = plan;
    c->traits = h.traits;
    c->name = (h.has(HostilePlan::copy) ? "Copy " : "Raider ") + QByteArray::number(++raiders);
    // The longest name a user may have.
    if (h.has(HostilePlan::longNames)) c->name = (c->name + ' ').leftJustified(Wire::maxUserNameBytes, 'w');
    const QHostAddress peer = addressOf(plan, random.in(1, h.addresses));
    c->group = GamesServer::addressGroup(peer);
    c->from = QStringLiteral("%1 port %2").arg(peer.toString()).arg(random.in(1024, 65535));
    c->reader = h.reader;
    c->line = SimLine({serverSendBuffer, h.reader.receiveBuffer, h.reader.ackEveryMs, h.reader.tellsOfWindow});
    if (h.has(HostilePlan::churns)) c->leavesAt = now + h.staysMs;
    ofPlan[plan].push_back(int(clients.size()));
    live.push_back(int(clients.size()));
    clients.push_back(std::move(c));
    open(int(clients.size()) - 1);
}

std::vector<QByteArray> World::listed(const Client& c, bool wantPlayers, bool wantHostiles) const {
    std::vector<QByteArray> ids;
    for (const Wire::ListedUser& u : c.users) {
        const int who = clientOf(u.serverID);
        if (u.serverID == c.serverID || who == server) continue;
        if (clients[size_t(who)]->player ? wantPlayers : wantHostiles) ids.push_back(u.serverID);
    }
    return ids;
}

int World::copyToWorkOn(const Client& c) const {
    // A copy in the lobby if one is online, else a player.
    int found = server;
    for (const Wire::ListedUser& u : c.users) {
        const int who = clientOf(u.serverID);
        if (who == server || !clients[size_t(who)]->known) continue;
        if (clients[size_t(who)]->has(HostilePlan::copy)) return who;
        if (clients[size_t(who)]->player && found == server) found = who;
    }
    return found;
}

void World::readClients() {
    for (const int index : live) {
        Client& c = *clients[size_t(index)];
        if (c.leftOrSeenClosed) continue;
        const bool stopped = c.reader.stopsAfterMs >= 0 && now - c.connectedAt >= c.reader.stopsAfterMs;
        // A step each period, of what is there then.
        if (!stopped && now >= c.nextReadAt) {
            c.nextReadAt = now + c.reader.periodMs;
            try {
                if (c.copy() || c.has(HostilePlan::answersAll)) {
                    c.frames.append(c.line.received().take(c.reader.stepAt(now - c.connectedAt)));
                    while (const auto frame = c.frames.next()) {
                        hear(int(index), *frame);
                        if (failed()) return;
                    }
                } else {
                    c.line.received().moveTo(c.inbox, c.reader.stepAt(now - c.connectedAt));
                    skim(int(index));
                }
            } catch (const ReadError& e) {
                fail(QStringLiteral("%1 was sent a frame no client reads: %2").arg(QString::fromLatin1(c.name), QString::fromUtf8(e.what())));
            }
            c.line.freed(now);
            if (failed()) return;
        }
        // A connection the server closed is seen closed once what came before is read.
        if (c.over && c.shell.empty() && (c.line.empty() || stopped)) {
            c.leftOrSeenClosed = true;
            c.line.clear();
            if (!c.player && (c.has(HostilePlan::churns) || c.has(HostilePlan::holdsPlaces)) && now < pop.activeMs)
                arrivals.emplace(now + (c.has(HostilePlan::holdsPlaces) ? random.in(pop.stepMs, 100) : random.in(0, 100)), c.plan);
        }
    }
}

void World::skim(int index) {
    // A hostile reads the frames as they come, but has no use for what
    // others relay to it: their bodies are passed over, never copied.
    Client& c = *clients[size_t(index)];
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
    Client& c = *clients[size_t(index)];
    switch (frame.kind) {
    case SM::relay:
        if (c.copy()) copyHears(index, frame.body);
        else if (c.has(HostilePlan::answersAll)) {
            // Each relay answered within what it asks for: twice its bytes
            // and the extra that a join's reply takes.
            const Wire::RelayEnvelope envelope = Wire::decodeRelayEnvelope(frame.body);
            sendRelay(index, envelope.sender, GM::chat, std::nullopt, pattern(RelayPolicy::askedExtra / 2, 3), true);
        }
        return;
    case SM::logInConfirmed:
        c.serverID = Wire::decodeLogInConfirmed(frame.body).serverID;
        break;
    case SM::userList:
        // One who only reads has no use for the list.
        if (!c.has(HostilePlan::lurks)) c.users = Wire::decodeUserList(frame.body);
        break;
    case SM::userChanges:
        if (!c.has(HostilePlan::lurks)) Wire::applyUserChanges(c.users, Wire::decodeUserChanges(frame.body));
        break;
    case SM::hello:
    case SM::pingReply:
        break;
    default:
        fail(QStringLiteral("%1 was sent a frame of kind %2").arg(QString::fromLatin1(c.name)).arg(frame.kind));
        return;
    }
}

void World::pushFrame(Client& c, const QByteArray& frame, UpFrame f) {
    c.up.push(frame);
    c.upPushed += frame.size();
    f.end = c.upPushed;
    c.upFrames.push_back(std::move(f));
}

void World::spend(Client& c, int64_t bytes) {
    // The server's rate, over what it reads: a burst of the budget, then
    // the rate. The server may stop reading a client whose allowance is
    // short of a chunk, and never reads one past it.
    const double rate = double(s.maxRelayRate);
    c.allowance.held = Wire::grownAllowance(c.allowance.held, c.allowance.at, now, 1000.0 / rate, double(budget)) - double(bytes);
    if (c.allowance.held < double(RelayPolicy::readChunk))
        c.rateExcusedUntil = std::max(c.rateExcusedUntil, now + int64_t(std::ceil((double(RelayPolicy::readChunk) - c.allowance.held) * 1000 / rate)));
    if (c.allowance.held < -1) fail(QStringLiteral("%1 was read %2 bytes past its rate").arg(QString::fromLatin1(c.name.left(16))).arg(-c.allowance.held));
}

void World::noteRecipient(Client& sender, int to, int64_t frameBytes, bool answer) {
    Client& r = *clients[size_t(to)];
    sender.relayedTo.insert(to);
    if (!answer) sender.askedOf.insert(to);
    if (!r.player) return;
    // The longest relay that may come to a player whole: a stranger's is
    // short once the player has named its game, unless it counts the
    // stranger among its players for a while.
    const bool mayBeStranger = !sender.player && pop.players[size_t(r.plan)].adopts != sender.plan && !r.namedByServer.empty();
    r.longestTo = std::max(r.longestTo, mayBeStranger ? std::min(frameBytes, Wire::lengthBytes + s.maxStrangerRelay) : frameBytes);
}

void World::sendRelay(int from, const QByteArray& to, int kind, std::optional<uint16_t> iteration, const QByteArray& body, bool answer) {
    Client& sender = *clients[size_t(from)];
    const QByteArray envelope = Wire::encodeRelayEnvelope({to, sender.serverID, kind, iteration, body});
    const QByteArray frame = Wire::encodeFrame(SM::relay, envelope);
    const int recipient = clientOf(to);
    UpFrame f = upFrame(SM::relay, recipient, answer);
    if (recipient != server) {
        noteRecipient(sender, recipient, frame.size(), answer);
        if (sender.player && clients[size_t(recipient)]->player) {
            std::deque<InFlight>& pair = inFlight[{from, recipient}];
            int64_t laneAhead = 0;
            for (const InFlight& x : pair) laneAhead += x.frameBytes;
            pair.push_back({envelope, now, -1, frame.size(), laneAhead, {from}});
            f.tracked = true;
        }
    }
    pushFrame(sender, frame, std::move(f));
}

void World::sendGameMessage(int from, int partner, int kind, const QByteArray& body) {
    Client& p = *clients[size_t(from)];
    const MessageKind* row = messageKind(kind);
    const std::optional<uint16_t> iteration = row->gameAction ? std::optional(Wire::wireIteration(p.iteration)) : std::nullopt;
    sendRelay(from, clients[size_t(partner)]->sid, kind, iteration, body);
    if (row->acked) ++p.acksOwed[partner];
}

void World::name(int index, const std::set<int>& named) {
    Client& c = *clients[size_t(index)];
    QList<QByteArray> ids;
    for (int who : named) ids << clients[size_t(who)]->sid;
    c.namedEver = true;
    UpFrame f = upFrame(SM::gamePlayers);
    f.names = named;
    pushFrame(c, Wire::encodeFrame(SM::gamePlayers, Wire::encodeGamePlayers(ids)), std::move(f));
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

void World::copyHears(int index, const QByteArray& envelopeBytes) {
    // What a copy does with a relay, as the program does it: the socket
    // takes in what fits its game (the table's columns) and acknowledges
    // every acknowledged kind it takes in; the set-up answers a join.
    Client& p = *clients[size_t(index)];
    const Wire::RelayEnvelope envelope = Wire::decodeRelayEnvelope(envelopeBytes);
    if (envelope.recipient != p.serverID)
        return fail(QStringLiteral("%1 was sent a relay for %2").arg(QString::fromLatin1(p.name), QString::fromLatin1(envelope.recipient)));
    const int sender = clientOf(envelope.sender);
    const bool fromPlayer = sender != server && p.player && (clients[size_t(sender)]->player || sender == p.adopted);
    if (p.player && sender != server && clients[size_t(sender)]->player) {
        std::deque<InFlight>& pair = inFlight[{sender, index}];
        const QString what = QStringLiteral("a relay from %1 to %2").arg(nameOf(sender), nameOf(index));
        if (pair.empty() || pair.front().envelope != envelopeBytes) {
            const auto later = std::find_if(pair.begin(), pair.end(), [&](const InFlight& f) { return f.envelope == envelopeBytes; });
            return fail(pair.empty() ? QStringLiteral("%1 came that was not sent, or came twice").arg(what)
                        : later != pair.end() ? QStringLiteral("%1 came ahead of %2 sent before it").arg(what).arg(later - pair.begin())
                                              : QStringLiteral("%1 came changed, or came twice").arg(what));
        }
        const InFlight& f = pair.front();
        const int64_t deadline = deadlineOf(f, sender, p);
        if (now > deadline)
            return fail(QStringLiteral("%1 (%2 bytes, sent at %3) came after its bound, %4").arg(what).arg(f.frameBytes).arg(at(f.sentAt), at(deadline)));
        if (const int64_t share = (now - f.sentAt) * 1000 / std::max<int64_t>(1, deadline - f.sentAt); share > outcome.nearestToBound) {
            outcome.nearestToBound = share;
            outcome.nearest = QStringLiteral("%1 (%2 bytes, sent at %3, read by the server at %4) took %5 of %6: M %7, n %8, Q %9, at %10 bytes/s")
                                  .arg(what)
                                  .arg(f.frameBytes)
                                  .arg(at(f.sentAt), at(f.readAt), at(now - f.sentAt), at(deadline - f.sentAt))
                                  .arg(p.longestTo)
                                  .arg(f.lanes.size() + 1)
                                  .arg(f.laneAhead)
                                  .arg(p.reader.bytesPerSecond());
        }
        ++outcome.relaysBetweenPlayers;
        outcome.slowestRelayMs = std::max(outcome.slowestRelayMs, now - f.sentAt);
        pair.pop_front();
    }
    if (p.player && !fromPlayer) ++outcome.strangersHeard;
    const MessageKind* row = messageKind(envelope.kind);
    if (envelope.kind == GM::ack) {
        if (!p.player || sender == server || !clients[size_t(sender)]->player) return;
        if (--p.acksOwed[sender] < 0) return fail(QStringLiteral("%1 acknowledged more than it was sent").arg(nameOf(sender)));
        const bool allIn = std::all_of(p.acksOwed.begin(), p.acksOwed.end(), [](const auto& owed) { return owed.second == 0; });
        if (allIn) p.nextActionAt = now + random.in(20, pop.players[size_t(p.plan)].thinkMs);
        return;
    }
    // For no game, or from no player of it, a kind of the game is dropped;
    // from a stranger to a launched game, only what its share admits.
    if (row->gameSpecific && !fromPlayer) return;
    if (p.named && !fromPlayer && !admitsStranger(p, envelope.sender)) return;
    if (envelope.kind == GM::joinRequest) return answerJoin(index, sender, envelope.sender);
    // A welcome from no host it asked is dropped.
    if (envelope.kind == GM::joinReply) return;
    if (row->acked) sendRelay(index, envelope.sender, GM::ack, std::nullopt, Wire::encodeAckBody({envelope.kind, envelope.iteration}), true);
}

void World::answerJoin(int index, int joiner, const QByteArray& joinerID) {
    // The first player hosts the set-up until its game is launched (named);
    // any other copy, and the host after, can only refuse: that is
    // answered once a requester in a while, a repeat dropped unacknowledged.
    Client& p = *clients[size_t(index)];
    const bool hosts = p.player && p.plan == 0 && !p.named;
    const bool refuses = !hosts || p.setUp.contains(joiner);
    if (refuses) {
        const auto answered = p.joinAnsweredAt.find(joinerID);
        if (answered != p.joinAnsweredAt.end() && now - answered->second < EventMgmtTimer::joinAnswerGapDefaultMs) return;
        p.joinAnsweredAt[joinerID] = now;
    }
    ++outcome.strangersAnswered;
    sendRelay(index, joinerID, GM::ack, std::nullopt, Wire::encodeAckBody({GM::joinRequest, std::nullopt}), true);
    if (refuses) return sendRelay(index, joinerID, GM::joinReply, std::nullopt, QByteArray(), true);
    // Taken in: the set-up's players hear of it, and it gets the whole set-up.
    for (int other : players)
        if (other != index && clients[size_t(other)]->loggedIn() && clients[size_t(other)]->known)
            sendGameMessage(index, other, GM::playerJoined, pattern(24, random.next()));
    for (int other : p.setUp)
        if (clients[size_t(other)]->known) sendRelay(index, clients[size_t(other)]->sid, GM::playerJoined, std::nullopt, pattern(24, 1));
    p.setUp.insert(joiner);
    sendRelay(index, joinerID, GM::joinReply, std::nullopt, pattern(setUpBlockBytes(int(players.size() + p.setUp.size())), random.next()), true);
}

void World::playerActs(int index) {
    Client& p = *clients[size_t(index)];
    const PlayerPlan& plan = pop.players[size_t(p.plan)];
    if (!p.known || p.serverID.isEmpty()) return;
    if (!p.named) {
        if (now < plan.namesAt) return;
        // Its game names the others once the list shows them all.
        std::set<int> partners;
        for (int other : players) {
            if (other == index) continue;
            const QByteArray& name = clients[size_t(other)]->name;
            const auto u = std::find_if(p.users.begin(), p.users.end(), [&](const Wire::ListedUser& x) { return x.userName == name; });
            if (u == p.users.end() || u->serverID != clients[size_t(other)]->serverID) return;
            p.partnerIDs[other] = u->serverID;
            partners.insert(other);
        }
        name(index, partners);
        p.named = true;
        p.nextActionAt = now + random.in(0, plan.thinkMs);
        return;
    }
    // Its game counts a user of the hostiles among its players for a while.
    if (plan.adopts >= 0 && p.adopted < 0 && now >= plan.adoptsAt && now < plan.dropsAt && ofPlan.contains(plan.adopts)) {
        const int who = ofPlan[plan.adopts].front();
        if (clients[size_t(who)]->known && clients[size_t(who)]->loggedIn()) {
            std::set<int> named;
            for (const auto& [other, id] : p.partnerIDs) named.insert(other);
            named.insert(who);
            p.adopted = who;
            name(index, named);
        }
    } else if (p.adopted >= 0 && now >= plan.dropsAt) {
        std::set<int> named;
        for (const auto& [other, id] : p.partnerIDs) named.insert(other);
        p.adopted = -2;
        name(index, named);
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
    if (h.has(HostilePlan::longNames) && now >= c.nextTitleAt) {
        // The longest title, a new one four times a second.
        c.nextTitleAt = now + 250;
        QByteArray title = QByteArray::number(now) + ' ';
        pushFrame(c, Wire::encodeFrame(SM::gameStatus, title.leftJustified(Wire::maxTitleBytes, 't')), upFrame(SM::gameStatus));
    }
    if (h.has(HostilePlan::namesPlayers) && now >= c.nextNamingAt) {
        // A game of its own, with a player or another hostile in it.
        std::vector<QByteArray> ids = listed(c, true, true);
        if (!ids.empty()) {
            std::set<int> named;
            const int64_t n = random.in(1, std::min<int64_t>(3, int64_t(ids.size())));
            for (int64_t i = 0; i < n; ++i) named.insert(clientOf(ids[size_t(random.in(0, int64_t(ids.size()) - 1))]));
            name(index, named);
        }
        c.nextNamingAt = now + random.in(1000, 3000);
    }
    if (h.has(HostilePlan::asksToJoin) && now >= c.nextAskAt) {
        const std::vector<QByteArray> ids = listed(c, true, false);
        for (; now >= c.nextAskAt; c.nextAskAt = std::max(c.nextAskAt, now - 1000) + 1000 / h.asksPerSecond)
            if (!ids.empty()) sendRelay(index, ids[size_t(random.in(0, int64_t(ids.size()) - 1))], GM::joinRequest, std::nullopt, pattern(random.in(40, 80), 7));
    }
    if (h.has(HostilePlan::pings)) {
        c.pingCredit = std::min(c.pingCredit + h.pingsPerSecond * perStep, double(h.pingsPerSecond));
        for (; c.pingCredit >= 1 && c.up.size() < clientSocket; c.pingCredit -= 1) pushFrame(c, ping, upFrame(SM::ping));
    }
    if (h.pokesPlan >= 0 && now >= c.nextAskAt && ofPlan.contains(h.pokesPlan)) {
        c.nextAskAt = now + random.in(1000, 3000);
        if (const Client& to = *clients[size_t(ofPlan[h.pokesPlan].front())]; to.known && to.loggedIn())
            sendRelay(index, to.sid, GM::chat, std::nullopt, "1");
    }
    if (h.has(HostilePlan::asksMany) && ofPlan.contains(c.plan - 2) && ofPlan.contains(c.plan - 1)) {
        // The answerer and the crowd are the two plans before it.
        const int answerer = ofPlan[c.plan - 2].front();
        const std::vector<int>& crowd = ofPlan[c.plan - 1];
        c.chatCredit = std::min(c.chatCredit + h.asksPerSecond * perStep, double(h.asksPerSecond));
        for (; c.chatCredit >= 1 && c.up.size() < clientSocket && clients[size_t(answerer)]->known && clients[size_t(answerer)]->loggedIn();
             c.chatCredit -= 1) {
            sendRelay(index, clients[size_t(answerer)]->sid, GM::joinRequest, std::nullopt, "1");
            const Client& other = *clients[size_t(crowd[size_t(c.askTurn++) % crowd.size()])];
            if (other.known && other.loggedIn()) sendRelay(index, other.sid, GM::chat, std::nullopt, "1");
        }
    }
    if (h.has(HostilePlan::earnsAndFloods) || h.has(HostilePlan::forgesWelcome)) {
        // The strangers earn the host's answers while its set-up is open.
        if (c.target < 0 || !clients[size_t(c.target)]->known)
            c.target = h.has(HostilePlan::earnsAndFloods) && clients[size_t(players.front())]->loggedIn() ? players.front() : copyToWorkOn(c);
        if (c.target < 0) return;
        const QByteArray& to = clients[size_t(c.target)]->sid;
        // A stranger earning answers asks again as often as the host
        // answers a requester, and spends a little more after each.
        if (c.welcomed && h.has(HostilePlan::earnsAndFloods) && now >= c.nextAskAt + EventMgmtTimer::joinAnswerGapDefaultMs) {
            sendRelay(index, to, GM::joinRequest, std::nullopt, "0");
            c.nextAskAt = now + 500;
            c.chatLeft += 16 * KiB;
        }
        if (!c.welcomed) {
            c.welcomed = true;
            if (h.has(HostilePlan::earnsAndFloods)) {
                sendRelay(index, to, GM::joinRequest, std::nullopt, "0");
            } else if (ofPlan[c.plan].front() == index) {
                // A host's welcome naming up to five of its kind.
                const int named = std::min<int>(5, int(ofPlan[c.plan].size()));
                sendRelay(index, to, GM::joinReply, std::nullopt, pattern(setUpBlockBytes(named), 11));
            }
            c.nextAskAt = now + 1000;
            c.chatLeft = 64 * KiB;
            return;
        }
        if (now < c.nextAskAt || c.chatLeft <= 0) return;
        c.chatCredit += double(h.chatBytesPerSecond) * perStep;
        while (c.chatCredit >= 4 * KiB && c.chatLeft > 0 && c.up.size() < clientSocket) {
            const int64_t body = std::min<int64_t>(4 * KiB, c.chatLeft);
            sendRelay(index, to, GM::chat, std::nullopt, pattern(body, 5));
            c.chatCredit -= double(body);
            c.chatLeft -= body;
        }
        c.chatCredit = std::min(c.chatCredit, double(8 * KiB));
        return;
    }
    floods(index, h, perStep);
}

void World::floods(int index, const HostilePlan& h, double perStep) {
    Client& c = *clients[size_t(index)];
    const bool any = h.has(HostilePlan::floodsEarly) || h.has(HostilePlan::floodsLong) || h.has(HostilePlan::floodsTiny);
    if (!any) return;
    // Players each in turn; of the hostiles, one; looked up now and then.
    if (now >= c.targetsAt) {
        c.targetsAt = now + 100;
        c.targets = listed(c, h.floodsPlayers, false);
        c.others = listed(c, false, true);
    }
    std::vector<QByteArray> targets = c.targets;
    if (h.floodsPlan >= 0 && ofPlan.contains(h.floodsPlan))
        if (const Client& victim = *clients[size_t(ofPlan[h.floodsPlan].front())]; victim.known && victim.loggedIn()) targets.push_back(victim.sid);
    if (h.floodsHostiles) {
        const std::vector<QByteArray>& others = c.others;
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
            const int64_t bodyBytes = longest ? s.maxRelay - Wire::kindBytes - envelope.size() : 1;
            assert(bodyBytes <= tape().size());
            flood = {Wire::frameHead(SM::relay, envelope.size() + bodyBytes) + envelope, bodyBytes};
        }
        const int64_t frameBytes = flood.head.size() + flood.bodyBytes;
        if (c.floodCredit < double(frameBytes)) break;
        c.floodCredit -= double(frameBytes);
        const int recipient = clientOf(to);
        c.up.push(flood.head);
        c.up.push(tape(), 0, qsizetype(flood.bodyBytes));
        c.upPushed += frameBytes;
        c.upFrames.push_back(upFrame(SM::relay, recipient));
        c.upFrames.back().end = c.upPushed;
        if (recipient != server) noteRecipient(c, recipient, frameBytes, false);
    }
    // What did not fit waits for room, never piling up beyond a frame.
    c.floodCredit = std::min(c.floodCredit, double(longest ? Wire::lengthBytes + s.maxRelay : 64));
}

// ---------------------------------------------------------------- the checks

bool World::keepsFloor(const Client& c) const {
    // What it reads now as TCP lets it take; one that has just begun to keep
    // the floor is given the time to repay what it owed before.
    const bool stopped = c.reader.stopsAfterMs >= 0 && now - c.connectedAt >= c.reader.stopsAfterMs;
    const int64_t rate = c.line.plans().carries(c.reader.bytesPerSecondAt(now - c.connectedAt));
    if (stopped || rate < s.minReadRate) return false;
    if (!c.reader.spedUp(now - c.connectedAt) || c.line.plans().carries(c.reader.bytesPerSecond()) >= s.minReadRate) return true;
    const int64_t owes = s.minReadRate * RelayPolicy::stallMs / 1000 + 2 * c.line.plans().receiveBuffer;
    const int64_t repaidMs = owes * 1000 / std::max<int64_t>(1, rate - s.minReadRate) + 2 * RelayPolicy::sweepMs;
    return now - c.connectedAt >= c.reader.speedsUpAfterMs + repaidMs;
}

// The bound on a relay between players, from when the server has read it
// whole and its sender is read on. Its recipient reads R bytes a second, at
// most a step every period. Ahead of the relay there can be: the longest
// relay that may come whole to the recipient, under way or tagged first
// (M); what the policy writes ahead while the recipient's buffer at the
// server holds less than servedAhead (A); what the system holds (B, the
// send and receive buffers); by fair queueing, about the relay's own length
// and its sender's bytes to the recipient still on their way (L + Q) from
// each lane that shares the recipient while it waits (n: the senders with
// relays waiting or under way to it meanwhile, and the strangers' lane);
// and the user lists, within their share of the line (a piece, a burst and
// a rate out of R):
//
//     (M + A + B + n (L + Q) + list piece + list burst) / (R - list rate)
//
// and a slack for the granularity of the simulation: a sweep, the
// recipient's period, its acknowledgement's delay, a window probe and two
// steps.
int64_t World::deadlineOf(const InFlight& f, int sender, const Client& r) const {
    if (f.readAt < 0) return INT64_MAX;
    std::set<int> lanes = f.lanes;
    lanes.insert(sender);
    const int64_t n = int64_t(lanes.size()) + 1;
    const SimLine::Plan& line = r.line.plans();
    const int64_t ahead = r.longestTo + RelayPolicy::servedAhead + line.sendBuffer + line.receiveBuffer + n * (f.frameBytes + f.laneAhead);
    const int64_t readMs = (ahead + s.listBurst + RelayPolicy::listPieceBytes) * 1000 / std::max<int64_t>(1, line.carries(r.reader.bytesPerSecond()) - s.listRate()) + 1;
    const int64_t slackMs = RelayPolicy::sweepMs + r.reader.periodMs + line.ackEveryMs + SimLine::firstProbeMs + 2 * pop.stepMs;
    return f.readAt + readMs + slackMs;
}

bool World::knowsPartners(const Client& p) const {
    for (int other : players) {
        if (clients[size_t(other)].get() == &p) continue;
        const QByteArray& name = clients[size_t(other)]->name;
        if (std::none_of(p.users.begin(), p.users.end(), [&](const Wire::ListedUser& u) { return u.userName == name; })) return false;
    }
    return true;
}

void World::judgeClose(int index, const QString& why) {
    // A client is closed only for what it did itself: read below the floor
    // with relays waiting, or not at all; hold most of the server's memory
    // by its own sending or what it asked for; not log in in time, or give
    // way before it did.
    const Client& c = *clients[size_t(index)];
    const auto who = [&] {
        return QStringLiteral("%1 (%2)").arg(nameOf(index), c.player ? QStringLiteral("a player") : pop.hostiles[size_t(c.plan)].describe());
    };
    if (c.player) return fail(QStringLiteral("player %1 was closed: %2").arg(QString::fromLatin1(c.name), why));
    const bool reading = why.contains(QLatin1String("read"));
    const bool memory = why.contains(QLatin1String("holds too much"));
    const bool logIn = why.contains(QLatin1String("log")) || why.contains(QLatin1String("took its place"));
    if (logIn) {
        if (c.loggedIn()) fail(QStringLiteral("%1 was closed as if it had not logged in: %2").arg(who(), why));
        return;
    }
    if (memory) {
        if (!keepsFloor(c)) return;
        // Its own sending, the answers it asked for, a frame begun and the
        // strangers' share: at most that much counts against a reader.
        auto mine = [&](int x, bool most) {
            const Client& y = *clients[size_t(x)];
            // A frame begun: at most, the room of the whole frame, which the
            // server may take once half of it has come, and a chunk behind it.
            const bool begun = y.upRead > y.lastWholeEnd && !y.upFrames.empty();
            int64_t held = !begun ? 0 : most ? y.upFrames.front().end - y.lastWholeEnd + RelayPolicy::readChunk : y.upRead - y.lastWholeEnd;
            for (const auto& [key, pair] : pairs) {
                const Client& r = *clients[size_t(key.first)];
                if (key.second == x && (most || (keepsFloor(r) && !policy.slow(r.id) && !r.namedEver && !r.relayedTo.contains(x))))
                    held += pair.waitingBytes + pair.waitingCount * upkeep() + pair.inShell - pair.inShellAnswers +
                            (most ? pair.waitingAnswerBytes + pair.inShellAnswers : 0);
                if (key.first == x && !most && policy.slow(y.id) && !y.namedEver && !y.relayedTo.contains(key.second)) held += pair.waitingBytes + pair.inShell - pair.inShellAnswers;
            }
            if (!most) return held;
            int64_t asked = 0;
            for (const auto& [key, pair] : pairs)
                if (key.first == x && y.relayedTo.contains(key.second)) asked += pair.waitingBytes + pair.waitingAnswerBytes + pair.inShell;
            return held + std::min(asked, budget + RelayPolicy::askedExtra) + s.strangerLaneBudget() + RelayPolicy::servedAhead;
        };
        const int64_t most = mine(index, true);
        for (const int other : live)
            if (other != index && clients[size_t(other)]->known)
                if (const int64_t theirs = mine(other, false); theirs > most)
                    return fail(QStringLiteral("%1, which reads at the floor, was closed for memory (%2) holding at most %3 of its own, where %4 held %5")
                                    .arg(who(), why)
                                    .arg(most)
                                    .arg(nameOf(other))
                                    .arg(theirs));
        return;
    }
    if (reading || why.contains(QLatin1String("output"))) {
        if (keepsFloor(c)) fail(QStringLiteral("%1, which reads at the floor, was closed: %2").arg(who(), why));
        return;
    }
    fail(QStringLiteral("%1 was closed for what it never sent: %2").arg(who(), why));
}

void World::checkClients() {
    // Every user, hostile or not, against the rule: held back only for its
    // own bytes beyond its budget (or its rate), judged only for what it
    // does not read itself; and where its plan breaks a limit, the
    // consequence comes within a bound.
    const int64_t margin = budget / 8 + upkeep();
    for (const int i : live) {
        Client& c = *clients[size_t(i)];
        c.ownMost = c.ownLeast = c.waitingFor = c.underWayTo = c.mayOwe = 0;
    }
    int64_t held = 0;
    for (const auto& [key, pair] : pairs) {
        const auto [ri, si] = key;
        const Client& r = *clients[size_t(ri)];
        clients[size_t(si)]->ownMost += pair.waitingBytes + pair.waitingCount * upkeep() + pair.inShell - pair.inShellAnswers;
        const bool mayBeAnswer = r.relayedTo.contains(si);
        if (r.known && keepsFloor(r) && !policy.slow(r.id) && !stranger(r, si) && !mayBeAnswer && !r.namedEver)
            clients[size_t(si)]->ownLeast += pair.waitingBytes + pair.inShell - pair.inShellAnswers;
        if (!r.namedEver && !mayBeAnswer) clients[size_t(ri)]->waitingFor += pair.waitingBytes + pair.inShell - pair.inShellAnswers;
        clients[size_t(ri)]->underWayTo += pair.inShell;
        if (r.askedOf.contains(si))
            clients[size_t(ri)]->mayOwe += pair.waitingBytes + pair.waitingAnswerBytes + (pair.waitingCount + pair.waitingAnswerCount) * upkeep() + pair.inShell;
        held += pair.inShell;
        if (r.known && clients[size_t(si)]->known && !r.namedEver && !mayBeAnswer) held += pair.waitingBytes;
    }
    int64_t serverHeld = 0;
    for (const int i : live) {
        Client& c = *clients[size_t(i)];
        if (!c.known) continue;
        const auto who = [&] {
            return c.player ? QString::fromLatin1(c.name) : QStringLiteral("%1 (%2)").arg(nameOf(i), pop.hostiles[size_t(c.plan)].describe());
        };
        held += c.upRead - c.lastWholeEnd;
        serverHeld += c.serverInShell;
        if (policy.slow(c.id) && keepsFloor(c)) return fail(QStringLiteral("%1 reads at the floor and is judged slow").arg(who()));
        // While it reads, only what it asked for counts against it: the
        // server's own messages, the answers of those it asked and the
        // strangers' share.
        if (!policy.slow(c.id)) {
            int64_t mayOwe = c.serverInShell + c.mayOwe + s.strangerLaneBudget() + RelayPolicy::servedAhead + Wire::lengthBytes + s.maxStrangerRelay;
            mayOwe += mayOwe / 8;
            if (policy.owed(c.id) > mayOwe)
                return fail(QStringLiteral("the server counts %1 against %2, which reads, where what it asked for comes to at most %3")
                                .arg(policy.owed(c.id))
                                .arg(who())
                                .arg(mayOwe));
        }
        if (c.ownMost >= budget - margin) c.budgetExcusedAt = now;
        const bool excused = !c.loggedIn() || now <= c.rateExcusedUntil + 3 * pop.stepMs || now <= c.budgetExcusedAt + 3 * pop.stepMs;
        const bool told = c.awaitingResume && now - c.heldSince > 3 * pop.stepMs;
        if ((policy.heldBack(c.id) || told) && !excused)
            return fail(QStringLiteral("%1 is %2 with its own relays at %3 of its budget of %4, within its rate (the server counts %5 its own)")
                            .arg(who(), told ? QStringLiteral("told to wait") : QStringLiteral("held back"))
                            .arg(c.ownMost)
                            .arg(budget)
                            .arg(policy.own(c.id)));
        if (!policy.heldBack(c.id) && c.loggedIn() && c.ownLeast >= budget)
            return fail(QStringLiteral("%1 has %2 of its own relays waiting, past its budget of %3, and is still read").arg(who()).arg(c.ownLeast).arg(budget));
        // A reader that takes less than the floor, with relays waiting beyond
        // its line all the while, is judged; one that takes nothing is dropped.
        if (c.namedEver || c.player) continue;
        if (c.underWayTo == 0) c.pressedSince = -1;
        else if (c.pressedSince < 0) c.pressedSince = now;
        if (c.pressedSince < 0) continue;
        const bool stopped = c.reader.stopsAfterMs >= 0 && now - c.connectedAt >= c.reader.stopsAfterMs;
        if (stopped) {
            const int64_t since = std::max({c.pressedSince, c.lastTakenAt, c.connectedAt + c.reader.stopsAfterMs});
            if (now > since + RelayPolicy::stallMs + RelayPolicy::sweepMs + 3 * pop.stepMs)
                return fail(QStringLiteral("%1 has taken nothing since %2 with relays waiting, and is still here").arg(who(), at(since)));
        } else if (const int64_t r = c.line.plans().carries(c.reader.bytesPerSecondAt(now - c.connectedAt)); r < s.minReadRate && !policy.slow(c.id)) {
            // It owes the floor, beyond what its buffer took, more than the
            // floor's worth over the time a reader is given to take anything.
            const int64_t owes = s.minReadRate * RelayPolicy::stallMs / 1000 + 2 * c.line.plans().receiveBuffer;
            const int64_t since = std::max(c.pressedSince, c.connectedAt);
            if (now > since + owes * 1000 / (s.minReadRate - r) + 2 * RelayPolicy::sweepMs + 3 * pop.stepMs)
                return fail(QStringLiteral("%1 reads below the floor with relays waiting since %2, and is not judged slow").arg(who(), at(since)));
        }
        if (policy.slow(c.id) && c.waitingFor > s.maxOutput + s.maxRelay)
            return fail(QStringLiteral("%1 is judged slow with %2 waiting for it, past its cap of %3, and is kept").arg(who()).arg(c.waitingFor).arg(s.maxOutput));
    }
    // Memory, as the simulation counts what it gave the server and has not
    // seen written and taken: frames begun, relays waiting and under way.
    if (held > s.maxTotalInput + s.maxRelay + RelayPolicy::readChunk)
        return fail(QStringLiteral("the server holds at least %1 bytes of what clients send, over its cap of %2").arg(held).arg(s.maxTotalInput));
    outputOverSteps = serverHeld > s.maxTotalOutput ? outputOverSteps + 1 : 0;
    if (outputOverSteps > 2)
        fail(QStringLiteral("the server's own output holds %1 bytes, over its cap of %2").arg(serverHeld).arg(s.maxTotalOutput));
}

void World::check() {
    // The list tells a player of its partners at most a while after the
    // last of them logged in (the changes coalesced, then a sweep), once
    // what is ahead of it in the player's buffers and the lists, at their
    // share, have been read.
    int64_t lastLogIn = 0, online = 0;
    for (int i : players) lastLogIn = clients[size_t(i)]->confirmedAt < 0 ? INT64_MAX : std::max(lastLogIn, clients[size_t(i)]->confirmedAt);
    for (const int i : live) online += clients[size_t(i)]->known && clients[size_t(i)]->loggedIn();
    if (lastLogIn != INT64_MAX)
        for (int i : players) {
            const Client& p = *clients[size_t(i)];
            const SimLine::Plan& line = p.line.plans();
            const int64_t ahead = p.longestTo + RelayPolicy::servedAhead + line.sendBuffer + line.receiveBuffer;
            const int64_t deadline = lastLogIn + 2000 + RelayPolicy::sweepMs + ahead * 1000 / line.carries(p.reader.bytesPerSecond()) +
                                     (online * listLineMost + s.listBurst) * 1000 / s.listRate() + p.reader.periodMs + SimLine::firstProbeMs +
                                     2 * pop.stepMs;
            if (now > deadline && !knowsPartners(p))
                return fail(QStringLiteral("player %1 has not heard of all its partners by %2").arg(QString::fromLatin1(p.name), at(deadline)));
        }
    for (const auto& [pair, relays] : inFlight)
        for (const InFlight& f : relays)
            if (const int64_t deadline = deadlineOf(f, pair.first, *clients[size_t(pair.second)]); now > deadline)
                return fail(QStringLiteral("a relay from %1 to %2 (%3 bytes, sent at %4, read by the server at %5) has not come by its bound, %6")
                                .arg(nameOf(pair.first), nameOf(pair.second))
                                .arg(f.frameBytes)
                                .arg(at(f.sentAt), at(f.readAt), at(deadline)));
    for (const auto& [id, index] : byId) {
        const Client& c = *clients[size_t(index)];
        if (c.known && policy.unsent(id) != c.shell.size())
            return fail(QStringLiteral("the server counts %1 bytes unsent to connection %2, which holds %3").arg(policy.unsent(id)).arg(id).arg(c.shell.size()));
        if (c.known != policy.has(id)) return fail(QStringLiteral("the server %1 connection %2").arg(c.known ? "forgot" : "still has").arg(id));
    }
    checkClients();
}

void World::noteLanes() {
    // A relay between players waits from when the server has taken it in
    // (read it whole, its sender not held for its own bytes), beside every
    // lane that has relays for its recipient meanwhile.
    for (auto& [key, relays] : inFlight) {
        if (relays.empty()) continue;
        std::vector<int> pending;
        for (auto it = pairs.lower_bound({key.second, INT_MIN}); it != pairs.end() && it->first.first == key.second; ++it)
            if (it->second.pending()) pending.push_back(it->first.second);
        const Client& sender = *clients[size_t(key.first)];
        const bool readOn = !policy.heldBack(sender.id);
        const int to = key.second; // a structured binding no lambda may capture
        const int64_t unread = std::count_if(sender.upFrames.begin(), sender.upFrames.end(), [&](const UpFrame& f) { return f.tracked && f.to == to; });
        int64_t position = 0;
        for (InFlight& f : relays) {
            const bool readWhole = position++ < int64_t(relays.size()) - unread;
            if (f.readAt < 0 && readWhole && readOn) f.readAt = now;
            if (f.readAt >= 0) f.lanes.insert(pending.begin(), pending.end());
        }
    }
}

SimOutcome World::run() {
    for (int i = 0; i < int(pop.players.size()); ++i) addPlayer(i);
    for (int i = 0; i < int(pop.hostiles.size()); ++i)
        for (int n = 0; n < pop.hostiles[size_t(i)].count; ++n) arrivals.emplace(pop.hostiles[size_t(i)].startsAt + n * random.in(0, 30), i);
    for (now = 0; !failed(); now += pop.stepMs) {
        if (now >= policy.nextTick()) {
            policy.tick(now);
            apply();
        }
        for (int i : players)
            if (clients[size_t(i)]->id == 0 && now >= pop.players[size_t(clients[size_t(i)]->plan)].connectsAt) open(i);
        while (!arrivals.empty() && arrivals.begin()->first <= now && !failed()) {
            const int plan = arrivals.begin()->second;
            arrivals.erase(arrivals.begin());
            addHostile(plan);
        }
        for (size_t n = 0; n < live.size() && !failed(); ++n) {
            const int i = live[n];
            if (clients[size_t(i)]->player) playerActs(i);
            else hostileActs(i);
        }
        if (!failed()) readConnections();
        if (!failed()) writeConnections();
        if (!failed()) readClients();
        for (const int i : live) namesTaken(i);
        noteLanes();
        if (!failed()) check();
        if (failed()) break;
        std::erase_if(live, [&](int i) { return clients[size_t(i)]->leftOrSeenClosed && !clients[size_t(i)]->known; });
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
