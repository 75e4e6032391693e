// A set-up under a crowd, on two copies: Ann hosts here behind a slow line
// (the server's bytes reach her at 64 KiB a second) while strangers flood
// her with relays of 64 KiB each as fast as the server takes them; Dan, a
// copy in a process of its own, joins her game and takes his power. Dan is
// in the set-up within a copy's wait, his power shows on Ann's screen soon
// after his click, and neither copy shows an alert.
//
// BRIMHOLT_SERVER_LOAD runs it with 200 strangers (40 otherwise): the
// figures are in README.md.
#include "net/ThreeCopies.h"

#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "net/LargeRelays.h"
#include "net/ServerLink.h"
#include "net/SlowLine.h"
#include "net/networkWindow.h"
#include "widgets/CustomButton.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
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
