// The program's side of the log-in, and what it tells the games server of
// the game launched here, against a games server of the test's own in this
// process: one that holds a log-in, closes it, or turns the connection away.
#include "app/WindowUi.h"
#include "core/GameUi.h"
#include "game/EventMgmtTimer.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "net/LobbySession.h"
#include "net/LoopbackServer.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "wire/GamesServerFrame.h"
#include "wire/ServerMessages.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

// A games server that greets each connection or closes it at once, and
// answers a log-in as its script says, after a while: it confirms it, closes
// the connection, or says nothing. It answers pings, and keeps the log-ins,
// pings and game players the copy sent, in order.
class ScriptedServer {
public:
    enum class Answer { confirm, close, nothing };
    struct Script {
        bool greets = true;
        Answer answer = Answer::confirm;
        int afterMs = 0;
    };
    explicit ScriptedServer(Script script) : script(script) {
        listener.listen(QHostAddress::LocalHost);
        QObject::connect(&listener, &QTcpServer::newConnection, [this] { accept(); });
    }
    uint16_t port() const { return listener.serverPort(); }

    // The server id the copy is given.
    static constexpr const char* copyID = "17";
    // What the copy sent, as "kind:body": log-ins, pings and game players.
    QStringList heard;
    int pings = 0;

private:
    void accept() {
        QTcpSocket* s = listener.nextPendingConnection();
        if (!script.greets) {
            // Full, or this address has all the connections it may: closed
            // before the greeting.
            s->close();
            return;
        }
        copy = s;
        reader = Wire::FrameReader();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read(s); });
        s->write(Wire::encodeFrame(SM::hello, QByteArray()));
    }
    void read(QTcpSocket* s) {
        if (s != copy) return;
        reader.append(s->readAll());
        while (const auto frame = reader.next()) {
            if (frame->kind == SM::logIn || frame->kind == SM::ping || frame->kind == SM::gamePlayers)
                heard << QString::number(frame->kind) + ':' + QString::fromUtf8(frame->body);
            if (frame->kind == SM::ping) {
                ++pings;
                s->write(Wire::encodeFrame(SM::pingReply, QByteArray()));
            }
            if (frame->kind == SM::logIn) answer(s, Wire::decodeLogIn(frame->body));
        }
    }
    void answer(QTcpSocket* s, const Wire::LogIn& logIn) {
        const QPointer<QTcpSocket> to = s;
        QTimer::singleShot(script.afterMs, &listener, [this, to, logIn] {
            if (!to) return;
            if (script.answer == Answer::confirm)
                to->write(Wire::encodeFrame(SM::logInConfirmed, Wire::encodeLogInConfirmed({logIn.appID, copyID, logIn.userName})));
            else if (script.answer == Answer::close)
                to->close();
        });
    }

    Script script;
    QTcpServer listener;
    QPointer<QTcpSocket> copy;
    Wire::FrameReader reader;
};

class CopyLogIn : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
        queue().alertQueue.clear();
        NetworkingGlobals::user = std::make_shared<GamerProfile>();
        NetworkingGlobals::user->appID = Wire::applicationID;
        NetworkingGlobals::user->userName = QStringLiteral("Ann");
        NetworkingGlobals::profiles.clear();
    }
    void TearDown() override {
        BrimholtGlobals::game.reset();
        NetworkingGlobals::user.reset();
        NetworkingGlobals::profiles.clear();
        queue().alertQueue.clear();
        queue().stop();
        qunsetenv("BRIMHOLT_SERVER");
    }
    static EventMgmtTimer& queue() { return *NetworkingGlobals::eventManager; }
    static void pointAt(const ScriptedServer& server) {
        qputenv("BRIMHOLT_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    }
};

} // namespace

TEST_F(CopyLogIn, ALogInTheServerHoldsFiveSecondsIsWaitedForAndThePlayerToldWhyMeanwhile) {
    // The server lets this address's log-ins in by turns and holds this one
    // 5 s, well within its deadline; the copy keeps its own watchdog's pace.
    ScriptedServer server({true, ScriptedServer::Answer::confirm, 5000});
    pointAt(server);
    networkWindow* lobby = networkWindow::instance();
    ServerLink& link = ServerLink::instance();
    const int intervalBefore = link.connectionTimer.interval();
    link.connectionTimer.setInterval(ServerLink::watchdogMs);
    bool failed = false;
    const auto failure = QObject::connect(&link, &ServerLink::failed, [&failed](int) { failed = true; });
    // What the status panel shows in turn: the status, and the panel's tip
    // after a "|". Each status is shown whole, at a smaller size if it must.
    QStringList shown, clipped;
    const auto look = [&] {
        const QString text = lobby->statusField->text();
        const QString now = text + QStringLiteral(" | ") + lobby->statusCanvas->toolTip();
        if (!shown.isEmpty() && shown.last() == now) return;
        shown << now;
        if (QFontMetrics(lobby->statusField->font()).horizontalAdvance(text) > lobby->statusField->width()) clipped << text;
    };
    lobby->connect();
    EXPECT_TRUE(waitFor([&] {
        look();
        return NetworkingGlobals::loggedIn() || failed;
    }, 30000));
    look();
    QObject::disconnect(failure);
    EXPECT_TRUE(NetworkingGlobals::loggedIn());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(queue().alertQueue.isEmpty());
    const QStringList told{networkWindow::tryingText + " | ", networkWindow::waitingText + " | " + networkWindow::waitingWhy,
                           networkWindow::connectedText + " | "};
    EXPECT_EQ(shown.join('\n').toStdString(), told.join('\n').toStdString());
    EXPECT_EQ(networkWindow::waitingText.toStdString(), "Waiting for a turn to log in\u2026");
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    link.connectionTimer.setInterval(intervalBefore);
    LobbySession::end(lobby);
}

TEST_F(CopyLogIn, AServerThatClosesOrNeverAnswersTheLogInTellsThePlayerWhy) {
    struct Case {
        const char* what;
        ScriptedServer::Script script;
        int failure;
    };
    // The close of a waiting log-in comes past the usual moment (the fifth
    // tick), when a copy that waited no longer would have given up.
    const Case cases[] = {
        {"closed before its greeting", {false, ScriptedServer::Answer::nothing, 0}, ServerLink::turnedAway},
        {"closed while the log-in waited", {true, ScriptedServer::Answer::close, 500}, ServerLink::notLetIn},
        {"greeted, and the log-in never answered", {true, ScriptedServer::Answer::nothing, 0}, ServerLink::noLogIn},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.script);
        pointAt(server);
        queue().alertQueue.clear();
        ServerLink link;
        // Every wait of the attempt is counted in the watchdog's ticks.
        link.connectionTimer.setInterval(50);
        int failed = 0, tickAtFailure = 0;
        QObject::connect(&link, &ServerLink::failed, [&](int type) {
            failed = type;
            tickAtFailure = link.connectionTimer.checks;
        });
        link.connectToServer();
        EXPECT_TRUE(waitFor([&] { return failed != 0; }, 10000)) << c.what;
        EXPECT_EQ(failed, c.failure) << c.what;
        EXPECT_FALSE(NetworkingGlobals::loggedIn()) << c.what;
        EXPECT_FALSE(link.tryingToConnect()) << c.what;
        EXPECT_FALSE(link.connectionTimer.isActive()) << c.what;
        ASSERT_EQ(queue().alertQueue.size(), 1) << c.what;
        const auto [message, explanation] = ServerLink::failureTexts(c.failure);
        EXPECT_EQ(queue().alertQueue.first().msg.toStdString(), message.toStdString()) << c.what;
        EXPECT_EQ(queue().alertQueue.first().explanation.toStdString(), explanation.toStdString()) << c.what;
        // A server that says nothing is waited for past its own deadline:
        // its close, had it come, would have told the player why.
        if (c.failure == ServerLink::noLogIn) {
            EXPECT_GE(tickAtFailure, 1 + ServerLink::logInWaitTicks) << c.what;
            EXPECT_GT(ServerLink::logInWaitTicks * ServerLink::watchdogMs, Wire::logInDeadlineMs);
        }
    }
}

TEST(CopyLogInTexts, AConnectionTheServerClosesBeforeTheLogInIsToldInPlainWords) {
    const std::tuple<int, QString, QString> cases[] = {
        {ServerLink::turnedAway, "The Quillon Software Games Server refused the connection.",
         "The server may be full, or too many connections may be coming from your internet address.  You can try "
         "connecting again later by clicking on the \"Connect\" button."},
        {ServerLink::notLetIn, "The Quillon Software Games Server closed the connection before letting you in.",
         "Too many users are connecting or logging in from your internet address.  You can try connecting again "
         "in a minute by clicking on the \"Connect\" button."},
    };
    for (const auto& [type, message, explanation] : cases) {
        EXPECT_EQ(ServerLink::failureTexts(type).first.toStdString(), message.toStdString()) << type;
        EXPECT_EQ(ServerLink::failureTexts(type).second.toStdString(), explanation.toStdString()) << type;
    }
}

TEST_F(CopyLogIn, TheServerHearsWhoPlaysTheGameLaunchedHereAsTheGameReportsItAndNothingElse) {
    ScriptedServer server({});
    pointAt(server);
    WindowUi windows;
    GameUi* before = &BrimholtGlobals::ui();
    BrimholtGlobals::registerUi(&windows);
    ServerLink& link = ServerLink::instance();
    link.connectionTimer.setInterval(50);
    const auto logIn = [&] {
        link.connectToServer();
        ASSERT_TRUE(waitFor([] { return NetworkingGlobals::loggedIn(); }));
    };
    logIn();
    auto bob = std::make_shared<GamerProfile>();
    bob->serverID = QStringLiteral("9");
    auto game = std::make_shared<GameInstance>(true);
    game->players = {NetworkingGlobals::user, bob};
    BrimholtGlobals::game = game;

    struct Step {
        const char* what;
        std::function<void(GameInstance&)> change;
        QStringList told; // the game players sent for it
    };
    // The list names this copy's own user first, then the others.
    const QString named = QStringLiteral("65:%1,9").arg(NetworkingGlobals::user->serverID);
    const Step steps[] = {
        {"a game set up", [](GameInstance&) {}, {}},
        {"launched", [](GameInstance& g) { g.setStatus(GS::inProgress); }, {named}},
        {"interrupted by a message that puts the windows aside", [](GameInstance& g) { g.setStatus(GS::interrupted); }, {}},
        {"reverted: the board ends and comes back in one event",
         [](GameInstance& g) {
             g.setStatus(GS::terminated);
             g.setStatus(GS::inProgress);
         },
         {}},
        {"connected again while launched: told at the log-in",
         [&](GameInstance&) {
             link.disconnectFromServer();
             logIn();
         },
         {"20:2,Ann", named}},
        {"over", [](GameInstance& g) { g.setStatus(GS::gameOver); }, {"65:"}},
    };
    QStringList expected{"20:2,Ann"};
    for (const Step& step : steps) {
        step.change(*game);
        // The game's reports of one event are looked at once the program is
        // back in its event loop; a ping then marks the end of the step.
        QCoreApplication::processEvents();
        link.serverSock.sendServerMsg(SM::ping, QByteArray());
        expected << step.told << QStringLiteral("80:");
        ASSERT_TRUE(waitFor([&] { return server.heard.size() >= expected.size(); })) << step.what;
    }
    EXPECT_EQ(server.heard.join(' ').toStdString(), expected.join(' ').toStdString());

    link.disconnectFromServer();
    BrimholtGlobals::game.reset();
    BrimholtGlobals::registerUi(before);
}
