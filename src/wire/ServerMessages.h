#pragma once
// The messages a copy of the game exchanges with the games server itself
// (SM), and the one checking codec of each body. Game messages between
// players travel inside SM::relay (RelayEnvelope.h).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The rules of names themselves, which the server's log-in applies.
#include "wire/UserName.h"

namespace SM {
enum Value : int {
    userList = 10,       // server to client: the users online
    userChanges = 15,    // server to client: the users whose line changed since the last list or changes
    logIn = 20,          // client to server: "appID,name"
    logInConfirmed = 25, // server to client: marker+appID, server id, name
    logInRefused = 55,   // server to client: the name asked for is already online; the connection closes
    hello = 50,          // server to client, at once after the connection is made
    gameStatus = 60,     // client to server: the title of the game it hosts while joinable
    gamePlayers = 65,    // client to server: the server ids of the other players of its launched game
    relay = 70,          // both ways: a relay envelope
    ping = 80,           // client to server
    pingReply = 85       // server to client
};
} // namespace SM

namespace Wire {

// Bytes of a user name at most, and of a hosted game's title.
inline constexpr int maxUserNameBytes = 64;
inline constexpr int maxTitleBytes = 255;
// Digits of an application id at most.
inline constexpr int maxAppIDDigits = 9;
// The longest body of SM::logIn: an application id, ",", a name.
inline constexpr int maxLogInBytes = maxAppIDDigits + 1 + maxUserNameBytes;
// The longest body a client sends before its log-in is confirmed: the log-in,
// or the title of a game it hosts.
inline constexpr int maxBodyBeforeLogIn = maxLogInBytes > maxTitleBytes ? maxLogInBytes : maxTitleBytes;
// The character before the application id in SM::logInConfirmed.
inline constexpr char logInMarker = '@';

// A name the server takes: 1 to 64 bytes of UTF-8, no "," and nothing that
// shows as nothing or as another blank than the ASCII space
// (UserName::isHidden: control characters, other blanks, fillers), and no
// blank at either end. Whether it is taken by a user online is its key's
// (UserName::key) to tell.
bool validUserName(const QByteArray& name);
// A title as the program reads it from the user list: at most 255 bytes of
// UTF-8, no "," and no control character; empty means no joinable game.
bool validTitle(const QByteArray& title);
// A title as the user list carries it, the one rule for the program that
// announces it and the server that lists it: control characters (line ends
// among them) become blanks, and it is cut to maxTitleBytes at a character's
// boundary. Commas stay, as the title is the last field of its line; the
// other users read it up to its first.
QByteArray announceableTitle(const QString& title);
// A name as the server takes it: hidden characters (UserName::isHidden)
// become blanks and it is cut to maxUserNameBytes at a character's boundary
// (a name of 25 wide characters can be over 64 bytes). Commas and blanks
// round it are the caller's to refuse; what comes back is valid once neither
// is left and it is not empty.
QString loggableUserName(const QString& name);

struct LogIn {
    int appID = 0;
    QByteArray userName;
};
QByteArray encodeLogIn(const LogIn& logIn);
LogIn decodeLogIn(const QByteArray& body);

struct LogInConfirmed {
    int appID = 0;
    QByteArray serverID;
    QByteArray userName;
};
QByteArray encodeLogInConfirmed(const LogInConfirmed& confirmed);
LogInConfirmed decodeLogInConfirmed(const QByteArray& body);

// SM::logInRefused carries the name as the log-in gave it.
QByteArray encodeLogInRefused(const QByteArray& userName);
QByteArray decodeLogInRefused(const QByteArray& body);

struct ListedUser {
    int appID = 0;
    QByteArray serverID;
    QByteArray userName;
    QByteArray title; // the joinable game the user hosts, or empty
    bool operator==(const ListedUser&) const = default;
};
QByteArray encodeUserList(const QList<ListedUser>& users);
// Every line checked; one bad line refuses the whole list. A title holding
// "," is read up to its first.
QList<ListedUser> decodeUserList(const QByteArray& body);

// SM::userChanges: since the last list or changes, the line of each user who
// logged in or whose title changed, as the list gives it, and the server id
// alone of each user who left; each user once, in the list's order. A copy
// keeps the list it was sent and applies each change to it, so a change
// costs one line for each user told of it, not a whole list.
struct UserChange {
    QByteArray serverID;
    std::optional<ListedUser> online; // none: the user has left
    bool operator==(const UserChange&) const = default;
};
QByteArray encodeUserChanges(const QList<UserChange>& changes);
// Every line checked as a list's line is; a server id named twice refuses
// the whole.
QList<UserChange> decodeUserChanges(const QByteArray& body);
// The list after the changes: a user online keeps its place with its new
// title, a newcomer is added at the end, a user who left goes; one who left
// unknown to the list changes nothing.
void applyUserChanges(QList<ListedUser>& users, const QList<UserChange>& changes);

// SM::gameStatus as the server lists it: a title or nothing, never refused.
// Bytes that are not UTF-8 become U+FFFD; the rest is announceableTitle's.
QByteArray decodeGameStatus(const QByteArray& body);

// SM::gamePlayers: the server ids of the other players of the game launched
// at the copy, in decimal, joined by ","; empty when it is in no launched
// game. The server relays to it from anyone else only a small share.
inline constexpr int maxGamePlayers = 8;
QByteArray encodeGamePlayers(const QList<QByteArray>& serverIDs);
// None for a body the server does not take: more than maxGamePlayers ids, an
// id that is not a server id (validServerID), or one named twice.
// Whether an id is the sender's own is the server's to check.
std::optional<QList<QByteArray>> decodeGamePlayers(const QByteArray& body);

} // namespace Wire
