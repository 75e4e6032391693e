#include "game/NetworkingGlobals.h"

#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "wire/GamesServerFrame.h"

#include <algorithm>

namespace NetworkingGlobals {

Profile user;
QVector<Profile> profiles;
EventMgmtTimer* eventManager = nullptr;

bool loggedIn() { return user && !user->serverID.isEmpty(); }

bool requiresAcknowledgement(int kind) {
    const MessageKind* k = messageKind(kind);
    return k && k->acked;
}

bool isGameSpecific(int kind) {
    const MessageKind* k = messageKind(kind);
    return k && k->gameSpecific;
}

bool isGameActionMsg(int kind) {
    const MessageKind* k = messageKind(kind);
    return k && k->gameAction;
}

bool canStillAnswer(const Profile& recipient, int kind) {
    if (!recipient || !profiles.contains(recipient)) return false;
    if (!isGameSpecific(kind)) return true;
    const auto& game = BrimholtGlobals::game;
    return game && game->players.contains(recipient) && game->status != GS::interrupted;
}

Profile getProfile(const QString& serverID) {
    if (user && serverID == user->serverID) return user;
    for (const Profile& p : profiles)
        if (p->serverID == serverID) return p;
    return nullptr;
}

namespace {
QString configuredServer() { return qEnvironmentVariable("BRIMHOLT_SERVER").trimmed(); }
} // namespace

QString serverName() { return QStringLiteral("Quillon Software Games Server"); }

QString serverHost() {
    const QString setting = configuredServer();
    const qsizetype colon = setting.lastIndexOf(QLatin1Char(':'));
    const QString host = colon >= 0 && !setting.contains(QLatin1Char(']')) && setting.count(QLatin1Char(':')) == 1
                             ? setting.left(colon)
                             : setting;
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

uint16_t serverPort() {
    const QString setting = configuredServer();
    if (setting.count(QLatin1Char(':')) != 1) return Wire::defaultPort;
    bool ok = false;
    const uint port = setting.mid(setting.indexOf(QLatin1Char(':')) + 1).toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? uint16_t(port) : Wire::defaultPort;
}

} // namespace NetworkingGlobals

void GamerProfile::destroySelf() {
    if (msgWin) {
        ChatWindowLink* window = msgWin;
        msgWin = nullptr;
        window->partnerLeft();
    }
    auto& list = NetworkingGlobals::profiles;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; }), list.end());
}

void GamerProfile::showMessageWindow() {
    if (msgWin)
        msgWin->bringToFront();
    else
        BrimholtGlobals::ui().openMessageWindow(shared_from_this());
}
