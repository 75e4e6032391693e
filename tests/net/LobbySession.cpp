#include "net/LobbySession.h"

#include "app/cheapTrickWindow.h"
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

#include <QCoreApplication>
#include <QEvent>

bool LobbySession::begin(networkWindow*& lobby, quint16 port) {
    if (!NetworkingGlobals::eventManager) NetworkingGlobals::eventManager = new EventMgmtTimer;
    qputenv("BRIMHOLT_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
    NetworkingGlobals::user = std::make_shared<GamerProfile>();
    NetworkingGlobals::user->appID = Wire::applicationID;
    NetworkingGlobals::user->userName = QStringLiteral("Ann");
    ServerLink::instance().connectionTimer.setInterval(50);
    lobby = networkWindow::instance();
    lobby->connect();
    return waitFor([] { return NetworkingGlobals::loggedIn(); });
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
