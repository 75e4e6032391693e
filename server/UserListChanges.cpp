#include "UserListChanges.h"

#include "wire/GamesServerFrame.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QByteArray lineOf(const Wire::ListedUser& user) { return Wire::encodeUserList({user}); }

} // namespace

void UserListChanges::joined(int number, const Wire::ListedUser& user) {
    const int64_t v = ++current;
    const User& u = users[number] = User{v, v, user.serverID, lineOf(user)};
    byPlace[v] = number;
    byChange[v] = number;
    linesBytes += u.line.size();
}

void UserListChanges::changed(int number, const Wire::ListedUser& user) {
    const auto it = users.find(number);
    if (it == users.end()) return;
    User& u = it->second;
    byChange.erase(u.changedAt);
    u.changedAt = ++current;
    byChange[u.changedAt] = number;
    QByteArray line = lineOf(user);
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
    ++current;
    // One no user was ever told of is no change to anyone.
    if (u.place <= newestSent) leavings[current] = Leaving{u.place, std::move(u.serverID)};
    // Bounded however fast users come and go: the oldest forgotten leaving
    // costs a user told of nothing since a whole list, where the changes
    // would be long in any case.
    const size_t most = 2 * users.size() + 64;
    while (leavings.size() > most) forgetLeavings(leavings.begin()->first);
}

void UserListChanges::forgetLeavings(int64_t upTo) {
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

const QByteArray& UserListChanges::wholeFrame() {
    // Kept under a version no user can have been told of.
    QByteArray& frame = frames[-2];
    if (frame.isEmpty()) frame = Wire::encodeFrame(SM::userList, wholeBody());
    return frame;
}

QByteArray UserListChanges::frameFor(int64_t since) {
    if (std::exchange(framesVersion, current) != current) frames.clear();
    if (since == current) return QByteArray();
    if (const auto kept = frames.find(since); kept != frames.end()) return kept->second;
    QByteArray frame = make(since);
    frames[since] = frame;
    return frame;
}

QByteArray UserListChanges::make(int64_t since) {
    if (since < 0 || since < changesFrom) return wholeFrame();
    // The lines changed since, and the leavings of users it knew of, each
    // with its place; no longer in bytes than the whole list.
    const int64_t wholeBytes = linesBytes + std::max<int64_t>(0, int64_t(users.size()) - 1);
    std::vector<std::pair<int64_t, const QByteArray*>> lines;
    int64_t bytes = -1;
    for (auto it = byChange.upper_bound(since); it != byChange.end(); ++it) {
        const User& u = users.at(it->second);
        lines.emplace_back(u.place, &u.line);
        if ((bytes += u.line.size() + 1) > wholeBytes) return wholeFrame();
    }
    for (auto it = leavings.upper_bound(since); it != leavings.end(); ++it) {
        if (it->second.place > since) continue; // came and went unheard of
        lines.emplace_back(it->second.place, &it->second.serverID);
        if ((bytes += it->second.serverID.size() + 1) > wholeBytes) return wholeFrame();
    }
    if (lines.empty()) return QByteArray();
    std::sort(lines.begin(), lines.end());
    QByteArray body;
    body.reserve(bytes);
    for (const auto& [place, line] : lines) {
        if (!body.isEmpty()) body.append('\n');
        body.append(*line);
    }
    return Wire::encodeFrame(SM::userChanges, body);
}
