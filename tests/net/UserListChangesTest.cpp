// The user lists as the server keeps them: a user following the frames it
// is sent has the list the server would send whole, at no more bytes than
// the whole list, and a user who comes and goes unheard of costs nothing.
#include "UserListChanges.h"
#include "wire/GamesServerFrame.h"
#include "wire/ServerMessages.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <set>
#include <vector>

using namespace Wire;

namespace {

ListedUser user(int number, const QByteArray& name, const QByteArray& title = QByteArray()) {
    return {applicationID, QByteArray::number(number), name, title};
}

// The frame's kind and body; kind 0 for no frame.
Frame read(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    FrameReader reader;
    reader.append(bytes);
    const auto frame = reader.next();
    EXPECT_TRUE(frame && !reader.next());
    return frame.value_or(Frame{});
}

// Follows a frame as a copy does.
void follow(QList<ListedUser>& users, const Frame& frame) {
    if (frame.kind == SM::userList) users = decodeUserList(frame.body);
    else if (frame.kind == SM::userChanges) applyUserChanges(users, decodeUserChanges(frame.body));
}

} // namespace

// The frames of a whole pass for a user told of the version given, in
// pieces of about the bytes given.
std::vector<Frame> tell(UserListChanges& list, int64_t since, int64_t bytes = 1 << 20, const std::set<int64_t>& ahead = {}) {
    UserListChanges::Pass pass = list.passFor(since, ahead);
    std::vector<Frame> frames;
    do {
        if (const QByteArray f = list.nextPiece(pass, bytes); !f.isEmpty()) frames.push_back(read(f));
    } while (!pass.done());
    return frames;
}

TEST(UserListChanges, UsersAreToldOfWhatTheyKnewOfAndTheNewcomersStillOnline) {
    UserListChanges list;
    list.joined(1, user(1, "Anna"));
    list.joined(2, user(2, "Bert"));
    const int64_t early = list.version(); // a user told of Anna and Bert, and of nothing since
    std::vector<Frame> first = tell(list, -1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, SM::userList);
    EXPECT_EQ(first[0].body, "2,1,Anna,\n2,2,Bert,");

    // Came and went before anyone was told: no change to anyone.
    list.joined(3, user(3, "Cleo"));
    list.left(3);
    EXPECT_TRUE(tell(list, early).empty());

    list.joined(4, user(4, "Dora"));
    const int64_t late = list.version(); // told of Dora
    ASSERT_EQ(tell(list, early).size(), 1u);
    EXPECT_EQ(tell(list, early)[0].body, "2,4,Dora,");

    // Dora leaves: her id to those told of her, nothing to those who were not;
    // a line changed in the list's order, before a later newcomer.
    list.changed(1, user(1, "Anna", "Game"));
    list.left(4);
    list.joined(5, user(5, "Emil"));
    const std::pair<int64_t, QByteArray> cases[] = {
        {early, "2,1,Anna,Game\n2,5,Emil,"},
        {late, "2,1,Anna,Game\n4\n2,5,Emil,"},
    };
    for (const auto& [since, body] : cases) {
        const std::vector<Frame> f = tell(list, since);
        ASSERT_EQ(f.size(), 1u) << since;
        EXPECT_EQ(f[0].kind, SM::userChanges) << since;
        EXPECT_EQ(f[0].body, body) << since;
    }

    // In pieces: a line at a time where the pieces are short, the first of a
    // whole list a list, and the rest changes that add to it in order.
    const std::vector<Frame> pieces = tell(list, -1, 4);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].kind, SM::userList);
    EXPECT_EQ(pieces[0].body, "2,1,Anna,Game");
    EXPECT_EQ(pieces[1].kind, SM::userChanges);
    EXPECT_EQ(pieces[2].body, "2,5,Emil,");
}

TEST(UserListChanges, AUserToldOfAheadOfItsListIsToldOfItsLeaving) {
    UserListChanges list;
    list.joined(1, user(1, "Anna"));
    const int64_t told = list.version();
    (void)tell(list, -1);
    list.joined(2, user(2, "Bert"));
    list.joined(3, user(3, "Cleo"));
    // Bert relays to a user told of Anna alone: it is told of Bert first,
    // once, and of those Bert knows where he may name them.
    std::set<int64_t> ahead;
    EXPECT_EQ(read(list.tellAhead(told, told, {list.placeOf(2)}, ahead)).body, "2,2,Bert,");
    EXPECT_TRUE(list.tellAhead(told, told, {list.placeOf(2)}, ahead).isEmpty());
    EXPECT_EQ(read(list.tellAhead(told, list.version(), {}, ahead)).body, "2,3,Cleo,");
    list.left(3);
    list.left(2);
    const std::vector<Frame> f = tell(list, told, 1 << 20, ahead);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].body, "2\n3");
    // One never told of Bert hears nothing of him.
    EXPECT_TRUE(tell(list, told).empty());
}

TEST(UserListChanges, AUserTooFarBehindIsSentTheWholeListAtOnce) {
    UserListChanges list;
    list.joined(1, user(1, "Anna"));
    const int64_t told = list.version();
    (void)tell(list, -1);
    for (int n = 2; n < int(UserListChanges::leavingsBeyondTwiceTheUsers) + 10; ++n) {
        list.joined(n, user(n, "U" + QByteArray::number(n)));
        std::set<int64_t> ahead;
        (void)list.tellAhead(0, 0, {list.placeOf(n)}, ahead); // told to someone, so its leaving is kept
        list.left(n);
    }
    const std::vector<Frame> f = tell(list, told, 16);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].kind, SM::userList);
    EXPECT_EQ(f[0].body, "2,1,Anna,");
}

TEST(UserListChanges, EveryUserFollowingItsPiecesHasTheWholeListOnceItIsThrough) {
    // Users come, change and go at random; a few users take a piece of
    // their pass now and then, some often and some seldom, in pieces of
    // every size, as the server sends them.
    std::mt19937 random(69);
    UserListChanges list;
    struct Follower {
        int64_t since = -1;
        std::optional<UserListChanges::Pass> pass;
        QList<ListedUser> users;
    };
    std::vector<Follower> followers(6);
    std::vector<int> online;
    int next = 1;
    const auto step = [&](Follower& f, int64_t bytes) {
        if (!f.pass) f.pass = list.passFor(f.since, {});
        const QByteArray frame = list.nextPiece(*f.pass, bytes);
        const Frame piece = read(frame);
        if (piece.kind == SM::userChanges) {
            EXPECT_TRUE(piece.body.size() <= bytes || !piece.body.contains('\n'));
        }
        follow(f.users, piece);
        if (f.pass->done()) {
            f.since = f.pass->upTo;
            f.pass.reset();
        }
    };
    for (int turn = 0; turn < 10'000; ++turn) {
        const unsigned r = random() % 100;
        if (r < 30 || online.empty()) {
            online.push_back(next);
            list.joined(next, user(next, "User " + QByteArray::number(next)));
            ++next;
        } else if (r < 55) {
            const size_t i = random() % online.size();
            list.left(online[i]);
            online.erase(online.begin() + qsizetype(i));
        } else if (r < 80) {
            const int n = online[random() % online.size()];
            list.changed(n, user(n, "User " + QByteArray::number(n), "Title " + QByteArray::number(turn)));
        } else {
            // Follower k takes a piece about once in 2^k turns.
            size_t k = 0;
            while (k + 1 < followers.size() && random() % 2) ++k;
            step(followers[k], int64_t(random() % 200) + 1);
            if (random() % 4 == 0) {
                int64_t oldest = list.version();
                for (const Follower& g : followers)
                    if (g.since >= 0) oldest = std::min(oldest, g.since);
                list.everyoneToldOf(oldest);
            }
        }
    }
    // Once the users are still, each follower through its passes has the list.
    for (Follower& f : followers) {
        while (f.pass || f.since != list.version()) step(f, 100);
        EXPECT_EQ(f.users, decodeUserList(list.wholeBody()));
    }
}
