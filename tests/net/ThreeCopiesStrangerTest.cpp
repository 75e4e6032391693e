// What users outside a launched game can do to it, on three copies: join
// requests sent a few a second, or as fast as loopback takes them, by a
// stranger who reads its answers or reads nothing; floods of chats, join
// requests and over-long chats at two players at once; a crowd of strangers
// chatting from several addresses; a user who reads nothing asking the
// players to join while its strangers' lane is full. Every phase the host
// enters reaches every copy as it would with no stranger about, the
// player's clicks and chat answers go through, no copy is dropped or shows
// an alert, and the copies the strangers write to keep their memory.
//
// BRIMHOLT_FULL_SCALE=1 runs the floods and the crowd at full length (60 s,
// 30 s, 100 strangers for 60 s), and the user who reads nothing with 60 s of
// play after each request and 20 users answering it, by hand; the floods'
// and the crowd's figures are in docs/PROTOCOL.md.
#include "net/ThreeCopies.h"

#include "RelayPolicy.h"
#include "core/GameMessages.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/Phases.h"
#include "mapwindow/mapWindow.h"
#include "net/ServerLink.h"
#include "widgets/CustomButton.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTimer>
#include <map>

namespace {

bool fullScale() { return qEnvironmentVariableIntValue("BRIMHOLT_FULL_SCALE") != 0; }

// How long each rate or way of reading is kept up. The flaw this guards
// against (a stranger's requests queued ahead of the game's messages) shows
// within seconds: at 3 a second the game's messages fell behind by half a
// second every second.
constexpr int spellMs = 10000;
// The most a phase entered on one copy may take to reach another (compared
// by the system's wall clock), a click to be taken, or a chat to be
// answered: half the 2 s the players expect. A phase held behind a flood,
// or behind a player the server no longer reads, passes it at once; load
// alone stays far below it (the figures each test prints: at most about
// 0.1 s, even with three of these tests at once on two cores kept busy).
constexpr qint64 reachMs = 1000;
// What a copy's memory may grow by under a flood.
constexpr qint64 mostGrowthKiB = 64 * 1024;

// A copy's resident memory, in KiB; a figure that cannot be read fails the
// test, never passes it with nothing measured.
std::optional<qint64> residentKiB(qint64 pid) {
    const std::optional<qint64> kiB = processStatusKiB(pid, "VmRSS:");
    if (!kiB) ADD_FAILURE() << "the memory of process " << pid << " could not be read from /proc";
    return kiB;
}
std::optional<qint64> residentKiB(const QProcess& copy) { return residentKiB(copy.processId()); }

// A user who plays no part in the game, logged in on a connection of its own
// (from the loopback address given).
struct Stranger {
    Stranger(uint16_t port, const QByteArray& name, const QString& from = QString()) : client(port, from) {
        id = client.logIn(name);
    }
    // One game message to the user, as a copy writes it.
    QByteArray relay(const QString& to, int kind, const QByteArray& body) const {
        return Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({to.toLatin1(), id, kind, std::nullopt, body}));
    }
    QByteArray joinRequest(const QString& to) const { return relay(to, GM::joinRequest, "1"); }
    // From now on it takes nothing of what it is sent.
    void stopReading() {
        QObject::disconnect(&client.socket, &QTcpSocket::readyRead, nullptr, nullptr);
        client.socket.setReadBufferSize(1);
    }
    BareClient client;
    QByteArray id;
};

// A stranger writing one kind of message to a user as fast as loopback takes
// them: its connection always has a megabyte on its way. One the server drops
// is replaced by another.
class Flood {
public:
    Flood(uint16_t port, QByteArray name, QString to, int kind, QByteArray body, bool reading = true)
        : port(port), name(std::move(name)), to(std::move(to)), kind(kind), body(std::move(body)), reading(reading) {
        QObject::connect(&timer, &QTimer::timeout, [this] { write(); });
        // Every millisecond: the stranger's own copy takes no more of the
        // processors than its writing needs.
        timer.start(1);
    }
    qint64 written = 0;
    int strangers = 0;

private:
    void write() {
        if (!stranger || !stranger->client.connected()) {
            stranger = std::make_unique<Stranger>(port, name + QByteArray::number(++strangers));
            if (stranger->id.isEmpty()) return;
            if (!reading) stranger->stopReading();
            const QByteArray one = stranger->relay(to, kind, body);
            batch = one.repeated(std::max<qsizetype>(1, 64 * 1024 / one.size()));
        }
        while (stranger->client.connected() && stranger->client.socket.bytesToWrite() < 1024 * 1024) {
            stranger->client.socket.write(batch);
            written += batch.size();
        }
    }
    uint16_t port;
    QByteArray name;
    QString to;
    int kind;
    QByteArray body;
    bool reading;
    std::unique_ptr<Stranger> stranger;
    QByteArray batch;
    QTimer timer;
};

// A user who has made every other user a stranger to itself and reads
// nothing. It names one user as the only other player of a game of its own,
// so the server takes for it from anyone else only what fits its strangers'
// lane; then it stops reading and sends pings by the hundred thousand: the
// server's answers back up in front of all else for it, so nothing in the
// lane goes out to it, and what does not fit there is dropped.
class Sink {
public:
    Sink(uint16_t port, const QByteArray& partner) : user(port, "Xavier", QStringLiteral("127.0.0.2")) {
        if (user.id.isEmpty()) return;
        user.client.sendFrame(SM::gamePlayers, Wire::encodeGamePlayers({partner}));
        user.stopReading();
        user.client.sendRaw(Wire::encodeFrame(SM::ping, QByteArray()).repeated(pings));
    }
    static constexpr int pings = 300'000;

    // What had waited for it, once it reads again: how many of the pings'
    // answers came before the first relay, and the relays by sender.
    struct Backlog {
        qint64 answersFirst = 0, answers = 0;
        std::map<QByteArray, int> relaysFrom;
        int relaysOf(const QString& sender) const {
            const auto it = relaysFrom.find(sender.toLatin1());
            return it == relaysFrom.end() ? 0 : it->second;
        }
    };
    Backlog readAgain() {
        Backlog got;
        Wire::FrameReader reader;
        QTcpSocket& socket = user.client.socket;
        socket.setReadBufferSize(0);
        qint64 bytes = 0;
        // Until every ping is answered and the lane, served at the
        // strangers' rate, has had time to empty.
        QElapsedTimer quiet;
        quiet.start();
        waitWhileMoving(
            [&] {
                if (socket.bytesAvailable() > 0) quiet.restart();
                const QByteArray in = socket.readAll();
                bytes += in.size();
                reader.append(in);
                while (const std::optional<Wire::Frame> frame = reader.next()) {
                    if (frame->kind == SM::pingReply) {
                        ++got.answers;
                        if (got.relaysFrom.empty()) ++got.answersFirst;
                    } else if (frame->kind == SM::relay) {
                        ++got.relaysFrom[Wire::relayAddress(frame->body).sender];
                    }
                }
                return got.answers == pings && quiet.elapsed() > 3000;
            },
            [&] { return bytes; });
        return got;
    }
    Stranger user;
};

// A user in the lobby who answers a join request as a copy does: it
// acknowledges it at once and refuses it.
class Lobbyist {
public:
    Lobbyist(uint16_t port, const QByteArray& name, const QString& from) : user(port, name, from) {
        user.client.autoAck = true;
        // After the client's own reading, which acknowledges.
        QObject::connect(&user.client.socket, &QTcpSocket::readyRead, [this] {
            QList<Wire::Frame>& frames = user.client.frames;
            for (qsizetype i = 0; i < frames.size();) {
                if (frames[i].kind != SM::relay) {
                    ++i;
                    continue;
                }
                const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(frames.takeAt(i).body);
                if (e.kind != GM::joinRequest) continue;
                user.client.sendRaw(user.relay(QString::fromLatin1(e.sender), GM::joinReply, QByteArray()));
                ++answers;
            }
        });
    }
    Stranger user;
    int answers = 0;
};

class ThreeCopiesStranger : public ThreeCopies {
protected:
    // The host enters the next phase of its turn (Combat has no battle to
    // fight and is passed by; End Turn passes the turn on). What each peer
    // shows once it has entered it; none once the turn has passed to a power
    // the host does not play.
    // With click, the player clicks its button: the press and the release
    // wait in the event loop's queue as a mouse's do, behind whatever this
    // copy is busy with, and must be taken.
    std::optional<QByteArray> enterNextPhase(bool click = false) {
        GameInstance& g = game();
        if (!g.turnIsLocal()) return std::nullopt;
        int next = g.turnPhase + 1;
        if (g.phaseButtonIgnored(next)) ++next;
        CustomButton* button = map ? map->phaseButton.value(next) : nullptr;
        if (click && button && button->isEnabled()) {
            const int turn = g.whoseTurn, phase = g.turnPhase;
            const QPointF at(button->width() / 2.0, button->height() / 2.0);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                    Qt::NoModifier));
            EXPECT_TRUE(waitFor([&] { return g.whoseTurn != turn || g.turnPhase != phase; }, int(reachMs)))
                << "the click on phase " << next << " was lost";
        } else {
            EXPECT_TRUE(Phases::press(g, next)) << "phase " << next;
        }
        // After End Turn, the next power's Purchase Units.
        return QByteArray::number(g.whoseTurn) + '.' + QByteArray::number(g.turnPhase) + '@';
    }

    // The peer must have entered the phase ("POWER.PHASE@", as the host
    // shows it) within reachMs of its press (the wall clock's
    // milliseconds).
    void expectEntered(Peer& peer, const QByteArray& entered, qint64 pressed) {
        QByteArray shown;
        for (int attempt = 0; attempt < 50 && !shown.startsWith(entered); ++attempt) {
            if (attempt > 0) waitFor([] { return false; }, 100);
            shown = peerReportLine(peer, "phase", reportWaitMs);
            if (shown.startsWith('(')) break; // not asked, or no answer
        }
        if (!shown.startsWith(entered)) {
            ADD_FAILURE() << peer.name << " never entered " << entered.constData() << " (shows " << shown.constData() << ")";
            return;
        }
        const qint64 reached = shown.mid(entered.size()).toLongLong() - pressed;
        EXPECT_LE(reached, reachMs) << peer.name << " entered " << entered.constData() << " late";
        slowest = std::max(slowest, reached);
    }

    // The phase the host shows, as a peer reports it.
    QByteArray phaseHere() { return QByteArray::number(game().whoseTurn) + '.' + QByteArray::number(game().turnPhase) + '@'; }

    // The host enters the next phase, and every other copy must have entered
    // it within reachMs. False once the host has no phase left to enter.
    bool pressNextPhase(bool click = false) {
        const qint64 pressed = QDateTime::currentMSecsSinceEpoch();
        const std::optional<QByteArray> next = enterNextPhase(click);
        if (!next) return false;
        for (Peer& peer : peers) expectEntered(peer, *next, pressed);
        ++presses;
        return true;
    }

    // Every copy plays on, with no alert.
    void expectEveryCopyPlaysOn() {
        ASSERT_TRUE(gameGoesOn());
        EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" | ")).toStdString();
        for (Peer& peer : peers) {
            EXPECT_EQ(peerReportLine(peer, "game"), QByteArray::number(GS::inProgress)) << peer.name;
            EXPECT_EQ(peerReportLine(peer, "alerts"), QByteArray()) << peer.name;
        }
        EXPECT_TRUE(sameBytes());
    }

    // The stranger asks to join, 3 a second and then 20 a second, a spell
    // each, while step() enters six phases spread over each spell.
    int askInSpells(Stranger& stranger, const QString& to, const std::function<bool()>& step) {
        const QByteArray request = stranger.joinRequest(to);
        int sent = 0;
        for (const int perSecond : {3, 20}) {
            QTimer requests;
            QObject::connect(&requests, &QTimer::timeout, [&] {
                stranger.client.sendRaw(request);
                ++sent;
            });
            requests.start(1000 / perSecond);
            QElapsedTimer spell;
            spell.start();
            for (int i = 1; i <= 6; ++i) {
                waitFor([&] { return spell.elapsed() >= i * spellMs / 7; }, spellMs);
                if (!step()) break;
                if (!gameGoesOn()) return sent;
            }
            waitFor([&] { return spell.elapsed() >= spellMs; }, spellMs);
        }
        return sent;
    }

    // The stranger had one answer for every few seconds it asked, no more.
    static void expectFewAnswers(Stranger& stranger, int askedMs = 2 * spellMs) {
        int answers = 0;
        while (auto frame = stranger.client.take(SM::relay, 0)) {
            const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(frame->body);
            if (e.kind == GM::joinReply) {
                EXPECT_TRUE(e.body.isEmpty()) << "a refusal";
                ++answers;
            }
        }
        EXPECT_GE(answers, 1);
        EXPECT_LE(answers, askedMs / 3000 + 2);
    }

    // The peer on turn enters its next phase, and this copy (the host) and
    // the other peer must have entered it within reachMs of the peer's
    // press. False once no peer is on turn.
    bool peerEntersNextPhase() {
        GameInstance& g = game();
        Peer* onTurn = nullptr;
        for (Peer& peer : peers)
            if (peer.power == g.whoseTurn) onTurn = &peer;
        if (!onTurn || g.turnIsLocal()) return false;
        const int turn = g.whoseTurn, phase = g.turnPhase;
        tell(*onTurn, "next");
        const bool arrived = waitFor([&] { return g.whoseTurn != turn || g.turnPhase != phase; }, 30000);
        const qint64 seen = QDateTime::currentMSecsSinceEpoch();
        if (!arrived) {
            ADD_FAILURE() << "the host never entered the phase after " << turn << '.' << phase;
            return false;
        }
        const QByteArray entered = phaseHere();
        const QByteArray shown = peerReportLine(*onTurn, "phase", reportWaitMs);
        EXPECT_TRUE(shown.startsWith(entered))
            << onTurn->name << " shows " << shown.constData() << ", the host " << entered.constData();
        const qint64 pressed = shown.mid(entered.size()).toLongLong();
        const qint64 reached = seen - pressed;
        EXPECT_LE(reached, reachMs) << "the host entered " << shown.constData() << " late";
        slowest = std::max(slowest, reached);
        // And the other peer.
        for (Peer& peer : peers)
            if (&peer != onTurn) expectEntered(peer, entered, pressed);
        ++presses;
        return true;
    }

    // The player on turn enters its next phase: the host's with a click,
    // a peer's when told. False when no one could.
    bool playNextPhase() { return pressNextPhase(true) || peerEntersNextPhase(); }

    // The copy's memory grew by no more than the KiB given.
    static void expectMemoryKept(const Peer& copy, qint64 beforeKiB, qint64 mostKiB) {
        const std::optional<qint64> after = residentKiB(copy.process);
        ASSERT_TRUE(after);
        std::fprintf(stderr, "%s's memory: %lld KiB before, %lld KiB after\n", copy.name,
                     static_cast<long long>(beforeKiB), static_cast<long long>(*after));
        EXPECT_LE(*after - beforeKiB, mostKiB) << copy.name << "'s memory grew";
    }

    // The players play on for ms: the host's player clicks through its
    // phases and End Turn, a peer's player plays its own when told; each
    // must reach every copy within reachMs. Stops at the first that does
    // not: a copy that no longer hears the others gains nothing from more.
    void playFor(qint64 ms) {
        QElapsedTimer played;
        played.start();
        do {
            EXPECT_TRUE(playNextPhase());
            if (HasFailure() || !gameGoesOn()) return;
            noteClosings();
            // A player's click just after End Turn handed the turn on is
            // taken for a double click and refused.
            waitFor([] { return false; }, QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        } while (played.elapsed() < ms);
    }

    // The connections the server has closed so far, by the server id it gave
    // them (their number in its log), with when each was first seen closed
    // here, in milliseconds since the attack began.
    void noteClosings() {
        static const QRegularExpression closing(QStringLiteral("^connection (\\d+): clos"), QRegularExpression::MultilineOption);
        for (auto it = closing.globalMatch(serverLog()); it.hasNext();)
            closed.try_emplace(it.next().captured(1).toLatin1(), attack.elapsed());
    }

    // The server closed no connection but the user's given.
    void expectNoOneElseClosed(const QByteArray& allowed) {
        noteClosings();
        for (const auto& [id, at] : closed) {
            if (id == allowed) continue;
            ADD_FAILURE() << "the server closed connection " << id.constData() << " at +" << at << " ms";
        }
    }

    // The resident memory of the host and its peers.
    std::vector<qint64> memoryOfCopies() {
        std::vector<qint64> kiB;
        kiB.push_back(residentKiB(QCoreApplication::applicationPid()).value_or(0));
        for (const Peer& peer : peers) kiB.push_back(residentKiB(peer.process).value_or(0));
        return kiB;
    }
    void expectMemoryOfCopiesKept(const std::vector<qint64>& before) {
        const std::vector<qint64> after = memoryOfCopies();
        for (size_t i = 0; i < before.size(); ++i) {
            const char* name = i == 0 ? "the host" : peers[i - 1].name;
            std::fprintf(stderr, "%s's memory: %lld KiB before, %lld KiB after\n", name, static_cast<long long>(before[i]),
                         static_cast<long long>(after[i]));
            EXPECT_LE(after[i] - before[i], mostGrowthKiB) << name << "'s memory grew";
        }
    }

    // The game launched, a user X who makes everyone else a stranger to
    // itself (Sink), naming another who plays no part, and the server's
    // answers to X's pings backed up.
    std::unique_ptr<Sink> launchBesideASink() {
        launch();
        if (HasFailure()) return nullptr;
        EXPECT_TRUE(sameBytes()) << "after the launch";
        // Copies that stop hearing each other are seen soon enough.
        reportWaitMs = 20000;
        copiesMemoryBefore = memoryOfCopies();
        partner = std::make_unique<Stranger>(server.port, "Quentin", QStringLiteral("127.0.0.2"));
        EXPECT_FALSE(partner->id.isEmpty());
        attack.start();
        auto x = std::make_unique<Sink>(server.port, partner->id);
        EXPECT_FALSE(x->user.id.isEmpty());
        EXPECT_TRUE(waitFor([&] { return x->user.client.socket.bytesToWrite() == 0; }, 20000)) << "the pings never went";
        waitFor([] { return false; }, 2000);
        return x;
    }

    // Every copy plays on with its memory kept, and the server has closed no
    // one but X. X's backlog, once it reads again, unless X was dropped: the
    // relays for it waited until then, behind the pings' answers.
    std::optional<Sink::Backlog> expectOnlyTheSinkHeldOrDropped(Sink& x) {
        std::fprintf(stderr, "%d phases, slowest reached another copy in %lld ms\n", presses, static_cast<long long>(slowest));
        expectEveryCopyPlaysOn();
        expectMemoryOfCopiesKept(copiesMemoryBefore);
        expectNoOneElseClosed(x.user.id);
        if (const auto gone = closed.find(x.user.id); gone != closed.end()) {
            std::fprintf(stderr, "X was dropped by +%lld ms\n", static_cast<long long>(gone->second));
            return std::nullopt;
        }
        std::fprintf(stderr, "X was not dropped in %lld ms\n", static_cast<long long>(attack.elapsed()));
        Sink::Backlog backlog = x.readAgain();
        EXPECT_EQ(backlog.answers, Sink::pings);
        // Relays go to a user only while less than servedAhead waits in its
        // socket: none went before all but that much of the answers.
        EXPECT_GE(backlog.answersFirst, Sink::pings - RelayPolicy::servedAhead / (Wire::lengthBytes + Wire::kindBytes))
            << "X's lane went out to it while it read nothing";
        return backlog;
    }

    qint64 slowest = 0;
    int presses = 0;
    std::vector<qint64> copiesMemoryBefore;
    std::unique_ptr<Stranger> partner;
    // A report of a copy that does not come within this much means the
    // copies no longer hear each other.
    int reportWaitMs = Peer::patienceMs;
    QElapsedTimer attack;
    std::map<QByteArray, qint64> closed;
};

} // namespace

TEST_F(ThreeCopiesStranger, AStrangersJoinRequestsAFewASecondHoldBackNoPhaseOnAnyCopy) {
    launch();
    ASSERT_TRUE(sameBytes()) << "after the launch";
    Stranger stranger(server.port, "Mallory");
    ASSERT_FALSE(stranger.id.isEmpty());
    Peer& target = peers[0];
    const std::optional<qint64> memoryBefore = residentKiB(target.process);
    ASSERT_TRUE(memoryBefore);

    // Twelve phases in all (three powers' turns), spread over the two spells.
    const int sent = askInSpells(stranger, profileOf(target)->serverID, [&] { return pressNextPhase(); });
    ASSERT_TRUE(gameGoesOn());
    std::fprintf(stderr, "%d requests sent, %d phases, slowest reached another copy in %lld ms\n", sent, presses,
                 static_cast<long long>(slowest));
    EXPECT_EQ(presses, 12);
    expectFewAnswers(stranger);

    expectEveryCopyPlaysOn();
    expectMemoryKept(target, *memoryBefore, 8 * 1024);
}

// The host's copy, which hosted the game, is the one asked: its game's
// messages, the other players' phases, must not wait behind the requests.
TEST_F(ThreeCopiesStranger, AStrangersJoinRequestsToTheHostHoldBackNoPhaseAnotherPlayerEnters) {
    launch();
    ASSERT_TRUE(sameBytes()) << "after the launch";
    // The host plays its powers' turns through, to Japan's, which Eve plays.
    while (enterNextPhase()) ASSERT_TRUE(gameGoesOn());
    Stranger stranger(server.port, "Mallory");
    ASSERT_FALSE(stranger.id.isEmpty());
    const QString host = NetworkingGlobals::user->serverID;

    // The host acts first: for two seconds something stands in front of the
    // game's messages while the stranger asks 20 times a second. Requests
    // that waited with the game's messages then outlasted every spell.
    {
        const QByteArray request = stranger.joinRequest(host);
        QTimer requests;
        QObject::connect(&requests, &QTimer::timeout, [&] { stranger.client.sendRaw(request); });
        requests.start(50);
        windows.blockerShown = true;
        waitFor([] { return false; }, 2000);
        windows.blockerShown = false;
    }

    // Eve's turn, then Dan's, spread over the two spells.
    const int sent = askInSpells(stranger, host, [&] { return peerEntersNextPhase(); });
    ASSERT_TRUE(gameGoesOn());
    std::fprintf(stderr, "%d requests sent to the host, %d phases, slowest reached it in %lld ms\n", sent, presses,
                 static_cast<long long>(slowest));
    EXPECT_GE(presses, 8);
    expectFewAnswers(stranger, 2 * spellMs + 2000);
    expectEveryCopyPlaysOn();
}

TEST_F(ThreeCopiesStranger, AFloodOfJoinRequestsDropsNoCopyWhetherTheStrangerReadsOrNot) {
    launch();
    ASSERT_TRUE(sameBytes()) << "after the launch";
    Peer& target = peers[0];
    const QString to = profileOf(target)->serverID;
    const std::optional<qint64> memoryBefore = residentKiB(target.process);
    ASSERT_TRUE(memoryBefore);
    int strangers = 0;
    qint64 written = 0;
    for (const bool reading : {true, false}) {
        // One that stops reading is soon dropped by the server; another
        // takes its place.
        Flood flood(server.port, reading ? "Mallory" : "Mallet", to, GM::joinRequest, "1", reading);
        QElapsedTimer spell;
        spell.start();
        for (int i = 1; i <= 4; ++i) {
            waitFor([&] { return spell.elapsed() >= i * spellMs / 5; }, spellMs);
            // The game goes on; how soon each phase arrives is not asked
            // here, only that it does.
            if (const std::optional<QByteArray> entered = enterNextPhase()) {
                for (Peer& peer : peers) EXPECT_TRUE(peerShows(peer, "phase", QString::fromLatin1(*entered))) << peer.name;
            }
            ASSERT_TRUE(gameGoesOn());
        }
        waitFor([&] { return spell.elapsed() >= spellMs; }, spellMs);
        strangers += flood.strangers;
        written += flood.written;
    }
    std::fprintf(stderr, "%d strangers wrote %lld MiB of join requests\n", strangers,
                 static_cast<long long>(written >> 20));
    expectEveryCopyPlaysOn();
    expectMemoryKept(target, *memoryBefore, 16 * 1024);
}

// One stranger floods the host, another a second player, with chats as fast
// as loopback takes them, then with join requests, then with over-long chats.
// Meanwhile the host's player clicks through its phases and chats with the
// flooded player, whose answers arrive.
TEST_F(ThreeCopiesStranger, FloodsOfChatsAndJoinRequestsAtTwoPlayersCostNoClickPhaseOrAnswer) {
    launch();
    ASSERT_TRUE(sameBytes()) << "after the launch";
    Peer& other = peers[0];
    const QString hostID = NetworkingGlobals::user->serverID, otherID = profileOf(other)->serverID;
    const std::optional<qint64> otherBefore = residentKiB(other.process);
    const std::optional<qint64> hostBefore = residentKiB(QCoreApplication::applicationPid());
    ASSERT_TRUE(otherBefore && hostBefore);
    struct Attack {
        const char* what;
        int kind;
        QByteArray body;
        int ms;
    };
    const Attack attacks[] = {
        {"chats", GM::chat, "are you there? answer me!", fullScale() ? 60000 : 3000},
        {"join requests", GM::joinRequest, "1", fullScale() ? 60000 : 3000},
        {"over-long chats", GM::chat, QByteArray(64 * 1024, 'x'), fullScale() ? 30000 : 2500},
    };
    int asked = 0;
    for (const Attack& attack : attacks) {
        Flood atHost(server.port, QByteArray("Host") + attack.what[0], hostID, attack.kind, attack.body);
        Flood atOther(server.port, QByteArray("Other") + attack.what[0], otherID, attack.kind, attack.body);
        QElapsedTimer spell;
        spell.start();
        waitFor([] { return false; }, 500); // the floods under way
        do {
            // A click on the next phase (End Turn among them) reaches every copy.
            EXPECT_TRUE(playNextPhase()) << "under a flood of " << attack.what;
            ASSERT_TRUE(gameGoesOn()) << "under a flood of " << attack.what;
            // A chat, and the flooded player's answer.
            const QString question = QStringLiteral("question %1").arg(++asked);
            QElapsedTimer answer;
            answer.start();
            tell(other, question.toUtf8());
            const QString heard = QString::fromLatin1(other.name) + QStringLiteral(": heard: ") + question;
            EXPECT_TRUE(waitFor([&] { return windows.chats.contains(heard); }, int(reachMs)))
                << "no answer under a flood of " << attack.what;
            std::fprintf(stderr, "under %s: an answer in %lld ms\n", attack.what, static_cast<long long>(answer.elapsed()));
            waitFor([&] { return spell.elapsed() >= attack.ms - 1500 || answer.elapsed() >= 1500; }, attack.ms);
        } while (spell.elapsed() < attack.ms - 1500);
        waitFor([&] { return spell.elapsed() >= attack.ms; }, attack.ms);
        std::fprintf(stderr, "%s: %lld MiB at the host, %lld MiB at %s, by %d and %d strangers\n", attack.what,
                     static_cast<long long>(atHost.written >> 20), static_cast<long long>(atOther.written >> 20),
                     other.name, atHost.strangers, atOther.strangers);
    }
    std::fprintf(stderr, "%d phases, slowest reached another copy in %lld ms\n", presses, static_cast<long long>(slowest));
    EXPECT_GE(presses, 3);
    expectEveryCopyPlaysOn();
    expectMemoryKept(other, *otherBefore, mostGrowthKiB);
    const std::optional<qint64> hostAfter = residentKiB(QCoreApplication::applicationPid());
    ASSERT_TRUE(hostAfter);
    std::fprintf(stderr, "the host's memory (with the strangers): %lld KiB before, %lld KiB after\n",
                 static_cast<long long>(*hostBefore), static_cast<long long>(*hostAfter));
    EXPECT_LE(*hostAfter - *hostBefore, mostGrowthKiB) << "the host's memory grew";
}

// A crowd of strangers from five addresses, each chatting a player every
// 3.1 seconds: that player and the others enter their phases at once.
TEST_F(ThreeCopiesStranger, ACrowdOfStrangersChattingAPlayerCostsNoPhaseOrMemory) {
    launch();
    ASSERT_TRUE(sameBytes()) << "after the launch";
    Peer& target = peers[0];
    const QString targetID = profileOf(target)->serverID;
    const int crowdSize = fullScale() ? 100 : 20;
    const int crowdMs = fullScale() ? 60000 : 4000;
    std::vector<std::unique_ptr<Stranger>> crowd;
    for (int i = 0; i < crowdSize; ++i) {
        const QString from = QStringLiteral("127.0.0.%1").arg(2 + i % 5);
        // Log-ins from one address may be held back a while.
        for (int attempt = 0; attempt < 20; ++attempt) {
            auto s = std::make_unique<Stranger>(server.port, "Crowd" + QByteArray::number(i), from);
            if (!s->id.isEmpty()) {
                crowd.push_back(std::move(s));
                break;
            }
            waitFor([] { return false; }, 500);
        }
        ASSERT_EQ(std::ssize(crowd), i + 1) << "stranger " << i << " could not log in";
    }
    const std::optional<qint64> memoryBefore = residentKiB(target.process);
    ASSERT_TRUE(memoryBefore);
    // Each stranger in turn, so that each chats every 3.1 seconds.
    qsizetype next = 0;
    int chats = 0;
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] {
        Stranger& s = *crowd[std::size_t(next++ % crowd.size())];
        s.client.sendRaw(s.relay(targetID, GM::chat, "hello, want to play a game with me?"));
        ++chats;
    });
    chatter.start(std::max(1, 3100 / crowdSize));
    QElapsedTimer spell;
    spell.start();
    waitFor([&] { return spell.elapsed() >= 3100; }, 5000); // every stranger has chatted
    do {
        EXPECT_TRUE(playNextPhase());
        ASSERT_TRUE(gameGoesOn());
        waitFor([] { return false; }, 600);
    } while (spell.elapsed() < 3100 + crowdMs);
    chatter.stop();
    std::fprintf(stderr, "%d strangers chatted %d times; %d phases, slowest reached another copy in %lld ms\n",
                 crowdSize, chats, presses, static_cast<long long>(slowest));
    EXPECT_GE(presses, 3);
    expectEveryCopyPlaysOn();
    expectMemoryKept(target, *memoryBefore, mostGrowthKiB);
}

// A user X makes everyone else a stranger to itself and reads nothing (Sink);
// another, Y, sends it 40 relays of 1 KiB, as many as fit in X's strangers'
// lane and more. X then asks to join the host's game, and later another
// player's, while the game is played: each copy acknowledges and refuses,
// and its answers, which X never takes, go to X's lane. When Y's relays
// alone filled the lane, a player whose answer found it full was held: its
// moves stopped at once, and every copy gave up on the game some 15 s later.
TEST_F(ThreeCopiesStranger, JoinRequestsFromAUserWhoReadsNothingAndWhoseLaneAnotherFillsEndNoGame) {
    const std::unique_ptr<Sink> x = launchBesideASink();
    ASSERT_FALSE(HasFailure());
    Stranger y(server.port, "Yvonne", QStringLiteral("127.0.0.3"));
    ASSERT_FALSE(y.id.isEmpty());
    const QByteArray oneKiB = y.relay(QString::fromLatin1(x->user.id), GM::chat, QByteArray(1024, 'y'));
    for (int i = 0; i < 40; ++i) y.client.sendRaw(oneKiB);

    const struct {
        const char* whose;
        QString id;
    } asked[] = {{"the host's", NetworkingGlobals::user->serverID}, {"Dan's", profileOf(peers[0])->serverID}};
    for (const auto& copy : asked) {
        x->user.client.sendRaw(x->user.joinRequest(copy.id));
        playFor(fullScale() ? 60000 : 4000);
        ASSERT_FALSE(HasFailure()) << "after the join request to " << copy.whose << " copy";
    }
    EXPECT_GE(presses, 4);
    // Y, who reads, is read on.
    y.client.sendFrame(SM::ping, QByteArray());
    EXPECT_TRUE(y.client.take(SM::pingReply)) << "Y is no longer read";
    const std::optional<Sink::Backlog> backlog = expectOnlyTheSinkHeldOrDropped(*x);
    if (!backlog) return;
    const int fromY = backlog->relaysOf(QString::fromLatin1(y.id));
    std::fprintf(stderr, "X took %d of Y's relays, %d of the host's and %d of Dan's\n", fromY, backlog->relaysOf(asked[0].id),
                 backlog->relaysOf(asked[1].id));
    // The lane takes from one stranger up to half of it.
    EXPECT_LE(fromY, ServerSettings().strangerLaneBudget() / 2 / 1024 + 1);
}

// The same user X asks the three copies and a crowd of users in the lobby to
// join, each every 3.1 s (as often as a copy answers one user); the users
// answer as a copy does. Their answers alone fill X's strangers' lane: from
// then on the players' answers to X are dropped, and the game goes on.
TEST_F(ThreeCopiesStranger, AnswersFillingTheLaneOfAUserWhoReadsNothingEndNoGame) {
    const int crowdSize = fullScale() ? 20 : 12;
    std::vector<std::unique_ptr<Lobbyist>> crowd;
    for (int i = 0; i < crowdSize; ++i) {
        // Two from each address, so each address's lines in the server's log
        // have room for a dropped answer.
        crowd.push_back(std::make_unique<Lobbyist>(server.port, "Lobby" + QByteArray::number(i),
                                                   QStringLiteral("127.0.0.%1").arg(10 + i / 2)));
        ASSERT_FALSE(crowd.back()->user.id.isEmpty()) << "user " << i << " could not log in";
    }
    const std::unique_ptr<Sink> x = launchBesideASink();
    ASSERT_FALSE(HasFailure());

    QList<QString> asked = {NetworkingGlobals::user->serverID, profileOf(peers[0])->serverID, profileOf(peers[1])->serverID};
    for (const auto& user : crowd) asked << QString::fromLatin1(user->user.id);
    const auto ask = [&] {
        for (const QString& id : asked) x->user.client.sendRaw(x->user.joinRequest(id));
    };
    QTimer asking;
    QObject::connect(&asking, &QTimer::timeout, ask);
    ask();
    asking.start(3100);
    // Until the answers fill the lane, and then for long enough that every
    // copy has answered into the full lane.
    const QString full = QStringLiteral("relay to %1 dropped: no room").arg(QString::fromLatin1(x->user.id));
    while (!serverLog().contains(full) && attack.elapsed() < 90000) {
        playFor(1000);
        ASSERT_FALSE(HasFailure()) << "before X's lane was full";
    }
    ASSERT_TRUE(serverLog().contains(full)) << "the answers never filled X's lane";
    std::fprintf(stderr, "X's lane full by +%lld ms\n", static_cast<long long>(attack.elapsed()));
    playFor(fullScale() ? 60000 : 4000);
    ASSERT_FALSE(HasFailure()) << "once X's lane was full";
    asking.stop();

    // The crowd, who read, are read on.
    int answers = 0;
    for (const auto& user : crowd) {
        answers += user->answers;
        user->user.client.sendFrame(SM::ping, QByteArray());
        EXPECT_TRUE(user->user.client.take(SM::pingReply)) << user->user.id.constData() << " is no longer read";
    }
    const std::optional<Sink::Backlog> backlog = expectOnlyTheSinkHeldOrDropped(*x);
    if (!backlog) return;
    int fromCrowd = 0, relays = 0;
    for (const auto& [sender, count] : backlog->relaysFrom) relays += count;
    for (const auto& user : crowd) fromCrowd += backlog->relaysOf(QString::fromLatin1(user->user.id));
    std::fprintf(stderr, "X took %d relays: %d of the crowd's %d, %d of the copies'\n", relays, fromCrowd, 2 * answers,
                 relays - fromCrowd);
    EXPECT_LT(fromCrowd, 2 * answers) << "no answer was dropped";
}
