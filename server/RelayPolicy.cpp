#include "RelayPolicy.h"

#include "wire/Allowance.h"
#include "wire/BrimholtError.h"
#include "wire/PlainText.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

namespace {

// A client with relays waiting for it reads too slowly for them once it owes
// this many seconds of the floor (minReadRate): each look while its line is
// full adds what the floor would have taken since the last and takes off what
// its peer acknowledged, and it never owes less than nothing. TCP
// acknowledges in bursts: while a slow reader's window is closed nothing is
// acknowledged for seconds, and a reader that takes a step at a time
// acknowledges nothing between its steps (a copy's 256 KiB at the floor is 8
// seconds, where its system holds that much). Before its first burst a reader
// keeping the floor with a receive buffer of 512 KiB acknowledges nothing
// until half of it is free and the system's probe, backing off, finds the
// window open: 12.6 s. A reader that keeps the floor never owes more than its
// longest gap; it reads again once it owes half as much. Meanwhile only the
// senders that chose to send it more than it takes wait for it, each for
// its own bytes.
constexpr double secondsOwedToSlow = 13;

// How long the user list waits for the changes to stop before it goes out:
// a moment, and a millisecond more for each change waiting, up to a bound;
// never longer than the last bound after the first change waiting.
constexpr int64_t listQuietMs = 20;
constexpr int64_t listQuietMostMs = 500;
constexpr int64_t listLatestMs = 2000;

constexpr int64_t never = INT64_MAX;

// Writes to one connection that follow each other are gathered into one
// action up to this many bytes.
constexpr qsizetype smallWrites = 4096;

} // namespace

struct RelayPolicy::Exchange {
    Id answerer;
    bool ackDue, replyDue; // what its relay asked for and has not yet had
    int64_t openedAt, endsAt;
    int64_t left; // of askedExtra
};

struct RelayPolicy::Conn {
    Id id = 0;
    QString from, group;
    bool dead = false;
    Wire::FrameReader reader;
    int64_t readerHeld = 0; // reader.held() as last counted
    QByteArray serverID;    // empty until logged in
    int appID = 0;
    QByteArray userName;
    QString nameKey;
    QByteArray title;
    mutable bool heard = false; // a line of it is in the log: how it ends goes in too
    Wire::Frame heldLogIn; // a log-in waiting until its address may log in (kind 0: none)
    int64_t logInAt = 0;
    int64_t listSent = -1; // the version of the user list it was last told of whole
    std::optional<UserListChanges::Pass> listPass; // the list on its way to it
    std::set<int64_t> toldAhead; // places of users told of ahead of its list
    bool listRoundMissed = false;  // the changes went out while its pass was on its way, or its socket had no room
    double listAllowance = 0;
    int64_t listAllowanceAt = INT64_MIN;

    // As a recipient. What was written for it and its socket has not yet
    // taken, in order, each run with its sender and who pays for it.
    struct Outgoing {
        Id sender;
        Payer payer;
        int64_t bytes;
    };
    std::deque<Outgoing> outgoing;
    int64_t unsent = 0;
    int64_t takenTotal = 0;
    RelayLanes lanes; // its players' (or, in the lobby, everyone's) relays waiting
    // Whether it named its game's players (a set-up's, its host alone too,
    // or a launched game's), and the others of them; not in the lobby.
    bool named = false;
    std::set<QByteArray> players;
    // Strangers' relays waiting for it, all in one lane in the order they
    // came, served at the strangers' rate; what they hold, in all and by
    // sender; the rate's allowance.
    struct StrangerRelay {
        Id sender;
        QByteArray envelope;
        int64_t cost;
    };
    std::deque<StrangerRelay> strangerLane;
    int64_t strangerLaneCost = 0;
    std::map<Id, int64_t> strangerCostOf;
    double strangerAllowance = 0;
    int64_t strangerAllowanceAt = INT64_MIN;
    std::deque<Id> strangersHeld; // the old rule only
    // What waits for it, or is under way to it, by who pays: the server's
    // own messages; the answers it asked for; strangers' relays; others'
    // relays; relays whose senders have gone.
    int64_t serverOut = 0, askedIn = 0, strangerIn = 0, othersIn = 0, orphans = 0;
    std::map<Id, int64_t> underWayOf; // relays' bytes under way, by sender
    // Its reading: too slow for what waits for it; what it owes of the
    // floor; what its peer had acknowledged at the last look, and when.
    bool slow = false;
    double readDebt = 0; // below nothing: what its receive buffer may hold ahead of the floor
    // What its receive buffer can hold now, as its peer's windows tell (the
    // largest advertised lately: worn away at the floor while its windows
    // show less, held while they are shut), and that room when it last took
    // anything: never what it read before.
    double room = 0;
    int64_t roomAtTake = 0;
    int64_t windowSeen = 0; // the largest since the last look
    int64_t acknowledgedAtLook = -1;
    bool waitedAtLook = false; // relays waited for it at the last look
    int64_t lookedAt = 0;
    int64_t acknowledged = 0;
    int64_t lastTakenAt = 0;
    // What its peer had acknowledged of all it was sent at the last look
    // that found it acknowledging more, and when.
    int64_t ackSeen = 0, ackSeenAt = 0;
    int64_t unansweredSince = -1; // a probe or a resend has waited for its peer's answer since
    // As an asker: the exchanges its relays opened, oldest first (so in the
    // order they end), and the memory they take.
    std::vector<Exchange> exchanges;
    int64_t exchangesHeld = 0;
    int64_t exchangesYoung = 0; // of them, opened within answerPromptMs, at the last count

    // As a sender: its own relays waiting or under way to recipients that
    // read; the recipients holding them.
    int64_t own = 0;
    std::set<Id> waitingAt, strangerAt, underWayAt;
    bool heldBack = false;
    bool waitsForRoom = false; // the old rule only
    bool askingTold = false;   // the log has its hold for the answers it asked for
    double allowance = 0;
    int64_t allowanceAt = INT64_MIN;
    bool starved = false; // read short: to be told to read again
    bool rateShort = false;
    int64_t wakeAt = never;

    bool loggedIn() const { return !serverID.isEmpty(); }
    int64_t owed() const { return serverOut + askedIn + strangerIn + (slow ? othersIn : 0); }
    // Relays other than strangers' waiting or under way: what it is judged
    // for reading.
    bool relaysWait() const { return !lanes.empty() || unsent - serverOut - (strangerIn - strangerLaneCost) > 0; }
};

RelayPolicy::RelayPolicy(const ServerSettings& settings, LineOf lineOf)
    : settings(settings), lineOf(std::move(lineOf)) {}

RelayPolicy::~RelayPolicy() = default;

RelayPolicy::Conn* RelayPolicy::find(Id id) const {
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

RelayPolicy::Conn* RelayPolicy::byServerID(const QByteArray& id) const {
    const auto it = idsByServerID.find(id);
    return it == idsByServerID.end() ? nullptr : find(it->second);
}

QByteArray RelayPolicy::serverID(Id id) const {
    const Conn* c = find(id);
    return c ? c->serverID : QByteArray();
}
bool RelayPolicy::heldBack(Id id) const {
    const Conn* c = find(id);
    return c && (c->heldBack || c->waitsForRoom || c->rateShort);
}
bool RelayPolicy::slow(Id id) const {
    const Conn* c = find(id);
    return c && c->slow;
}
bool RelayPolicy::toldAheadOf(Id id, Id other) const {
    const Conn* c = find(id);
    return c && find(other) && c->toldAhead.contains(userList.placeOf(other));
}
int64_t RelayPolicy::own(Id id) const {
    const Conn* c = find(id);
    return c ? c->own : 0;
}
int64_t RelayPolicy::owed(Id id) const {
    const Conn* c = find(id);
    return c ? c->owed() : 0;
}
int64_t RelayPolicy::unsent(Id id) const {
    const Conn* c = find(id);
    return c ? c->unsent : 0;
}

std::vector<RelayPolicy::Action> RelayPolicy::takeActions() { return std::exchange(actions, {}); }

// ---------------------------------------------------------------- events

RelayPolicy::Id RelayPolicy::opened(const QString& from, const QString& group, int64_t now) {
    if (const char* full = makeRoom(group, now)) {
        log(&refusedShare, LogBudget::refusedAtOnce, QStringLiteral("connection from %1 refused: %2").arg(from, QLatin1String(full)), now);
        settle(now);
        return 0;
    }
    auto owned = std::make_unique<Conn>();
    Conn& c = *owned;
    c.id = nextId++;
    c.from = from;
    c.group = group;
    c.lastTakenAt = now;
    // Until the log-in, nothing longer than a log-in or a title can be valid.
    c.reader.setMaxLength(Wire::kindBytes + Wire::maxBodyBeforeLogIn);
    conns.emplace(c.id, std::move(owned));
    byId.emplace(c.id, &c);
    anonymous.emplace(c.id, &c);
    deadlines.emplace_back(now + settings.logInDeadlineMs, c.id);
    const auto [at, fresh] = groups.try_emplace(group);
    Group& g = at->second;
    if (!fresh && g.connections == 0) --idleGroups;
    ++g.connections;
    setAnonymous(g, group, c.id, true);
    log(c, LogBudget::opened, QStringLiteral("opened from %1").arg(from), now);
    send(c, SM::hello, QByteArray(), now);
    settle(now);
    return c.id;
}

const char* RelayPolicy::makeRoom(const QString& group, int64_t now) {
    // A connection that has not logged in is the one to give way: players
    // are never locked out by connections that only wait.
    const auto here = groups.find(group);
    if (here != groups.end() && here->second.connections >= settings.maxConnectionsPerAddress) {
        if (here->second.anonymous == 0) return "that address has all the connections it may have";
        refuse(*anonymousToClose(group), QStringLiteral("a newer connection from its address took its place before it logged in"), now);
    }
    if (int(conns.size()) >= settings.maxConnections || int(anonymous.size()) >= settings.anonymousCap()) {
        if (anonymous.empty()) return "the server is full";
        refuse(*anonymousToClose(QString()), QStringLiteral("a newer connection took its place before it logged in"), now);
    }
    return nullptr;
}

RelayPolicy::Conn* RelayPolicy::anonymousToClose(const QString& group) const {
    // The address holding most anonymous connections gives way first, so a
    // newcomer from elsewhere is not the one closed for the many from one
    // place; of an address, its oldest. Between addresses holding as many,
    // the oldest connection of all goes: never the address that happens to
    // sort last, whose newcomers would otherwise always be the ones closed.
    if (group.isEmpty()) return groupsByAnonymous.empty() ? nullptr : find(std::get<1>(*groupsByAnonymous.rbegin()) * -1);
    const Group& g = groups.at(group);
    return g.anonymousIds.empty() ? nullptr : find(*g.anonymousIds.begin());
}

RelayPolicy::Id RelayPolicy::evictionCandidate(const QString& group) const {
    const auto here = groups.find(group);
    if (here != groups.end() && here->second.connections >= settings.maxConnectionsPerAddress) {
        const Conn* c = anonymousToClose(group);
        return c ? c->id : 0;
    }
    if (int(conns.size()) >= settings.maxConnections || int(anonymous.size()) >= settings.anonymousCap()) {
        const Conn* c = anonymousToClose(QString());
        return c ? c->id : 0;
    }
    return 0;
}

void RelayPolicy::setAnonymous(Group& g, const QString& group, Id id, bool anonymousNow) {
    // Listed by how many anonymous connections the address holds, and then
    // by the age of its oldest (negated, so the oldest sorts last).
    if (g.anonymous > 0) groupsByAnonymous.erase({g.anonymous, -*g.anonymousIds.begin(), group});
    if (anonymousNow) {
        ++g.anonymous;
        g.anonymousIds.insert(id);
    } else if (g.anonymousIds.erase(id) > 0) {
        --g.anonymous;
    }
    if (g.anonymous > 0) groupsByAnonymous.insert({g.anonymous, -*g.anonymousIds.begin(), group});
}

int64_t RelayPolicy::readable(Id id, int64_t now) {
    Conn* c = find(id);
    if (!c) return 0;
    if (blocked(*c)) {
        c->starved = true;
        return 0;
    }
    // Before the log-in only short frames are taken, within a deadline.
    if (!c->loggedIn()) return readChunk;
    // Past its rate a user is read no further: what it sends waits in the
    // system, and TCP slows it. It is read again once a good part of a chunk
    // is allowed, never byte by byte, and never more than its budget, which
    // is all the allowance ever grows to.
    const double rate = double(settings.maxRelayRate);
    c->allowance = Wire::grownAllowance(c->allowance, c->allowanceAt, now, 1000.0 / rate, double(settings.waitingBudget()));
    const double least = std::clamp(rate / 20, 1.0, double(std::min(readChunk, settings.waitingBudget())));
    if (c->allowance < least) {
        c->starved = c->rateShort = true;
        wakeAt(*c, now + int64_t(std::ceil((least - c->allowance) * 1000 / rate)));
        return 0;
    }
    return std::min<int64_t>(readChunk, int64_t(c->allowance));
}

void RelayPolicy::received(Id id, const QByteArray& bytes, int64_t now) {
    Conn* c = find(id);
    if (!c) return;
    if (c->loggedIn()) c->allowance -= double(bytes.size());
    try {
        c->reader.append(bytes);
    } catch (const std::bad_alloc&) {
        refuse(*c, QStringLiteral("the server has no memory for what it sends"), now);
        settle(now);
        return;
    }
    takeFrames(*c, now);
    settle(now);
}

void RelayPolicy::takeFrames(Conn& c, int64_t now) {
    try {
        while (!c.dead && !blocked(c)) {
            const auto frame = c.reader.next();
            if (!frame) break;
            handle(c, *frame, now);
        }
    } catch (const ReadError& e) {
        if (!c.dead) refuse(c, QString::fromUtf8(e.what()), now);
    } catch (const std::bad_alloc&) {
        if (!c.dead) refuse(c, QStringLiteral("the server has no memory for what it sends"), now);
    }
    if (c.dead) return;
    // What it holds of frames not yet taken, counted by the memory it holds,
    // which grows with the bytes that came and never with the length a
    // frame's head claims.
    const int64_t held = c.reader.held();
    inputHeld += held - c.readerHeld;
    c.readerHeld = held;
    checkMemory(now);
}

void RelayPolicy::taken(Id id, int64_t bytes, int64_t now) {
    Conn* c = find(id);
    if (!c || bytes <= 0) return;
    c->takenTotal += bytes;
    c->unsent -= bytes;
    c->lastTakenAt = now;
    // Its socket takes more as its peer acknowledges: the window it
    // advertises then is seen before what follows fills it.
    c->windowSeen = std::max(c->windowSeen, lineOf(id).window);
    std::vector<Id> senders;
    int64_t n = bytes;
    while (n > 0 && !c->outgoing.empty()) {
        Conn::Outgoing& o = c->outgoing.front();
        const int64_t part = std::min(n, o.bytes);
        o.bytes -= part;
        n -= part;
        Conn* from = o.payer == Payer::server || o.payer == Payer::orphan ? nullptr : find(o.sender);
        chargeUnderWay(*c, o.sender, o.payer, -part);
        if (from && (senders.empty() || senders.back() != o.sender)) senders.push_back(o.sender);
        if (o.bytes == 0) c->outgoing.pop_front();
    }
    for (Id s : senders)
        if (Conn* from = find(s)) recount(*from);
    if ((!c->lanes.empty() || !c->strangerLane.empty() || c->listPass || c->listRoundMissed) && c->unsent < servedAhead) serveDue.insert(c->id);
    settle(now);
}

void RelayPolicy::closed(Id id, int64_t now) {
    if (Conn* c = find(id)) gone(*c, now);
    settle(now);
}

void RelayPolicy::noMemory(Id id, int64_t now) {
    if (Conn* c = find(id)) refuse(*c, QStringLiteral("the server has no memory for what it sends"), now);
    else log(nullptr, LogBudget::other, QStringLiteral("an event found no memory"), now);
    settle(now);
}

void RelayPolicy::tick(int64_t now) {
    if (outputCheckDue) checkOutput(now);
    // Log-in deadlines, in the order the connections opened.
    while (!deadlines.empty() && deadlines.front().first <= now) {
        const Id id = deadlines.front().second;
        deadlines.pop_front();
        if (Conn* c = find(id); c && !c->loggedIn())
            refuse(*c, c->heldLogIn.kind != 0 ? QStringLiteral("its address logged in more often than the server takes")
                                              : QStringLiteral("no log-in in time"), now);
    }
    while (!wakes.empty() && wakes.top().first <= now) {
        const auto [at, id] = wakes.top();
        wakes.pop();
        Conn* c = find(id);
        if (!c || c->wakeAt != at) continue;
        c->wakeAt = never;
        wake(*c, now);
    }
    if (now >= sweepAt) {
        sweepAt = now + sweepMs;
        sweep(now);
        sweepSilent(now);
        for (const auto& [id, c] : conns) {
            endExchanges(*c, now);
            recount(*c, now);
        }
        if (idleGroups > 0) forgetIdleGroups(false, now);
    }
    if (listDueAt >= 0 && now >= listDueAt) {
        if (const int64_t wait = userListWait(now); wait > 0) {
            listDueAt = now + wait;
        } else {
            listDueAt = -1;
            sendUserList(now);
        }
    }
    if (logSummaryAt >= 0 && now >= logSummaryAt) {
        logSummaryAt = -1;
        flushLog();
    }
    settle(now);
}

int64_t RelayPolicy::nextTick() const {
    if (outputCheckDue) return INT64_MIN;
    int64_t at = sweepAt;
    if (!deadlines.empty()) at = std::min(at, deadlines.front().first);
    if (!wakes.empty()) at = std::min(at, wakes.top().first);
    if (listDueAt >= 0) at = std::min(at, listDueAt);
    if (logSummaryAt >= 0) at = std::min(at, logSummaryAt);
    return at;
}

void RelayPolicy::flushLog() {
    if (const QString summary = logBudget.takeSummary(); !summary.isEmpty()) emitAction({Action::log, 0, {}, {}, false, summary});
}

void RelayPolicy::wakeAt(Conn& c, int64_t at) {
    if (at >= c.wakeAt) return;
    c.wakeAt = at;
    wakes.emplace(at, c.id);
}

void RelayPolicy::wake(Conn& c, int64_t now) {
    if (c.heldLogIn.kind != 0) {
        if (now >= c.logInAt) {
            logIn(c, std::exchange(c.heldLogIn, {}), now);
            if (c.dead) return;
            if (c.heldLogIn.kind == 0) readAgain(c);
        } else {
            wakeAt(c, c.logInAt);
        }
    }
    if (c.rateShort) {
        c.rateShort = false;
        readAgain(c);
    }
    if (!c.strangerLane.empty() || c.listPass) serveDue.insert(c.id);
}

// ---------------------------------------------------------------- frames

void RelayPolicy::handle(Conn& c, const Wire::Frame& frame, int64_t now) {
    switch (frame.kind) {
    case SM::ping:
        send(c, SM::pingReply, QByteArray(), now);
        return;
    case SM::logIn:
        if (c.loggedIn()) throw ReadError("a second log-in");
        logIn(c, frame, now);
        return;
    default:
        break;
    }
    // A title announced before the log-in is confirmed has no user to go
    // with: the client announces it again once logged in.
    if ((frame.kind == SM::gameStatus || frame.kind == SM::gamePlayers) && !c.loggedIn()) return;
    if (!c.loggedIn()) throw ReadError("a message before the log-in");
    switch (frame.kind) {
    case SM::gameStatus: {
        // A copy announces its title again on many occasions; only a new
        // one is news.
        QByteArray title = Wire::decodeGameStatus(frame.body);
        if (title == c.title) return;
        c.title = std::move(title);
        userList.changed(c.id, listedAs(c));
        userListChanged(now);
        return;
    }
    case SM::relay:
        relay(c, frame.body, now);
        return;
    case SM::gamePlayers:
        setPlayers(c, frame.body, now);
        return;
    default:
        throw ReadError("a kind of message no client sends");
    }
}

void RelayPolicy::logIn(Conn& c, const Wire::Frame& frame, int64_t now) {
    const Wire::LogIn request = Wire::decodeLogIn(frame.body);
    // Log-ins from one address are throttled as its connections are capped:
    // past its allowance the log-in, and what the connection sent after it,
    // waits (within the log-in deadline) until the address may log in again.
    if (!mayLogIn(c.group, now)) {
        c.heldLogIn = frame;
        const Group& g = groups.at(c.group);
        c.logInAt = now + int64_t((1 - g.logIns) * 60'000 / settings.logInsPerMinute) + 1;
        wakeAt(c, c.logInAt);
        return;
    }
    // Two users of names that show alike, in any case ("Host", "HOST",
    // Cyrillic "Ноst"), would make chat and the lists ambiguous.
    const QString nameKey = UserName::key(QString::fromUtf8(request.userName));
    if (namesOnline.contains(nameKey)) {
        refuseWith(c, QStringLiteral("a log-in under a name already online"), SM::logInRefused, Wire::encodeLogInRefused(request.userName), now);
        return;
    }
    namesOnline.insert(nameKey);
    anonymous.erase(c.id);
    setAnonymous(groups.at(c.group), c.group, c.id, false);
    c.serverID = QByteArray::number(c.id);
    c.appID = request.appID;
    c.userName = request.userName;
    c.nameKey = nameKey;
    c.reader.setMaxLength(settings.maxRelay);
    c.allowance = double(settings.waitingBudget());
    c.allowanceAt = now;
    c.listAllowance = double(settings.listBurst);
    c.listAllowanceAt = now;
    idsByServerID[c.serverID] = c.id;
    loggedIn[c.id] = &c;
    // In one pass, so a "%2" in the name stays as it is.
    log(c, LogBudget::loggedIn, QStringLiteral("logged in as %1 (application %2)")
            .arg(PlainText::forLog(QByteArrayView(c.userName)), QString::number(c.appID)), now);
    send(c, SM::logInConfirmed, Wire::encodeLogInConfirmed({c.appID, c.serverID, c.userName}), now);
    if (c.dead) return;
    userList.joined(c.id, listedAs(c));
    userListChanged(now);
    // Its first list goes at once, ahead of anything relayed to it.
    serveList(c, true, now);
}

bool RelayPolicy::mayLogIn(const QString& group, int64_t now) {
    Group& g = groups.at(group);
    const double burst = settings.maxConnectionsPerAddress;
    if (g.logIns < 0) {
        g.logIns = burst;
        g.logInsAt = now;
    }
    g.logIns = Wire::grownAllowance(g.logIns, g.logInsAt, now, 60'000.0 / settings.logInsPerMinute, burst);
    if (g.logIns < 1) return false;
    g.logIns -= 1;
    return true;
}

void RelayPolicy::forgetIdleGroups(bool pastCap, int64_t now) {
    // Forgetting an address renews its log share and log-ins: only those
    // grown back whole go, unless more addresses wait than connections may
    // be open, when the rest go too until half as many are left.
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

// ---------------------------------------------------------------- relays

bool RelayPolicy::stranger(const Conn& recipient, const Conn& sender) const {
    return recipient.named && !recipient.players.contains(sender.serverID);
}

bool RelayPolicy::exchange(Conn& sender, Conn& recipient, const QByteArray& envelope, const Wire::RelayAddress& address, int64_t now) {
    if (address.answer) {
        // A copy's automatic answer is charged to the recipient, who asked
        // for it, within the oldest exchange of theirs still open for its
        // kind, at what it counts against the asker while it waits: never
        // several exchanges pooled into one long answer; and while the
        // answers waiting for the asker stay within answersMost. Past that
        // it is its sender's own.
        endExchanges(recipient, now);
        const auto open = std::find_if(recipient.exchanges.begin(), recipient.exchanges.end(), [&](const Exchange& e) {
            return e.answerer == sender.id && (address.ack ? e.ackDue : e.replyDue);
        });
        const int64_t cost = RelayLanes::costOf(envelope);
        if (open == recipient.exchanges.end() || open->left < cost || recipient.askedIn + cost > answersMost()) return false;
        open->left -= cost;
        (address.ack ? open->ackDue : open->replyDue) = false;
        if (!open->ackDue && !open->replyDue) {
            recipient.exchanges.erase(open);
            countExchanges(recipient);
            recount(recipient, now);
        }
        return true;
    }
    // A relay whose kind a copy answers (acknowledges, or answers with a
    // join's reply) opens an exchange: what answers may count against a user
    // is what its relays of a copy's wait asked for, never credit banked
    // from long ago.
    // The oldest make room: no silence of others holds the asker back, and
    // no more than answersMost may be spent against it at once.
    if (!address.asksAck && !address.asksReply) return false;
    endExchanges(sender, now);
    if (int64_t(sender.exchanges.size()) >= answersMost() / askedExtra) sender.exchanges.erase(sender.exchanges.begin());
    sender.exchanges.push_back({recipient.id, address.asksAck, address.asksReply, now, now + Wire::answerWaitMs, askedExtra});
    countExchanges(sender);
    recount(sender, now);
    return false;
}

void RelayPolicy::endExchanges(Conn& asker, int64_t now) {
    // An exchange ends once the copy's wait has passed: what it did not use
    // is gone.
    const auto over = std::find_if(asker.exchanges.begin(), asker.exchanges.end(), [&](const Exchange& e) { return e.endsAt > now; });
    if (over == asker.exchanges.begin()) return;
    asker.exchanges.erase(asker.exchanges.begin(), over);
    countExchanges(asker);
    recount(asker, now);
}

void RelayPolicy::countExchanges(Conn& asker) {
    // The memory is the list's room, which an empty list gives back. It
    // counts within the cap on what the server holds for clients, never as
    // the asker's when the one holding most is to go: answersMost bounds it
    // to a few KiB a user, and a reader is never closed for what it asked.
    if (asker.exchanges.empty()) asker.exchanges = {};
    const int64_t held = int64_t(asker.exchanges.capacity() * sizeof(Exchange));
    inputHeld += held - asker.exchangesHeld;
    asker.exchangesHeld = held;
}

void RelayPolicy::relay(Conn& c, const QByteArray& envelope, int64_t now) {
    const Wire::RelayAddress address = Wire::relayAddress(envelope);
    if (address.sender != c.serverID) throw ReadError("a relay sent in another user's name");
    Conn* to = byServerID(address.recipient);
    // The recipient has left: the message is dropped, and the sender's wait
    // for its acknowledgement runs out.
    if (!to) {
        log(c, LogBudget::relayDropped, QStringLiteral("relay to %1 dropped: no such user").arg(PlainText::forLog(QByteArrayView(address.recipient))), now);
        return;
    }
    Conn& r = *to;
    // An answer longer than the floor reads in a second is far past any a
    // copy writes (an exchange's few KiB), and none a copy takes: relayed,
    // it would only hold its recipient's line, a MiB for half a minute at
    // the floor, past the copy's wait for every other answer and for the
    // server's own reply to its ping.
    if (address.answer && RelayLanes::bytesOf(envelope) > settings.minReadRate) {
        log(c, LogBudget::relayDropped, QStringLiteral("relay to %1 dropped: an answer longer than a copy writes").arg(QString::fromLatin1(r.serverID)), now);
        return;
    }
    const bool answer = exchange(c, r, envelope, address, now);
    if (stranger(r, c)) {
        relayFromStranger(r, c, envelope, now);
        return;
    }
    // An answer is never dropped: it waits, counted against the one who
    // asked for it, within what its exchanges allow, and the asker is judged
    // by its reading alone.
    const Payer payer = answer ? Payer::asker : Payer::sender;
    if (r.lanes.empty() && r.unsent < servedAhead) {
        deliver(r, c, envelope, payer, now);
        recount(c);
        if (answer) recount(r, now);
        return;
    }
    // It waits at the recipient in its sender's lane.
    const int64_t cost = r.lanes.push(c.id, envelope, answer);
    c.waitingAt.insert(r.id);
    chargeWaiting(r, c.id, payer, cost);
    watched.insert(r.id);
    recount(c);
    if (answer) recount(r, now);
    checkOwed(r, now);
}

void RelayPolicy::relayFromStranger(Conn& r, Conn& s, const QByteArray& envelope, int64_t now) {
    if (Wire::kindBytes + envelope.size() > settings.maxStrangerRelay) {
        log(s, LogBudget::relayDropped,
            QStringLiteral("relay to %1 dropped: longer than one not in its game may send").arg(QString::fromLatin1(r.serverID)), now);
        return;
    }
    // Strangers share one lane, bounded: a relay whose sender holds half of
    // it is dropped. It is the recipient's lane, so no stranger is ever held
    // for it.
    const int64_t budget = settings.strangerLaneBudget();
    const int64_t cost = RelayLanes::costOf(envelope);
    const auto mine = r.strangerCostOf.find(s.id);
    const int64_t held = mine == r.strangerCostOf.end() ? 0 : mine->second;
    // A full lane is shared max-min: a relay whose sender would hold less
    // than the stranger holding most takes the place of that one's newest,
    // so a crowd that keeps it full keeps out no newcomer's join request.
    // Memory stays bounded: a relay goes in only as others' go out.
    if (!holdStrangersAtFullLane && held < budget / 2)
        while (r.strangerLaneCost >= budget && makeRoomForStranger(r, held + cost, now)) {}
    const bool room = r.strangerLaneCost < budget && held < budget / 2;
    if (!room && !holdStrangersAtFullLane) {
        log(s, LogBudget::relayDropped,
            QStringLiteral("relay to %1 dropped: no room for it in the share of those not in its game").arg(QString::fromLatin1(r.serverID)),
            now);
        return;
    }
    r.strangerLane.push_back({s.id, envelope, cost});
    r.strangerLaneCost += cost;
    r.strangerCostOf[s.id] += cost;
    s.strangerAt.insert(r.id);
    chargeWaiting(r, s.id, Payer::stranger, cost);
    if (holdStrangersAtFullLane && r.strangerLaneCost > budget) {
        s.waitsForRoom = true;
        r.strangersHeld.push_back(s.id);
    }
    // Served at once while the rate's burst allows, so a few messages that
    // came together (a chat and a join request) all find room.
    serveStrangers(r, now);
}

bool RelayPolicy::makeRoomForStranger(Conn& r, int64_t wouldHold, int64_t now) {
    const auto most = std::max_element(r.strangerCostOf.begin(), r.strangerCostOf.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == r.strangerCostOf.end() || wouldHold >= most->second) return false;
    const Id sender = most->first;
    const auto newest = std::find_if(r.strangerLane.rbegin(), r.strangerLane.rend(),
                                     [&](const Conn::StrangerRelay& x) { return x.sender == sender; });
    if (newest == r.strangerLane.rend()) return false;
    const int64_t cost = newest->cost;
    r.strangerLane.erase(std::next(newest).base());
    r.strangerLaneCost -= cost;
    chargeWaiting(r, sender, Payer::stranger, -cost);
    // A sender's relays go with it, so the sender of one is here.
    Conn& from = *find(sender);
    if ((most->second -= cost) <= 0) {
        r.strangerCostOf.erase(most);
        from.strangerAt.erase(r.id);
    }
    log(from, LogBudget::relayDropped,
        QStringLiteral("relay to %1 dropped: no room for it in the share of those not in its game, given to one holding less")
            .arg(QString::fromLatin1(r.serverID)),
        now);
    return true;
}

void RelayPolicy::setPlayers(Conn& c, const QByteArray& body, int64_t now) {
    // A copy lists only players that the server gave ids, itself among them
    // (a set-up no one has joined yet names its host alone); none in the
    // lobby.
    const auto ids = Wire::decodeGamePlayers(body);
    if (!ids) throw ReadError("a list of the game's players the server does not take");
    std::set<QByteArray> players(ids->begin(), ids->end());
    players.erase(c.serverID);
    const bool named = !ids->isEmpty();
    if (named == c.named && players == c.players) return;
    if (!c.named) {
        // A game's strangers begin with a burst's allowance.
        c.strangerAllowance = double(settings.strangerLaneBudget());
        c.strangerAllowanceAt = now;
    }
    c.named = named;
    c.players = std::move(players);
    // Each sender's waiting relays move to where its next would go, in the
    // order they came: a stranger's from its fair lane to the strangers'
    // share (those the share does not take are dropped), a player's from the
    // strangers' lane to its fair lane. Relays under way go on as they are.
    std::deque<Conn::StrangerRelay> kept;
    std::vector<Conn::StrangerRelay> toPlayers;
    for (Conn::StrangerRelay& r : c.strangerLane) {
        Conn* from = find(r.sender);
        if (from && !stranger(c, *from)) toPlayers.push_back(std::move(r));
        else kept.push_back(std::move(r));
    }
    c.strangerLane = std::move(kept);
    for (const Conn::StrangerRelay& r : toPlayers) {
        Conn& from = *find(r.sender);
        c.strangerLaneCost -= r.cost;
        chargeWaiting(c, from.id, Payer::stranger, -r.cost);
        if ((c.strangerCostOf[from.id] -= r.cost) == 0) {
            c.strangerCostOf.erase(from.id);
            from.strangerAt.erase(c.id);
        }
        const int64_t cost = c.lanes.push(from.id, r.envelope);
        from.waitingAt.insert(c.id);
        chargeWaiting(c, from.id, Payer::sender, cost);
        watched.insert(c.id);
        recount(from);
    }
    std::vector<Id> strangersWaiting;
    for (const auto& [sender, costs] : c.lanes.costBySender())
        if (Conn* from = find(sender); from && stranger(c, *from)) strangersWaiting.push_back(sender);
    for (Id sender : strangersWaiting) {
        Conn& from = *find(sender);
        std::vector<QByteArray> envelopes;
        const RelayLanes::Costs costs = c.lanes.drop(sender, &envelopes);
        from.waitingAt.erase(c.id);
        chargeWaiting(c, sender, Payer::sender, -costs.own);
        chargeWaiting(c, sender, Payer::asker, -costs.asked);
        for (const QByteArray& envelope : envelopes) relayFromStranger(c, from, envelope, now);
        recount(from);
    }
    if (holdStrangersAtFullLane) releaseStrangers(c);
    if (!c.lanes.empty() || !c.strangerLane.empty()) serveDue.insert(c.id);
    checkOwed(c, now);
}

// ---------------------------------------------------------------- serving

void RelayPolicy::serve(Conn& r, int64_t now) {
    // The list's pieces go first, within their share, so that relays always
    // waiting never hold back the news of who is online; the relays take
    // the rest of the line.
    serveList(r, r.listRoundMissed, now);
    while (!r.dead && !r.lanes.empty() && r.unsent < servedAhead) {
        RelayLanes::Served next = r.lanes.pop();
        const Id sender = next.sender;
        const Payer payer = next.asked ? Payer::asker : Payer::sender;
        chargeWaiting(r, sender, payer, -next.cost);
        // A sender's lanes go with it, so the sender of one is here.
        Conn& from = *find(sender);
        if (!r.lanes.costBySender().contains(sender)) from.waitingAt.erase(r.id);
        deliver(r, from, next.envelope, payer, now);
        if (Conn* f = find(sender)) recount(*f);
    }
    if (!r.dead) serveStrangers(r, now);
    if (!r.dead) serveList(r, r.listRoundMissed, now);
}

void RelayPolicy::serveStrangers(Conn& r, int64_t now) {
    // The burst the allowance grows to takes the longest relay a stranger sends.
    const double burst = double(std::max<int64_t>(settings.strangerLaneBudget(), Wire::lengthBytes + settings.maxStrangerRelay));
    const double msPerByte = 1000.0 / double(settings.strangerRate);
    while (!r.dead && !r.strangerLane.empty() && r.unsent < servedAhead) {
        // The lines that tell it of the stranger go within the share too:
        // no crowd of long names costs a player more of its line.
        const Conn* first = find(r.strangerLane.front().sender);
        const int64_t bytes = RelayLanes::bytesOf(r.strangerLane.front().envelope) + (first ? tellOfSenderBytes(r, *first) : 0);
        r.strangerAllowance = Wire::grownAllowance(r.strangerAllowance, r.strangerAllowanceAt, now, msPerByte, burst);
        if (r.strangerAllowance < double(bytes)) {
            wakeAt(r, now + int64_t(std::ceil((double(bytes) - r.strangerAllowance) * msPerByte)));
            break;
        }
        r.strangerAllowance -= double(bytes);
        Conn::StrangerRelay next = std::move(r.strangerLane.front());
        r.strangerLane.pop_front();
        r.strangerLaneCost -= next.cost;
        chargeWaiting(r, next.sender, Payer::stranger, -next.cost);
        // A sender's relays go with it, so the sender of one is here.
        Conn& from = *find(next.sender);
        if ((r.strangerCostOf[next.sender] -= next.cost) <= 0) {
            r.strangerCostOf.erase(next.sender);
            from.strangerAt.erase(r.id);
        }
        deliver(r, from, next.envelope, Payer::stranger, now);
    }
    if (!r.dead && holdStrangersAtFullLane) releaseStrangers(r);
}

void RelayPolicy::releaseStrangers(Conn& r) {
    while (!r.strangersHeld.empty() && r.strangerLaneCost <= settings.strangerLaneBudget()) {
        const Id id = r.strangersHeld.front();
        r.strangersHeld.pop_front();
        if (Conn* s = find(id); s && std::exchange(s->waitsForRoom, false)) readAgain(*s);
    }
}

void RelayPolicy::deliver(Conn& r, Conn& sender, const QByteArray& envelope, Payer payer, int64_t now) {
    // A recipient is told of the users the relay may name before it, so that
    // it knows every sender it hears from: paid for as the relay is, a
    // stranger's within the strangers' share. Writing it may drop the
    // recipient for its output.
    if (!tellOfSender(r, sender, payer == Payer::stranger ? Payer::stranger : Payer::sender, now)) return;
    // The envelope goes on as it came: only the frame's head is new.
    write(r, payer, sender.id, Wire::frameHead(SM::relay, envelope.size()), envelope, now);
}

bool RelayPolicy::write(Conn& c, Payer payer, Id sender, const QByteArray& bytes, const QByteArray& more, int64_t now) {
    if (c.dead) return false;
    // Waiting begins now for a client that had taken all it was sent.
    if (c.unsent == 0) c.lastTakenAt = now;
    if (inFlight.insert(c.id).second) c.ackSeenAt = now;
    const int64_t n = bytes.size() + more.size();
    // Small writes to one connection go out as one: a flood of tiny relays
    // would otherwise cost an action, with its upkeep, each.
    if (n > smallWrites)
        emitAction({Action::write, c.id, bytes, more, false, {}});
    else if (!actions.empty() && actions.back().kind == Action::write && actions.back().id == c.id && actions.back().more.isEmpty() &&
             actions.back().bytes.size() + n <= smallWrites)
        actions.back().bytes.append(bytes).append(more);
    else
        emitAction({Action::write, c.id, bytes + more, {}, false, {}});
    c.unsent += n;
    if (!c.outgoing.empty() && c.outgoing.back().sender == sender && c.outgoing.back().payer == payer) c.outgoing.back().bytes += n;
    else c.outgoing.push_back({sender, payer, n});
    chargeUnderWay(c, sender, payer, n);
    if (payer != Payer::server) {
        watched.insert(c.id);
        checkOwed(c, now);
        return !c.dead;
    }
    checkOwed(c, now);
    // Past the server's cap on its own output, it is judged once the system
    // has taken what it can: a list written to everyone at once would
    // otherwise count whole for each of them.
    if (outputHeld > settings.maxTotalOutput) outputCheckDue = true;
    return !c.dead;
}

void RelayPolicy::checkOutput(int64_t now) {
    // The clients that lag most are dropped first, those that read too
    // slowly before those that read.
    outputCheckDue = false;
    while (outputHeld > settings.maxTotalOutput) {
        Conn* most = nullptr;
        for (const auto& [id, x] : conns)
            if (x->serverOut > 0 && (!most || std::pair(x->slow, x->serverOut) > std::pair(most->slow, most->serverOut))) most = x.get();
        if (!most) break;
        refuse(*most, QStringLiteral("the server's output is full and it reads least of all"), now);
    }
}

void RelayPolicy::send(Conn& c, int kind, const QByteArray& body, int64_t now) {
    write(c, Payer::server, 0, Wire::encodeFrame(kind, body), QByteArray(), now);
}

// ---------------------------------------------------------------- accounts

void RelayPolicy::charge(Conn& r, Id sender, Payer payer, int64_t bytes) {
    switch (payer) {
    case Payer::server:
        r.serverOut += bytes;
        outputHeld += bytes;
        return;
    case Payer::asker:
        r.askedIn += bytes;
        recount(r);
        break;
    case Payer::stranger:
        r.strangerIn += bytes;
        break;
    case Payer::orphan:
        r.orphans += bytes;
        break;
    case Payer::sender:
        r.othersIn += bytes;
        if (!r.slow)
            if (Conn* s = find(sender)) s->own += bytes;
        break;
    }
    inputHeld += bytes;
}

void RelayPolicy::chargeWaiting(Conn& r, Id sender, Payer payer, int64_t bytes) { charge(r, sender, payer, bytes); }

void RelayPolicy::chargeUnderWay(Conn& r, Id sender, Payer payer, int64_t bytes) {
    charge(r, sender, payer, bytes);
    if (payer == Payer::server || payer == Payer::orphan) return;
    int64_t& mine = r.underWayOf[sender];
    mine += bytes;
    Conn* s = find(sender);
    if (mine <= 0) {
        r.underWayOf.erase(sender);
        if (s) s->underWayAt.erase(r.id);
    } else if (s) {
        s->underWayAt.insert(r.id);
    }
}

void RelayPolicy::recount(Conn& c, int64_t now) {
    // Past its budget by its own relays it is read no more, and read again
    // once back within it; so too while the answers waiting for it and the
    // exchanges it has open, each whole, reach answersMost: it asks for no
    // more answers than it reads, and the one who answers is never held
    // for them.
    if (c.dead) return;
    if (now >= 0) {
        const auto young = std::find_if(c.exchanges.rbegin(), c.exchanges.rend(), [&](const Exchange& e) { return e.openedAt + answerPromptMs <= now; });
        c.exchangesYoung = young - c.exchanges.rbegin();
    }
    const bool asking = c.askedIn + c.exchangesYoung * askedExtra >= answersMost();
    if (asking && now >= 0 && !std::exchange(c.askingTold, true))
        log(c, LogBudget::other, QStringLiteral("held back: the answers it asked for reach what it may ask for"), now);
    if (!asking) c.askingTold = false;
    if (c.own >= settings.waitingBudget() || asking) c.heldBack = true;
    else if (std::exchange(c.heldBack, false)) readAgain(c);
}

void RelayPolicy::checkOwed(Conn& r, int64_t now) {
    if (r.dead || r.owed() <= settings.maxOutput) return;
    refuse(r, r.slow ? QStringLiteral("it reads too slowly for what it is sent") : QStringLiteral("it does not read what it is sent"), now);
}

void RelayPolicy::checkMemory(int64_t now) {
    // Past the cap on what the server holds for clients, the clients holding
    // most go first: those whose own sending holds most, or for whom most
    // waits that counts against them, never one for what others send it
    // while it reads. Nor what its reader holds while only the exchanges it
    // opened of late hold it back: that pause is the server's pacing of its
    // asking, not its sending beyond its budget, and it ends within
    // answerPromptMs.
    while (inputHeld > settings.maxTotalInput) {
        Conn* most = nullptr;
        int64_t mostHeld = 0;
        for (const auto& [id, c] : conns) {
            const bool pacedOnly = c->heldBack && c->own < settings.waitingBudget() && c->askedIn < answersMost();
            const int64_t held = (pacedOnly ? 0 : c->readerHeld) + c->own + c->askedIn + c->strangerIn + (c->slow ? c->othersIn + c->orphans : 0);
            if (held > mostHeld) {
                most = c.get();
                mostHeld = held;
            }
        }
        if (!most) return;
        refuse(*most, QStringLiteral("the server holds too much of what clients send and it holds most"), now);
    }
}

void RelayPolicy::setSlow(Conn& r, bool slow, int64_t now) {
    if (r.slow == slow) return;
    log(r, LogBudget::other, slow ? QStringLiteral("reads too slowly: what waits for it counts against it")
                                  : QStringLiteral("reads again: what waits for it counts against its senders"), now);
    // Others' relays waiting for it, and under way to it, move between their
    // senders' accounts and its own.
    std::map<Id, int64_t> bySender;
    for (const auto& [sender, costs] : r.lanes.costBySender()) bySender[sender] += costs.own;
    for (const Conn::Outgoing& o : r.outgoing)
        if (o.payer == Payer::sender) bySender[o.sender] += o.bytes;
    r.slow = slow;
    for (const auto& [sender, bytes] : bySender)
        if (Conn* s = find(sender)) {
            s->own += slow ? -bytes : bytes;
            recount(*s);
        }
    checkOwed(r, now);
}

void RelayPolicy::judgeReading(Conn& r, int64_t now) {
    // Only what it takes while relays wait for it tells how it reads, and it
    // owes nothing while none wait. What its receive buffer may hold ahead of
    // the floor is counted all the same: the relays that then come may find
    // its window shut for as long as that takes to read.
    const bool waits = r.relaysWait();
    if (!waits) setSlow(r, false, now);
    const Line line = lineOf(r.id);
    const int64_t acknowledged = r.takenTotal - line.unacknowledged;
    const int64_t before = std::exchange(r.acknowledgedAtLook, acknowledged);
    const bool waited = std::exchange(r.waitedAtLook, waits);
    // The floor over the time since the last look, as it passed: a server
    // that looks late owes its clients no more for it. Only a peer that
    // leaves the system holding what it is sent owes for what it did not
    // take: one the server itself gave little is not to blame.
    const double floorPerLook = before < 0 ? 0 : double(settings.minReadRate) * double(now - r.lookedAt) / 1000;
    r.lookedAt = now;
    // An open window shows the room its buffer has; what it showed before
    // wears away at the floor while it shows less. A shut one says the
    // buffer is full: it holds what it held. What it read through its
    // windows, however much, is no room: a reader that took megabytes
    // through a small buffer holds no more than the buffer once it stops.
    const int64_t shown = std::max(line.window, std::exchange(r.windowSeen, 0));
    if (shown > 0) r.room = std::max(r.room - floorPerLook, double(shown));
    if (acknowledged > r.acknowledged) {
        r.acknowledged = acknowledged;
        r.lastTakenAt = now;
        r.roomAtTake = int64_t(r.room);
    }
    if (before < 0) return; // the first look: from here on
    const int64_t took = acknowledged - before;
    const bool lineFull = waits && waited && r.takenTotal - acknowledged >= servedAhead;
    // What it took ahead of the floor it may hold in its receive buffer, up
    // to the buffer's room: a debt below nothing, which the floor wears away
    // whether or not its line is full. Only a full line adds to what it owes.
    double debt = waits ? r.readDebt : std::min(r.readDebt, 0.0);
    if (lineFull) debt += floorPerLook;
    else if (debt < 0) debt = std::min(0.0, debt + floorPerLook);
    r.readDebt = std::max(debt - double(took), -r.room);
    if (!waits) return;
    // A receive buffer the system has grown large reopens its window only
    // once half of it is free, so a reader that keeps the floor may
    // acknowledge nothing for as long as it takes to read that half: it may
    // owe as much as the room it had when it last took anything besides.
    const double owedToSlow = double(settings.minReadRate) * secondsOwedToSlow + double(r.roomAtTake);
    if (!r.slow && r.readDebt > owedToSlow) setSlow(r, true, now);
    else if (r.slow && r.readDebt <= owedToSlow / 2) setSlow(r, false, now);
}

int64_t RelayPolicy::roomMs(const Conn& c) const {
    // A silence its own receive buffer explains: the floor's time to read
    // the room it had when it last took anything.
    return c.roomAtTake * 1000 / std::max<int64_t>(1, settings.minReadRate);
}

void RelayPolicy::sweepSilent(int64_t now) {
    // Whatever was written to it: a peer that answers nothing for long has
    // gone without a word while the system retries (keep-alive waits
    // meanwhile, for minutes). A live peer whose window is shut answers the
    // system's probes of it, so what it read before, and the silence its
    // buffer explains, count for nothing here.
    const std::vector<Id> ids(inFlight.begin(), inFlight.end());
    for (Id id : ids) {
        Conn* c = find(id);
        if (!c) {
            inFlight.erase(id);
            continue;
        }
        const Line line = lineOf(id);
        const int64_t acknowledged = c->takenTotal - line.unacknowledged;
        if (acknowledged > c->ackSeen) {
            c->ackSeen = acknowledged;
            c->ackSeenAt = now;
        }
        if (line.unacknowledged <= 0 && c->unsent == 0) {
            inFlight.erase(id);
            continue;
        }
        if (!line.unanswered) c->unansweredSince = -1;
        else if (c->unansweredSince < 0) c->unansweredSince = now;
        const bool gone = line.quietMs < 0 ? now - c->ackSeenAt >= silentMs
                                           : line.quietMs >= silentMs && c->unansweredSince >= 0 && now - c->unansweredSince >= answerGraceMs;
        if (gone)
            refuse(*c, line.quietMs < 0 ? QStringLiteral("it reads nothing of what it is sent: its peer acknowledges none of it")
                                        : QStringLiteral("it reads nothing of what it is sent: its peer answers nothing, not even the system's probes"),
                   now);
    }
}

void RelayPolicy::sweep(int64_t now) {
    // The clients with relays waiting for them, or under way to them: one
    // that takes nothing of them for a while does not read.
    const std::vector<Id> ids(watched.begin(), watched.end());
    for (Id id : ids) {
        Conn* c = find(id);
        if (!c) {
            watched.erase(id);
            continue;
        }
        judgeReading(*c, now);
        if (c->dead) continue;
        if (!c->relaysWait() && c->strangerLane.empty()) {
            watched.erase(id);
            continue;
        }
        if (c->relaysWait() && now - c->lastTakenAt >= stallMs + roomMs(*c)) refuse(*c, QStringLiteral("it does not read what it is sent"), now);
        else if ((!c->lanes.empty() || !c->strangerLane.empty()) && c->unsent < servedAhead) serveDue.insert(id);
    }
}

bool RelayPolicy::blocked(const Conn& c) const { return c.heldBack || c.waitsForRoom || c.heldLogIn.kind != 0; }

void RelayPolicy::readAgain(Conn& c) { readDue.insert(c.id); }

void RelayPolicy::settle(int64_t now) {
    // Recipients with room are served, and senders let go are read again:
    // first the frames they sent before they were held, then their sockets.
    if (settling) return;
    settling = true;
    while (!serveDue.empty() || !readDue.empty()) {
        if (!serveDue.empty()) {
            const Id id = *serveDue.begin();
            serveDue.erase(serveDue.begin());
            if (Conn* c = find(id)) serve(*c, now);
            continue;
        }
        const Id id = *readDue.begin();
        readDue.erase(readDue.begin());
        Conn* c = find(id);
        if (!c || blocked(*c)) continue;
        if (c->reader.pending() > 0) takeFrames(*c, now);
        if (!c->dead && !blocked(*c) && std::exchange(c->starved, false)) emitAction({Action::resume, id, {}, {}, false, {}});
    }
    checkMemory(now);
    graveyard.clear();
    settling = false;
}

// ---------------------------------------------------------------- closing

void RelayPolicy::refuse(Conn& c, const QString& why, int64_t now) {
    if (c.dead) return;
    log(c, LogBudget::closed, QStringLiteral("closed: ") + why, now, true);
    // Nothing more is read or written; what was queued is dropped.
    emitAction({Action::close, c.id, {}, {}, false, why});
    gone(c, now);
}

void RelayPolicy::refuseWith(Conn& c, const QString& why, int kind, const QByteArray& body, int64_t now) {
    log(c, LogBudget::closed, QStringLiteral("closing: ") + why, now, true);
    send(c, kind, body, now);
    // Sending may itself have dropped it, as one that does not read.
    if (c.dead) return;
    // Closed once the message has gone out.
    emitAction({Action::close, c.id, {}, {}, true, why});
    gone(c, now);
}

void RelayPolicy::gone(Conn& c, int64_t now) {
    if (c.dead) return;
    c.dead = true;
    const Id id = c.id;
    {
        const auto it = conns.find(id);
        graveyard.push_back(std::move(it->second));
        conns.erase(it);
        byId.erase(id);
    }
    watched.erase(id);
    inFlight.erase(id);
    serveDue.erase(id);
    readDue.erase(id);
    inputHeld -= c.readerHeld;
    // As a recipient: the relays waiting for it are dropped, as relays to a
    // user who has left, and with those under way to it they no longer count
    // against their senders, which are read again if they were held back.
    for (const auto& [sender, costs] : c.lanes.costBySender()) {
        inputHeld -= costs.own + costs.asked;
        if (Conn* s = find(sender)) {
            if (!c.slow) s->own -= costs.own;
            s->waitingAt.erase(id);
            log(*s, LogBudget::relayDropped, QStringLiteral("relays to %1 dropped: gone").arg(QString::fromLatin1(c.serverID)), now);
            recount(*s);
        }
    }
    for (const Conn::Outgoing& o : c.outgoing) {
        if (o.payer == Payer::server) {
            outputHeld -= o.bytes;
            continue;
        }
        inputHeld -= o.bytes;
        if (o.payer == Payer::orphan) continue;
        if (Conn* s = find(o.sender)) {
            if (o.payer == Payer::sender && !c.slow) s->own -= o.bytes;
            s->underWayAt.erase(id);
            recount(*s);
        }
    }
    inputHeld -= c.strangerLaneCost;
    for (const auto& [sender, cost] : c.strangerCostOf)
        if (Conn* s = find(sender)) s->strangerAt.erase(id);
    for (Id held : c.strangersHeld)
        if (Conn* s = find(held); s && std::exchange(s->waitsForRoom, false)) readAgain(*s);
    // As a sender: its relays waiting go with it; those under way go on to
    // the end, for a frame is never cut short, paid for by no one: the
    // recipient is judged by its reading alone.
    for (Id rid : c.waitingAt)
        if (Conn* r = find(rid)) {
            const RelayLanes::Costs costs = r->lanes.drop(id);
            r->askedIn -= costs.asked;
            r->othersIn -= costs.own;
            inputHeld -= costs.own + costs.asked;
            recount(*r);
        }
    for (Id rid : c.strangerAt)
        if (Conn* r = find(rid)) {
            int64_t cost = 0;
            std::erase_if(r->strangerLane, [&](const Conn::StrangerRelay& x) {
                if (x.sender == id) cost += x.cost;
                return x.sender == id;
            });
            r->strangerLaneCost -= cost;
            r->strangerIn -= cost;
            inputHeld -= cost;
            r->strangerCostOf.erase(id);
            std::erase(r->strangersHeld, id);
            if (holdStrangersAtFullLane) releaseStrangers(*r);
        }
    for (Id rid : c.underWayAt)
        if (Conn* r = find(rid)) {
            for (Conn::Outgoing& o : r->outgoing) {
                if (o.sender != id || o.payer == Payer::server || o.payer == Payer::orphan) continue;
                (o.payer == Payer::asker ? r->askedIn : o.payer == Payer::stranger ? r->strangerIn : r->othersIn) -= o.bytes;
                r->orphans += o.bytes;
                o.payer = Payer::orphan;
            }
            r->underWayOf.erase(id);
            recount(*r);
        }
    // The exchanges it opened, and those opened with it, go with it.
    inputHeld -= c.exchangesHeld;
    for (const auto& [other, x] : conns)
        if (std::erase_if(x->exchanges, [&](const Exchange& e) { return e.answerer == id; }) > 0) {
            countExchanges(*x);
            recount(*x, now);
        }
    const bool wasListed = c.loggedIn();
    Group& g = groups[c.group];
    --g.connections;
    if (!wasListed) {
        anonymous.erase(id);
        setAnonymous(g, c.group, id, false);
    }
    log(c, LogBudget::gone, QStringLiteral("gone"), now, true);
    // Its address is remembered while its log share and log-ins grow back.
    if (g.connections == 0 && ++idleGroups > settings.maxConnections) forgetIdleGroups(true, now);
    if (wasListed) {
        idsByServerID.erase(c.serverID);
        namesOnline.erase(c.nameKey);
        loggedIn.erase(id);
        userList.left(id);
        userListChanged(now);
    }
}

// ---------------------------------------------------------------- the user lists

Wire::ListedUser RelayPolicy::listedAs(const Conn& c) { return {c.appID, c.serverID, c.userName, c.title}; }

void RelayPolicy::userListChanged(int64_t now) {
    if (changesWaiting++ == 0) firstChangeAt = now;
    lastChangeAt = now;
    if (listDueAt < 0) listDueAt = now + userListWait(now);
}

int64_t RelayPolicy::userListWait(int64_t now) const {
    // Only lists held back from laggards are left: they go at once.
    if (changesWaiting == 0) return 0;
    const int64_t quiet = std::min<int64_t>(listQuietMostMs, listQuietMs + changesWaiting) - (now - lastChangeAt);
    const int64_t latest = listLatestMs - (now - firstChangeAt);
    return std::max<int64_t>(0, std::min(quiet, latest));
}

bool RelayPolicy::behind(const Conn& c) const { return c.loggedIn() && (c.listPass || c.listSent != userList.version()); }

int64_t RelayPolicy::knownPlace(const Conn& c) const {
    return std::max(c.listSent, c.listPass ? c.listPass->through : int64_t(-1));
}

std::tuple<int64_t, int64_t, std::vector<int64_t>> RelayPolicy::toTellOfSender(const Conn& r, const Conn& s) const {
    // A stranger's relay names no one a player needs to know but its
    // sender; a partner's or, in the lobby, anyone's may name other users (a
    // set-up's newcomer, its members), so the recipient is told first of
    // every user the sender knows of.
    const int64_t known = knownPlace(r);
    std::vector<int64_t> also{userList.placeOf(s.id)};
    int64_t upTo = known;
    if (!stranger(r, s)) {
        upTo = std::max(known, knownPlace(s));
        also.insert(also.end(), s.toldAhead.begin(), s.toldAhead.end());
    }
    return {known, upTo, std::move(also)};
}

int64_t RelayPolicy::tellOfSenderBytes(const Conn& r, const Conn& s) const {
    const auto [known, upTo, also] = toTellOfSender(r, s);
    return userList.tellAheadBytes(known, upTo, also, r.toldAhead);
}

bool RelayPolicy::tellOfSender(Conn& r, const Conn& s, Payer payer, int64_t now) {
    // The lines are paid for as the relay is, so no crowd can make a user
    // pay for being told of it.
    const auto [known, upTo, also] = toTellOfSender(r, s);
    const QByteArray frame = userList.tellAhead(known, upTo, also, r.toldAhead);
    return frame.isEmpty() || write(r, payer, s.id, frame, QByteArray(), now);
}

void RelayPolicy::serveList(Conn& c, bool mayBegin, int64_t now) {
    // Pieces of the list go while the socket has room, as relays do, and,
    // after a newcomer's first list, within the lists' share of the line: a
    // move waits behind no more of them than a piece and the share's burst.
    const double msPerByte = 1000.0 / double(settings.listRate());
    while (!c.dead && c.loggedIn() && c.unsent < servedAhead) {
        if (!c.listPass) {
            if (!mayBegin || c.listSent == userList.version()) return;
            // Those told of ahead of the list are known by it from here on.
            std::erase_if(c.toldAhead, [&](int64_t place) { return place <= c.listSent; });
            c.listPass = userList.passFor(c.listSent, c.toldAhead);
            c.listRoundMissed = false;
        }
        const bool shared = c.listPass->since >= 0;
        if (shared) {
            c.listAllowance = Wire::grownAllowance(c.listAllowance, c.listAllowanceAt, now, msPerByte, double(settings.listBurst));
            if (c.listAllowance <= 0) {
                wakeAt(c, now + int64_t(std::ceil(-c.listAllowance * msPerByte)) + 1);
                return;
            }
        }
        const QByteArray frame = userList.nextPiece(*c.listPass, listPieceBytes);
        if (c.listPass->done()) {
            c.listSent = c.listPass->upTo;
            c.listPass.reset();
            // What changed meanwhile goes in a pass of its own, at once if the
            // changes have gone out to the others already.
            mayBegin = std::exchange(c.listRoundMissed, false);
        }
        if (frame.isEmpty()) continue;
        if (shared) c.listAllowance -= double(frame.size());
        if (!write(c, Payer::server, 0, frame, QByteArray(), now)) return;
    }
}

void RelayPolicy::sendUserList(int64_t now) {
    // Each user behind begins a pass of what changed since it was last
    // told, the changes that came close together as one; one still in a
    // pass begins the next when it is through. A client dropped while the
    // pieces go out is a change of its own, which the next turn sends.
    changesWaiting = 0;
    std::vector<Id> recipients;
    for (const auto& [id, c] : loggedIn) {
        if (!c->listPass && behind(*c)) recipients.push_back(id);
        else if (c->listPass) c->listRoundMissed = true;
    }
    // One whose socket has no room now begins its pass once it has.
    for (Id id : recipients)
        if (Conn* c = find(id)) {
            serveList(*c, true, now);
            if (!c->dead && !c->listPass && behind(*c)) c->listRoundMissed = true;
        }
    // The leavings every user online has been told of are no news to anyone.
    int64_t oldest = userList.version();
    for (const auto& [id, c] : loggedIn) {
        const int64_t told = c->listPass && c->listPass->since < 0 ? c->listPass->upTo : c->listSent;
        if (told >= 0) oldest = std::min(oldest, told);
    }
    userList.everyoneToldOf(oldest);
}

// ---------------------------------------------------------------- the log

void RelayPolicy::log(const Conn& c, LogBudget::Kind kind, const QString& what, int64_t now, bool always) {
    // A connection's lines come out of its address's share, so that many
    // connections from one place hide no one else's; how a connection ends
    // passes the share only when a line of it is in the log already.
    const auto g = groups.find(c.group);
    LogBudget::Share* share = g == groups.end() ? &refusedShare : &g->second.logShare;
    if (log(share, kind, QStringLiteral("connection %1: %2").arg(c.id).arg(what), now, always && c.heard)) c.heard = true;
}

bool RelayPolicy::log(LogBudget::Share* share, LogBudget::Kind kind, const QString& line, int64_t now, bool always) {
    // The line's bytes as written, with its line end.
    if (logBudget.take(share, kind, line.toUtf8().size() + 1, now, always)) {
        emitAction({Action::log, 0, {}, {}, false, line});
        return true;
    }
    if (logSummaryAt < 0) logSummaryAt = now + settings.logSummaryMs;
    return false;
}
