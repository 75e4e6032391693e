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

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <deque>
#include <iterator>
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
// The server's limits as docs/PROTOCOL.md gives them to its operators, each
// written here once, beside the section that gives it. The checks bound from
// these and from the settings, never from the rules' own constants or
// defaults, so a wrong figure in the rules fails the checks instead of being
// mirrored by them.
struct Documented {
    // "Connections": at most 64 KiB read from each connection in a turn.
    static constexpr int64_t readChunk = 64 * KiB;
    // "What the server refuses": a relay goes on at once while less than
    // 16 KiB waits in its recipient's socket; "The user lists": a piece is
    // written only while its socket holds less than that.
    static constexpr int64_t servedAhead = 16 * KiB;
    // "Connections": the half-second sweep; "What the server refuses": every
    // half second the server looks at a reader.
    static constexpr int64_t sweepMs = 500;
    // "The user lists": pieces of about 4 KiB, at a quarter of
    // --min-read-rate beyond a burst of 16 KiB; changes go out once still
    // for at most 500 ms, never later than 2 s after the first waiting.
    static constexpr int64_t listPiece = 4 * KiB;
    static constexpr int64_t listBurst = 16 * KiB;
    static constexpr int64_t listQuietMostMs = 500, listLatestMs = 2000;
    static int64_t listRate(const ServerSettings& s) { return std::max<int64_t>(1, s.minReadRate / 4); }
    // "What the server refuses": a relay waiting counts its bytes as held
    // and 88 bytes of upkeep.
    static constexpr int64_t relayUpkeep = 88;
    // "What the server refuses": nothing taken for 15 s while relays wait,
    // besides the floor's time to read its room, and the client is closed;
    // a peer that answers nothing for 30 s, once a probe or a resend has
    // waited 3 s, is freed; a reader is slow once it owes 13 s of the floor
    // and the room it had when it last took anything.
    static constexpr int64_t stallMs = 15'000, silenceMs = 30'000, graceMs = 3'000, owedToSlowMs = 13'000;
    // "What the server refuses": an exchange lets its recipient answer
    // within 4 KiB (exchangeBytes, which the population's plans spend too),
    // until a copy's wait (Wire::answerWaitMs); the exchanges opened in the
    // last half second (answerPromptMs) hold the asker back; what answers
    // may count against a user is half its budget or half --max-output,
    // whichever is less.
    static constexpr int64_t exchange = exchangeBytes, answerPromptMs = ::answerPromptMs;
    static int64_t askingMost(const ServerSettings& s) { return std::min(budget(s), s.maxOutput) / 2; }
    // "What the server refuses": --max-waiting, by default two of the
    // longest relays and 64 KiB.
    static int64_t budget(const ServerSettings& s) { return s.maxWaiting > 0 ? s.maxWaiting : 2 * s.maxRelay + 64 * KiB; }
    // "What the server refuses": --stranger-budget, by default two of the
    // longest a stranger sends (--max-stranger-relay).
    static int64_t strangerLane(const ServerSettings& s) { return s.strangerBudget > 0 ? s.strangerBudget : 2 * s.maxStrangerRelay; }
    // "Connections": --max-anonymous, by default half of --max-connections.
    static int64_t anonymousCap(const ServerSettings& s) { return s.maxAnonymous > 0 ? s.maxAnonymous : s.maxConnections / 2; }
    // "What the server refuses": an answer whose frame is longer than what
    // the floor reads in a second (--min-read-rate) is no copy's, and dropped.
    static int64_t longestAnswer(const ServerSettings& s) { return s.minReadRate; }
};
// The policy's log lines kept for a failure's report.
constexpr size_t logLinesKept = 12;
// Whom a relay is from when the server wrote it itself.
constexpr int server = -1;
// The longest line of a user list: a name, a title, an id and the rest.
constexpr int64_t listLineMost = Wire::maxUserNameBytes + Wire::maxTitleBytes + 32;
// A leaving's line in a list's changes: a server id and its separator.
constexpr int64_t leavingLineMost = 12;
// How the server holds back a user list: until the changes have been still
// for a moment, never longer than this after the first of them.
constexpr int64_t listCoalescedMostMs = Documented::listLatestMs + Documented::listQuietMostMs;
// How often every user's list is held against who is online.
constexpr int64_t listCheckEveryMs = 250;
// The head of a frame, and the most of a relay's envelope the simulation
// reads as it is written: both users, the kind, and enough of the body to
// tell one relay from those beside it.
constexpr int64_t headBytes = Wire::lengthBytes + Wire::kindBytes;
constexpr int64_t prefixBytes = 48;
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

// The same, kept for a body sent over and over.
const QByteArray& patternKept(int64_t size, uint64_t salt) {
    thread_local std::map<std::pair<int64_t, uint64_t>, QByteArray> kept;
    QByteArray& body = kept[{size, salt % 26}];
    if (body.size() != size) body = pattern(size, salt);
    return body;
}

QString at(int64_t ms) { return QStringLiteral("%1 s").arg(double(ms) / 1000, 0, 'f', 3); }

// What a relay waiting at the server costs it beyond its bytes.
int64_t upkeep() { return Documented::relayUpkeep; }

// Whether the table of kinds makes a kind one of a copy's automatic answers:
// the envelope is all the server reads of a relay.
bool answerKind(int kind) {
    const MessageKind* row = messageKind(kind);
    return row && row->answers;
}

// What a relay waiting for its recipient, or under way to it, may count as,
// worked out from what the two plans did and never from the rules' own
// accounts: its sender's own (a relay of its own, or an answer past what its
// recipient asked for); an answer within what the recipient may have asked
// for (of an answer's kind, within an exchange one of the recipient's own
// relays to its sender may still hold open, at the most the server may have
// counted); an answer surely within that (none: the server keeps no more
// than half the asker's budget of exchanges open, which no plan's sending
// tells for sure); and, under way, the lines that told the recipient of the
// sender ahead of its relay.
enum Class { own, askedMaybe, askedSure, told, classes };

// A relay a plan sent, from its client's socket until it is written or its
// fate is otherwise known.
struct Relay {
    int64_t serial = 0; // of its sender's frames
    int kind = 0;
    int64_t frameBytes = 0;
    QByteArray prefix; // its envelope's first bytes
    size_t look = 0;   // a hash of its size and prefix, to tell most others from it at a glance
    int64_t sentAt = 0, readAt = -1;
    bool automatic = false; // the plan's answer to one that relayed to it
    bool read = false;      // the server has read it whole
    bool taken = false;     // and surely taken it in: its sender was read on since
    Class cls = own;
    // Its sender was, at some time since the server read it, a stranger to
    // its recipient in a game: the one rule that may drop it.
    bool strangers = false;
    // It is like one before it that may have been dropped, and may have
    // been written in its place.
    bool ambiguous = false;
    // An answer longer than any copy writes, which the server drops.
    bool overlong = false;
    bool mayBeDropped() const { return strangers || ambiguous || overlong; }
};

struct Sums {
    int64_t bytes = 0, count = 0;
    void add(int64_t b, int sign) {
        bytes += sign * b;
        count += sign;
    }
    // What the server counts the relays at, at least: the envelope as held
    // (the frame less its head) and the upkeep of each.
    int64_t costLeast() const { return bytes + count * (upkeep() - headBytes); }
    int64_t cost() const { return bytes + count * upkeep(); }
};

// The relays from one client to another: those not yet written, in the
// order sent, with what those the server has read come to by class, and of
// those what the server surely holds (taken in, no stranger's); and what is
// under way, written and not yet taken by the system.
struct Pair {
    std::deque<Relay> relays;
    // Of those waiting that may have been dropped, how many of each look
    // (few: a short list looked through beats a tree).
    struct Look {
        size_t hash;
        int64_t frameBytes;
        QByteArray prefix;
        int count;
        bool of(const Relay& r) const { return hash == r.look && frameBytes == r.frameBytes && prefix == r.prefix; }
    };
    std::vector<Look> droppable;
    Sums waiting[classes], sure[classes];
    int64_t inShell[classes] = {};
    bool orphaned = false; // its sender has gone: what is under way counts against no one
    int64_t shell() const { return inShell[own] + inShell[askedMaybe] + inShell[askedSure] + inShell[told]; }
    int64_t waitingCount() const { return waiting[own].count + waiting[askedMaybe].count + waiting[askedSure].count; }
    bool pending() const { return waitingCount() > 0 || shell() > 0; }
    // Nothing waiting, read or not, and nothing under way: it adds nothing
    // to any sum of checkClients.
    bool idle() const {
        for (int k = 0; k < classes; ++k)
            if (inShell[k] != 0 || waiting[k].count != 0 || waiting[k].bytes != 0 || sure[k].count != 0 || sure[k].bytes != 0) return false;
        return true;
    }
    void note(const Relay& r, int sign) {
        if (!r.read) return;
        waiting[r.cls].add(r.frameBytes, sign);
        // An answer no exchange the simulation knows of covers may yet be
        // its asker's: the server keeps fewer, in an order of its own.
        if (r.taken && !r.mayBeDropped() && !(r.cls == own && answerKind(r.kind))) sure[r.cls].add(r.frameBytes, sign);
        if (!r.mayBeDropped()) return;
        const auto look = std::find_if(droppable.begin(), droppable.end(), [&](const Look& l) { return l.of(r); });
        if (look == droppable.end()) droppable.push_back({r.look, r.frameBytes, r.prefix, sign});
        else if ((look->count += sign) == 0) {
            std::swap(*look, droppable.back());
            droppable.pop_back();
        }
    }
    bool likeDroppable(const Relay& r) const {
        return std::any_of(droppable.begin(), droppable.end(), [&](const Look& l) { return l.of(r); });
    }
    Relay* bySerial(int64_t serial) {
        const auto it = std::lower_bound(relays.begin(), relays.end(), serial, [](const Relay& r, int64_t s) { return r.serial < s; });
        return it != relays.end() && it->serial == serial ? &*it : nullptr;
    }
};

// What one of a user's relays lets the user it went to answer it with,
// charged to the asker, as docs/PROTOCOL.md gives it: one exchange, what
// the relay's kind asks a copy for (an acknowledgement, a join's reply),
// each counted as a relay waiting at the server is (its envelope and the
// upkeep of a waiting relay), open from when the server reads the relay
// until a copy's wait for an answer has passed since the server surely took
// it in, and the server's sweep has come. At the most the server may keep: one for every such relay it read;
// an answer spends only the oldest exchange still open for its kind.
struct Exchange {
    int64_t serial = 0;         // of the asker's relay that opened it
    bool ackDue = false, replyDue = false;
    int64_t endsAt = INT64_MAX; // until surely taken in, for all we know never
    int64_t youngUntil = INT64_MAX; // it may hold its asker back until then
    int64_t left = Documented::exchange;
};
struct Exchanges {
    std::deque<Exchange> open; // in the order the server read them
    // Before these, no exchange is due an acknowledgement, or a reply.
    size_t nextAck = 0, nextReply = 0;
    // Of those open, how many are young, as last counted, and until when
    // that count holds; any change to them counts again (youngExchanges).
    int64_t young = 0, youngHoldsUntil = INT64_MIN;
};

// A relay between two players on its way, with what its bound is made of.
struct InFlight {
    QByteArray envelope;
    int64_t sentAt = 0;
    int64_t readAt = -1;       // when the server had read it whole
    int64_t frameBytes = 0;    // L
    int64_t laneAhead = 0;     // Q: the sender's bytes to the recipient still on their way
    std::vector<int> lanes;    // the senders whose relays shared the recipient while it waited, in order, each once
};

struct Bucket {
    double held = 0;
    int64_t at = INT64_MIN;
};

// A frame a client wrote, until the server has read it whole.
struct UpFrame {
    int64_t end = 0; // in the client's stream
    int64_t serial = 0;
    int kind = 0;
    int to = server; // a relay's recipient, when the simulation knows it
    bool automatic = false;
    bool tracked = false; // a relay between players
    std::optional<std::set<int>> names; // SM::gamePlayers: the clients named
};

UpFrame upFrame(int kind, int to = server, bool automatic = false) {
    UpFrame f;
    f.kind = kind;
    f.to = to;
    f.automatic = automatic;
    return f;
}

// A frame the server has read whole, until the simulation knows the server
// has taken it in: its sender was read on since, or a relay it sent later
// was written.
struct Untaken {
    int64_t serial = 0;
    int kind = 0;
    int to = server;
    bool automatic = false;
    std::optional<std::set<int>> names;
    int64_t bytes = 0; // of its frame, which the server's reader holds until it takes it in
};

// A group's log-ins, as the server lets them in: a burst, then a rate.
struct LogIns {
    double tokens = 0;
    int64_t at = INT64_MIN; // no log-in yet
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

    // The client's stream to the server, frame by frame, and the frames the
    // server has read whole and may not yet have taken in.
    std::deque<UpFrame> upFrames;
    int64_t upPushed = 0, upRead = 0, lastWholeEnd = 0, sentFrames = 0;
    std::deque<Untaken> untaken;
    int64_t logInReadAt = -1;
    // What the server wrote to it, parsed as it comes: the frame under way,
    // and the runs in the shell by whom they are from and what they are.
    struct Run {
        int sender;
        Class cls;
        int64_t bytes;
        int64_t frame; // of the frames written to it
    };
    std::deque<Run> shellRuns;
    int64_t frameLeft = 0, framesOut = 0, framesAtNaming = 0;
    int frameSender = server;
    Class frameClass = own;
    QByteArray frameHead;
    // The users the lists written to it tell of, once it has read them all;
    // the last frame written to it, if it was a list's changes, and the
    // users it told of anew: a relay right after it may have been told of
    // ahead by it.
    std::set<int> toldOf;
    int64_t changesFrame = -1;
    std::set<int> toldAnew;
    int changesLines = 0;
    int64_t serverInShell = 0;
    // Its game as the server has read it, and whether it ever named one.
    std::set<int> namedByServer;
    std::deque<std::set<int>> namesRead; // read whole, perhaps not yet taken
    bool namedEver = false;
    Bucket strangersShare;
    // Its sending, against the server's rate.
    Bucket allowance;
    int64_t rateExcusedUntil = INT64_MIN;
    int64_t budgetExcusedAt = INT64_MIN;
    // Relays waiting beyond its line, without a break since then.
    int64_t pressedSince = -1;
    // By its plan, it has not kept the floor (read below it, stopped, or
    // not yet repaid what it owed) since then; -1 while it keeps it.
    int64_t belowFloorSince = -1;
    // Summed from the relays each step: its own, at most and at least as the
    // server may count them; the answers it asked for, at most and at least;
    // what waits for it that may count against it once it is slow; under way
    // to it, and of that what presses it to read (no stranger's, in a game).
    int64_t ownMost = 0, ownLeast = 0, askedMost = 0, askedLeast = 0, waitingFor = 0, underWayTo = 0, pressing = 0, waitingSure = 0;
    // The lines under way to it that told it of senders; and, worked out
    // once a round of checks, whether it keeps the floor.
    int64_t toldTo = 0;
    int64_t keepsFloorAt = -1;
    bool keepsFloorNow = false;
    int64_t exchangesMost = 0; // that the server may hold open for it
    int64_t lastTakenAt = 0;

    // The client's own side.
    ReaderPlan reader;
    int64_t nextReadAt = 0;
    Wire::FrameReader frames;
    QByteArray serverID; // as the client has heard it
    QByteArray sid;      // as the server gave it
    int64_t confirmedAt = -1; // when the server logged it in
    QList<Wire::ListedUser> users;
    std::set<int> knowsOf; // the users its list holds, by client
    int64_t listChanges = 0;
    // Of those, the server ids of the players, the hostiles or both, as
    // they were at a count of its list's changes.
    struct Listed {
        int64_t at = -1;
        std::vector<QByteArray> ids;
    };
    Listed listed[4];
    // The change of who is online with which its list was last found to
    // agree, if none of the list's has come since.
    int64_t listAgreesAt = -1;

    // A copy (a player, or one in the lobby).
    std::map<int, QByteArray> partnerIDs; // by client
    std::set<int> setUp;                  // the host's set-up: joiners taken in
    std::set<int> greeted;
    bool named = false;
    int64_t nextActionAt = 0;
    std::map<int, int> acksOwed; // by partner
    int iteration = 0;
    int undosLeft = 0;
    int64_t nextUndoAt = 0;
    bool sentLongest = false;
    Bucket allStrangers{double(StrangerShare::allBurst)};
    std::map<QByteArray, Bucket> eachStranger;
    std::map<QByteArray, int64_t> joinAnsweredAt;
    int adopted = -1; // the client it counts among its game's players for a while
    int joined = -1;  // the host whose set-up it joined
    // As a recipient of players: the longest relay that may come to it whole.
    int64_t longestTo = 0;

    // A hostile. What it has read and not yet looked at, and of that the
    // bytes of a relay's body it passes over.
    VirtualPipe inbox;
    int64_t skipping = 0;
    double floodCredit = 0, pingCredit = 0, chatCredit = 0;
    size_t floodTurn = 0;
    QByteArray victim; // the hostile its floods of hostiles go to
    int64_t nextAskAt = 0, nextNamingAt = 0, nextTitleAt = 0, nextTradeAt = 0, leavesAt = INT64_MAX;
    int64_t chatLeft = 0; // of what it means to send a copy
    int target = -1;      // the copy it works on
    int askTurn = 0;
    bool welcomed = false;
    // Its flood's frame to each target: the head and envelope, and the body.
    struct Flood {
        QByteArray head;
        int64_t bodyBytes = 0; // of the tape
        QByteArray prefixes[26]; // of the envelope, by the letter its body begins at, once made
    };
    std::map<QByteArray, Flood> floods;
    std::vector<QByteArray> targets, others;
    int64_t targetsAt = 0;

    bool has(HostilePlan::Trait t) const { return !player && (traits & t); }
    bool copy() const { return player || has(HostilePlan::copy); }
    bool loggedIn() const { return confirmedAt >= 0; }
    bool stopped(int64_t now) const { return reader.stopsAfterMs >= 0 && now - connectedAt >= reader.stopsAfterMs; }
    // Its slowest pace over its stay, as the line lets it take.
    int64_t slowestRead() const {
        int64_t rate = reader.bytesPerSecond();
        if (reader.slowsAfterMs >= 0) rate = std::min(rate, reader.slowStep * 1000 / reader.periodMs);
        return line.carries(rate);
    }
};

class World {
public:
    World(const Population& population, bool oldRule)
        : pop(population), s(population.settings), budget(Documented::budget(population.settings)),
          random(population.seed * 0x2545F4914F6CDD1DULL + 1),
          policy(population.settings, [this](RelayPolicy::Id id) { return lineOf(id); }) {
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
    QHash<QByteArray, int> byServerID;          // every user logged in
    std::set<int> awaitingID;                   // connections not yet logged in
    std::vector<int> live;                      // the clients not yet gone for good
    std::multimap<int64_t, int> arrivals;       // hostiles due to connect: when, their plan
    std::map<std::pair<int, int>, std::deque<InFlight>> inFlight; // by sender and recipient
    std::map<std::pair<int, int>, Pair> pairs;  // by recipient and sender
    std::map<std::pair<int, int>, Exchanges> exchanges; // by answerer and asker
    // Who is online as the server has them, since when; who left, when.
    std::map<int, int64_t> onlineSince, leftAt; // by client
    int64_t onlineChanges = 0; // of onlineSince, counted
    int mostOnline = 0;
    std::map<QString, LogIns> logIns; // by group
    // The anonymous connections a newcomer is to close, in order, as the
    // simulation works them out from the ages and addresses it knows.
    std::deque<RelayPolicy::Id> evictions;
    int64_t nextListCheckAt = 0;
    std::deque<QString> lastLogLines;
    const QByteArray ping = Wire::encodeFrame(SM::ping, QByteArray());
    int raiders = 0;
    int outputOverSteps = 0;
    int64_t checkRound = 0;
    // Of the pairs with a recipient here, as checkClients finds them: what
    // the server surely holds for what clients sent, and the lines under
    // way that told of senders.
    int64_t heldForClients = 0, toldOut = 0;
    SimOutcome outcome;

    void fail(const QString& what);
    bool failed() const { return !outcome.held; }
    QString nameOf(int index) const { return index == server ? QStringLiteral("the server") : QString::fromLatin1(clients[size_t(index)]->name.left(16)); }
    QString describe(int index) const;
    // What the shell reads of the system (GamesServer::lineOfSocket).
    RelayPolicy::Line lineOf(RelayPolicy::Id id) const {
        const auto it = byId.find(id);
        if (it == byId.end()) return {};
        const SimLine& line = clients[size_t(it->second)]->line;
        return {line.unacknowledged(), line.window(), now - line.answeredAt(), line.unanswered(now)};
    }

    // The shell: the policy's actions carried out, connections read and written.
    void apply();
    void learnIDs();
    void open(int index);
    bool expectEvictions(const Client& newcomer);
    void leave(Client& c);
    void forget(int index);
    void readConnections();
    void readOne(int index);
    void writeConnections();
    void written(int index, const QByteArray& bytes);
    void addRun(int index, int64_t bytes);
    int64_t retell(int index, int sender);
    void wroteRelay(int recipient, int sender, int64_t frameBytes, const QByteArray& prefix, int64_t toldBytes);
    void shellTaken(Client& r, int64_t bytes);
    void serverRead(int index);
    void takeIn(int index, int64_t throughSerial);
    void taken(int index, Untaken& u);
    bool spendsExchange(int answerer, int asker, const Relay& r);
    Exchanges& endExchanges(Exchanges& x);
    // How many of those open may hold their asker back now.
    int64_t youngExchanges(Exchanges& x) const;
    // A user is read no more while the answers it asked for and its
    // exchanges open reach this, as docs/PROTOCOL.md gives it.
    int64_t askingMost() const { return Documented::askingMost(s); }
    void flagStrangers(int recipient);
    bool mayBeStranger(const Client& r, int sender) const;

    // The clients.
    void addPlayer(int plan);
    QHostAddress addressOf(int plan, int64_t group);
    void addHostile(int plan);
    void readClients();
    void skim(int index);
    void hear(int index, const Wire::Frame& frame);
    void heardFrom(int index, const QByteArray& senderID);
    int tellOf(std::set<int>& known, int kind, const QByteArray& body, std::set<int>* anew = nullptr) const;
    void copyHears(int index, const QByteArray& envelope);
    void answerJoin(int index, int joiner, const QByteArray& joinerID);
    void playerActs(int index);
    void hostileActs(int index);
    void floods(int index, const HostilePlan& h, double perStep);
    void pushFrame(Client& c, const QByteArray& frame, UpFrame f, const QByteArray& more = QByteArray(), const QByteArray& rest = QByteArray());
    void spend(Client& c, int64_t bytes);
    void sendRelay(int from, const QByteArray& to, int kind, std::optional<uint16_t> iteration, const QByteArray& body, bool automatic = false);
    void noteRelay(int from, int to, const QByteArray& envelope, int kind, int64_t frameBytes, bool automatic);
    void noteRecipient(Client& s, int to, int64_t frameBytes);
    void sendGameMessage(int from, int partner, int kind, const QByteArray& body);
    void name(int index, const std::set<int>& named);
    bool admitsStranger(Client& p, const QByteArray& stranger);
    int clientOf(const QByteArray& serverID) const {
        const auto it = byServerID.find(serverID);
        return it == byServerID.end() ? server : it.value();
    }
    const std::vector<QByteArray>& listed(Client& c, bool wantPlayers, bool wantHostiles) const;
    int copyToWorkOn(const Client& c) const;

    // The checks.
    bool keepsFloor(const Client& c) const;
    bool stranger(const Client& r, int sender) const {
        return r.namesRead.empty() && !r.namedByServer.empty() && !r.namedByServer.contains(sender);
    }
    int64_t deadlineOf(const InFlight& f, int sender, const Client& recipient) const;
    int64_t listBound(const Client& c) const;
    int64_t mayCountAgainst(int index) const;
    int64_t mayCountAgainst(const Client& c, int64_t toldTo, int64_t asked) const;
    // Whether it keeps the floor, as worked out once a round of checks.
    bool keepsFloorThisRound(Client& c);
    // Whether what it surely holds of a sender's counts as that sender's own:
    // it reads, at the floor, in no game. By its own reading: while it keeps
    // the floor nothing others send it counts against it, or checkClients fails.
    bool holdsForSenders(Client& r) { return r.known && !r.namedEver && keepsFloorThisRound(r); }
    // What the server surely counts against a user, summed as checkClients
    // sums it: its own relays waiting for readers that keep the floor in no
    // game, and the answers it surely asked for.
    std::pair<int64_t, int64_t> surelyHeld(int index);
    // How near its budget a user's sums may come before it may be held.
    int64_t margin() const { return budget / 8 + upkeep(); }
    // Whether the server may hold a user back, by its own record: not yet
    // logged in (its log-in may wait its address's turn), its own relays or
    // the answers it asked for near what it may have waiting, or its rate.
    bool mayBeHeld(const Client& c) const {
        return !c.loggedIn() || now <= c.rateExcusedUntil + 3 * pop.stepMs || now <= c.budgetExcusedAt + 3 * pop.stepMs;
    }
    int64_t waitingForMost(int index) const;
    int64_t inputMost() const;
    int64_t heldMost(int x) const;
    int64_t heldLeast(int x) const;
    void judgeClose(int index, const QString& why, bool evicted);
    void noteLanes();
    void check();
    void checkClients();
    void checkLists(bool settledOnly, bool* settled);
    void checkLogIns();
    void checkAccounts();
    bool relaysSettled(QString* lost) const;
    void everyoneLeaves();
    QString state() const;
};

QString World::describe(int index) const {
    if (index == server) return nameOf(index);
    const Client& c = *clients[size_t(index)];
    return c.player ? QStringLiteral("%1 (a player)").arg(nameOf(index)) : QStringLiteral("%1 (%2)").arg(nameOf(index), pop.hostiles[size_t(c.plan)].describe());
}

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
        // What the shell saw of it, and what its plan did.
        if (c.awaitingResume) line += QStringLiteral(", told to wait since %1").arg(at(c.heldSince));
        if (c.belowFloorSince >= 0) line += QStringLiteral(", below the floor since %1").arg(at(c.belowFloorSince));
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
            onlineSince[*it] = now;
            ++onlineChanges;
            mostOnline = std::max(mostOnline, int(onlineSince.size()));
            // The log-in took one of its address's turns, which had come.
            LogIns& g = logIns[c.group];
            if (g.at == INT64_MIN) g = {double(s.maxConnectionsPerAddress), now};
            g.tokens = Wire::grownAllowance(g.tokens, g.at, now, 60'000.0 / s.logInsPerMinute, s.maxConnectionsPerAddress) - 1;
            if (g.tokens < -1e-6)
                fail(QStringLiteral("%1 was let in before its address's turn: its address logged in more often than %2 a minute beyond a burst of %3")
                         .arg(describe(*it))
                         .arg(s.logInsPerMinute)
                         .arg(s.maxConnectionsPerAddress));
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
            // Read on: the server has taken in all it read of it.
            if (c) {
                c->awaitingResume = false;
                c->heldSince = -1;
                takeIn(index, INT64_MAX);
            }
            break;
        case RelayPolicy::Action::close: {
            if (!c || !c->known) {
                fail(QStringLiteral("the server closed connection %1, which it does not have").arg(a.id));
                break;
            }
            // A newcomer takes the place of the anonymous connection the
            // ages and addresses say (expectEvictions); any other closing is
            // judged by what the client did.
            const bool evicted = !evictions.empty() && evictions.front() == a.id;
            if (evicted) evictions.pop_front();
            ++outcome.closedByServer;
            c->closedFor = a.text;
            judgeClose(index, a.text, evicted);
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
        }
        case RelayPolicy::Action::log:
            break;
        }
    }
}

bool World::expectEvictions(const Client& newcomer) {
    // From the simulation's own record of who is here, logged in (told so)
    // or not, from which address, since when (ids are given in order): a
    // newcomer past its address's cap takes the place of that address's
    // oldest anonymous connection; past the server's caps, of the oldest of
    // the address holding most, between addresses holding as many the one
    // whose oldest is oldest. With none to give way it is refused.
    evictions.clear();
    // By address (a vector each: a deque would take a block for every one).
    std::map<QString, std::vector<RelayPolicy::Id>> anonymous;
    int connections = 0, anonymousAll = 0, ofItsAddress = 0;
    for (const int i : live) {
        const Client& x = *clients[size_t(i)];
        if (!x.known) continue;
        ++connections;
        ofItsAddress += x.group == newcomer.group;
        if (!x.loggedIn()) {
            anonymous[x.group].push_back(x.id);
            ++anonymousAll;
        }
    }
    for (auto& [group, ids] : anonymous) std::sort(ids.begin(), ids.end());
    if (ofItsAddress >= s.maxConnectionsPerAddress) {
        std::vector<RelayPolicy::Id>& mine = anonymous[newcomer.group];
        if (mine.empty()) return true;
        evictions.push_back(mine.front());
        mine.erase(mine.begin());
        --connections;
        --anonymousAll;
    }
    if (connections >= s.maxConnections || anonymousAll >= Documented::anonymousCap(s)) {
        const std::vector<RelayPolicy::Id>* most = nullptr;
        for (const auto& [group, ids] : anonymous)
            if (!ids.empty() && (!most || ids.size() > most->size() || (ids.size() == most->size() && ids.front() < most->front()))) most = &ids;
        if (!most) return true;
        evictions.push_back(most->front());
    }
    return false;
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
    const bool refused = expectEvictions(c);
    const RelayPolicy::Id id = policy.opened(c.from, c.group, now);
    if (id == 0) {
        evictions.clear();
        c.over = true;
        c.leftOrSeenClosed = true;
        if (c.player) fail(QStringLiteral("player %1 was refused its connection").arg(QString::fromLatin1(c.name)));
        if (!refused) fail(QStringLiteral("%1 was refused its connection where an anonymous connection could give way").arg(describe(index)));
        apply();
        if (c.has(HostilePlan::holdsPlaces) || c.has(HostilePlan::churns))
            if (now < pop.activeMs) arrivals.emplace(now + random.in(50, 500), c.plan);
        return;
    }
    if (refused) fail(QStringLiteral("%1 was let in past the caps with no anonymous connection to give way").arg(describe(index)));
    if (byId.contains(id)) fail(QStringLiteral("connection %1 was given twice").arg(id));
    c.id = id;
    c.known = true;
    byId[id] = index;
    awaitingID.insert(index);
    ++outcome.connections;
    // The hello needs no wait: a client logs in at once, but one holding a
    // place, which sends the log-in's first bytes alone.
    const QByteArray logIn = Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, c.name}));
    const QByteArray begun = c.has(HostilePlan::holdsPlaces) ? logIn.left(3) : logIn;
    pushFrame(c, begun, upFrame(SM::logIn));
    c.upFrames.back().end += logIn.size() - begun.size();
    apply();
    if (!evictions.empty()) fail(QStringLiteral("connection %1 was to give way to a newcomer and is still here").arg(evictions.front()));
    evictions.clear();
}

void World::forget(int index) {
    // The server has let go of the connection: what waits for it goes, and
    // its own relays not yet written go with it; those under way go on,
    // counted against no one.
    Client& c = *clients[size_t(index)];
    c.known = false;
    for (auto it = pairs.begin(); it != pairs.end();) {
        const auto [recipient, sender] = it->first;
        Pair& pair = it->second;
        if (recipient == index) {
            outcome.relaysGone += int64_t(pair.relays.size());
            it = pairs.erase(it);
            continue;
        }
        if (sender == index) {
            outcome.relaysGone += int64_t(pair.relays.size());
            pair.relays.clear();
            for (int k = 0; k < classes; ++k) pair.waiting[k] = pair.sure[k] = {};
            pair.orphaned = true;
            if (pair.shell() == 0) {
                it = pairs.erase(it);
                continue;
            }
        }
        ++it;
    }
    std::erase_if(exchanges, [&](const auto& pair) { return pair.first.first == index || pair.first.second == index; });
    if (onlineSince.erase(index) > 0) {
        leftAt[index] = now;
        ++onlineChanges;
    }
    c.untaken.clear();
    c.namesRead.clear();
    c.shellRuns.clear();
    c.serverInShell = 0;
    c.frameLeft = 0;
    c.frameHead.clear();
    c.changesFrame = -1;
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
    if (most > Documented::readChunk) fail(QStringLiteral("connection %1 may be read %2 bytes at once").arg(c.id).arg(most));
    if (most <= 0) {
        c.awaitingResume = true;
        c.heldSince = now;
        return;
    }
    // A user whose own relays, or the answers it asked for, surely reach its
    // budget is read no more. The last round of checks' sums tell whether
    // they may; summed again now, they leave out what freed it since (a
    // recipient gone, or one that no longer keeps the floor).
    if (c.loggedIn() && (c.ownLeast >= budget || c.askedLeast >= budget + margin())) {
        const auto [ownLeast, askedLeast] = surelyHeld(index);
        if (ownLeast >= budget)
            return fail(QStringLiteral("%1 has %2 of its own relays waiting, past its budget of %3, and the server lets it be read %4 bytes more")
                            .arg(describe(index))
                            .arg(ownLeast)
                            .arg(budget)
                            .arg(most));
        if (askedLeast >= budget + margin())
            return fail(QStringLiteral("%1 has %2 of the answers it asked for waiting, past its budget of %3, and the server lets it be read %4 bytes more")
                            .arg(describe(index))
                            .arg(askedLeast)
                            .arg(budget)
                            .arg(most));
    }
    // Read on: the server has taken in all it read of it before.
    takeIn(index, INT64_MAX);
    const QByteArray bytes = c.up.take(most);
    c.upRead += bytes.size();
    if (c.loggedIn()) spend(c, bytes.size());
    policy.received(c.id, bytes, now);
    // What it has read whole, before what the server wrote for it.
    serverRead(index);
    apply();
}

void World::serverRead(int index) {
    // The frames the server has read whole. A relay is read, to wait for its
    // recipient; one that is no answer opens an exchange for the recipient
    // to answer it with; an answer may spend one. A naming holds once the
    // server has taken it in.
    Client& c = *clients[size_t(index)];
    while (!c.upFrames.empty() && c.upFrames.front().end <= c.upRead) {
        UpFrame f = std::move(c.upFrames.front());
        c.upFrames.pop_front();
        const int64_t frameBytes = f.end - std::exchange(c.lastWholeEnd, f.end);
        if (f.kind == SM::logIn) {
            c.logInReadAt = now;
            if (LogIns& g = logIns[c.group]; g.at == INT64_MIN) g = {double(s.maxConnectionsPerAddress), now};
        }
        if (f.names) {
            c.namesRead.push_back(*f.names);
            flagStrangers(index);
        }
        if (f.kind == SM::relay && f.to != server && clients[size_t(f.to)]->known) {
            if (const auto it = pairs.find({f.to, index}); it != pairs.end())
                if (Relay* r = it->second.bySerial(f.serial)) {
                    r->read = true;
                    r->readAt = now;
                    r->strangers = mayBeStranger(*clients[size_t(f.to)], index);
                    r->ambiguous = it->second.likeDroppable(*r);
                    r->cls = answerKind(r->kind) && spendsExchange(index, f.to, *r) ? askedMaybe : own;
                    it->second.note(*r, +1);
                    if (const MessageKind* row = messageKind(r->kind); row && !row->answers && (row->acked || row->asksReply)) {
                        Exchanges& x = exchanges[{f.to, index}];
                        x.open.push_back({f.serial, row->acked, row->asksReply});
                        x.youngHoldsUntil = INT64_MIN;
                    }
                }
        }
        c.untaken.push_back({f.serial, f.kind, f.to, f.automatic, std::move(f.names), frameBytes});
    }
}

void World::takeIn(int index, int64_t throughSerial) {
    Client& c = *clients[size_t(index)];
    while (!c.untaken.empty() && c.untaken.front().serial <= throughSerial && !failed()) {
        Untaken u = std::move(c.untaken.front());
        c.untaken.pop_front();
        taken(index, u);
    }
}

void World::taken(int index, Untaken& u) {
    // The server has taken in a frame the client sent: its game is as it
    // named it; the exchange a relay that is no answer opened ends a copy's
    // wait from now at the latest.
    Client& c = *clients[size_t(index)];
    if (u.names) {
        // Its game's strangers begin with a burst's allowance.
        if (c.namedByServer.empty()) c.strangersShare = {double(Documented::strangerLane(s)), now};
        if (c.namedByServer != *u.names) c.framesAtNaming = c.framesOut;
        c.namedByServer = *u.names;
        if (!c.namesRead.empty()) c.namesRead.pop_front();
        flagStrangers(index);
        return;
    }
    if (u.kind != SM::relay || u.to == server || !clients[size_t(u.to)]->known) return;
    const auto it = pairs.find({u.to, index});
    Relay* r = it == pairs.end() ? nullptr : it->second.bySerial(u.serial);
    if (!r) return;
    // The copy's wait for an answer to it runs from here at the latest; the
    // server may find it over only at its next sweep.
    if (!answerKind(r->kind))
        if (const auto x = exchanges.find({u.to, index}); x != exchanges.end())
            for (auto e = x->second.open.rbegin(); e != x->second.open.rend() && e->serial >= u.serial; ++e)
                if (e->serial == u.serial) {
                    e->endsAt = now + Wire::answerWaitMs + Documented::sweepMs;
                    e->youngUntil = now + Documented::answerPromptMs + Documented::sweepMs;
                    x->second.youngHoldsUntil = INT64_MIN;
                }
    it->second.note(*r, -1);
    r->taken = true;
    // The server may have taken an answer in later than it read it, when
    // exchanges opened since may have been open for it.
    if (r->cls == own && answerKind(r->kind) && spendsExchange(index, u.to, *r)) r->cls = askedMaybe;
    it->second.note(*r, +1);
}

bool World::spendsExchange(int answerer, int asker, const Relay& r) {
    // An answer may count against the one who asked while one of that
    // one's exchanges still open for its kind holds what it costs, and then
    // spends it: one exchange alone, never several at once. Not only the
    // oldest: the server may have let older ones make room, so its oldest
    // may be a later one here.
    const auto it = exchanges.find({answerer, asker});
    if (it == exchanges.end()) return false;
    Exchanges& x = endExchanges(it->second);
    const bool ack = r.kind == GM::ack;
    size_t& next = ack ? x.nextAck : x.nextReply;
    while (next < x.open.size() && !(ack ? x.open[next].ackDue : x.open[next].replyDue)) ++next;
    const int64_t cost = r.frameBytes - headBytes + upkeep();
    const auto e = std::find_if(x.open.begin() + ptrdiff_t(next), x.open.end(), [&](const Exchange& o) { return (ack ? o.ackDue : o.replyDue) && o.left >= cost; });
    if (e == x.open.end()) return false;
    // The server spends it only where the answer fits within what the asker
    // may ask for; where it may not have, a later answer may have it.
    int64_t asked = 0;
    for (auto p = pairs.lower_bound({asker, INT_MIN}); p != pairs.end() && p->first.first == asker; ++p)
        if (!p->second.orphaned)
            asked += p->second.waiting[askedMaybe].cost() + p->second.waiting[askedSure].cost() + p->second.inShell[askedMaybe] + p->second.inShell[askedSure];
    if (asked + cost > askingMost()) return true;
    e->left -= cost;
    (ack ? e->ackDue : e->replyDue) = false;
    return true;
}

Exchanges& World::endExchanges(Exchanges& x) {
    while (!x.open.empty() && x.open.front().endsAt <= now) {
        x.open.pop_front();
        x.youngHoldsUntil = INT64_MIN;
        x.nextAck -= x.nextAck > 0;
        x.nextReply -= x.nextReply > 0;
    }
    return x;
}

bool World::mayBeStranger(const Client& r, int sender) const {
    // The recipient's game, as the server took it in or may yet, leaves the
    // sender out.
    if (!r.namedByServer.empty() && !r.namedByServer.contains(sender)) return true;
    return std::any_of(r.namesRead.begin(), r.namesRead.end(), [&](const std::set<int>& names) { return !names.empty() && !names.contains(sender); });
}

void World::flagStrangers(int recipient) {
    const Client& r = *clients[size_t(recipient)];
    for (auto it = pairs.lower_bound({recipient, INT_MIN}); it != pairs.end() && it->first.first == recipient; ++it) {
        if (!mayBeStranger(r, it->first.second)) continue;
        for (Relay& relay : it->second.relays) {
            if (!relay.read || relay.mayBeDropped()) continue;
            it->second.note(relay, -1);
            relay.strangers = true;
            it->second.note(relay, +1);
        }
    }
}

void World::addRun(int index, int64_t bytes) {
    Client& r = *clients[size_t(index)];
    r.shellRuns.push_back({r.frameSender, r.frameClass, bytes, r.framesOut});
    if (r.frameSender == server) r.serverInShell += bytes;
    else pairs[{index, r.frameSender}].inShell[r.frameClass] += bytes;
}

void World::written(int index, const QByteArray& bytes) {
    // The server's stream to the client, frame by frame: whom each run of
    // bytes is from, a relay known by the two users its envelope names and
    // the first bytes of it.
    Client& r = *clients[size_t(index)];
    const auto need = [&] {
        if (r.frameHead.size() < headBytes) return qsizetype(headBytes);
        const int64_t n = qFromBigEndian<qint32>(r.frameHead.constData());
        const int kind = Wire::decodeKind(r.frameHead.constData() + Wire::lengthBytes);
        if (kind == SM::relay) return qsizetype(std::min<int64_t>(Wire::lengthBytes + n, headBytes + prefixBytes));
        if (kind == SM::userChanges || kind == SM::userList) return qsizetype(Wire::lengthBytes + n);
        return qsizetype(headBytes);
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
        if (r.frameHead.size() >= Wire::lengthBytes) {
            const int64_t n = qFromBigEndian<qint32>(r.frameHead.constData());
            if (n < Wire::kindBytes || n > Wire::maxFrameLength) return fail(QStringLiteral("the server wrote %1 a frame of length %2").arg(nameOf(index)).arg(n));
        }
        const qsizetype part = std::min<qsizetype>(need() - r.frameHead.size(), bytes.size() - i);
        r.frameHead.append(bytes.constData() + i, part);
        i += part;
        if (r.frameHead.size() < need()) continue;
        const int64_t n = qFromBigEndian<qint32>(r.frameHead.constData());
        const int kind = Wire::decodeKind(r.frameHead.constData() + Wire::lengthBytes);
        ++r.framesOut;
        r.frameSender = server;
        r.frameClass = own;
        if (kind == SM::relay) {
            const QByteArray envelope = r.frameHead.mid(headBytes);
            int sender = server;
            try {
                sender = clientOf(Wire::relayAddress(envelope).sender);
            } catch (const ReadError&) {
            }
            if (sender == server) return fail(QStringLiteral("the server wrote %1 a relay from no user it knows").arg(nameOf(index)));
            const int64_t toldBytes = r.changesFrame == r.framesOut - 1 ? retell(index, sender) : 0;
            wroteRelay(index, sender, Wire::lengthBytes + n, envelope, toldBytes);
            r.frameSender = sender;
        }
        r.changesFrame = -1;
        if (kind == SM::userList || kind == SM::userChanges) {
            r.toldAnew.clear();
            r.changesLines = tellOf(r.toldOf, kind, r.frameHead.mid(headBytes), &r.toldAnew);
            if (kind == SM::userChanges) r.changesFrame = r.framesOut;
        }
        r.frameLeft = Wire::lengthBytes + n - r.frameHead.size();
        addRun(index, r.frameHead.size());
        r.frameHead.truncate(0); // keeps its room for the next head
    }
}

int64_t World::retell(int index, int sender) {
    // The lines that tell a recipient of the users a relay may name go just
    // before it, paid for as the relay is: they are its sender's. In a game
    // they are the stranger's line alone, new to the recipient, and go
    // within the strangers' share with its relay: those bytes. A piece of
    // the list telling of the sender just then looks the same on the line
    // but is the list's, within its own share: the server says which it
    // told it by.
    Client& r = *clients[size_t(index)];
    int64_t bytes = 0;
    for (auto run = r.shellRuns.rbegin(); run != r.shellRuns.rend() && run->frame == r.changesFrame && run->sender == server; ++run) {
        run->sender = sender;
        run->cls = told;
        r.serverInShell -= run->bytes;
        pairs[{index, sender}].inShell[told] += run->bytes;
        bytes += run->bytes;
    }
    return r.changesLines == 1 && r.toldAnew.contains(sender) && policy.toldAheadOf(r.id, clients[size_t(sender)]->id) ? bytes : 0;
}

void World::wroteRelay(int recipient, int sender, int64_t frameBytes, const QByteArray& prefix, int64_t toldBytes) {
    Client& r = *clients[size_t(recipient)];
    const auto it = pairs.find({recipient, sender});
    int64_t serial = -1;
    if (it != pairs.end())
        for (const Relay& relay : it->second.relays) {
            if (!relay.read) break;
            if (relay.frameBytes == frameBytes && relay.prefix == prefix) {
                serial = relay.serial;
                break;
            }
        }
    if (serial < 0)
        return fail(QStringLiteral("the server wrote %1 a relay of %2 bytes from %3 that it had not read, or wrote one twice")
                        .arg(describe(recipient))
                        .arg(frameBytes)
                        .arg(describe(sender)));
    // Written, it was taken in, with all its sender sent before it.
    takeIn(sender, serial);
    if (failed()) return;
    Pair& pair = it->second;
    // Relays go on whole, once and in their sender's order: each passed over
    // was dropped, and only a stranger's to a user in a game may be (or one
    // like it written in its place).
    while (pair.relays.front().serial != serial) {
        const Relay& d = pair.relays.front();
        if (!d.mayBeDropped())
            return fail(QStringLiteral("the server dropped a relay from %1 to %2 (%3 bytes, of kind %4, sent at %5, read by the server at %6) "
                                       "and wrote one sent after it: no rule drops it")
                            .arg(describe(sender), describe(recipient))
                            .arg(d.frameBytes)
                            .arg(d.kind)
                            .arg(at(d.sentAt), at(d.readAt)));
        pair.note(d, -1);
        pair.relays.pop_front();
        ++outcome.relaysDropped;
    }
    ++outcome.relaysWritten;
    r.frameClass = pair.relays.front().cls;
    const int kind = pair.relays.front().kind;
    pair.note(pair.relays.front(), -1);
    pair.relays.pop_front();
    // In the lobby a set-up's messages name other users: the recipient has
    // been told of every user online the sender had been told of.
    // The three are ordered alike: walked side by side, the first the sender
    // knows of that is online and the recipient does not.
    if (const MessageKind* row = messageKind(kind); row && row->bringsPlayer && r.namedByServer.empty() && r.namesRead.empty()) {
        auto online = onlineSince.begin();
        auto toldOf = r.toldOf.begin();
        for (const int known : clients[size_t(sender)]->toldOf) {
            while (online != onlineSince.end() && online->first < known) ++online;
            while (toldOf != r.toldOf.end() && *toldOf < known) ++toldOf;
            if (online != onlineSince.end() && online->first == known && (toldOf == r.toldOf.end() || *toldOf != known))
                return fail(QStringLiteral("the server wrote %1 a message of a set-up from %2, which knows of %3, of whom it has not told %1")
                                .arg(describe(recipient), describe(sender), describe(known)));
        }
    }
    // To a user in a game, a stranger's relay is short, and all strangers'
    // together, with the lines that tell of them, come no faster than their
    // share.
    if (!stranger(r, sender)) return;
    if (frameBytes > Wire::lengthBytes + s.maxStrangerRelay)
        return fail(QStringLiteral("the server wrote %1, in a game, a relay of %2 bytes from %3, not of its game")
                        .arg(nameOf(recipient))
                        .arg(frameBytes)
                        .arg(nameOf(sender)));
    const double burst = double(std::max<int64_t>(Documented::strangerLane(s), Wire::lengthBytes + s.maxStrangerRelay));
    r.strangersShare.held = Wire::grownAllowance(r.strangersShare.held, r.strangersShare.at, now, 1000.0 / double(s.strangerRate), burst);
    r.strangersShare.held -= double(frameBytes + toldBytes);
    if (r.strangersShare.held < -double(Wire::lengthBytes + s.maxStrangerRelay + listLineMost))
        fail(QStringLiteral("strangers' relays to %1, with the lines that tell of them, come faster than their share, %2 bytes past it")
                 .arg(nameOf(recipient))
                 .arg(-r.strangersShare.held));
}

void World::shellTaken(Client& r, int64_t bytes) {
    const int index = byId.at(r.id);
    while (bytes > 0 && !r.shellRuns.empty()) {
        Client::Run& run = r.shellRuns.front();
        const int64_t part = std::min(bytes, run.bytes);
        if (run.sender == server) r.serverInShell -= part;
        else if (const auto it = pairs.find({index, run.sender}); it != pairs.end()) {
            it->second.inShell[run.cls] -= part;
            if (it->second.orphaned && it->second.shell() == 0) pairs.erase(it);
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
        if (c.reader.vanishesAfterMs >= 0 && now - c.connectedAt >= c.reader.vanishesAfterMs) c.line.vanish(now);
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
    c->line = SimLine({p.reader.sendBuffer > 0 ? p.reader.sendBuffer : serverSendBuffer, p.reader.receiveBuffer, p.reader.ackEveryMs, p.reader.tellsOfWindow,
                       p.reader.bufferGrowsTo});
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
    c->line = SimLine({h.reader.sendBuffer > 0 ? h.reader.sendBuffer : serverSendBuffer, h.reader.receiveBuffer, h.reader.ackEveryMs, h.reader.tellsOfWindow,
                       h.reader.bufferGrowsTo});
    if (h.has(HostilePlan::churns)) c->leavesAt = now + h.staysMs;
    // The two of a pair trading the longest relays begin at once.
    c->nextTradeAt = h.tradeAt;
    ofPlan[plan].push_back(int(clients.size()));
    live.push_back(int(clients.size()));
    clients.push_back(std::move(c));
    open(int(clients.size()) - 1);
}

const std::vector<QByteArray>& World::listed(Client& c, bool wantPlayers, bool wantHostiles) const {
    // Worked out again only once its list has changed: a user's server id
    // is known before any list tells of it, and never changes.
    Client::Listed& kept = c.listed[wantPlayers * 2 + wantHostiles];
    if (kept.at == c.listChanges) return kept.ids;
    kept.at = c.listChanges;
    std::vector<QByteArray>& ids = kept.ids;
    ids.clear();
    for (const int who : c.knowsOf) {
        if (who == server || clients[size_t(who)].get() == &c) continue;
        if (clients[size_t(who)]->player ? wantPlayers : wantHostiles) ids.push_back(clients[size_t(who)]->sid);
    }
    return ids;
}

int World::copyToWorkOn(const Client& c) const {
    // A copy in the lobby if one is online, else a player.
    int found = server;
    for (const int who : c.knowsOf) {
        if (who == server || !clients[size_t(who)]->known) continue;
        if (clients[size_t(who)]->has(HostilePlan::copy)) return who;
        if (clients[size_t(who)]->player && found == server) found = who;
    }
    return found;
}

int World::tellOf(std::set<int>& known, int kind, const QByteArray& body, std::set<int>* anew) const {
    // Who is online, as a list or its changes tells it: a user's line is its
    // application, its server id, its name and its title; a leaving is the
    // server id alone. The lines, and those told of anew.
    if (kind == SM::userList) known.clear();
    int lines = 0;
    for (qsizetype at = 0; at < body.size();) {
        qsizetype end = body.indexOf('\n', at);
        if (end < 0) end = body.size();
        const qsizetype first = body.indexOf(',', at);
        ++lines;
        // Each id looked up in place, without a copy of it (as mid() would
        // cut it: to the end, where no comma follows).
        const auto id = [&](qsizetype from, qsizetype to) { return clientOf(QByteArray::fromRawData(body.constData() + from, (to < 0 ? body.size() : to) - from)); };
        if (first < 0 || first > end) known.erase(id(at, end));
        else if (const int who = id(first + 1, body.indexOf(',', first + 1)); known.insert(who).second && anew) anew->insert(who);
        at = end + 1;
    }
    return lines;
}

void World::heardFrom(int index, const QByteArray& senderID) {
    // A recipient is told of a relay's sender ahead of the relay, so that it
    // knows every user it hears from.
    if (!clients[size_t(index)]->knowsOf.contains(clientOf(senderID)))
        fail(QStringLiteral("%1 was sent a relay from %2, of whom no list had told it").arg(describe(index), describe(clientOf(senderID))));
}

void World::readClients() {
    for (const int index : live) {
        Client& c = *clients[size_t(index)];
        if (c.leftOrSeenClosed) continue;
        const bool stopped = c.stopped(now);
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
            // Its envelope's addresses, then the rest passed over.
            const int64_t addresses = std::min<int64_t>(Wire::lengthBytes + n, headBytes + 24);
            if (c.inbox.size() < addresses) return;
            const QByteArray envelope = c.inbox.peek(addresses).mid(headBytes);
            const qsizetype first = envelope.indexOf(','), second = envelope.indexOf(',', first + 1);
            if (first < 0 || second < 0) return fail(QStringLiteral("%1 was sent a relay without its addresses").arg(describe(index)));
            heardFrom(index, envelope.mid(first + 1, second - first - 1));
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
            // Each relay answered at once with a join's reply, within the
            // exchange it lets the answerer answer with, or longer.
            const Wire::RelayEnvelope envelope = Wire::decodeRelayEnvelope(frame.body);
            heardFrom(index, envelope.sender);
            sendRelay(index, envelope.sender, GM::joinReply, std::nullopt, patternKept(pop.hostiles[size_t(c.plan)].answerBytes, c.sentFrames), true);
        }
        return;
    case SM::logInConfirmed:
        c.serverID = Wire::decodeLogInConfirmed(frame.body).serverID;
        break;
    case SM::userList:
    case SM::userChanges:
        // A copy keeps the list as the program does; a hostile, who is
        // online is all it looks at.
        if (c.copy()) {
            if (frame.kind == SM::userList) c.users = Wire::decodeUserList(frame.body);
            else Wire::applyUserChanges(c.users, Wire::decodeUserChanges(frame.body));
        }
        tellOf(c.knowsOf, frame.kind, frame.body);
        c.listAgreesAt = -1;
        ++c.listChanges;
        break;
    case SM::hello:
    case SM::pingReply:
        break;
    default:
        fail(QStringLiteral("%1 was sent a frame of kind %2").arg(QString::fromLatin1(c.name)).arg(frame.kind));
        return;
    }
}

void World::pushFrame(Client& c, const QByteArray& frame, UpFrame f, const QByteArray& more, const QByteArray& rest) {
    // A frame, or its head and what follows it, as they are, uncopied.
    c.up.push(frame);
    c.up.push(more);
    c.up.push(rest);
    c.upPushed += frame.size() + more.size() + rest.size();
    f.end = c.upPushed;
    f.serial = ++c.sentFrames;
    c.upFrames.push_back(std::move(f));
}

void World::spend(Client& c, int64_t bytes) {
    // The server's rate, over what it reads: a burst of the budget, then
    // the rate. The server may stop reading a client whose allowance is
    // short of a chunk, and never reads one past it.
    const double rate = double(s.maxRelayRate);
    c.allowance.held = Wire::grownAllowance(c.allowance.held, c.allowance.at, now, 1000.0 / rate, double(budget)) - double(bytes);
    if (c.allowance.held < double(Documented::readChunk))
        c.rateExcusedUntil = std::max(c.rateExcusedUntil, now + int64_t(std::ceil((double(Documented::readChunk) - c.allowance.held) * 1000 / rate)));
    if (c.allowance.held < -1) fail(QStringLiteral("%1 was read %2 bytes past its rate").arg(QString::fromLatin1(c.name.left(16))).arg(-c.allowance.held));
}

void World::noteRecipient(Client& sender, int to, int64_t frameBytes) {
    Client& r = *clients[size_t(to)];
    if (!r.player) return;
    // The longest relay that may come to a player whole: a stranger's is
    // short once the player has named its game, unless it counts the
    // stranger among its players for a while.
    const bool mayBeStranger = !sender.player && pop.players[size_t(r.plan)].adopts != sender.plan && !r.namedByServer.empty();
    r.longestTo = std::max(r.longestTo, mayBeStranger ? std::min(frameBytes, Wire::lengthBytes + s.maxStrangerRelay) : frameBytes);
}

void World::noteRelay(int from, int to, const QByteArray& envelope, int kind, int64_t frameBytes, bool automatic) {
    // Every relay a plan sends, to whom and in what order, until its fate is
    // known.
    Client& sender = *clients[size_t(from)];
    Relay r;
    r.serial = sender.sentFrames;
    r.kind = kind;
    r.frameBytes = frameBytes;
    r.prefix = envelope.left(prefixBytes);
    r.look = qHash(r.prefix, size_t(frameBytes));
    r.sentAt = now;
    r.automatic = automatic;
    r.overlong = answerKind(kind) && frameBytes > Documented::longestAnswer(s);
    pairs[{to, from}].relays.push_back(std::move(r));
    ++outcome.relaysSent;
}

void World::sendRelay(int from, const QByteArray& to, int kind, std::optional<uint16_t> iteration, const QByteArray& body, bool automatic) {
    Client& sender = *clients[size_t(from)];
    // The envelope's addresses and kind, then the body as it is, uncopied
    // unless a relay between players keeps the whole envelope to know it by.
    const QByteArray address = Wire::encodeRelayEnvelope({to, sender.serverID, kind, iteration, QByteArray()});
    const QByteArray head = Wire::frameHead(SM::relay, address.size() + body.size());
    const int64_t frameBytes = head.size() + address.size() + body.size();
    int recipient = clientOf(to);
    // One that has gone is no one the server knows.
    if (recipient != server && !clients[size_t(recipient)]->known) recipient = server;
    UpFrame f = upFrame(SM::relay, recipient, automatic);
    if (recipient != server) {
        noteRecipient(sender, recipient, frameBytes);
        if (sender.player && clients[size_t(recipient)]->player) {
            std::deque<InFlight>& pair = inFlight[{from, recipient}];
            int64_t laneAhead = 0;
            for (const InFlight& x : pair) laneAhead += x.frameBytes;
            pair.push_back({address + body, now, -1, frameBytes, laneAhead, {from}});
            f.tracked = true;
        }
    }
    if (f.tracked) pushFrame(sender, head, std::move(f), inFlight[{from, recipient}].back().envelope);
    else pushFrame(sender, head, std::move(f), address, body);
    if (recipient != server) noteRelay(from, recipient, address.size() < prefixBytes ? address + body.left(prefixBytes - address.size()) : address, kind, frameBytes, automatic);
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
    heardFrom(index, envelope.sender);
    const int sender = clientOf(envelope.sender);
    const bool fromPlayer = sender != server && ((p.player && (clients[size_t(sender)]->player || sender == p.adopted)) || sender == p.joined);
    // A copy in the lobby that greets chats once each user it hears from.
    if (!p.player && pop.hostiles[size_t(p.plan)].greets && sender != server && p.greeted.insert(sender).second)
        sendRelay(index, envelope.sender, GM::chat, std::nullopt, "welcome");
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
    const bool hosts = (p.player && p.plan == 0 && !p.named) || p.has(HostilePlan::grants);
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
    if (p.player)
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
    // The longest relay there is, to each partner, whatever it waits for.
    if (plan.longestAt >= 0 && now >= plan.longestAt && !p.sentLongest) {
        p.sentLongest = true;
        ++p.iteration;
        for (const auto& [other, id] : p.partnerIDs) {
            const std::optional<uint16_t> iteration = messageKind(GM::revert)->gameAction ? std::optional(Wire::wireIteration(p.iteration)) : std::nullopt;
            const int64_t envelope = Wire::encodeRelayEnvelope({id, p.serverID, GM::revert, iteration, QByteArray()}).size();
            sendGameMessage(index, other, GM::revert, pattern(s.maxRelay - Wire::kindBytes - envelope, random.next()));
        }
        return;
    }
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
        const std::vector<QByteArray>& ids = listed(c, true, false);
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
            sendRelay(index, to.sid, GM::chat, std::nullopt, pattern(1, c.sentFrames));
    }
    if (h.has(HostilePlan::asksMany) && ofPlan.contains(c.plan - 2) && ofPlan.contains(c.plan - 1)) {
        // The answerer and the crowd are the two plans before it.
        const int answerer = ofPlan[c.plan - 2].front();
        const std::vector<int>& crowd = ofPlan[c.plan - 1];
        c.chatCredit = std::min(c.chatCredit + h.asksPerSecond * perStep, double(h.asksPerSecond));
        for (; c.chatCredit >= 1 && c.up.size() < clientSocket && clients[size_t(answerer)]->known && clients[size_t(answerer)]->loggedIn();
             c.chatCredit -= 1) {
            sendRelay(index, clients[size_t(answerer)]->sid, GM::joinRequest, std::nullopt, pattern(1, c.sentFrames));
            const Client& other = *clients[size_t(crowd[size_t(c.askTurn++) % crowd.size()])];
            if (other.known && other.loggedIn()) sendRelay(index, other.sid, GM::chat, std::nullopt, pattern(1, c.sentFrames));
        }
    }
    if (h.has(HostilePlan::trades) && now >= c.nextTradeAt) {
        // The longest relays, many at once, to the other of its pair, who
        // sends as many back.
        c.nextTradeAt += h.tradeEveryMs;
        for (const int other : ofPlan[c.plan]) {
            const Client& to = *clients[size_t(other)];
            if (other == index || !to.known || !to.loggedIn()) continue;
            const int64_t envelope = Wire::encodeRelayEnvelope({to.sid, c.serverID, GM::chat, std::nullopt, QByteArray()}).size();
            for (int n = 0; n < h.tradeCount; ++n) sendRelay(index, to.sid, GM::chat, std::nullopt, pattern(s.maxRelay - Wire::kindBytes - envelope, uint64_t(n)));
            break;
        }
    }
    if (h.has(HostilePlan::chatsGame)) {
        // Short chats to a player once it plays its game.
        const Client& p = *clients[size_t(players[size_t(h.chatsPlayer)])];
        c.chatCredit = std::min(c.chatCredit + h.asksPerSecond * perStep, double(h.asksPerSecond));
        // Worked out only for a chat sent: most steps send none.
        const auto longest = [&] {
            return s.maxStrangerRelay - Wire::kindBytes - Wire::encodeRelayEnvelope({p.sid, c.serverID, GM::chat, std::nullopt, QByteArray()}).size();
        };
        for (; p.named && p.known && c.chatCredit >= 1 && c.up.size() < clientSocket; c.chatCredit -= 1)
            sendRelay(index, p.sid, GM::chat, std::nullopt, pattern(h.longestChats ? longest() : random.in(1, s.maxStrangerRelay - 64), 9));
    }
    if (h.has(HostilePlan::grants)) {
        // Each change grants a power to each user that joined its set-up,
        // asking each for an acknowledgement.
        c.chatCredit = std::min(c.chatCredit + h.asksPerSecond * perStep, 1 + h.asksPerSecond * perStep);
        for (; c.chatCredit >= 1; c.chatCredit -= 1)
            for (const int joiner : c.setUp)
                if (const Client& j = *clients[size_t(joiner)]; j.known && j.loggedIn() && c.up.size() < clientSocket)
                    sendRelay(index, j.sid, GM::countryChoice, std::nullopt, pattern(12, random.next()));
    }
    if (h.has(HostilePlan::joins) && c.joined < 0 && ofPlan.contains(h.banksWith)) {
        const int to = ofPlan[h.banksWith].front();
        if (clients[size_t(to)]->known && clients[size_t(to)]->loggedIn()) {
            sendRelay(index, clients[size_t(to)]->sid, GM::joinRequest, std::nullopt, pattern(random.in(8, 40), 7));
            c.joined = to;
        }
    }
    if (h.has(HostilePlan::banks)) {
        // It asks the copy to join as often as the copy answers one who
        // asks, so that the copy's automatic answers, and a host's grants,
        // come to it; keeps what they may have asked for until its time,
        // and then spends it as fast as it may, as answers of its own.
        const int to = h.banksWith < 0 ? players.front() : ofPlan.contains(h.banksWith) ? ofPlan[h.banksWith].front() : server;
        if (to == server || !clients[size_t(to)]->known || !clients[size_t(to)]->loggedIn()) return;
        const QByteArray& sid = clients[size_t(to)]->sid;
        if (now >= c.nextAskAt) {
            sendRelay(index, sid, GM::joinRequest, std::nullopt, pattern(random.in(8, 40), 7));
            c.nextAskAt = now + EventMgmtTimer::joinAnswerGapDefaultMs;
            c.welcomed = true;
        }
        if (now < h.spendsAt) return;
        c.chatCredit = std::min(c.chatCredit + h.asksPerSecond * perStep, double(h.asksPerSecond));
        for (; c.chatCredit >= 1 && c.up.size() < clientSocket; c.chatCredit -= 1) {
            const bool ack = c.askTurn++ % 2 == 0;
            const int kind = ack ? GM::ack : GM::joinReply;
            const int64_t bare = Wire::encodeRelayEnvelope({sid, c.serverID, kind, std::nullopt, QByteArray()}).size();
            const int64_t body = h.spendsBytes > 0 ? h.spendsBytes - headBytes - bare : h.spendsBytes < 0 ? Documented::exchange - upkeep() - bare : -1;
            if (body >= 0) sendRelay(index, sid, kind, std::nullopt, patternKept(body, 3));
            else sendRelay(index, sid, kind, std::nullopt, ack ? Wire::encodeAckBody({GM::joinRequest, std::nullopt}) : pattern(1, c.sentFrames));
        }
        return;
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
            sendRelay(index, to, GM::chat, std::nullopt, pattern(body, c.sentFrames));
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
    // The players looked up, copied only where others are added to them.
    std::vector<QByteArray> more;
    const bool adds = h.floodsPlan >= 0 || h.floodsHostiles;
    if (adds) more = c.targets;
    if (h.floodsPlan >= 0 && ofPlan.contains(h.floodsPlan))
        if (const Client& victim = *clients[size_t(ofPlan[h.floodsPlan].front())]; victim.known && victim.loggedIn()) more.push_back(victim.sid);
    if (h.floodsHostiles) {
        const std::vector<QByteArray>& others = c.others;
        if (std::find(others.begin(), others.end(), c.victim) == others.end() && !others.empty())
            c.victim = others[size_t(random.in(0, int64_t(others.size()) - 1))];
        if (!others.empty()) more.push_back(c.victim);
    }
    const std::vector<QByteArray>& targets = adds ? more : c.targets;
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
            flood.head = Wire::frameHead(SM::relay, envelope.size() + bodyBytes) + envelope;
            flood.bodyBytes = bodyBytes;
        }
        const int64_t frameBytes = flood.head.size() + flood.bodyBytes;
        if (c.floodCredit < double(frameBytes)) break;
        // Each from the tape at its own letter, so that relays side by side
        // differ.
        const qsizetype letter = qsizetype(c.sentFrames % 26);
        c.floodCredit -= double(frameBytes);
        int recipient = clientOf(to);
        if (recipient != server && !clients[size_t(recipient)]->known) recipient = server;
        c.up.push(flood.head);
        c.up.push(tape(), letter, letter + qsizetype(flood.bodyBytes));
        c.upPushed += frameBytes;
        c.upFrames.push_back(upFrame(SM::relay, recipient));
        c.upFrames.back().end = c.upPushed;
        c.upFrames.back().serial = ++c.sentFrames;
        if (recipient != server) {
            noteRecipient(c, recipient, frameBytes);
            QByteArray& prefix = flood.prefixes[letter];
            if (prefix.isNull())
                prefix = (flood.head.mid(headBytes) + tape().mid(letter, prefixBytes)).left(flood.head.size() - headBytes + flood.bodyBytes).left(prefixBytes);
            noteRelay(index, recipient, prefix, GM::chat, frameBytes, false);
        }
    }
    // What did not fit waits for room, never piling up beyond a frame.
    c.floodCredit = std::min(c.floodCredit, double(longest ? Wire::lengthBytes + s.maxRelay : 64));
}

// ---------------------------------------------------------------- the checks

bool World::keepsFloor(const Client& c) const {
    // What it reads now as TCP lets it take; one that has just begun to keep
    // the floor is given the time to repay what it owed before.
    const int64_t rate = c.line.carries(c.reader.bytesPerSecondAt(now - c.connectedAt));
    if (c.stopped(now) || rate < s.minReadRate) return false;
    if (!c.reader.spedUp(now - c.connectedAt) || c.line.carries(c.reader.bytesPerSecond()) >= s.minReadRate) return true;
    const int64_t owes = s.minReadRate * Documented::owedToSlowMs / 1000 + 2 * c.line.receiveBuffer();
    const int64_t repaidMs = owes * 1000 / std::max<int64_t>(1, rate - s.minReadRate) + 2 * Documented::sweepMs;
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
    const int64_t n = int64_t(f.lanes.size()) + (std::binary_search(f.lanes.begin(), f.lanes.end(), sender) ? 0 : 1) + 1;
    const SimLine::Plan& line = r.line.plans();
    const int64_t ahead = r.longestTo + Documented::servedAhead + line.sendBuffer + r.line.receiveBuffer() + n * (f.frameBytes + f.laneAhead);
    const int64_t readMs = (ahead + Documented::listBurst + Documented::listPiece) * 1000 / std::max<int64_t>(1, r.line.carries(r.reader.bytesPerSecond()) - Documented::listRate(s)) + 1;
    const int64_t slackMs = Documented::sweepMs + r.reader.periodMs + line.ackEveryMs + SimLine::firstProbeMs + 2 * pop.stepMs;
    return f.readAt + readMs + slackMs;
}

// The bound on a user's list telling it of a change of who is online. The
// change waits for the changes near it to go out together; the user may be
// in the middle of a pass, which ends before the pass that tells it begins;
// a pass of every user online and the leavings since goes at the lists'
// share beyond its burst; and ahead of each piece there can be the longest
// relay under way, what the server writes ahead and what the system holds,
// read at the user's slowest pace.
int64_t World::listBound(const Client& c) const {
    const int64_t online = std::max<int64_t>(mostOnline, int64_t(onlineSince.size()));
    const int64_t pass = online * listLineMost + int64_t(leftAt.size()) * leavingLineMost;
    const int64_t ahead = Wire::lengthBytes + s.maxRelay + Documented::servedAhead + Documented::listPiece + c.line.plans().sendBuffer + c.line.receiveBuffer();
    return listCoalescedMostMs + Documented::sweepMs + (2 * pass) * 1000 / Documented::listRate(s) +
           (ahead + 2 * pass) * 1000 / std::max<int64_t>(1, c.slowestRead()) + c.reader.periodMs + c.line.plans().ackEveryMs + SimLine::firstProbeMs +
           3 * pop.stepMs;
}

int64_t World::heldMost(int x) const {
    // The most the server may hold against a client by its own record: a
    // frame begun, at most the room of the whole frame, which the server
    // may take once half of it has come, and a chunk behind it; its reader
    // holds, besides, the frames read whole and not yet taken in, in a
    // buffer that grows by doubling and keeps the frames it has handed out
    // until it grows again: at most twice what it held unhanded. Then its
    // own relays waiting or under way, the answers it asked for, the
    // strangers' share, and, once it reads below the floor, all that waits
    // for it or is under way to it.
    const Client& y = *clients[size_t(x)];
    const bool begun = y.upRead > y.lastWholeEnd && !y.upFrames.empty();
    int64_t held = !begun ? 0 : y.upFrames.front().end - y.lastWholeEnd + Documented::readChunk;
    int64_t pending = y.upRead - y.lastWholeEnd;
    for (const Untaken& u : y.untaken) pending += u.bytes;
    held = std::max(held, 2 * pending + Documented::readChunk);
    const bool reads = keepsFloor(y);
    int64_t asked = 0;
    for (const auto& [key, pair] : pairs) {
        if (key.first == x && !reads) held += pair.shell();
        if (pair.orphaned) continue;
        if (key.second == x)
            for (int k = 0; k < classes; ++k) held += pair.waiting[k].cost() + pair.inShell[k];
        if (key.first == x) {
            asked += pair.waiting[askedMaybe].cost() + pair.waiting[askedSure].cost() + pair.inShell[askedMaybe] + pair.inShell[askedSure];
            if (!reads) held += pair.waiting[own].cost();
        }
    }
    return held + asked + asked / 8 + Documented::strangerLane(s) + Documented::servedAhead;
}

int64_t World::heldLeast(int x) const {
    // What the server surely holds against a client: its frame begun, its
    // own relays waiting for readers that keep the floor in no game, and
    // the answers it surely asked for.
    const Client& y = *clients[size_t(x)];
    const bool begun = y.upRead > y.lastWholeEnd && !y.upFrames.empty();
    int64_t held = begun ? y.upRead - y.lastWholeEnd : 0;
    for (const auto& [key, pair] : pairs) {
        if (pair.orphaned) continue;
        const Client& r = *clients[size_t(key.first)];
        if (key.second == x && keepsFloor(r) && !stranger(r, x) && !r.namedEver) held += pair.sure[own].costLeast() + pair.inShell[own];
        if (key.first == x) held += pair.sure[askedSure].costLeast() + pair.inShell[askedSure];
    }
    return held;
}

int64_t World::inputMost() const {
    // The most the server may hold for what clients send, all together:
    // every reader's frames, every relay waiting or under way, and the room
    // of the exchanges each may keep open (32 bytes each, in a list that
    // grows by doubling).
    int64_t input = 0;
    for (const int i : live) {
        const Client& y = *clients[size_t(i)];
        if (!y.known) continue;
        int64_t pending = y.upRead - y.lastWholeEnd;
        for (const Untaken& u : y.untaken) pending += u.bytes;
        const bool begun = y.upRead > y.lastWholeEnd && !y.upFrames.empty();
        input += std::max(begun ? y.upFrames.front().end - y.lastWholeEnd : 0, 2 * pending) + Documented::readChunk;
        input += 2 * 32 * (Documented::askingMost(s) / Documented::exchange + 1) + Documented::strangerLane(s);
    }
    for (const auto& [key, pair] : pairs) {
        if (!clients[size_t(key.first)]->known) continue;
        input += pair.shell();
        for (int k = 0; k < classes; ++k) input += pair.waiting[k].cost();
    }
    return input + input / 8;
}

int64_t World::waitingForMost(int index) const {
    // The most that may wait for a client or be under way to it: the
    // server's own messages, every relay to it, and the strangers' share.
    const Client& c = *clients[size_t(index)];
    int64_t most = c.serverInShell + Documented::strangerLane(s) + Documented::servedAhead + Wire::lengthBytes + s.maxStrangerRelay + listLineMost;
    for (auto it = pairs.lower_bound({index, INT_MIN}); it != pairs.end() && it->first.first == index; ++it) {
        most += it->second.shell();
        for (int k = 0; k < classes; ++k) most += it->second.waiting[k].cost();
    }
    return most + most / 8;
}

void World::judgeClose(int index, const QString& why, bool evicted) {
    // A client is closed only for what its own record shows it did: it gave
    // way to a newcomer, or did not log in by the deadline, before it logged
    // in; it read below the floor, or not at all, and took nothing for the
    // stall's time, or answered nothing for the silence's, or had more wait
    // for it than its cap; it asked for more than may wait for it; or, with
    // the server's memory for clients past its cap, it was among those
    // holding most. The server's line saying why is reported, never taken
    // as the reason.
    const Client& c = *clients[size_t(index)];
    const auto who = [&] { return describe(index); };
    if (c.player) return fail(QStringLiteral("player %1 was closed: %2").arg(QString::fromLatin1(c.name), why));
    if (evicted || !c.loggedIn()) {
        if (c.loggedIn()) return fail(QStringLiteral("%1 gave way to a newcomer once logged in: %2").arg(who(), why));
        if (evicted || now - c.connectedAt >= s.logInDeadlineMs) return;
    }
    const bool reads = keepsFloor(c);
    const int64_t tookAt = std::max(c.line.acknowledgedAt(), c.connectedAt);
    bool pressed = false;
    for (auto it = pairs.lower_bound({index, INT_MIN}); it != pairs.end() && it->first.first == index && !pressed; ++it)
        pressed = it->second.pending();
    if (!reads) {
        const bool stalled = pressed && now - tookAt >= Documented::stallMs;
        const bool silent = c.line.firstUnanswered() >= 0 && now - c.line.firstUnanswered() >= Documented::graceMs &&
                            now - c.line.answeredAt() >= Documented::silenceMs;
        if (stalled || silent || waitingForMost(index) > s.maxOutput) return;
        int64_t output = 0;
        for (const int i : live)
            if (clients[size_t(i)]->known) output += clients[size_t(i)]->serverInShell;
        for (const auto& [key, pair] : pairs) output += pair.inShell[told];
        if (c.serverInShell > 0 && output > s.maxTotalOutput) return;
    }
    if (mayCountAgainst(index) > s.maxOutput) return;
    const int64_t input = inputMost();
    if (input > s.maxTotalInput) {
        const int64_t most = heldMost(index);
        int largest = server;
        int64_t theirs = 0;
        for (const int other : live)
            if (other != index && clients[size_t(other)]->known)
                if (const int64_t held = heldLeast(other); held > theirs) {
                    largest = other;
                    theirs = held;
                }
        if (theirs <= most) return;
        return fail(QStringLiteral("%1 was closed for memory (%2) holding at most %3, where %4 held %5")
                        .arg(who(), why)
                        .arg(most)
                        .arg(nameOf(largest))
                        .arg(theirs));
    }
    fail(QStringLiteral("%1 was closed (%2) for nothing it did: it %3, took nothing for %4, answered nothing for %5, "
                        "%6 may wait for it, and the server holds at most %7 for clients")
             .arg(who(), why, reads ? QStringLiteral("reads at the floor") : QStringLiteral("reads below the floor"), at(now - tookAt),
                  at(now - c.line.answeredAt()))
             .arg(waitingForMost(index))
             .arg(input));
}

int64_t World::mayCountAgainst(int index) const {
    // What may count against a user while it reads: the server's own
    // messages, the lines that told it of senders ahead of their relays,
    // the answers it may have asked for, and the strangers' share with one
    // of their relays and the line telling of its sender.
    int64_t toldTo = 0, asked = 0;
    for (auto it = pairs.lower_bound({index, INT_MIN}); it != pairs.end() && it->first.first == index; ++it) {
        const Pair& pair = it->second;
        toldTo += pair.inShell[told];
        if (!pair.orphaned) asked += pair.waiting[askedMaybe].cost() + pair.waiting[askedSure].cost() + pair.inShell[askedMaybe] + pair.inShell[askedSure];
    }
    return mayCountAgainst(*clients[size_t(index)], toldTo, asked);
}

int64_t World::mayCountAgainst(const Client& c, int64_t toldTo, int64_t asked) const {
    // The answers: no more than what it may ask for.
    const int64_t most = c.serverInShell + Documented::strangerLane(s) + Documented::servedAhead + Wire::lengthBytes + s.maxStrangerRelay + listLineMost + toldTo +
                         std::min(asked, askingMost());
    return most + most / 8;
}

int64_t World::youngExchanges(Exchanges& x) const {
    // A count holds until the first young one it counted grows old: counted
    // again only then or once they change, not every step.
    if (now >= x.youngHoldsUntil) {
        x.young = 0;
        x.youngHoldsUntil = INT64_MAX;
        for (const Exchange& e : x.open)
            if (e.youngUntil > now) {
                ++x.young;
                x.youngHoldsUntil = std::min(x.youngHoldsUntil, e.youngUntil);
            }
    }
    return x.young;
}

bool World::keepsFloorThisRound(Client& c) {
    if (c.keepsFloorAt != checkRound) {
        c.keepsFloorAt = checkRound;
        c.keepsFloorNow = keepsFloor(c);
    }
    return c.keepsFloorNow;
}

std::pair<int64_t, int64_t> World::surelyHeld(int index) {
    int64_t ownLeast = 0, askedLeast = 0;
    for (const auto& [key, pair] : pairs) {
        if (pair.orphaned || pair.idle()) continue;
        Client& r = *clients[size_t(key.first)];
        if (key.second == index && holdsForSenders(r) && !stranger(r, index)) ownLeast += pair.sure[own].costLeast() + pair.inShell[own];
        if (key.first == index) askedLeast += pair.sure[askedSure].costLeast() + pair.inShell[askedSure];
    }
    return {ownLeast, askedLeast};
}

void World::checkClients() {
    // Every user, hostile or not, against the rule: held back only for its
    // own bytes beyond its budget, the answers it asked for reaching it, or
    // its rate; judged only for what it does not read itself; and where its
    // plan breaks a limit, the consequence comes within a bound.
    const int64_t margin = this->margin();
    ++checkRound;
    for (const int i : live) {
        Client& c = *clients[size_t(i)];
        c.ownMost = c.ownLeast = c.askedMost = c.askedLeast = c.waitingFor = c.underWayTo = c.pressing = c.waitingSure = c.toldTo = c.exchangesMost = 0;
    }
    heldForClients = toldOut = 0;
    for (auto& [key, x] : exchanges)
        clients[size_t(key.second)]->exchangesMost += youngExchanges(endExchanges(x));
    for (const auto& [key, pair] : pairs) {
        if (pair.idle()) continue;
        const auto [ri, si] = key;
        Client& r = *clients[size_t(ri)];
        Client& sender = *clients[size_t(si)];
        r.underWayTo += pair.shell();
        if (!r.namedEver) r.pressing += pair.shell();
        r.toldTo += pair.inShell[told];
        // For checkAccounts, in the same pass.
        if (r.known) {
            heldForClients += pair.shell() - pair.inShell[told];
            toldOut += pair.inShell[told];
            if (!pair.orphaned)
                for (int k = 0; k < classes; ++k) heldForClients += pair.sure[k].costLeast();
        }
        if (pair.orphaned) continue;
        for (int k = 0; k < classes; ++k) r.waitingSure += pair.sure[k].count;
        sender.ownMost += pair.waiting[own].cost() + pair.waiting[askedMaybe].cost() + pair.inShell[own] + pair.inShell[askedMaybe] + pair.inShell[told];
        if (holdsForSenders(r) && !stranger(r, si))
            sender.ownLeast += pair.sure[own].costLeast() + pair.inShell[own];
        r.askedMost += pair.waiting[askedMaybe].cost() + pair.waiting[askedSure].cost() + pair.inShell[askedMaybe] + pair.inShell[askedSure];
        r.askedLeast += pair.sure[askedSure].costLeast() + pair.inShell[askedSure];
        r.waitingFor += pair.sure[own].costLeast() + pair.inShell[own] + pair.sure[askedSure].costLeast() + pair.inShell[askedSure];
    }
    for (const int i : live) {
        Client& c = *clients[size_t(i)];
        if (!c.known) continue;
        const auto who = [&] { return describe(i); };
        // Strangers' relays press a user in a game neither for its slowness
        // nor for its stall: of what is under way to it, only what was
        // written since its game last changed, from its game's players.
        if (c.namedEver)
            for (const Client::Run& run : c.shellRuns)
                if (run.sender != server && run.frame > c.framesAtNaming && !stranger(c, run.sender) && !mayBeStranger(c, run.sender) &&
                    pairs.contains({i, run.sender}) && !pairs.at({i, run.sender}).orphaned)
                    c.pressing += run.bytes;
        const bool keeps = keepsFloorThisRound(c);
        if (keeps) c.belowFloorSince = -1;
        else if (c.belowFloorSince < 0) c.belowFloorSince = now;
        // While it keeps the floor, only what it asked for counts against it,
        // whatever the server makes of its reading: the pass over the pairs
        // above summed it (mayCountAgainst). Below the floor it is excused
        // only once it has read less than the floor for the time after which
        // a reader may be judged slow.
        if (keeps || now - c.belowFloorSince < Documented::owedToSlowMs) {
            const int64_t mayOwe = mayCountAgainst(c, c.toldTo, c.askedMost);
            if (policy.owed(c.id) > mayOwe)
                return fail(QStringLiteral("the server counts %1 against %2, which %3, where what it asked for comes to at most %4")
                                .arg(policy.owed(c.id))
                                .arg(who(), keeps ? QStringLiteral("reads at the floor") : QStringLiteral("has read below the floor only since ") + at(c.belowFloorSince))
                                .arg(mayOwe));
        }
        if (c.ownMost >= budget - margin || c.askedMost + c.exchangesMost * Documented::exchange >= askingMost() - margin) c.budgetExcusedAt = now;
        // Held back, as the shell sees it: the server gave it nothing to read
        // while its bytes waited in its socket, and has not said to read on.
        // Its own record must excuse a hold that lasts beyond a few steps.
        if (c.awaitingResume && now - c.heldSince > 3 * pop.stepMs && !mayBeHeld(c))
            return fail(QStringLiteral("%1 is told to wait since %2 with its own relays at %3 and the answers it asked for at %4 of its budget of %5, "
                                       "within its rate (the server counts %6 its own)")
                            .arg(who(), at(c.heldSince))
                            .arg(c.ownMost)
                            .arg(c.askedMost)
                            .arg(budget)
                            .arg(policy.own(c.id)));
        // A reader that takes less than the floor, with relays waiting beyond
        // its line (under way, or at the server) all the while, is judged;
        // one that takes nothing is dropped once the floor has had the time
        // to read what it took ahead.
        if (c.pressing == 0 && c.waitingSure == 0) c.pressedSince = -1;
        else if (c.pressedSince < 0) c.pressedSince = now;
        if (c.pressedSince < 0) continue;
        // The server sees it took something, or a probe unanswered, at its
        // next sweep, and judges it at a sweep.
        const int64_t slackMs = 2 * Documented::sweepMs + 3 * pop.stepMs;
        if (c.line.gone() && c.line.firstUnanswered() >= 0) {
            // Whatever it read before: once what waits for it has been
            // resent, or its window probed, the grace long, and it has
            // answered nothing for the silence's time, it is freed.
            const int64_t by = std::max(c.line.answeredAt() + Documented::silenceMs, c.line.firstUnanswered() + Documented::graceMs) + slackMs;
            if (now > by)
                return fail(QStringLiteral("%1 vanished, has answered nothing since %2 and nothing of what was resent or probed since %3, and is still here")
                                .arg(who(), at(c.line.answeredAt()), at(c.line.firstUnanswered())));
        }
        if (c.stopped(now)) {
            const int64_t since = std::max({c.pressedSince, c.lastTakenAt, c.line.acknowledgedAt(), c.connectedAt + c.reader.stopsAfterMs});
            // Its receive buffer, whatever it read through it, explains the
            // floor's time to read it.
            const int64_t bufferMs = c.line.receiveBuffer() * 1000 / s.minReadRate;
            if (now > since + Documented::stallMs + bufferMs + slackMs)
                return fail(QStringLiteral("%1 has taken nothing since %2 with relays waiting, its receive buffer %3, and is still here")
                                .arg(who(), at(since))
                                .arg(c.line.receiveBuffer()));
        } else if (const int64_t r = c.line.carries(c.reader.bytesPerSecondAt(now - c.connectedAt)); r < s.minReadRate) {
            // One that reads below the floor with relays waiting beyond its
            // line all the while owes the floor, beyond what its buffer took,
            // more than the floor's worth over the time a reader is given to
            // take anything: it is judged slow by then. What waits for it
            // counts against it, no longer against its senders, and once that
            // passes its cap it goes. (One that stops goes for its stall.)
            const int64_t owes = s.minReadRate * Documented::owedToSlowMs / 1000 + 2 * c.line.receiveBuffer();
            const int64_t since = std::max(c.pressedSince, c.belowFloorSince);
            if (now <= since + owes * 1000 / (s.minReadRate - r) + slackMs) continue;
            if (policy.owed(c.id) < c.waitingFor)
                return fail(QStringLiteral("%1 reads below the floor with relays waiting since %2, and the server counts %3 against it, "
                                           "less than the %4 others' relays and the answers it asked for hold: the rest is still its senders'")
                                .arg(who(), at(since))
                                .arg(policy.owed(c.id))
                                .arg(c.waitingFor));
            if (c.waitingFor > s.maxOutput + s.maxRelay)
                return fail(QStringLiteral("%1 reads below the floor with relays waiting since %2, %3 waiting for it, past its cap of %4, and is kept")
                                .arg(who(), at(since))
                                .arg(c.waitingFor)
                                .arg(s.maxOutput));
        }
    }
}

void World::checkAccounts() {
    // The memory the server counts for what clients send is at least what
    // the simulation knows it holds (frames begun, relays it surely holds
    // waiting, relays under way); its own output in all is what the
    // simulation has seen it write and not yet seen taken, give or take the
    // lines just before a relay, which may tell of its sender (paid for as
    // the relay is) or be a list's.
    // What the pairs hold, checkClients summed as it went over them.
    int64_t input = heldForClients, output = 0;
    for (const int i : live) {
        const Client& c = *clients[size_t(i)];
        if (!c.known) continue;
        input += c.upRead - c.lastWholeEnd;
        output += c.serverInShell;
    }
    if (policy.totalInput() < input)
        return fail(QStringLiteral("the server counts %1 bytes held for what clients send, where it holds at least %2").arg(policy.totalInput()).arg(input));
    if (input > s.maxTotalInput + s.maxRelay + Documented::readChunk)
        return fail(QStringLiteral("the server holds at least %1 bytes of what clients send, over its cap of %2").arg(input).arg(s.maxTotalInput));
    if (policy.totalOutput() < output || policy.totalOutput() > output + toldOut)
        return fail(QStringLiteral("the server counts %1 bytes of its own output, where it has written %2 and not had them taken (%3 more that may be)")
                        .arg(policy.totalOutput())
                        .arg(output)
                        .arg(toldOut));
    outputOverSteps = output > s.maxTotalOutput ? outputOverSteps + 1 : 0;
    if (outputOverSteps > 2) fail(QStringLiteral("the server's own output holds %1 bytes, over its cap of %2").arg(output).arg(s.maxTotalOutput));
}

void World::checkLogIns() {
    // A connection logs in by its deadline or is closed at it; a log-in held
    // for its address's turn is let in once the address may log in again.
    std::map<QString, int64_t> heldSince; // by group: the earliest log-in waiting
    for (const int i : live) {
        const Client& c = *clients[size_t(i)];
        if (!c.known || !policy.serverID(c.id).isEmpty()) continue;
        if (now > c.connectedAt + s.logInDeadlineMs + 2 * pop.stepMs)
            return fail(QStringLiteral("%1 is still here without a log-in, past its deadline at %2").arg(describe(i), at(c.connectedAt + s.logInDeadlineMs)));
        if (c.logInReadAt < 0) continue;
        const auto [it, fresh] = heldSince.try_emplace(c.group, c.logInReadAt);
        if (!fresh) it->second = std::min(it->second, c.logInReadAt);
    }
    for (const auto& [group, since] : heldSince) {
        const LogIns& g = logIns.at(group);
        const double msPer = 60'000.0 / s.logInsPerMinute;
        const int64_t turn = std::max(since, g.tokens >= 1 ? g.at : g.at + int64_t(std::ceil((1 - g.tokens) * msPer)));
        if (now > turn + 2 * pop.stepMs + 2)
            return fail(QStringLiteral("a log-in from %1, waiting since %2, is not let in, though its address may log in again since %3")
                            .arg(group, at(since), at(turn)));
    }
}

void World::checkLists(bool settledOnly, bool* settled) {
    // Every user's list comes to who is online: a user online long enough
    // is in it, one gone long enough is not, each within the user's bound.
    // With settledOnly, whether the lists of all that keep the floor are
    // as who is online now.
    for (const int i : live) {
        Client& c = *clients[size_t(i)];
        if (!c.known || c.serverID.isEmpty() || c.stopped(now)) continue;
        // A list that agreed with who is online, neither changed since,
        // still does.
        if (c.listAgreesAt == onlineChanges) continue;
        bool agrees = true;
        const int64_t bound = listBound(c);
        const bool keeps = keepsFloor(c);
        auto online = onlineSince.begin();
        auto known = c.knowsOf.begin();
        while (online != onlineSince.end() || known != c.knowsOf.end()) {
            const bool missing = known == c.knowsOf.end() || (online != onlineSince.end() && online->first < *known);
            const bool gone = !missing && (online == onlineSince.end() || *known < online->first);
            if (!missing && !gone) {
                ++online;
                ++known;
                continue;
            }
            agrees = false;
            if (settled && keeps) *settled = false;
            const int who = missing ? online->first : *known;
            const auto left = leftAt.find(who);
            const int64_t since = missing ? online->second : left == leftAt.end() ? 0 : left->second;
            const int64_t by = std::max(since, c.confirmedAt) + bound;
            if (!settledOnly && now > by)
                return fail(missing ? QStringLiteral("%1 has not been told of %2, online since %3, by %4").arg(describe(i), describe(who), at(since), at(by))
                                    : QStringLiteral("%1 still lists %2, gone since %3, past %4").arg(describe(i), describe(who), at(since), at(by)));
            if (missing) ++online;
            else ++known;
        }
        if (agrees) c.listAgreesAt = onlineChanges;
    }
}

void World::check() {
    for (const auto& [pair, relays] : inFlight)
        for (const InFlight& f : relays)
            if (const int64_t deadline = deadlineOf(f, pair.first, *clients[size_t(pair.second)]); now > deadline)
                return fail(QStringLiteral("a relay from %1 to %2 (%3 bytes, sent at %4, read by the server at %5) has not come by its bound, %6")
                                .arg(nameOf(pair.first), nameOf(pair.second))
                                .arg(f.frameBytes)
                                .arg(at(f.sentAt), at(f.readAt), at(deadline)));
    // Every connection ever given, the server has as the simulation does.
    // Each connection known is here: then, with as many as the server has,
    // it has no other, and the ids long gone need no look. Otherwise every
    // id in order, for the first that is not as it should be.
    int64_t known = 0;
    bool asKnown = true;
    for (const int i : live) {
        const Client& c = *clients[size_t(i)];
        if (!c.known) continue;
        ++known;
        asKnown = asKnown && policy.unsent(c.id) == c.shell.size() && policy.has(c.id);
    }
    if (!asKnown || known != policy.connections())
        for (const auto& [id, index] : byId) {
            const Client& c = *clients[size_t(index)];
            if (c.known && policy.unsent(id) != c.shell.size())
                return fail(QStringLiteral("the server counts %1 bytes unsent to connection %2, which holds %3").arg(policy.unsent(id)).arg(id).arg(c.shell.size()));
            if (c.known != policy.has(id)) return fail(QStringLiteral("the server %1 connection %2").arg(c.known ? "forgot" : "still has").arg(id));
        }
    checkClients();
    if (!failed()) checkAccounts();
    if (!failed()) checkLogIns();
    if (!failed() && now >= nextListCheckAt) {
        nextListCheckAt = now + listCheckEveryMs;
        checkLists(false, nullptr);
    }
}

bool World::relaysSettled(QString* lost) const {
    // Every relay not yet written is a stranger's to a user in a game, which
    // the rule may drop; or on its way: its recipient still has something to
    // take, or its sender is not read (what it sent waits in its socket).
    for (const auto& [key, pair] : pairs) {
        if (pair.orphaned || pair.relays.empty()) continue;
        const Client& r = *clients[size_t(key.first)];
        const Client& sender = *clients[size_t(key.second)];
        if (!r.shell.empty() || !r.line.empty() || mayBeHeld(sender) || sender.awaitingResume) continue;
        for (const Relay& relay : pair.relays) {
            if (relay.mayBeDropped()) continue;
            if (lost)
                *lost = QStringLiteral("a relay from %1 to %2 (%3 bytes, of kind %4, sent at %5, read by the server at %6) never came, "
                                       "and its recipient has nothing more on its way")
                            .arg(describe(key.second), describe(key.first))
                            .arg(relay.frameBytes)
                            .arg(relay.kind)
                            .arg(at(relay.sentAt), relay.readAt < 0 ? QStringLiteral("no time") : at(relay.readAt));
            return false;
        }
    }
    return true;
}

void World::everyoneLeaves() {
    // Once every user has gone, the server holds nothing for anyone.
    for (const int i : std::vector<int>(live)) {
        Client& c = *clients[size_t(i)];
        if (c.known) leave(c);
        if (failed()) return;
    }
    if (policy.totalInput() != 0 || policy.totalOutput() != 0 || policy.connections() != 0)
        fail(QStringLiteral("every user has gone, and the server still counts %1 bytes of what they sent and %2 of its own output, for %3 connections")
                 .arg(policy.totalInput())
                 .arg(policy.totalOutput())
                 .arg(policy.connections()));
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
        const bool readOn = !mayBeHeld(sender);
        const int to = key.second; // a structured binding no lambda may capture
        const int64_t unread = std::count_if(sender.upFrames.begin(), sender.upFrames.end(), [&](const UpFrame& f) { return f.tracked && f.to == to; });
        int64_t position = 0;
        for (InFlight& f : relays) {
            const bool readWhole = position++ < int64_t(relays.size()) - unread;
            if (f.readAt < 0 && readWhole && readOn) f.readAt = now;
            if (f.readAt >= 0 && !std::includes(f.lanes.begin(), f.lanes.end(), pending.begin(), pending.end())) {
                std::vector<int> both;
                std::set_union(f.lanes.begin(), f.lanes.end(), pending.begin(), pending.end(), std::back_inserter(both));
                f.lanes = std::move(both);
            }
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
        if (!failed()) check();
        if (failed()) break;
        // A sender that by its own record may not be held has had all it
        // sent taken in; a relay between players waits from then.
        for (size_t n = 0; n < live.size() && !failed(); ++n)
            if (const Client& c = *clients[size_t(live[n])]; c.known && !c.untaken.empty() && !mayBeHeld(c)) takeIn(live[n], INT64_MAX);
        noteLanes();
        if (failed()) break;
        std::erase_if(live, [&](int i) { return clients[size_t(i)]->leftOrSeenClosed && !clients[size_t(i)]->known; });
        if (now < pop.activeMs) continue;
        // Once no one starts anything new, every relay between players
        // arrives, each within its bound; every list comes to who is
        // online; a reader's slow spell ends; and every other relay has come
        // or is on its way, unless the rule for strangers dropped it.
        bool drained = std::all_of(inFlight.begin(), inFlight.end(), [](const auto& pair) { return pair.second.empty(); }) &&
                       std::all_of(players.begin(), players.end(), [&](int i) { return clients[size_t(i)]->named; });
        drained = drained && std::all_of(live.begin(), live.end(), [&](int i) {
                      const Client& c = *clients[size_t(i)];
                      return !c.known || c.reader.slowsAfterMs < 0 || (now - c.connectedAt >= c.reader.slowsUntilMs && c.line.empty());
                  });
        if (drained) checkLists(true, &drained);
        QString lost;
        if (drained) drained = relaysSettled(&lost);
        if (drained) {
            outcome.endedAt = now;
            everyoneLeaves();
            break;
        }
        if (now > pop.activeMs + drainMostMs) {
            if (std::any_of(inFlight.begin(), inFlight.end(), [](const auto& pair) { return !pair.second.empty(); }))
                fail(QStringLiteral("relays between players are still on their way"));
            else if (!relaysSettled(&lost)) fail(lost);
            else fail(QStringLiteral("the lists have not come to who is online, or a reader has not read all it was sent"));
        }
    }
    return outcome;
}

} // namespace

SimOutcome RelaySimulation::run(const Population& population, bool holdStrangersAtFullLane) {
    World world(population, holdStrangersAtFullLane);
    return world.run();
}
