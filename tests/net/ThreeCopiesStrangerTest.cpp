// What a user outside a launched game can do to it with join requests, on
// three copies: sent a few a second, or as fast as loopback takes them, by a
// stranger who reads its answers or reads nothing. Every phase the host
// enters reaches every copy as it would with no stranger about, no copy is
// dropped or shows an alert, and the copy the stranger writes to keeps its
// memory.
#include "net/ThreeCopies.h"

#include "core/GameMessages.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/Phases.h"
#include "wire/RelayEnvelope.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace {

// How long each rate or way of reading is kept up. The flaw this guards
// against (a stranger's requests queued ahead of the game's messages) shows
// within seconds: at 3 a second the game's messages fell behind by half a
// second every second.
constexpr int spellMs = 10000;
// The most a phase entered on the host may take to reach another copy.
constexpr qint64 reachMs = 1000;

// A copy's resident memory, in KiB (0 when unknown).
qint64 residentKiB(const QProcess& copy) {
    QFile status(QStringLiteral("/proc/%1/status").arg(copy.processId()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.simplified().split(' ').value(1).toLongLong();
    return 0;
}

// A user who plays no part in the game, logged in on a connection of its own.
struct Stranger {
    Stranger(uint16_t port, const QByteArray& name) : client(port) { id = client.logIn(name); }
    // One join request to the user, as a joiner's copy writes it.
    QByteArray joinRequest(const QString& to) const {
        return Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({to.toLatin1(), id, GM::joinRequest, std::nullopt, "1"}));
    }
    // From now on it takes nothing of what it is sent.
    void stopReading() {
        QObject::disconnect(&client.socket, &QTcpSocket::readyRead, nullptr, nullptr);
        client.socket.setReadBufferSize(1);
    }
    BareClient client;
    QByteArray id;
};

class ThreeCopiesStranger : public ThreeCopies {
protected:
    // The host enters the next phase of its turn (Combat has no battle to
    // fight and is passed by; End Turn passes the turn on). What each peer
    // shows once it has entered it; none once the turn has passed to a power
    // the host does not play.
    std::optional<QByteArray> enterNextPhase() {
        GameInstance& g = game();
        if (!g.turnIsLocal()) return std::nullopt;
        int next = g.turnPhase + 1;
        if (g.phaseButtonIgnored(next)) ++next;
        EXPECT_TRUE(Phases::press(g, next)) << "phase " << next;
        // After End Turn, the next power's Purchase Units.
        return QByteArray::number(g.whoseTurn) + '.' + QByteArray::number(g.turnPhase) + '@';
    }

    // The host enters the next phase, and every other copy must have entered
    // it within reachMs. False once the host has no phase left to enter.
    bool pressNextPhase() {
        const qint64 pressed = QDateTime::currentMSecsSinceEpoch();
        const std::optional<QByteArray> next = enterNextPhase();
        if (!next) return false;
        const QByteArray& entered = *next;
        for (Peer& peer : peers) {
            QByteArray shown;
            for (int attempt = 0; attempt < 50 && !shown.startsWith(entered); ++attempt) {
                if (attempt > 0) waitFor([] { return false; }, 100);
                shown = peerReportLine(peer, "phase");
            }
            if (!shown.startsWith(entered)) {
                ADD_FAILURE() << peer.name << " never entered " << entered.constData() << " (shows " << shown.constData() << ")";
                continue;
            }
            const qint64 reached = shown.mid(entered.size()).toLongLong() - pressed;
            EXPECT_LE(reached, reachMs) << peer.name << " entered " << entered.constData() << " late";
            slowest = std::max(slowest, reached);
        }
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

    // The peer on turn enters its next phase, and this copy (the host) must
    // have entered it within reachMs of the peer's press. False once no peer
    // is on turn.
    bool peerEntersNextPhase() {
        GameInstance& g = game();
        Peer* onTurn = nullptr;
        for (Peer& peer : peers)
            if (peer.power == g.whoseTurn) onTurn = &peer;
        if (!onTurn || g.turnIsLocal()) return false;
        const int turn = g.whoseTurn, phase = g.turnPhase;
        tell(*onTurn, "next");
        const bool entered = waitFor([&] { return g.whoseTurn != turn || g.turnPhase != phase; }, 30000);
        const qint64 seen = QDateTime::currentMSecsSinceEpoch();
        if (!entered) {
            ADD_FAILURE() << "the host never entered the phase after " << turn << '.' << phase;
            return false;
        }
        const QByteArray shown = peerReportLine(*onTurn, "phase");
        const qsizetype at = shown.indexOf('@');
        EXPECT_GE(at, 0) << onTurn->name << " shows " << shown.constData();
        const qint64 reached = seen - shown.mid(at + 1).toLongLong();
        EXPECT_LE(reached, reachMs) << "the host entered " << shown.constData() << " late";
        slowest = std::max(slowest, reached);
        ++presses;
        return true;
    }

    qint64 slowest = 0;
    int presses = 0;
};

} // namespace

TEST_F(ThreeCopiesStranger, AStrangersJoinRequestsAFewASecondHoldBackNoPhaseOnAnyCopy) {
    launch();
    ASSERT_TRUE(sameBytes()) << "after the launch";
    Stranger stranger(server.port, "Mallory");
    ASSERT_FALSE(stranger.id.isEmpty());
    Peer& target = peers[0];
    const qint64 memoryBefore = residentKiB(target.process);

    // Twelve phases in all (three powers' turns), spread over the two spells.
    const int sent = askInSpells(stranger, profileOf(target)->serverID, [&] { return pressNextPhase(); });
    ASSERT_TRUE(gameGoesOn());
    std::fprintf(stderr, "%d requests sent, %d phases, slowest reached another copy in %lld ms\n", sent, presses,
                 static_cast<long long>(slowest));
    EXPECT_EQ(presses, 12);
    expectFewAnswers(stranger);

    expectEveryCopyPlaysOn();
    const qint64 memoryAfter = residentKiB(target.process);
    std::fprintf(stderr, "%s's memory: %lld KiB before, %lld KiB after\n", target.name,
                 static_cast<long long>(memoryBefore), static_cast<long long>(memoryAfter));
    EXPECT_LE(memoryAfter - memoryBefore, 8 * 1024) << target.name << "'s memory grew";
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
    const qint64 memoryBefore = residentKiB(target.process);
    int strangers = 0;
    qint64 written = 0;
    for (const bool reading : {true, false}) {
        std::unique_ptr<Stranger> stranger;
        QByteArray batch;
        // As fast as loopback takes them: the stranger's connection always
        // has a megabyte of requests on its way. One that stops reading is
        // soon dropped by the server; another takes its place.
        QTimer flood;
        QObject::connect(&flood, &QTimer::timeout, [&] {
            if (!stranger || !stranger->client.connected()) {
                stranger = std::make_unique<Stranger>(server.port, "Mallory" + QByteArray::number(++strangers));
                if (stranger->id.isEmpty()) return;
                if (!reading) stranger->stopReading();
                batch = stranger->joinRequest(to).repeated(4096);
            }
            while (stranger->client.connected() && stranger->client.socket.bytesToWrite() < 1024 * 1024) {
                stranger->client.socket.write(batch);
                written += batch.size();
            }
        });
        // Every millisecond: the stranger's own copy takes no more of the
        // processors than its writing needs.
        flood.start(1);
        QElapsedTimer spell;
        spell.start();
        for (int i = 1; i <= 4; ++i) {
            waitFor([&] { return spell.elapsed() >= i * spellMs / 5; }, spellMs);
            // The game goes on; how soon each phase arrives is not asked
            // here, only that it does.
            if (const std::optional<QByteArray> entered = enterNextPhase())
                for (Peer& peer : peers) EXPECT_TRUE(peerShows(peer, "phase", QString::fromLatin1(*entered))) << peer.name;
            ASSERT_TRUE(gameGoesOn());
        }
        waitFor([&] { return spell.elapsed() >= spellMs; }, spellMs);
        flood.stop();
    }
    std::fprintf(stderr, "%d strangers wrote %lld MiB of join requests\n", strangers,
                 static_cast<long long>(written >> 20));
    expectEveryCopyPlaysOn();
    const qint64 memoryAfter = residentKiB(target.process);
    std::fprintf(stderr, "%s's memory: %lld KiB before, %lld KiB after\n", target.name,
                 static_cast<long long>(memoryBefore), static_cast<long long>(memoryAfter));
    EXPECT_LE(memoryAfter - memoryBefore, 16 * 1024) << target.name << "'s memory grew";
}
