// The user list of a crowded lobby never stands in the way of a game's
// moves: a crowd of the longest names and titles that comes and goes, or
// changes its titles without pause, costs the players a share of their
// lines, and every move reaches its partner in time, none lost.
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"
#include "net/PlayedMoves.h"
#include "net/UserCrowd.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <vector>

namespace {

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

} // namespace

TEST(GamesServerLists, MovesPassTheListsOfACrowdThatComesGoesAndRetitles) {
    // Ann and Bob play a game, reading 32 and 128 KiB a second with a
    // second of their line held by the system, and move to each other every
    // 100 to 250 ms, each move acknowledged. Beside them a crowd in the
    // lobby, every member under a name of 64 bytes hosting a game of a title
    // of 255 bytes, comes and goes, each staying a second, or changes its
    // title four times a second: the whole list is far more than Ann reads
    // in 2 s; or, coming and going, each chats Ann twice a second, so that
    // before each of its relays she is told who it is. Every move reaches
    // its partner in order within 2 s, none lost, and neither player is
    // dropped: the lines telling Ann of strangers go within their share.
    // Smaller crowds for a few seconds outside BRIMHOLT_SERVER_LOAD.
    struct Case {
        const char* what;
        UserCrowd::Options crowd;
        bool chatsAnn = false;
    };
    std::vector<Case> cases;
    if (fullScale())
        cases = {{"900 users coming and going", {.users = 900, .stayMs = 1000}},
                 {"200 users changing their titles", {.users = 200, .titleChangesPerSecond = 4}},
                 {"900 users changing their titles", {.users = 900, .titleChangesPerSecond = 4}},
                 {"900 users coming and going, chatting Ann", {.users = 900, .stayMs = 1000}, true}};
    else
        cases = {{"200 users coming and going", {.users = 200, .stayMs = 1000}},
                 {"200 users changing their titles", {.users = 200, .titleChangesPerSecond = 4}},
                 {"200 users coming and going, chatting Ann", {.users = 200, .stayMs = 1000}, true}};
    constexpr qint64 boundMs = 2000;
    const int playMs = fullScale() ? 30'000 : 3000;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("server.log"));
        LoopbackServer server({}, 0, logFile);
        ASSERT_TRUE(server.running()) << c.what;
        const auto line = [](const char* from, qint64 bytesPerSecond) {
            PlayingCopy::Setup s;
            s.from = from;
            s.bytesPerSecond = bytesPerSecond;
            s.step = 16 * 1024;
            s.receiveBuffer = int(bytesPerSecond);
            return s;
        };
        PlayingCopy ann(server.port, "Ann", line("127.0.0.2", 32 * 1024));
        PlayingCopy bob(server.port, "Bob", line("127.0.0.3", 128 * 1024));
        const QByteArray a = ann.serverID(), b = bob.serverID();
        ASSERT_FALSE(a.isEmpty() || b.isEmpty()) << c.what;
        ann.partnerWith(b);
        bob.partnerWith(a);
        ASSERT_TRUE(ann.namePlayers({b}) && bob.namePlayers({a})) << c.what;

        UserCrowd::Options options = c.crowd;
        if (c.chatsAnn) {
            options.relaysTo = a;
            options.relaysPerSecond = 2;
        }
        UserCrowd crowd(server.port, options);
        // Most of it in, and the lists of its coming gone out.
        ASSERT_TRUE(waitFor([&] { return crowd.online() >= c.crowd.users * 9 / 10; }, 60000))
            << c.what << ": " << crowd.online() << " online";
        waitFor([] { return false; }, 2000);
        const qint64 annBefore = ann.bytesReceived(), bobBefore = bob.bytesReceived();
        const qint64 logInsBefore = crowd.logIns(), changesBefore = crowd.titleChanges();
        ann.startMoving();
        bob.startMoving();
        waitFor([] { return false; }, playMs);
        ann.stopMoving();
        bob.stopMoving();
        const qint64 annRead = ann.bytesReceived() - annBefore, bobRead = bob.bytesReceived() - bobBefore;
        const qint64 logIns = crowd.logIns() - logInsBefore, changes = crowd.titleChanges() - changesBefore;
        const PlayedMoves toBob = playedMoves(ann, bob, boundMs);
        const PlayedMoves toAnn = playedMoves(bob, ann, boundMs);
        std::cout << c.what << ": " << crowd.online() << " online, " << logIns << " log-ins and " << changes << " title changes in "
                  << playMs / 1000 << " s, the crowd read " << crowd.bytesRead() / (1024 * 1024) << " MiB in all and was closed "
                  << crowd.closedByServer() << " times; Ann read " << annRead / 1024 << " KiB, Bob " << bobRead / 1024
                  << " KiB; the slowest of Ann's " << toBob.sent << " moves took " << toBob.worstMs << " ms (" << toBob.lost()
                  << " lost), of Bob's " << toAnn.sent << " " << toAnn.worstMs << " ms (" << toAnn.lost() << " lost)\n";
        QFile file(logFile);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& logLine : file.readAll().split('\n'))
                for (const QByteArray& id : {a, b})
                    if (logLine.startsWith("connection " + id + ": ") && !logLine.contains(": opened from ") &&
                        !logLine.contains(": logged in as "))
                        std::cout << "  " << logLine.constData() << "\n";
        EXPECT_TRUE(toBob.allInOrder()) << c.what << ": " << toBob.describe();
        EXPECT_LT(toBob.worstMs, boundMs) << c.what;
        EXPECT_EQ(toBob.acknowledged, int(toBob.sent)) << c.what;
        EXPECT_TRUE(toAnn.allInOrder()) << c.what << ": " << toAnn.describe();
        EXPECT_LT(toAnn.worstMs, boundMs) << c.what;
        EXPECT_EQ(toAnn.acknowledged, int(toAnn.sent)) << c.what;
        EXPECT_FALSE(ann.closed()) << c.what;
        EXPECT_FALSE(bob.closed()) << c.what;
        // The lobby's news still reaches them, in the share of their lines
        // it has: more than their moves and acknowledgements alone.
        EXPECT_GT(annRead, 4 * 1024) << c.what;
        EXPECT_GT(bobRead, 4 * 1024) << c.what;
        if (c.crowd.stayMs > 0) {
            EXPECT_GT(logIns, 0) << c.what;
        } else {
            EXPECT_GT(changes, 0) << c.what;
        }
    }
}
