// A set-up under a crowd, on two copies: Ann hosts here behind a slow line
// (the server's bytes reach her at 64 KiB a second) while strangers flood
// her with relays of 64 KiB each as fast as the server takes them; Dan, a
// copy in a process of its own, joins her game and takes his power. Dan is
// in the set-up within a copy's wait, his power shows on Ann's screen soon
// after his click, and neither copy shows an alert.
//
// BRIMHOLT_SERVER_LOAD runs it with 200 strangers (40 otherwise): the
// figures are in README.md.
//
// A joiner who makes the host grant him a power over and over: Xan, a raw
// client, joins Ann's set-up beside Dan and takes and gives back a power as
// fast as her copy grants it, answering each grant with its
// acknowledgement; then besides with a flood of acknowledgements, of 1 MiB
// or tiny. Ann is never closed, her copy shows no alert, and each of her
// grants reaches Dan within 2 s, none lost.
#include "net/ThreeCopies.h"

#include "core/GameMessages.h"
#include "game/AutoStackMessage.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/SetupMessages.h"
#include "net/LargeRelays.h"
#include "net/ServerLink.h"
#include "net/SlowLine.h"
#include "net/networkWindow.h"
#include "widgets/CustomButton.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <iostream>

namespace {

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

class SetUpUnderACrowd : public ThreeCopies {
protected:
    uint16_t hostPort() const override { return line.port(); }
    SlowLine line{server.port, 64 * 1024};

    // The wall clock's milliseconds the peer's log gives for the event
    // ("join pressed", ...), or nothing.
    std::optional<qint64> loggedAt(const Peer& peer, const char* event) const {
        QFile log(logOf(peer));
        if (!log.open(QIODevice::ReadOnly)) return std::nullopt;
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(event) + QStringLiteral(" at (\\d+)")).match(QString::fromUtf8(log.readAll()));
        if (!m.hasMatch()) return std::nullopt;
        return m.captured(1).toLongLong();
    }
};

} // namespace

TEST_F(SetUpUnderACrowd, AJoinerIsLetInAndItsPowerShowsOnTheHostWhileStrangersFloodTheHost) {
    // A copy gives up on an answer after this long.
    constexpr qint64 copysWaitMs = 15'000, choiceShownMs = 2'000;
    ASSERT_NE(line.port(), 0);
    const int strangers = fullScale() ? 200 : 40;
    lobby->newButton->press();
    ASSERT_TRUE(BrimholtGlobals::game);
    // Ann's naming of her set-up goes out before the crowd comes.
    ServerLink::instance().serverSock.flush();
    GameInstance& setUp = game();
    const QByteArray ann = NetworkingGlobals::user->serverID.toLatin1();
    // Twenty connections from one address at most: the crowd comes from several.
    FloodOptions crowd;
    crowd.addresses = (strangers + 19) / 20;
    LargeRelays flood(server.port, QList<QByteArray>(strangers, ann), BlockingUser::bodyFilling(64 * 1024), crowd);
    ASSERT_TRUE(waitFor([&] { return flood.loggedIn() >= strangers; }, 60'000)) << flood.loggedIn() << " strangers logged in";
    // The crowd's relays fill Ann's line before Dan comes.
    waitFor([] { return false; }, 2000);

    Peer& dan = peers[0];
    startPeer(dan);
    qint64 shownAt = 0;
    ASSERT_TRUE(dan.waitFor([&] {
        if (setUp.players.size() >= 2 && setUp.players[1]->countries.contains(dan.power)) shownAt = QDateTime::currentMSecsSinceEpoch();
        return shownAt != 0;
    })) << "Dan's power never showed here";
    const auto pressed = loggedAt(dan, "join pressed"), in = loggedAt(dan, "in the set-up"), ticked = loggedAt(dan, "power ticked");
    ASSERT_TRUE(pressed && in && ticked);
    std::cout << strangers << " strangers flooding Ann: Dan in the set-up " << *in - *pressed << " ms after his click to join, his power on Ann's screen "
              << shownAt - *ticked << " ms after his click\n";
    EXPECT_LT(*in - *pressed, copysWaitMs);
    EXPECT_LT(shownAt - *ticked, choiceShownMs);
    EXPECT_GT(flood.begun(), strangers);
    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(peerReportLine(dan, "alerts"), "");
}

namespace {

// Xan, as a raw client: joins the host's set-up and takes the power; each
// time it is granted him he acknowledges the grant, gives the power back to
// the host and the other player and asks for it again, as fast as the host
// grants it. He plays the parts in turn, each for its time from his first
// grant, answering each grant besides, after asking again, with what the
// part says (answerBytes: -1 nothing; 0 acknowledgements as a copy writes
// them, else of that many bytes; a MiB of them in all), and asks no more
// after the last.
class Toggler : public ThreadedUser {
public:
    struct Part {
        const char* what;
        qint64 answerBytes;
        int ms;
    };
    Toggler(uint16_t port, const QByteArray& host, const QByteArray& other, int power, std::vector<Part> parts) : parts(std::move(parts)), grantsIn(this->parts.size()) {
        fd = BlockingUser::connectTo(port);
        if (fd < 0) return;
        Wire::FrameReader reader;
        id = BlockingUser::logIn(fd, "Xan", reader);
        if (id.isEmpty() || !BlockingUser::sendAll(fd, relay(host, GM::joinRequest, AutoStackMessage::encode(0)))) return;
        threads.emplace_back([this, host, other, power, reader = std::move(reader)]() mutable {
            const QByteArray take = relay(host, GM::countryChoice, choice(power, true));
            const QByteArray giveBack = relay(host, GM::countryChoice, choice(power, false)) + relay(other, GM::countryChoice, choice(power, false));
            QByteArray out;
            readFrames(
                reader, 64 * 1024,
                [&](const Wire::Frame& frame) {
                    if (frame.kind != SM::relay) return;
                    const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(frame.body);
                    if (const MessageKind* row = messageKind(e.kind); row && row->acked)
                        out += relay(e.sender, GM::ack, Wire::encodeAckBody({e.kind, e.iteration}));
                    if (e.sender != host) return;
                    if (e.kind == GM::joinReply) out += take;
                    if (e.kind != GM::countryChoice || SetupMessages::decodeCountryChoice(e.body).serverID != QString::fromLatin1(id)) return;
                    const qint64 now = QDateTime::currentMSecsSinceEpoch();
                    if (begun == 0) begun = now;
                    const Part* part = partAt(now);
                    if (!part) {
                        out += giveBack;
                        done = true;
                        return;
                    }
                    ++grantsIn[part - this->parts.data()];
                    out += giveBack + take;
                    // Behind the take, so they fill her line as she grants the next.
                    if (part->answerBytes >= 0) {
                        const QByteArray answer = relay(host, GM::ack, part->answerBytes == 0 ? Wire::encodeAckBody({GM::countryChoice, std::nullopt}) : QByteArray(part->answerBytes, 'k'));
                        out += answer.repeated(std::max<qsizetype>(1, 1024 * 1024 / answer.size()));
                    }
                },
                [&] {
                    if (!out.isEmpty() && !BlockingUser::sendAll(fd, std::exchange(out, {}))) ::shutdown(fd, SHUT_RDWR);
                });
        });
    }
    ~Toggler() { stop(); }

    const QByteArray& serverID() const { return id; }
    // The part played at that moment (wall clock ms), or none.
    const Part* partAt(qint64 ms) const {
        if (begun == 0 || ms < begun) return nullptr;
        for (const Part& part : parts)
            if ((ms -= part.ms) < begun) return &part;
        return nullptr;
    }
    // When he was first granted the power; 0 for not yet.
    qint64 begunAt() const { return begun; }
    int grants(const Part& part) const { return grantsIn[&part - parts.data()]; }
    bool finished() const { return done; }
    const std::vector<Part> parts;

private:
    QByteArray relay(const QByteArray& to, int kind, const QByteArray& body) const {
        return Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({to, id, kind, std::nullopt, body}));
    }
    QByteArray choice(int power, bool take) const { return SetupMessages::encodeCountryChoice({QString::fromLatin1(id), power, take}); }

    QByteArray id;
    std::atomic<qint64> begun{0};
    std::vector<std::atomic<int>> grantsIn; // by part
    std::atomic<bool> done{false};
};

// The host's windows, noting when each grant of the power goes to the
// player watched, and how long her copy waited for its acknowledgements.
class GrantsTimed : public HostUi {
public:
    bool sendToGamers(const QVector<std::shared_ptr<GamerProfile>>& recipients, int kind, const QByteArray& body) override {
        if (kind != GM::countryChoice || !watched || !recipients.contains(watched) || !SetupMessages::decodeCountryChoice(body).take ||
            SetupMessages::decodeCountryChoice(body).power != power)
            return HostUi::sendToGamers(recipients, kind, body);
        sentAt.push_back(QDateTime::currentMSecsSinceEpoch());
        const bool delivered = HostUi::sendToGamers(recipients, kind, body);
        waitedMs.push_back(QDateTime::currentMSecsSinceEpoch() - sentAt.back());
        return delivered;
    }
    std::shared_ptr<GamerProfile> watched;
    int power = 0;
    std::vector<qint64> sentAt, waitedMs;
};

class ThreeCopiesSetUp : public SetUpUnderACrowd {
protected:
    void SetUp() override {
        SetUpUnderACrowd::SetUp();
        BrimholtGlobals::registerUi(&timed);
    }
    // When the peer showed each grant of the power to the user named, in order.
    std::vector<qint64> grantsShown(const Peer& peer, int power, const char* to) const {
        QFile log(logOf(peer));
        std::vector<qint64> at;
        if (!log.open(QIODevice::ReadOnly)) return at;
        const QRegularExpression line(QStringLiteral("granted %1 to %2 at (\\d+)").arg(power).arg(QString::fromLatin1(to)));
        for (auto m = line.globalMatch(QString::fromUtf8(log.readAll())); m.hasNext();) at.push_back(m.next().captured(1).toLongLong());
        return at;
    }
    GrantsTimed timed;
};

} // namespace

TEST_F(ThreeCopiesSetUp, AJoinerTogglingAPowerAndFloodingAnswersCannotCutTheHostOffNorDelayHerGrantsToAnother) {
    constexpr qint64 grantShownMs = 2'000;
    ASSERT_NE(line.port(), 0);
    lobby->newButton->press();
    ASSERT_TRUE(BrimholtGlobals::game);
    GameInstance& setUp = game();
    Peer& dan = peers[0];
    startPeer(dan);
    ASSERT_TRUE(dan.waitFor([&] { return setUp.players.size() >= 2 && setUp.players[1]->countries.contains(dan.power); }));
    timed.watched = setUp.players[1];
    timed.power = Powers::japan;
    const QByteArray ann = NetworkingGlobals::user->serverID.toLatin1();
    // Her copy applies every grant he asks for before it takes a breath:
    // the test sees the end of his parts alone.
    Toggler xan(server.port, ann, timed.watched->serverID.toLatin1(), timed.power,
                {{"toggling", -1, fullScale() ? 600'000 : 6'000},
                 {"1 MiB acknowledgements", Wire::longestRelay - 64, fullScale() ? 120'000 : 12'000},
                 {"tiny acknowledgements", 0, fullScale() ? 120'000 : 6'000}});
    ASSERT_FALSE(xan.serverID().isEmpty());
    ASSERT_TRUE(waitFor([&] { return xan.finished() || !gameGoesOn() || !NetworkingGlobals::loggedIn(); }, fullScale() ? 900'000 : 120'000))
        << "Xan never finished";
    ASSERT_TRUE(gameGoesOn());
    ASSERT_TRUE(NetworkingGlobals::loggedIn());
    EXPECT_TRUE(setUp.players.contains(timed.watched)) << "Ann's copy gave Dan up";
    // The last grants come to Dan.
    const size_t sent = timed.sentAt.size();
    dan.waitFor([&] { return grantsShown(dan, timed.power, "Xan").size() >= sent; }, 10'000);
    const std::vector<qint64> shown = grantsShown(dan, timed.power, "Xan");
    for (const Toggler::Part& part : xan.parts) {
        std::vector<qint64> tookMs;
        size_t of = 0, lost = 0;
        qint64 waitedMs = 0;
        for (size_t i = 0; i < sent; ++i) {
            if (xan.partAt(timed.sentAt[i]) != &part) continue;
            ++of;
            if (i < timed.waitedMs.size()) waitedMs = std::max(waitedMs, timed.waitedMs[i]);
            if (i < shown.size()) tookMs.push_back(shown[i] - timed.sentAt[i]);
            else ++lost;
        }
        std::sort(tookMs.begin(), tookMs.end());
        std::cout << part.what << ": " << xan.grants(part) << " grants to Xan in " << part.ms / 1000 << " s ("
                  << xan.grants(part) * 60'000 / part.ms << " a minute); of " << of << " to Dan, the median took "
                  << (tookMs.empty() ? 0 : tookMs[tookMs.size() / 2]) << " ms, the slowest " << (tookMs.empty() ? 0 : tookMs.back())
                  << " ms, " << lost << " lost; Ann waited at most " << waitedMs << " ms for their acknowledgements\n";
        EXPECT_GT(of, 0u) << part.what;
        EXPECT_EQ(lost, 0u) << part.what;
        if (!tookMs.empty()) {
            EXPECT_LT(tookMs.back(), grantShownMs) << part.what;
        }
    }
    EXPECT_EQ(told, QStringList());
    EXPECT_FALSE(serverLog().contains(QStringLiteral("connection %1: clos").arg(QString::fromLatin1(ann)))) << serverLog().toStdString();
    EXPECT_EQ(peerReportLine(dan, "alerts"), "");
}
