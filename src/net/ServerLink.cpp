/*
 * Runs the single connection to the games server and keeps the list of online users in step with
 * it. connectToServer starts a watchdog whose first tick opens the socket and whose later ticks
 * give up on a slow log-in. The server's hello is answered with a log-in, and its confirmation
 * stops the watchdog and sends this copy's game status and players. Every failure ends in
 * handleConnectionFailure, whose own abort is fenced by alreadyHandling. Recipients who stay
 * silent to a game message lead to a ping and then to their removal.
 */
#include "net/ServerLink.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/EventMgmtTimer.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "wire/RelayEnvelope.h"
#include "wire/PlainText.h"
#include "wire/ServerMessages.h"

#include <QDebug>
#include <QHash>
#include <algorithm>

// Allocated on the first call and held by a plain pointer, so static destruction at exit never
// runs its destructor.
ServerLink& ServerLink::instance() {
    static ServerLink* link = new ServerLink;
    return *link;
}

ServerLink::ServerLink(QObject* parent) : QObject(parent) {
    connectionTimer.setInterval(watchdogMs);
    connect(&connectionTimer, &CheckTimer::action, this, &ServerLink::connectionTimer_Action);
    // Records the watchdog tick at connection, at least 1, so that 0 keeps meaning not yet
    // connected: if checks is still 0 when the socket connects, 1 is recorded.
    connect(&serverSock, &QAbstractSocket::connected, this, [this] { connectedAt = std::max(connectionTimer.checks, 1); });
    connect(&serverSock, &ServerCommunicationSocket::serverMessage, this, &ServerLink::parseServerMsg);
    connect(&serverSock, &QAbstractSocket::errorOccurred, this, &ServerLink::serverSock_Error);
    connect(&serverSock, &ServerCommunicationSocket::connectionBroken, this, [this] {
        // Skipped while this link is aborting the socket itself, so that one failure is handled
        // once.
        if (!alreadyHandling) handleConnectionFailure(lost);
    });
}

const QString ServerLink::serverName = NetworkingGlobals::serverName();

// Returns the notice's message and explanation. The user name appears only for nameInUse, and any
// other type, lost among them, gets the interrupted text.
std::pair<QString, QString> ServerLink::failureTexts(int type, const QString& userName) {
    const QString unable = QStringLiteral("Unable to connect to the ") + serverName + QLatin1Char('.');
    const QString again = QStringLiteral("You can try connecting again later by clicking on the \"Connect\" button.");
    switch (type) {
    case notMade:
        return {unable, QStringLiteral("The most likely explanation for this is that you do not have an active internet "
                                       "connection.  ") + again};
    case notResolved:
        return {QStringLiteral("The ") + serverName + QStringLiteral(" appears to be down temporarily."), again};
    case noLogIn:
        return {unable + QStringLiteral("  There may be a problem with the server."), again};
    case nameInUse:
        return {QStringLiteral("The name \"") + userName + QStringLiteral("\" is already in use on the games server."),
                QStringLiteral("Choose another name on the start window and connect again.")};
    case turnedAway:
        return {QStringLiteral("The ") + serverName + QStringLiteral(" refused the connection."),
                QStringLiteral("The server may be full, or too many connections may be coming from your internet "
                               "address.  ") + again};
    case notLetIn:
        return {QStringLiteral("The ") + serverName + QStringLiteral(" closed the connection before letting you in."),
                QStringLiteral("Too many users are connecting or logging in from your internet address.  You can "
                               "try connecting again in a minute by clicking on the \"Connect\" button.")};
    default:
        return {QStringLiteral("Communication with the ") + serverName + QStringLiteral(" has been interrupted."),
                QStringLiteral("You may have lost your internet connection, or the server may be experiencing a "
                               "problem.  To attempt to re-establish your connection, click on the \"Connect\" button.")};
    }
}

void ServerLink::connectToServer() {
    // Does nothing while an attempt is under way or the socket is not idle. The watchdog's first
    // tick does the connecting.
    if (trying || serverSock.state() != QAbstractSocket::UnconnectedState) return;
    connectionTimer.start();
}

// alreadyHandling around the abort makes serverSock_Error return early and the break handler skip,
// so this deliberate close is not reported as a failure.
void ServerLink::disconnectFromServer() {
    connectionTimer.stop();
    alreadyHandling = true;
    serverSock.abort();
    alreadyHandling = false;
    trying = false;
    if (NetworkingGlobals::user) NetworkingGlobals::user->serverID.clear();
    listed.clear();
}

// Watchdog for one attempt. Before the socket connects (connectedAt 0), the attempt fails at
// connectTicks. Once connected, it warns at usualLogInTicks and fails at connectedAt +
// logInWaitTicks: a connection made at tick 3 fails at tick 3 + logInWaitTicks unless the log-in
// comes first.
void ServerLink::connectionTimer_Action() {
    const int tick = connectionTimer.checks;
    if (tick == 1) {
        // Where the server was looked for goes to the log, which a player
        // who cannot connect can show to whoever runs the server.
        const NetworkingGlobals::ServerAddress server = NetworkingGlobals::serverAddress();
        // A setting with no usable port fails as notMade without touching the socket.
        if (server.port == 0) {
            qWarning().noquote() << QStringLiteral("BRIMHOLT_SERVER \"%1\" names no port from 1 to 65535").arg(server.setting);
            handleConnectionFailure(notMade);
            return;
        }
        trying = true;
        connectedAt = 0;
        greeted = false;
        qInfo().noquote() << QStringLiteral("connecting to the games server at %1 port %2").arg(server.host).arg(server.port);
        serverSock.connectToHost(server.host, server.port);
    }
    if (NetworkingGlobals::loggedIn()) return;
    if (connectedAt == 0) {
        if (tick >= connectTicks) handleConnectionFailure(noLogIn);
        return;
    }
    // The server may hold a log-in unread until its address may log in
    // again: the player hears why nothing happens, and the attempt waits as
    // long as the server may.
    if (tick == usualLogInTicks) Q_EMIT waitingForLogIn();
    if (tick >= connectedAt + logInWaitTicks) handleConnectionFailure(noLogIn);
}

// trying is cleared before the alreadyHandling check, so even a deliberate close ends the attempt.
void ServerLink::serverSock_Error(QAbstractSocket::SocketError error) {
    const bool wasTrying = trying;
    trying = false;
    if (alreadyHandling) return;
    switch (error) {
    // Example: the socket connected and the server sent hello but closed before the log-in was
    // confirmed, so this is notLetIn. Without hello it is turnedAway, and once logged in it is
    // lost.
    case QAbstractSocket::RemoteHostClosedError:
        // Closed by the server before the log-in: refused at the door, or
        // not let in while the log-in waited.
        if (!NetworkingGlobals::loggedIn() && connectedAt != 0) handleConnectionFailure(greeted ? notLetIn : turnedAway);
        else handleConnectionFailure(lost);
        return;
    case QAbstractSocket::HostNotFoundError:
        handleConnectionFailure(notResolved);
        return;
    default:
        // Another error during an attempt, before log-in, means the connection was never made;
        // otherwise the connection was lost.
        handleConnectionFailure(wasTrying && !NetworkingGlobals::loggedIn() ? notMade : lost);
    }
}

// A frame that does not decode, or a kind the server does not send, is handled as a lost
// connection by the catch below.
void ServerLink::parseServerMsg(int kind, const QByteArray& body) {
    try {
        switch (kind) {
        case SM::hello:
            greeted = true;
            // Without a local user no log-in goes out, and the watchdog ends the attempt.
            if (NetworkingGlobals::user) {
                const QByteArray name = NetworkingGlobals::user->userName.toUtf8();
                serverSock.sendServerMsg(SM::logIn, Wire::encodeLogIn({NetworkingGlobals::user->appID, name}));
            }
            return;
        case SM::logInConfirmed:
            confirmLogIn(body);
            return;
        case SM::userList:
            // A full list replaces the kept one, and changes are applied to it, so in both cases
            // updateProfiles gets the whole current list.
            listed = Wire::decodeUserList(body);
            updateProfiles(listed);
            return;
        case SM::userChanges: {
            // Read whole before the list changes: a bad line changes nothing.
            const QList<Wire::UserChange> changes = Wire::decodeUserChanges(body);
            Wire::applyUserChanges(listed, changes);
            updateProfiles(listed);
            return;
        }
        case SM::logInRefused:
            refuseLogIn(body);
            return;
        default:
            throw ReadError("a kind of message the server does not send");
        }
    } catch (const ReadError& e) {
        qWarning().noquote() << "games server:" << PlainText::forLog(e.what());
        handleConnectionFailure(lost);
    }
}

void ServerLink::confirmLogIn(const QByteArray& body) {
    const Wire::LogInConfirmed c = Wire::decodeLogInConfirmed(body);
    const auto& user = NetworkingGlobals::user;
    // A confirmation for someone else changes nothing; the watchdog ends the attempt.
    if (!user || c.appID != user->appID || QString::fromUtf8(c.userName) != user->userName) return;
    user->serverID = QString::fromLatin1(c.serverID);
    connectionTimer.stop();
    trying = false;
    // A new connection: the server knows of no players yet.
    playersSent.clear();
    updateGameStatus();
    // With playersSent cleared, this sends the players even when the list equals the one the last
    // connection got.
    updateGamePlayers();
    Q_EMIT loggedIn();
}

void ServerLink::refuseLogIn(const QByteArray& body) {
    const QByteArray name = Wire::decodeLogInRefused(body);
    const auto& user = NetworkingGlobals::user;
    // A refusal of another name changes nothing; the watchdog ends the attempt.
    if (!user || NetworkingGlobals::loggedIn() || QString::fromUtf8(name) != user->userName) return;
    handleConnectionFailure(nameInUse);
}

void ServerLink::updateGameStatus() {
    const auto& game = BrimholtGlobals::game;
    if (!NetworkingGlobals::loggedIn()) return;
    // Only a networked game that can be joined is announced, by its title; otherwise an empty body
    // is sent.
    const QByteArray title = game && game->networked && game->isJoinable() ? Wire::announceableTitle(game->title) : QByteArray();
    serverSock.sendServerMsg(SM::gameStatus, title);
}

// Calls in one turn of the event loop are coalesced. The first queues one updateGamePlayers, and
// later ones return until it has run, so three changes in a row send at most one message.
void ServerLink::gamePlayersChanged() {
    if (playersLookDue) return;
    playersLookDue = true;
    QMetaObject::invokeMethod(this, [this] {
        playersLookDue = false;
        updateGamePlayers();
    }, Qt::QueuedConnection);
}

void ServerLink::updateGamePlayers() {
    if (!NetworkingGlobals::loggedIn()) return;
    const auto& game = BrimholtGlobals::game;
    QList<QByteArray> ids = game ? game->namedPlayers() : QList<QByteArray>();
    // The server takes a bounded list of plain ids; a game holds no more.
    ids.removeIf([](const QByteArray& id) { return !Wire::validServerID(id); });
    // After invalid ids are dropped, the list is cut to maxGamePlayers, and a body equal to the
    // last one sent is not sent again.
    const QByteArray body = Wire::encodeGamePlayers(ids.mid(0, Wire::maxGamePlayers));
    if (body == playersSent) return;
    playersSent = body;
    serverSock.sendServerMsg(SM::gamePlayers, body);
}

// Every profile starts unverified. Each listed user other than the local one marks its profile
// verified, creating the profile if its id is new, and the profiles left unverified are destroyed.
// An empty list therefore destroys every profile.
void ServerLink::updateProfiles(const QList<Wire::ListedUser>& users) {
    auto& profiles = NetworkingGlobals::profiles;
    for (const auto& p : profiles) p->verified = false;
    const QString own = NetworkingGlobals::user ? NetworkingGlobals::user->serverID : QString();
    // By server id, the last of a server id if the records hold it twice.
    QHash<QString, Profile> byID;
    for (const auto& p : profiles) byID.insert(p->serverID, p);
    for (const Wire::ListedUser& user : users) {
        const QString id = QString::fromLatin1(user.serverID);
        if (!own.isEmpty() && id == own) continue;
        // operator[] inserts an empty pointer for an id not yet known, which the next step fills.
        Profile& profile = byID[id];
        // A user keeps the name and application of the list that first named it.
        if (!profile) {
            profile = std::make_shared<GamerProfile>();
            profile->serverID = id;
            profile->appID = user.appID;
            profile->userName = QString::fromUtf8(user.userName);
            profiles.append(profile);
        }
        profile->joinable = QString::fromUtf8(user.title);
        profile->verified = true;
    }
    // Walks a copy, which stays whole whatever destroySelf does to profiles.
    const QVector<Profile> before = profiles;
    for (const auto& p : before)
        if (!p->verified) p->destroySelf();
    Q_EMIT usersChanged();
    if (const auto game = BrimholtGlobals::game) game->checkForLostPlayers();
}

// Tears the connection down in a fixed order. It forgets the list; if logged in, it clears the own
// server id and destroys every profile. It then stops the watchdog, aborts the socket under
// alreadyHandling, tells the player unless a game is aborting, and emits failed.
void ServerLink::handleConnectionFailure(int type) {
    listed.clear();
    if (NetworkingGlobals::loggedIn()) {
        NetworkingGlobals::user->serverID.clear();
        updateProfiles({});
    }
    connectionTimer.stop();
    // The socket is aborted only if it is not idle or an attempt is still marked as under way.
    if (serverSock.state() != QAbstractSocket::UnconnectedState || trying) {
        alreadyHandling = true;
        serverSock.abort();
        alreadyHandling = false;
    }
    trying = false;
    const auto& game = BrimholtGlobals::game;
    // With no event manager, or while the game aborts, no notice is shown, but failed is still
    // emitted.
    if (!(game && game->aborting) && NetworkingGlobals::eventManager) {
        const auto [message, explanation] =
            failureTexts(type, NetworkingGlobals::user ? NetworkingGlobals::user->userName : QString());
        NetworkingGlobals::eventManager->notify(message, explanation, -1);
    }
    Q_EMIT failed(type);
}

bool ServerLink::sendToGamer(const Profile& recipient, int kind, const QByteArray& body) {
    const bool ok = sendToGamers({recipient}, kind, body);
    // A failed join request also tells the player, while logged in, that the user being joined is
    // offline.
    if (!ok && recipient && kind == GM::joinRequest && NetworkingGlobals::loggedIn() && NetworkingGlobals::eventManager)
        NetworkingGlobals::eventManager->notify(
            QStringLiteral("The user \"") + recipient->userName + QStringLiteral("\" is no longer online."),
            QStringLiteral("As a result, the game that you are trying to join is no longer available."), -1);
    return ok;
}

// For a kind without acknowledgement, the result is whether the socket was connected and logged in
// at sending. For an acknowledged kind, it is true only if every non-null recipient answered.
// Example: of three recipients, two answer, so the third goes to checkCommunicationPath and false
// comes back.
bool ServerLink::sendToGamers(const QVector<Profile>& recipients, int kind, const QByteArray& body) {
    const bool acked = NetworkingGlobals::requiresAcknowledgement(kind);
    const auto& game = BrimholtGlobals::game;
    // An acknowledged message is not sent at all while the game is interrupted.
    if (acked && game && game->status == GS::interrupted) return false;
    const bool written = serverSock.state() == QAbstractSocket::ConnectedState && NetworkingGlobals::loggedIn();
    const QVector<Profile> answered = serverSock.sendGamerMsgToEach(recipients, kind, body);
    if (!acked) return written;
    QVector<Profile> silent;
    for (const Profile& recipient : recipients)
        if (recipient && !answered.contains(recipient)) silent.append(recipient);
    if (!silent.isEmpty()) checkCommunicationPath(silent, kind);
    return silent.isEmpty();
}

// Only recipients for whom canStillAnswer holds are considered, and with none nothing happens. A
// ping then tells the cases apart. No answer means the server is gone and the link fails as lost;
// an answer means those recipients are destroyed and the game checks for lost players.
void ServerLink::checkCommunicationPath(const QVector<Profile>& recipients, int kind) {
    // Taken before the ping, whose wait lets other events run.
    const auto game = BrimholtGlobals::game;
    QVector<Profile> gone;
    for (const Profile& recipient : recipients)
        if (NetworkingGlobals::canStillAnswer(recipient, kind)) gone.append(recipient);
    if (gone.isEmpty()) return;
    if (!serverSock.getPingResponse()) {
        // The ping has closed the connection: the server is gone, not the users.
        if (!alreadyHandling) handleConnectionFailure(lost);
        return;
    }
    for (const Profile& recipient : gone) recipient->destroySelf();
    Q_EMIT usersChanged();
    if (game) game->checkForLostPlayers();
}
