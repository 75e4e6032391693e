/*
 * Checks, encodes and decodes the bodies of the games server's own messages: log-ins and their
 * answers, the user list and its changes, and a launched game's players; it also cleans hosted
 * games' titles and user names. Each decoder checks every field with readAppID, validServerID,
 * validUserName and validTitle and throws ReadError at the first bad one, so a caller gets a whole
 * value or nothing. Fields are joined by commas and list lines by newlines, which is why ids and
 * names may hold no comma. announceableTitle and loggableUserName work the other way: they blank
 * hidden characters and cut text to the byte limits at a character's boundary.
 */
#include "wire/ServerMessages.h"

#include "wire/BrimholtError.h"
#include "wire/MessageFields.h"
#include "wire/PlainText.h"
#include "wire/RelayEnvelope.h"

#include <QHash>
#include <QSet>
#include <climits>

namespace Wire {

namespace {

// True only for valid UTF-8 that holds no comma and no character `hidden` picks; bytes that are
// not UTF-8 give no string and are refused.
bool plainText(const QByteArray& bytes, bool (*hidden)(char32_t)) {
    const std::optional<QString> text = PlainText::fromUtf8(bytes);
    return text && !text->contains(QLatin1Char(',')) && !PlainText::holds(*text, hidden);
}

// A decimal application id: 1 to maxAppIDDigits digits.
int readAppID(const QByteArray& text) {
    // Written plainly: no sign, no leading zero, so one id has one form.
    const std::optional<int> id = MessageFields::digits(text, maxAppIDDigits);
    // With at most maxAppIDDigits digits, any value digits accepts fits an int.
    if (!id) throw ReadError("an application id that is not a number");
    return *id;
}

} // namespace

bool validUserName(const QByteArray& name) {
    // A blank at an end would show as the name without it.
    return !name.isEmpty() && name.size() <= maxUserNameBytes && !name.startsWith(' ') && !name.endsWith(' ')
           && plainText(name, UserName::isHidden);
}

// An empty title passes, since it stands for no joinable game.
bool validTitle(const QByteArray& title) { return title.size() <= maxTitleBytes && plainText(title, PlainText::isControl); }

namespace {

// The characters `hidden` picks blank, and cut to at most maxBytes of UTF-8
// at a character's boundary. No character takes less than a byte: what is
// past maxBytes characters could never fit. Half a character at the end (a
// text cut short before it came here) goes too.
QString plainAndCut(const QString& text, int maxBytes, bool (*hidden)(char32_t)) {
    // This cut can split a surrogate pair, and then the high half goes next.
    QString clean = text.left(maxBytes);
    if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
    // Blanking after the first cut means blanked never scans more than maxBytes units; a hidden
    // character past U+FFFF turns two units into one blank.
    clean = PlainText::blanked(clean, hidden);
    // Drops one unit at a time until the UTF-8 fits: 25 three-byte characters (75 bytes) against
    // 64 end at 21 characters (63 bytes). Chopping a low surrogate leaves its high half, which the
    // next step drops, so a pair always goes whole.
    while (clean.toUtf8().size() > maxBytes) {
        clean.chop(1);
        if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
    }
    return clean;
}

} // namespace

QByteArray announceableTitle(const QString& title) { return plainAndCut(title, maxTitleBytes, PlainText::isControl).toUtf8(); }

QString loggableUserName(const QString& name) { return plainAndCut(name, maxUserNameBytes, UserName::isHidden); }

QByteArray encodeLogIn(const LogIn& logIn) { return MessageFields::join({MessageFields::numberText(logIn.appID), logIn.userName}); }

LogIn decodeLogIn(const QByteArray& body) {
    // The body is split at its first comma. A name may hold none, so any later comma makes
    // validUserName refuse the log-in.
    const qsizetype comma = body.indexOf(',');
    if (comma < 0) throw ReadError("a log-in without a name");
    LogIn logIn{readAppID(body.left(comma)), body.mid(comma + 1)};
    if (!validUserName(logIn.userName)) throw ReadError("a log-in under a name the server does not take");
    return logIn;
}

QByteArray encodeLogInConfirmed(const LogInConfirmed& c) {
    // appID 12, server id "7" and name "Host" give "@12,7,Host".
    return logInMarker + MessageFields::join({MessageFields::numberText(c.appID), c.serverID, c.userName});
}

LogInConfirmed decodeLogInConfirmed(const QByteArray& body) {
    // Exactly three fields, so a name holding a comma is refused here.
    const auto fields = MessageFields::fields(body, 3, 3);
    if (!fields) throw ReadError("a log-in confirmation without its three fields");
    const QList<QByteArray>& f = *fields;
    if (f[0].isEmpty()) throw ReadError("a log-in confirmation without its application id");
    // mid(1) skips the first byte, where encodeLogInConfirmed writes logInMarker.
    LogInConfirmed c{readAppID(f[0].mid(1)), f[1], f[2]};
    if (!validServerID(c.serverID)) throw ReadError("a log-in confirmation with a malformed server id");
    if (!validUserName(c.userName)) throw ReadError("a log-in confirmation with a malformed name");
    return c;
}

QByteArray encodeLogInRefused(const QByteArray& userName) { return userName; }

QByteArray decodeLogInRefused(const QByteArray& body) {
    if (!validUserName(body)) throw ReadError("a refused log-in with a malformed name");
    return body;
}

namespace {

QByteArray userLine(const ListedUser& u) {
    return MessageFields::join({MessageFields::numberText(u.appID), u.serverID, u.userName, u.title});
}

ListedUser readUserLine(const QByteArray& line) {
    // The title is the last field and may hold commas; it is read up to the
    // first.
    const auto fields = MessageFields::fields(line, 4, INT_MAX);
    // Any fields past the fourth are the rest of a title after its first comma, and they are
    // dropped: "3,7,Host,War, again" gives the title "War".
    if (!fields) throw ReadError("a user list line without its four fields");
    const QList<QByteArray>& f = *fields;
    ListedUser u{readAppID(f[0]), f[1], f[2], f[3]};
    if (!validServerID(u.serverID)) throw ReadError("a user list line with a malformed server id");
    if (!validUserName(u.userName)) throw ReadError("a user list line with a malformed name");
    if (!validTitle(u.title)) throw ReadError("a user list line with a malformed title");
    return u;
}

} // namespace

// There is no newline after the last line. An empty list gives an empty body, and decodeUserList
// reads that back as no users.
QByteArray encodeUserList(const QList<ListedUser>& users) {
    QByteArray out;
    for (const ListedUser& u : users) {
        if (!out.isEmpty()) out.append('\n');
        out.append(userLine(u));
    }
    return out;
}

QList<ListedUser> decodeUserList(const QByteArray& body) {
    QList<ListedUser> users;
    // Without this, split would give one empty line, and readUserLine would refuse it.
    if (body.isEmpty()) return users;
    QSet<QByteArray> ids;
    for (const QByteArray& line : body.split('\n')) {
        users.append(readUserLine(line));
        // A repeated server id refuses the whole list, since applyUserChanges finds each user by
        // that id.
        if (ids.contains(users.back().serverID)) throw ReadError("a user list that names one server id twice");
        ids.insert(users.back().serverID);
    }
    return users;
}

QByteArray encodeUserChanges(const QList<UserChange>& changes) {
    QByteArray out;
    for (const UserChange& c : changes) {
        if (!out.isEmpty()) out.append('\n');
        // A user who left is sent as the bare server id, which holds no comma.
        out.append(c.online ? userLine(*c.online) : c.serverID);
    }
    return out;
}

QList<UserChange> decodeUserChanges(const QByteArray& body) {
    QList<UserChange> changes;
    if (body.isEmpty()) return changes;
    QSet<QByteArray> ids;
    for (const QByteArray& line : body.split('\n')) {
        // A valid server id is digits alone, so a line with a comma must be a full user line.
        if (line.contains(',')) {
            const ListedUser u = readUserLine(line);
            changes.append({u.serverID, u});
        } else {
            if (!validServerID(line)) throw ReadError("a user's leaving with a malformed server id");
            changes.append({line, std::nullopt});
        }
        if (ids.contains(changes.back().serverID)) throw ReadError("user changes that name one server id twice");
        ids.insert(changes.back().serverID);
    }
    return changes;
}

void applyUserChanges(QList<ListedUser>& users, const QList<UserChange>& changes) {
    // Users who left are removed only at the end, so the indexes in `at` stay right while users
    // are updated and appended. For example, users [A,B] with changes [B left, C online] become
    // [A,B,C] and then [A,C].
    QHash<QByteArray, qsizetype> at;
    for (qsizetype i = 0; i < users.size(); ++i) at.insert(users[i].serverID, i);
    QSet<QByteArray> left;
    for (const UserChange& c : changes) {
        const auto found = at.constFind(c.serverID);
        if (!c.online) {
            // A leaving for an id that is not in the list is ignored.
            if (found != at.cend()) left.insert(c.serverID);
        } else if (found != at.cend()) {
            users[*found] = *c.online;
        } else {
            // The newcomer is indexed as it is added, so a later change with its id updates it in
            // place.
            at.insert(c.serverID, users.size());
            users.append(*c.online);
        }
    }
    if (!left.isEmpty()) users.removeIf([&](const ListedUser& u) { return left.contains(u.serverID); });
}

QByteArray decodeGameStatus(const QByteArray& body) { return announceableTitle(QString::fromUtf8(body)); }

QByteArray encodeGamePlayers(const QList<QByteArray>& serverIDs) { return MessageFields::join(serverIDs); }

std::optional<QList<QByteArray>> decodeGamePlayers(const QByteArray& body) {
    // An empty body is the empty list, meaning the copy is in no launched game.
    if (body.isEmpty()) return QList<QByteArray>();
    // Counted before it is split: a long body costs no list of its pieces.
    if (body.count(',') >= maxGamePlayers) return std::nullopt;
    const QList<QByteArray> ids = body.split(',');
    QSet<QByteArray> seen;
    for (const QByteArray& id : ids) {
        // An empty piece, as in "1,,2", fails validServerID.
        if (!validServerID(id) || seen.contains(id)) return std::nullopt;
        seen.insert(id);
    }
    return ids;
}

} // namespace Wire
