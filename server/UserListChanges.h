#pragma once
// The users online as the server lists them, and what tells a user who was
// last told of an older version of the list what has changed since: the
// changes (SM::userChanges) in pieces, or, for a user told nothing yet, the
// whole list (SM::userList) in pieces, or nothing at all when nothing it
// knows of changed. A user who came and went since a user was last told is
// no change to it.
//
// Every log-in, title change and leaving is a new version. The list keeps
// the line of each user online at the version it last changed, and the
// server id of each user who left while someone online may still know of
// it: at most twice the users online and 65,536 more of those, the
// oldest forgotten first. A user told of a version older than the oldest
// leaving forgotten is sent the whole list as one frame.
#include "wire/ServerMessages.h"

#include <QByteArray>
#include <cstdint>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

class UserListChanges {
public:
    // Leavings kept beyond twice the users online: a user behind by more is
    // sent the whole list at once.
    static constexpr size_t leavingsBeyondTwiceTheUsers = 65536;

    int64_t version() const { return current; }
    int usersOnline() const { return int(users.size()); }

    // The user of the connection number given logged in (listed at the end),
    // announced a new title, or left.
    void joined(int number, const Wire::ListedUser& user);
    void changed(int number, const Wire::ListedUser& user);
    void left(int number);
    // Its place in the list (the version of its log-in); 0 when not online.
    int64_t placeOf(int number) const;

    // What brings a user told of one version up to the version the pass
    // began at: the users online then who changed since, and the leavings
    // of users it knew of, in the list's order, told a piece at a time so
    // that no piece holds up what else the user is sent. Each user's line
    // goes as it stands when its piece goes: a user changed meanwhile is
    // told as it is now, and the next pass tells the rest.
    struct Pass {
        int64_t since = -1; // -1: told nothing yet, so the whole list
        int64_t upTo = 0;   // the version the pass brings it to
        int64_t through = 0; // every place up to this one has been told
        bool atOnce = false; // too far behind for changes: the whole list as one frame
        bool begun = false;
        struct Entry {
            int64_t place;
            int number;        // -1 for a leaving
            QByteArray leftID; // a leaving's server id
        };
        std::vector<Entry> entries;
        size_t next = 0;
        bool done() const { return begun && next >= entries.size(); }
    };
    // The pass for a user told of the version given, who has also been told
    // of the users at the places given ahead of its list.
    Pass passFor(int64_t since, const std::set<int64_t>& alsoKnown) const;
    // The pass's next frame, of about the bytes given (at least one line);
    // empty when it has nothing left to tell. The first frame of a whole
    // list is a list (SM::userList), even an empty one; the rest changes.
    QByteArray nextPiece(Pass& pass, int64_t bytes);
    // The lines, as changes, of the users online at places after the first
    // given up to the second, and at the places also given, that a user
    // was not told of ahead of its list; they are noted as told. Empty when
    // there are none. For a user a relay is on its way to, who is to know
    // every user the relay's sender may name.
    QByteArray tellAhead(int64_t after, int64_t upTo, const std::vector<int64_t>& also, std::set<int64_t>& toldAhead);
    // The bytes of the frame tellAhead would give, telling no one.
    int64_t tellAheadBytes(int64_t after, int64_t upTo, const std::vector<int64_t>& also, const std::set<int64_t>& toldAhead) const;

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
    void told(int64_t place) { newestTold = std::max(newestTold, place); }
    std::vector<int64_t> placesToTell(int64_t after, int64_t upTo, const std::vector<int64_t>& also, const std::set<int64_t>& toldAhead) const;
    void forgetLeavings(int64_t upTo);

    int64_t current = 0;
    std::map<int, User> users;            // by connection number
    std::map<int64_t, int> byPlace;       // the list's order
    std::map<int64_t, int> byChange;      // users online by the version of their last change
    std::map<int64_t, Leaving> leavings;  // by the version of the leaving
    int64_t linesBytes = 0;               // of the users online, without separators
    int64_t changesFrom = 0;              // changes are told to users told of this version or later
    int64_t newestTold = -1;              // the newest place any user was told of
};
