// The user lists as the server keeps them: a user following the frames it
// is sent has the list the server would send whole, at no more bytes than
// the whole list, and a user who comes and goes unheard of costs nothing.
#include "UserListChanges.h"
#include "wire/GamesServerFrame.h"
#include "wire/ServerMessages.h"

#include <gtest/gtest.h>
#include <random>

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

TEST(UserListChanges, UsersAreToldOfWhatTheyKnewOfAndTheNewcomersStillOnline) {
    UserListChanges list;
    list.joined(1, user(1, "Anna"));
    list.joined(2, user(2, "Bert"));
    const int64_t early = list.version(); // a user told of Anna and Bert, and of nothing since
    Frame first = read(list.frameFor(-1));
    EXPECT_EQ(first.kind, SM::userList);
    EXPECT_EQ(first.body, "2,1,Anna,\n2,2,Bert,");
    list.sent();

    // Came and went before anyone was told: no change to anyone.
    list.joined(3, user(3, "Cleo"));
    list.left(3);
    EXPECT_TRUE(list.frameFor(early).isEmpty());

    list.joined(4, user(4, "Dora"));
    const int64_t late = list.version(); // told of Dora
    EXPECT_EQ(read(list.frameFor(early)).body, "2,4,Dora,");
    list.sent();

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
        const Frame f = read(list.frameFor(since));
        EXPECT_EQ(f.kind, SM::userChanges) << since;
        EXPECT_EQ(f.body, body) << since;
    }
    list.sent();

    // Changes longer than the list itself: the list.
    const int64_t now = list.version();
    list.changed(1, user(1, "Anna", "Another game"));
    list.left(2);
    list.left(5);
    const Frame whole = read(list.frameFor(now));
    EXPECT_EQ(whole.kind, SM::userList);
    EXPECT_EQ(whole.body, "2,1,Anna,Another game");
}

TEST(UserListChanges, EveryUserFollowingItsFramesHasTheWholeListAtNoMoreBytes) {
    // Users come, change and go at random; a few users are told now and
    // then, some often and some seldom, as the server tells them.
    std::mt19937 random(69);
    UserListChanges list;
    struct Follower {
        int64_t since = -1;
        QList<ListedUser> users;
    };
    std::vector<Follower> followers(6);
    std::vector<int> online;
    int next = 1;
    for (int step = 0; step < 10'000; ++step) {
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
            list.changed(n, user(n, "User " + QByteArray::number(n), "Title " + QByteArray::number(step)));
        } else {
            // Follower k is told about once in 2^k tellings.
            size_t k = 0;
            while (k + 1 < followers.size() && random() % 2) ++k;
            Follower& f = followers[k];
            const QByteArray frame = list.frameFor(f.since);
            f.since = list.version();
            list.sent();
            const QByteArray whole = encodeFrame(SM::userList, list.wholeBody());
            ASSERT_LE(frame.size(), whole.size()) << step;
            follow(f.users, read(frame));
            ASSERT_EQ(f.users, decodeUserList(list.wholeBody())) << step;
            if (random() % 4 == 0) {
                int64_t oldest = list.version();
                for (const Follower& g : followers)
                    if (g.since >= 0) oldest = std::min(oldest, g.since);
                list.everyoneToldOf(oldest);
                list.dropFrames();
            }
        }
    }
}
