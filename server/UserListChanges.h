#pragma once
// The users online as the server lists them, and what tells a user who was
// last told of an older version of the list what has changed since: the
// changes (SM::userChanges), or the whole list (SM::userList) where that is
// shorter in bytes, or nothing at all when nothing it knows of changed. A
// user who came and went since a user was last told is no change to it.
//
// Every log-in, title change and leaving is a new version. The list keeps
// the line of each user online at the version it last changed, and the
// server id of each user who left while someone online may still know of
// it: at most twice the users online and 64 more of those, the oldest
// forgotten first. A user told of a version older than the oldest leaving
// forgotten is sent the whole list.
#include "wire/ServerMessages.h"

#include <QByteArray>
#include <cstdint>
#include <map>

class UserListChanges {
public:
    int64_t version() const { return current; }
    int usersOnline() const { return int(users.size()); }

    // The user of the connection number given logged in (listed at the end),
    // announced a new title, or left.
    void joined(int number, const Wire::ListedUser& user);
    void changed(int number, const Wire::ListedUser& user);
    void left(int number);

    // The frame that brings a user told of the version given (-1: told
    // nothing yet) up to this version; empty when nothing it knows of
    // changed. Noting that it was sent lets the list tell who may know
    // of whom. Frames are made once for all users told of one version,
    // and kept until the version changes or dropFrames.
    QByteArray frameFor(int64_t since);
    void sent() { newestSent = current; }
    void dropFrames() { frames.clear(); }

    // No user online was last told of a version older than this: the users
    // who left before it are forgotten.
    void everyoneToldOf(int64_t version);

    // The whole list's body, as SM::userList carries it, of this version.
    QByteArray wholeBody() const;

private:
    struct User {
        int64_t place;     // the version of its log-in: the list's order
        int64_t changedAt; // the version of its last change
        QByteArray serverID;
        QByteArray line; // as the list gives it
    };
    struct Leaving {
        int64_t place;
        QByteArray serverID;
    };
    QByteArray make(int64_t since);
    const QByteArray& wholeFrame();
    void forgetLeavings(int64_t upTo);

    int64_t current = 0;
    std::map<int, User> users;            // by connection number
    std::map<int64_t, int> byPlace;       // the list's order
    std::map<int64_t, int> byChange;      // users online by the version of their last change
    std::map<int64_t, Leaving> leavings;  // by the version of the leaving
    int64_t linesBytes = 0;               // of the users online, without separators
    int64_t changesFrom = 0;              // changes are told to users told of this version or later
    int64_t newestSent = -1;              // the newest version any user was told of
    std::map<int64_t, QByteArray> frames; // by the version the users were told of
    int64_t framesVersion = -1;
};
