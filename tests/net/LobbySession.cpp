#include "net/LobbySession.h"

#include "app/cheapTrickWindow.h"
#include "app/gameAlert.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "game/EventMgmtTimer.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "mapwindow/mapWindow.h"
#include "net/LoopbackServer.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "widgets/CustomButton.h"

#include <QCoreApplication>
#include <QEvent>

bool LobbySession::begin(networkWindow*& lobby, quint16 port) {
    if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
    qputenv("BRIMHOLT_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
    NetworkingGlobals::user = std::make_shared<GamerProfile>();
    NetworkingGlobals::user->appID = Wire::applicationID;
    NetworkingGlobals::user->userName = QStringLiteral("Ann");
    lobby = networkWindow::instance();
    // The watchdog ticks quickly at first, giving the connection a quarter
    // of a second to be made and the server about a second more to confirm
    // the log-in; on a busy machine that may run out. The
    // attempt is then made again with slower ticks, and its failure alert,
    // which no one would answer before the test's own hook is in place, is
    // dropped unseen.
    const auto hookBefore = gameAlert::modalHook;
    gameAlert::modalHook = [](gameAlert& alert) { alert.okButton->press(); };
    bool in = false, failed = false;
    const auto failure = QObject::connect(&ServerLink::instance(), &ServerLink::failed, [&failed](int) { failed = true; });
    for (int attempt = 0; attempt < 6 && !in; ++attempt) {
        NetworkingGlobals::eventManager->alertQueue.clear();
        ServerLink::instance().connectionTimer.setInterval(50 << attempt);
        failed = false;
        lobby->connect();
        waitFor([&failed] { return NetworkingGlobals::loggedIn() || failed; }, 15000);
        in = NetworkingGlobals::loggedIn();
    }
    QObject::disconnect(failure);
    NetworkingGlobals::eventManager->alertQueue.clear();
    ServerLink::instance().connectionTimer.setInterval(50);
    gameAlert::modalHook = hookBefore;
    return in;
}

void LobbySession::end(networkWindow*& lobby) {
    if (BrimholtGlobals::game && BrimholtGlobals::game->status != GS::notStarted) BrimholtGlobals::game->terminate(true);
    BrimholtGlobals::game.reset();
    mapWindow::closeWindow();
    cheapTrickWindow::closeBlocker();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BrimholtGlobals::setApplicationDataFolder(QString());
    ServerLink::instance().disconnectFromServer();
    if (lobby) {
        lobby->hide();
        delete lobby;
        lobby = nullptr;
    }
    NetworkingGlobals::profiles.clear();
    NetworkingGlobals::user.reset();
    NetworkingGlobals::eventManager->gameMsgQueue.clear();
    NetworkingGlobals::eventManager->alertQueue.clear();
    NetworkingGlobals::eventManager->stop();
}
