#pragma once
// The lobby's side of the connection to the games server, without its
// window: connecting with a watchdog, logging in, keeping the users online
// in step with the server's lists, sending game messages to other users, and
// every kind of connection failure with the alert that tells the player. The
// lobby window shows what this holds; tests drive it headless.
#include "net/CheckTimer.h"
#include "net/ServerCommunicationSocket.h"
#include "wire/GamesServerFrame.h"
#include "wire/ServerMessages.h"

#include <QList>
#include <QObject>
#include <QVector>
#include <memory>

class GamerProfile;
class GameInstance;

class ServerLink : public QObject {
    Q_OBJECT
public:
    using Profile = std::shared_ptr<GamerProfile>;

    // The kinds of connection failure, each with its own alert. The server
    // closing a connection not yet logged in is turnedAway before its
    // greeting (it was full, or this address had all the connections it
    // takes) and notLetIn after it (the log-in waited for this address's turn
    // until the server's deadline, or a newcomer took its place).
    enum Failure { notMade = 1, notResolved = 2, noLogIn = 3, lost = 4, nameInUse = 5, turnedAway = 6, notLetIn = 7 };

    // The watchdog's period. Every wait of an attempt is counted in its
    // ticks, so a test that quickens the watchdog quickens them all.
    static constexpr int watchdogMs = 500;
    // The tick by which a log-in is usually confirmed: past it the lobby
    // tells the player that the log-in waits its turn.
    static constexpr int usualLogInTicks = 5;
    // The ticks a connection is waited for: past the system's second try of
    // its first packet (1 s, then 3 s), which a server flooded with
    // connections may have had to drop.
    static constexpr int connectTicks = 8;
    // Once connected, the ticks a log-in is waited for: as long as the server
    // may hold it unread, and a margin for the server's next look at its
    // deadlines and for its close to reach us. The server's close then comes
    // first and tells the player why.
    static constexpr int logInMarginMs = 1500;
    static constexpr int logInWaitTicks = (Wire::logInDeadlineMs + logInMarginMs + watchdogMs - 1) / watchdogMs;

    // The program's one link, made on first use.
    static ServerLink& instance();
    // A link of its own, for tests that run several users in one process.
    explicit ServerLink(QObject* parent = nullptr);

    // Starts a connection attempt: the watchdog's first tick connects. A
    // connection not made by the usual tick fails; one made waits for its
    // log-in up to logInWaitTicks, and says so past the usual tick
    // (waitingForLogIn).
    void connectToServer();
    // Closes the connection without calling it a failure.
    void disconnectFromServer();
    bool tryingToConnect() const { return trying; }

    // One game message to one user. True when it was delivered: acknowledged
    // for a kind that is, written for the others. A kind that is
    // acknowledged is not sent while the game is interrupted.
    bool sendToGamer(const Profile& recipient, int kind, const QByteArray& body);
    // One game message to each of the users, written to every one of them
    // before any acknowledgement is awaited. True when every one has it; a
    // recipient who did not acknowledge is checked for as after sendToGamer.
    bool sendToGamers(const QVector<Profile>& recipients, int kind, const QByteArray& body);
    // After an unacknowledged message: a ping tells whether the server or the
    // recipients are gone; recipients gone are taken out at once, together,
    // so a game that loses several tells of them all.
    void checkCommunicationPath(const QVector<Profile>& recipients, int kind);

    // Replaces the users online with a list from the server: a whole list,
    // or the last one with the changes since applied.
    void updateProfiles(const QList<Wire::ListedUser>& users);
    // Announces the title of the game the local user hosts while joinable.
    void updateGameStatus();
    // Tells the server the players of the game here, in its set-up or
    // launched (GameInstance::namedPlayers), when they changed since it was
    // last told on this connection: from anyone else it then relays only a
    // small share. None after the game's end, or without a game (the
    // lobby's behaviour). Sent at the log-in and on the game's
    // word that they may have changed (GameUi::gamePlayersChanged), never
    // otherwise: at once for a set-up's member joining or leaving.
    void updateGamePlayers();
    // The game here was launched, or ended, or came back (GameInstance::
    // setStatus). The reports of one event are looked at once, when the
    // program is back in its event loop: a revert ends the game's board and
    // shows the new one at once, and the server hears nothing of it.
    void gamePlayersChanged();

    void handleConnectionFailure(int type);
    // The failure alert's message and explanation; a name refused names
    // the local user.
    static std::pair<QString, QString> failureTexts(int type, const QString& userName = QString());
    // The server as the player is told of it.
    static const QString serverName;

    ServerCommunicationSocket serverSock;
    CheckTimer connectionTimer;

Q_SIGNALS:
    void loggedIn();
    // The connection is made but the log-in still waits at the usual tick:
    // the server lets this address's log-ins in by turns.
    void waitingForLogIn();
    void usersChanged();
    void failed(int type);

private:
    void connectionTimer_Action();
    void parseServerMsg(int kind, const QByteArray& body);
    void confirmLogIn(const QByteArray& body);
    // The server refused the log-in: the name is already online.
    void refuseLogIn(const QByteArray& body);
    void serverSock_Error(QAbstractSocket::SocketError error);

    bool trying = false;
    bool alreadyHandling = false;
    // The watchdog's tick at which this attempt's connection was made (0 not
    // yet), and whether the server has greeted it.
    int connectedAt = 0;
    bool greeted = false;
    // The server's list as it was last sent, whole or changed since, which
    // the next changes apply to.
    QList<Wire::ListedUser> listed;
    // The players the server was last told of on this connection.
    QByteArray playersSent;
    // A look at the players is due (gamePlayersChanged).
    bool playersLookDue = false;
};
