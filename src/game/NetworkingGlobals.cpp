/*
 * Holds the network state the game shares and the small queries on it. Each message-kind predicate
 * reads one flag from the kind's row in messageKind. profiles is the list getProfile searches and
 * canStillAnswer consults, and GamerProfile::destroySelf removes a profile from it, so a destroyed
 * profile stops counting as online. serverAddress turns the configured text into a host and a
 * port, giving port 0 for any setting it cannot read.
 */
#include "game/NetworkingGlobals.h"

#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "wire/GamesServerFrame.h"

#include <algorithm>
#include <optional>

namespace NetworkingGlobals {

Profile user;
QVector<Profile> profiles;
EventMgmtTimer* eventManager = nullptr;

bool loggedIn() { return user && !user->serverID.isEmpty(); }

// An unknown kind, with no row, reads as false here and in the two predicates below.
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

// A recipient missing from profiles can never answer; for a game kind it must also still be a
// player, and with no current game or an interrupted one nobody can.
bool canStillAnswer(const Profile& recipient, int kind) {
    if (!recipient || !profiles.contains(recipient)) return false;
    if (!isGameSpecific(kind)) return true;
    const auto& game = BrimholtGlobals::game;
    return game && game->players.contains(recipient) && game->status != GS::interrupted;
}

Profile getProfile(const QString& serverID) {
    // Checked first, so the local user's own id finds it without being in profiles.
    if (user && serverID == user->serverID) return user;
    for (const Profile& p : profiles)
        if (p->serverID == serverID) return p;
    return nullptr;
}

namespace {
// Read afresh on each call and trimmed of spaces.
QString configuredServer() { return qEnvironmentVariable("BRIMHOLT_SERVER").trimmed(); }
} // namespace

QString serverName() { return QStringLiteral("Quillon Software Games Server"); }

ServerAddress serverAddress(const QString& setting) {
    const QString text = setting.trimmed();
    QString host = text;
    std::optional<QString> port;
    // For example "[::1]:2000" gives host ::1 and port text 2000, while "[::1]x" or an unclosed
    // "[::1" return port 0 at once.
    if (text.startsWith(QLatin1Char('['))) {
        // "[address]" or "[address]:port"
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        host = close < 0 ? QString() : text.mid(1, close - 1);
        const QString rest = close < 0 ? QString() : text.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))) return {host, 0, text};
        if (!rest.isEmpty()) port = rest.mid(1);
    } else if (text.count(QLatin1Char(':')) == 1) {
        // Only a single colon splits host from port; text with two or more, such as "::1", is kept
        // whole as the host with the default port.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        host = text.left(colon);
        port = text.mid(colon + 1);
    } // else a name, an IPv4 address or a bare IPv6 address
    // So ":2000" means port 2000 on 127.0.0.1.
    if (host.isEmpty()) host = QStringLiteral("127.0.0.1");
    if (!port) return {host, Wire::defaultPort, text};
    bool ok = false;
    const uint number = port->toUInt(&ok);
    // "host:" has an empty port text, which fails toUInt; it gives port 0, as "host:0" and
    // "host:70000" do.
    if (!ok || number == 0 || number > 65535) return {host, 0, text};
    return {host, uint16_t(number), text};
}

ServerAddress serverAddress() { return serverAddress(configuredServer()); }

} // namespace NetworkingGlobals

// msgWin is cleared before partnerLeft is called, so the profile no longer points at the window
// once it has been told; then every entry of profiles that points at this object is removed.
void GamerProfile::destroySelf() {
    if (msgWin) {
        ChatWindowLink* window = msgWin;
        msgWin = nullptr;
        window->partnerLeft();
    }
    auto& list = NetworkingGlobals::profiles;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; }), list.end());
}

// Reuses an open window; otherwise the UI gets a shared pointer to this profile, which needs the
// profile to be owned by a shared_ptr already.
void GamerProfile::showMessageWindow() {
    if (msgWin)
        msgWin->bringToFront();
    else
        BrimholtGlobals::ui().openMessageWindow(shared_from_this());
}
