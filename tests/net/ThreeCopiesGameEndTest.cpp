// How a network game ends and starts again, played on three copies: the host
// saves and leaves, hosts the saved game again for the same players and
// restarts it; a player who leaves ends the game everywhere, and so does a
// copy that stops answering while the server still lists it. Every copy is
// told, returns to the lobby with its way out open, and every copy's game is
// the same bytes after each step. What no copy can read from a user outside
// the game, or a chat no sender writes, ends nothing.
#include "net/ThreeCopies.h"

#include "core/GameMessages.h"
#include "game/ChatText.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "mapwindow/mapWindow.h"
#include "net/ServerCommunicationSocket.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "world/CountryObj.h"
#include "widgets/CustomButton.h"
#include "wire/RelayEnvelope.h"

#include <QFile>
#include <csignal>
#include <sys/types.h>

namespace {

const QString annLeft = QStringLiteral("The player \"Ann\" has left the game.");
const QString danLeft = QStringLiteral("The player \"Dan\" has left the game.");
const QString restarted = QStringLiteral("The game that you were playing has been restarted from the beginning.");

class ThreeCopiesGameEnd : public ThreeCopies {
protected:
    // The copy has no game and no map window, and shows the lobby, from
    // which "Main Menu" leads out.
    void expectBackInTheLobby(Peer& peer) {
        EXPECT_TRUE(peerShows(peer, "game", QStringLiteral("none")));
        EXPECT_TRUE(peerShows(peer, "map", QStringLiteral("closed")));
        EXPECT_TRUE(peerShows(peer, "lobby", QStringLiteral("shown")));
        EXPECT_TRUE(peerShows(peer, "mainMenu", QStringLiteral("enabled")));
    }
    void expectHostBackInTheLobby() {
        EXPECT_FALSE(BrimholtGlobals::game);
        EXPECT_FALSE(mapWindow::existing());
        EXPECT_TRUE(lobby->isVisible());
        EXPECT_TRUE(lobby->backButton->isEnabled());
        EXPECT_TRUE(lobby->newButton->isEnabled());
    }
};

} // namespace

TEST_F(ThreeCopiesGameEnd, ASavedGameHostedAgainAndRestartedIsTheSameOnEveryCopy) {
    launch();
    EXPECT_TRUE(sameBytes()) << "after the launch";
    map->buyButton_Action(UnitTypes::infantry);
    EXPECT_TRUE(sameBytes()) << "after a purchase";

    // The host saves and leaves: the others are told, and every copy is back
    // in the lobby.
    const QString saved = dataFolder.filePath(QStringLiteral("saved.brhsg"));
    windows.fileToSave = saved;
    map->menuAction(QStringLiteral("FileSaveGame"), 0);
    ASSERT_TRUE(QFile::exists(saved));
    map->menuAction(QStringLiteral("FileExit"), 0);
    expectHostBackInTheLobby();
    for (Peer& peer : peers) {
        EXPECT_TRUE(peerShows(peer, "alerts", annLeft));
        expectBackInTheLobby(peer);
    }

    // The saved game, hosted again: the same players take their powers and
    // every copy plays the saved game.
    launch(saved);
    ASSERT_EQ(game().players.size(), 3);
    EXPECT_EQ(BrimholtGlobals::turnTaker->newUnits.size(), 1) << "the purchase was saved";
    EXPECT_TRUE(sameBytes()) << "after the saved game's launch";
    map->buyButton_Action(UnitTypes::tank);
    EXPECT_TRUE(sameBytes()) << "after a purchase in the saved game";

    // The host restarts: every copy takes the game from the beginning and is
    // told, and play goes on.
    map->menuAction(QStringLiteral("FileNewGame"), 0);
    ASSERT_TRUE(BrimholtGlobals::game);
    EXPECT_EQ(game().status, GS::inProgress);
    EXPECT_TRUE(BrimholtGlobals::turnTaker->newUnits.isEmpty());
    EXPECT_TRUE(game().myFile.isEmpty());
    EXPECT_TRUE(sameBytes()) << "after the restart";
    for (Peer& peer : peers) EXPECT_TRUE(peerShows(peer, "alerts", restarted));
    map->buyButton_Action(UnitTypes::infantry);
    EXPECT_TRUE(sameBytes()) << "after a purchase in the restarted game";
}

TEST_F(ThreeCopiesGameEnd, APlayerWhoLeavesEndsTheGameOnEveryCopyWithItsNotice) {
    launch();
    EXPECT_TRUE(sameBytes()) << "after the launch";
    map->buyButton_Action(UnitTypes::infantry);
    EXPECT_TRUE(sameBytes()) << "after a purchase";

    tell(peers[0], "quit");
    ASSERT_TRUE(peers[0].waitFor([] { return !BrimholtGlobals::game; }));
    // The host, whose game has changed, is offered a save first.
    EXPECT_TRUE(told.contains(danLeft)) << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(explained.join(QString()).contains(QStringLiteral("Would you like to save before exiting?")));
    expectHostBackInTheLobby();
    EXPECT_TRUE(peerShows(peers[1], "alerts", danLeft));
    for (Peer& peer : peers) expectBackInTheLobby(peer);
    EXPECT_FALSE(peerReportLine(peers[0], "alerts").contains("left the game")) << "Dan is not told of his own leaving";
}

TEST_F(ThreeCopiesGameEnd, ACopyGivenUpForNotAnsweringEndsTheGameOnEveryCopy) {
    launch();
    EXPECT_TRUE(sameBytes()) << "after the launch";

    // Dan's copy stops answering but stays online (a machine asleep, a
    // link that stalls): the host's purchase waits its time for him, the
    // server still answers, and the host gives him up and ends the game.
    ServerCommunicationSocket::responseWaitMs = 2000;
    const pid_t dan = static_cast<pid_t>(peers[0].process.processId());
    ::kill(dan, SIGSTOP);
    struct Resume {
        pid_t pid;
        ~Resume() {
            ::kill(pid, SIGCONT);
            ServerCommunicationSocket::responseWaitMs = ServerCommunicationSocket::responseWaitDefaultMs;
        }
    } resume{dan};
    map->buyButton_Action(UnitTypes::infantry);
    ASSERT_TRUE(waitFor([] { return !BrimholtGlobals::game; }, 10000));
    EXPECT_TRUE(told.contains(QStringLiteral("Communication with the player \"Dan\" has been interrupted.")))
        << told.join(QStringLiteral(" | ")).toStdString();
    expectHostBackInTheLobby();

    // Eve, who lost no one, is told the host has left, and is not left
    // waiting for moves that will never come.
    EXPECT_TRUE(peerShows(peers[1], "alerts", annLeft));
    expectBackInTheLobby(peers[1]);

    // Dan's copy, woken, ends the game too.
    ::kill(dan, SIGCONT);
    const auto danIsTold = [&] {
        QFile log(logOf(peers[0]));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(("alert: " + annLeft).toUtf8());
    };
    EXPECT_TRUE(peers[0].waitFor(danIsTold)) << "Dan is told the host has left";
}

TEST_F(ThreeCopiesGameEnd, AStrangersChatNoSenderWritesLeavesEveryCopyInTheGameInStep) {
    launch();
    EXPECT_TRUE(sameBytes()) << "after the launch";

    // A user outside the game, speaking the protocol itself, sends every
    // player a chat that is not UTF-8, one longer than any sender writes and
    // a damaged join request; then a chat the robots answer, which each copy
    // takes after the others from the same sender.
    BareClient stranger(server.port);
    const QByteArray strangerID = stranger.logIn("Mallory");
    ASSERT_FALSE(strangerID.isEmpty());
    const struct {
        int kind;
        QByteArray body;
    } bad[] = {{GM::chat, QByteArray("\xFF", 1)},
               {GM::chat, QByteArray(ChatText::maxChars * 4 + 1, 'x')},
               {GM::joinRequest, QByteArray("\r\n\xFF")}};
    QList<std::shared_ptr<GamerProfile>> players = {NetworkingGlobals::user};
    for (const Peer& peer : peers) players << profileOf(peer);
    for (const auto& player : players) {
        ASSERT_TRUE(player);
        const QByteArray to = player->serverID.toLatin1();
        for (const auto& [kind, body] : bad)
            stranger.sendFrame(SM::relay, Wire::encodeRelayEnvelope({to, strangerID, kind, std::nullopt, body}));
        stranger.sendFrame(SM::relay, Wire::encodeRelayEnvelope({to, strangerID, GM::chat, std::nullopt, "hello"}));
    }
    // A player's chat that is not UTF-8 is dropped too.
    for (const Peer& peer : peers) ServerLink::instance().sendToGamer(profileOf(peer), GM::chat, QByteArray("\xFF\xFE", 2));

    int answers = 0;
    ASSERT_TRUE(peersDo([&] {
        while (auto frame = stranger.take(SM::relay, 0))
            answers += Wire::decodeRelayEnvelope(frame->body).body == "heard: hello";
        return answers == std::ssize(peers);
    })) << "the robots never answered the stranger";
    ASSERT_TRUE(waitFor([&] {
        for (const auto& p : NetworkingGlobals::profiles)
            if (p->userName == QLatin1String("Mallory") && p->msgWin) return true;
        return false;
    })) << "the host never had the stranger's greeting";

    ASSERT_TRUE(gameGoesOn());
    EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" | ")).toStdString();
    for (Peer& peer : peers) {
        EXPECT_EQ(peerReportLine(peer, "alerts"), QByteArray()) << peer.name;
        EXPECT_EQ(peerReportLine(peer, "game"), QByteArray::number(GS::inProgress)) << peer.name;
        // One line in the log for each message dropped.
        QFile log(logOf(peer));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        EXPECT_EQ(written.count("message from Mallory was refused"), std::ssize(bad)) << peer.name;
        EXPECT_EQ(written.count("a chat message from Ann was refused"), 1) << peer.name;
    }
    EXPECT_TRUE(sameBytes()) << "after the stranger's messages";
    map->buyButton_Action(UnitTypes::infantry);
    EXPECT_TRUE(sameBytes()) << "after a purchase";
}
