#pragma once
// What the network side of the game shares: the local user, the users online,
// the event queue, and what each kind of game message asks of the transport
// (read from the one table of kinds, core/GameMessages.h).
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>

class EventMgmtTimer;
class GamerProfile;

namespace NetworkingGlobals {

using Profile = std::shared_ptr<GamerProfile>;

// The local user: none until the start window's Connect makes one; logged
// in while its serverID is set.
extern Profile user;
// Every other user the server's latest list names, of any application.
extern QVector<Profile> profiles;
// The one event queue, made at start-up.
extern EventMgmtTimer* eventManager;

// The local user exists and the server has confirmed the log-in.
bool loggedIn();

// The receiver acknowledges the kind and the sender waits for it.
bool requiresAcknowledgement(int kind);
// Accepted only from a player of the current game.
bool isGameSpecific(int kind);
// Carries the game's iteration and is dropped when it differs.
bool isGameActionMsg(int kind);

// Whether a recipient can still answer a message of the kind: a user still
// online and, for a game message, a player of the game here, not
// interrupted. One who cannot is neither waited for nor pinged about.
bool canStillAnswer(const Profile& recipient, int kind);

// The user with this server id: the local user for its own id, else a listed
// user, else none.
Profile getProfile(const QString& serverID);

// The games server as the player is told of it.
QString serverName();

// Where the games server is: 127.0.0.1 port 1844 unless the environment
// variable BRIMHOLT_SERVER says "host" or "host:port" ("[address]:port" for
// an IPv6 address with a port). A port that is not a number from 1 to 65535
// is 0: no server is looked for, so a wrong setting fails as a wrong
// address does and never reaches another server on the usual port.
struct ServerAddress {
    QString host;
    uint16_t port = 0;
    QString setting; // as it was written, for the log
};
ServerAddress serverAddress(const QString& setting);
ServerAddress serverAddress();

} // namespace NetworkingGlobals
