#pragma once
// The lobby's side of the connection to the games server, without its
// window: connecting with a watchdog, logging in, keeping the users online
// in step with the server's lists, sending game messages to other users, and
// every kind of connection failure with the alert that tells the player. The
// lobby window shows what this holds; tests drive it headless.
#include "net/CheckTimer.h"
#include "net/ServerCommunicationSocket.h"
#include "wire/ServerMessages.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <memory>

class GamerProfile;
class GameInstance;

class ServerLink : public QObject {
    Q_OBJECT
public:
    using Profile = std::shared_ptr<GamerProfile>;

    // The kinds of connection failure, each with its own alert.
    enum Failure { notMade = 1, notResolved = 2, noLogIn = 3, lost = 4, nameInUse = 5 };

    // The program's one link, made on first use.
    static ServerLink& instance();
    // A link of its own, for tests that run several users in one process.
    explicit ServerLink(QObject* parent = nullptr);

    // Starts a connection attempt: the watchdog's first tick connects, and
    // without a confirmed log-in by its fifth the attempt fails.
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
    // Announces the title of the game the local user hosts while joinable,
    // and the other players of the game launched here (updateGamePlayers).
    void updateGameStatus();
    // Tells the server the other players of the game launched here, when they
    // changed since it was last told on this connection: from anyone else it
    // then relays only a small share. None in set-up, after the game's end,
    // or without a game (the lobby's behaviour).
    void updateGamePlayers();
    // The server ids of the game's players but the local user's, while the
    // game is launched; empty otherwise.
    static QList<QByteArray> gamePartners(const GameInstance* game);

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
    // The server's list as it was last sent, whole or changed since, which
    // the next changes apply to.
    QList<Wire::ListedUser> listed;
    // The players the server was last told of on this connection. The game
    // on screen announces them (mapWindow); a look a second catches every
    // other change, the game's end among them.
    QByteArray playersSent;
    QTimer playersCheck;
};
