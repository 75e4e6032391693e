// A peer whose host vanished without a word acknowledges nothing of what
// waits for it, while the system retries it for many minutes: the rules
// free its place once it has acknowledged none of it for a while, and never
// a peer that acknowledges, however slowly.
#include "RelayPolicy.h"
#include "wire/ServerMessages.h"

#include <gtest/gtest.h>

namespace {

// A user logged in, with everything the server wrote to it taken by its
// socket and acknowledged only as far as the test says.
struct OneUser {
    int64_t acknowledged = 0, taken = 0;
    RelayPolicy policy{ServerSettings(), [this](RelayPolicy::Id) { return taken - acknowledged; }};
    RelayPolicy::Id id = policy.opened(QStringLiteral("192.0.2.1 port 1"), QStringLiteral("192.0.2.1"), 0);
    QString closedFor;

    OneUser() {
        policy.received(id, Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, "Ann"})), 0);
        takeWrites(0);
    }
    void takeWrites(int64_t now) {
        for (const RelayPolicy::Action& a : policy.takeActions()) {
            if (a.kind == RelayPolicy::Action::write) {
                const int64_t n = a.bytes.size() + a.more.size();
                taken += n;
                policy.taken(id, n, now);
            } else if (a.kind == RelayPolicy::Action::close) {
                closedFor = a.text;
            }
        }
    }
    // The time runs on to `until`, the peer acknowledging what it is given.
    void runTo(int64_t from, int64_t until, int64_t everyMs, int64_t bytesEach) {
        for (int64_t t = from; t <= until && closedFor.isEmpty(); t += 100) {
            if (everyMs > 0 && t % everyMs == 0) acknowledged = std::min(taken, acknowledged + bytesEach);
            policy.tick(t);
            takeWrites(t);
        }
    }
};

} // namespace

TEST(SilentPeer, APeerThatAcknowledgesNothingIsLetGoAndOneThatAcknowledgesStays) {
    OneUser gone;
    ASSERT_GT(gone.taken, 0) << "nothing was sent to the user";
    gone.runTo(100, RelayPolicy::silentMs + 2 * RelayPolicy::sweepMs, 0, 0);
    EXPECT_TRUE(gone.closedFor.contains(QLatin1String("acknowledges none"))) << gone.closedFor.toStdString();
    EXPECT_FALSE(gone.policy.has(gone.id));

    // A byte every ten seconds is a peer still there.
    OneUser slow;
    slow.runTo(100, 3 * RelayPolicy::silentMs, 10'000, 1);
    EXPECT_TRUE(slow.closedFor.isEmpty()) << slow.closedFor.toStdString();
    EXPECT_TRUE(slow.policy.has(slow.id));
}
