/*
 * Keeps each online user's list line, indexed by connection number, by place (its log-in version)
 * and by the version of its last change, plus recent leavings, and turns them into frames that
 * bring a user up to date. Every joined, changed and left call takes a new version. passFor fixes
 * which entries a user needs, and nextPiece then sends them in pieces of bounded size. Both
 * nextPiece and tellAhead record the newest place anyone was told of, and left uses that to decide
 * whether a leaving must be remembered. Forgetting leavings raises changesFrom, and a user behind
 * it is sent the whole list at once.
 */
#include "UserListChanges.h"

#include "wire/GamesServerFrame.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A user's line is that user encoded as a one-user list body.
QByteArray lineOf(const Wire::ListedUser& user) { return Wire::encodeUserList({user}); }

} // namespace

void UserListChanges::joined(int number, const Wire::ListedUser& user) {
    const int64_t v = ++current;
    // A new user's place and changedAt are both the new version, so byPlace runs in log-in order:
    // three joins give places 1, 2 and 3.
    const User& u = users[number] = User{v, v, user.serverID, lineOf(user)};
    byPlace[v] = number;
    byChange[v] = number;
    // The running total of line bytes lets wholeBody reserve its body in one step.
    linesBytes += u.line.size();
}

void UserListChanges::changed(int number, const Wire::ListedUser& user) {
    const auto it = users.find(number);
    // An unknown connection number is ignored.
    if (it == users.end()) return;
    User& u = it->second;
    // The user is moved in byChange so that passFor's upper_bound(since) finds it once, at its
    // newest version.
    byChange.erase(u.changedAt);
    u.changedAt = ++current;
    byChange[u.changedAt] = number;
    QByteArray line = lineOf(user);
    // linesBytes stays the sum of the lines by adding the difference between the new line and the
    // old one.
    linesBytes += line.size() - u.line.size();
    u.line = std::move(line);
}

void UserListChanges::left(int number) {
    const auto it = users.find(number);
    if (it == users.end()) return;
    User u = std::move(it->second);
    users.erase(it);
    byPlace.erase(u.place);
    byChange.erase(u.changedAt);
    linesBytes -= u.line.size();
    // The leaving takes a version of its own, even though the user record is gone.
    ++current;
    // One no user was ever told of is no change to anyone.
    if (u.place <= newestTold) leavings[current] = Leaving{u.place, std::move(u.serverID)};
    // Bounded however fast users come and go: the oldest forgotten leaving
    // costs a user told of nothing since a whole list at once.
    const size_t most = 2 * users.size() + leavingsBeyondTwiceTheUsers;
    while (leavings.size() > most) forgetLeavings(leavings.begin()->first);
}

int64_t UserListChanges::placeOf(int number) const {
    const auto it = users.find(number);
    return it == users.end() ? 0 : it->second.place;
}

void UserListChanges::forgetLeavings(int64_t upTo) {
    // A user told of a version before a forgotten leaving could miss it. Forgetting the leaving at
    // version 40 sets changesFrom to 40: a pass since 39 is then atOnce, and a pass since 40 gets
    // changes.
    while (!leavings.empty() && leavings.begin()->first <= upTo) {
        changesFrom = std::max(changesFrom, leavings.begin()->first);
        leavings.erase(leavings.begin());
    }
}

void UserListChanges::everyoneToldOf(int64_t version) { forgetLeavings(version); }

QByteArray UserListChanges::wholeBody() const {
    QByteArray body;
    body.reserve(linesBytes + int64_t(users.size()));
    for (const auto& [place, number] : byPlace) {
        if (!body.isEmpty()) body.append('\n');
        body.append(users.at(number).line);
    }
    return body;
}

UserListChanges::Pass UserListChanges::passFor(int64_t since, const std::set<int64_t>& alsoKnown) const {
    Pass pass;
    pass.since = since;
    pass.upTo = current;
    pass.through = std::max<int64_t>(0, since);
    // Too far behind for changes, so the whole list is sent as one frame and no entries are
    // collected.
    if (since >= 0 && since < changesFrom) {
        pass.atOnce = true;
        return pass;
    }
    if (since < 0) {
        for (const auto& [place, number] : byPlace) pass.entries.push_back({place, number, {}});
        return pass;
    }
    // Each user changed after since appears once, at its latest change.
    for (auto it = byChange.upper_bound(since); it != byChange.end(); ++it) pass.entries.push_back({users.at(it->second).place, it->second, {}});
    // Only leavings of users this user could know of are included: those placed at or before
    // since, or told ahead.
    for (auto it = leavings.upper_bound(since); it != leavings.end(); ++it)
        if (it->second.place <= since || alsoKnown.contains(it->second.place)) pass.entries.push_back({it->second.place, -1, it->second.serverID});
    // Users and leavings share one place order, because both places are log-in versions.
    std::sort(pass.entries.begin(), pass.entries.end(), [](const Pass::Entry& a, const Pass::Entry& b) { return a.place < b.place; });
    return pass;
}

QByteArray UserListChanges::nextPiece(Pass& pass, int64_t bytes) {
    // first is true only on the pass's first call.
    const bool first = !std::exchange(pass.begun, true);
    if (pass.atOnce) {
        pass.next = pass.entries.size();
        pass.through = pass.upTo;
        told(current);
        // Later calls on an atOnce pass return empty, so done() holds after one frame.
        return first ? Wire::encodeFrame(SM::userList, wholeBody()) : QByteArray();
    }
    QByteArray body;
    bool any = false;
    while (pass.next < pass.entries.size()) {
        const Pass::Entry& e = pass.entries[pass.next];
        const QByteArray* line = &e.leftID;
        if (e.number >= 0) {
            const auto it = users.find(e.number);
            // Gone since the pass began, or changed since by a user that knew
            // it: the next pass tells of it as it is then, and this one not.
            if (it == users.end() || (e.place <= pass.since && it->second.changedAt > pass.upTo)) {
                pass.through = e.place;
                ++pass.next;
                continue;
            }
            line = &it->second.line;
        }
        // A piece always takes its first line, even one longer than bytes.
        if (any && body.size() + 1 + line->size() > bytes) break;
        if (any) body.append('\n');
        body.append(*line);
        any = true;
        pass.through = e.place;
        ++pass.next;
    }
    // Once every entry is spent, even skipped ones, the user stands at upTo.
    if (pass.next >= pass.entries.size()) pass.through = pass.upTo;
    // A newcomer's first list ends with itself, and it is no news to anyone
    // if it leaves before others hear of it.
    told(pass.since < 0 ? std::min(pass.through, pass.upTo - 1) : pass.through);
    // A newcomer's first piece is a list frame even when it is empty.
    if (first && pass.since < 0) return Wire::encodeFrame(SM::userList, body);
    return any ? Wire::encodeFrame(SM::userChanges, body) : QByteArray();
}

std::vector<int64_t> UserListChanges::placesToTell(int64_t after, int64_t upTo, const std::vector<int64_t>& also,
                                                   const std::set<int64_t>& toldAhead) const {
    std::vector<int64_t> places;
    for (auto it = byPlace.upper_bound(after); it != byPlace.end() && it->first <= upTo; ++it)
        if (!toldAhead.contains(it->first)) places.push_back(it->first);
    for (int64_t place : also)
        if (place > after && !toldAhead.contains(place) && byPlace.contains(place)) places.push_back(place);
    std::sort(places.begin(), places.end());
    // Places given in also may repeat ones from the range or each other; each is told once.
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

int64_t UserListChanges::tellAheadBytes(int64_t after, int64_t upTo, const std::vector<int64_t>& also,
                                        const std::set<int64_t>& toldAhead) const {
    const std::vector<int64_t> places = placesToTell(after, upTo, also, toldAhead);
    if (places.empty()) return 0;
    // Separators number one fewer than the lines, so two lines of 10 and 12 bytes make a body of
    // 23.
    int64_t body = int64_t(places.size()) - 1;
    for (int64_t place : places) body += users.at(byPlace.at(place)).line.size();
    return Wire::lengthBytes + Wire::kindBytes + body;
}

QByteArray UserListChanges::tellAhead(int64_t after, int64_t upTo, const std::vector<int64_t>& also, std::set<int64_t>& toldAhead) {
    const std::vector<int64_t> places = placesToTell(after, upTo, also, toldAhead);
    if (places.empty()) return QByteArray();
    QByteArray body;
    for (int64_t place : places) {
        if (!body.isEmpty()) body.append('\n');
        body.append(users.at(byPlace.at(place)).line);
        toldAhead.insert(place);
        // Marking the place as told makes left remember this user's leaving later.
        told(place);
    }
    return Wire::encodeFrame(SM::userChanges, body);
}
