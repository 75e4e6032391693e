// A peer whose host vanished without a word answers nothing, while the
// system retries it for many minutes: the rules free its place once it has
// answered nothing for a while, a probe or a resend waiting for its answer,
// and never a peer that answers, however little it reads. Where the system
// tells nothing of answers, a peer is judged by what it acknowledges.
#include "RelayPolicy.h"
#include "wire/ServerMessages.h"

#include <gtest/gtest.h>

namespace {

// How the peer's side of the line goes, each 100 ms from the log-in on.
struct Peer {
    const char* what;
    bool systemTells;      // the system tells of answers (else judged by acknowledgements alone)
    int64_t ackEveryMs;    // a byte acknowledged each that long; 0: none
    int64_t answerEveryMs; // answers a probe each that long; 0: never
    int64_t probeWaitsMs;  // a probe waits that long for its answer before it comes (or forever, never answered)
    bool staysFor3Silences;
};

// A user logged in, with everything the server wrote to it taken by its
// socket and acknowledged only as its peer does.
struct OneUser {
    int64_t acknowledged = 0, taken = 0, answeredAt = 0, now = 0;
    const Peer& peer;
    RelayPolicy policy{ServerSettings(), [this](RelayPolicy::Id) { return line(); }};
    RelayPolicy::Id id = policy.opened(QStringLiteral("192.0.2.1 port 1"), QStringLiteral("192.0.2.1"), 0);
    QString closedFor;
    int64_t closedAt = -1;

    explicit OneUser(const Peer& peer) : peer(peer) {
        policy.received(id, Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, "Ann"})), 0);
        takeWrites(0);
    }
    RelayPolicy::Line line() const {
        if (!peer.systemTells) return {taken - acknowledged};
        // A probe goes a second after each answer; it waits until the next
        // answer comes, if ever.
        const bool probing = now - answeredAt >= 1000;
        return {taken - acknowledged, 0, now - answeredAt, probing && (peer.answerEveryMs == 0 || now - answeredAt >= 1000 + peer.probeWaitsMs)};
    }
    void takeWrites(int64_t at) {
        for (const RelayPolicy::Action& a : policy.takeActions()) {
            if (a.kind == RelayPolicy::Action::write) {
                const int64_t n = a.bytes.size() + a.more.size();
                taken += n;
                policy.taken(id, n, at);
            } else if (a.kind == RelayPolicy::Action::close && closedAt < 0) {
                closedFor = a.text;
                closedAt = at;
            }
        }
    }
    void runTo(int64_t until) {
        for (now = 100; now <= until && closedAt < 0; now += 100) {
            if (peer.ackEveryMs > 0 && now % peer.ackEveryMs == 0) {
                acknowledged = std::min(taken, acknowledged + 1);
                answeredAt = now;
            }
            if (peer.answerEveryMs > 0 && now % peer.answerEveryMs == 0) answeredAt = now;
            policy.tick(now);
            takeWrites(now);
        }
    }
};

} // namespace

TEST(SilentPeer, APeerThatAnswersNothingIsLetGoAndOneThatAnswersStays) {
    const Peer peers[] = {
        {"acknowledges nothing, the system telling nothing more", false, 0, 0, 0, false},
        {"acknowledges a byte every ten seconds, the system telling nothing more", false, 10'000, 0, 0, true},
        {"gone: answers nothing", true, 0, 0, 0, false},
        {"reads nothing, its window shut, but answers each probe", true, 0, 20'000, 0, true},
        {"answers probes a long round trip late", true, 0, 20'000, 2'000, true},
    };
    for (const Peer& peer : peers) {
        OneUser user(peer);
        ASSERT_GT(user.taken, 0) << "nothing was sent to the user";
        user.runTo(3 * RelayPolicy::silentMs);
        if (peer.staysFor3Silences) {
            EXPECT_LT(user.closedAt, 0) << peer.what << ": " << user.closedFor.toStdString();
            EXPECT_TRUE(user.policy.has(user.id)) << peer.what;
            continue;
        }
        EXPECT_FALSE(user.policy.has(user.id)) << peer.what;
        EXPECT_TRUE(user.closedFor.contains(QLatin1String("reads nothing"))) << peer.what << ": " << user.closedFor.toStdString();
        // Within the silence, the grace for a probe's answer and a sweep.
        EXPECT_LE(user.closedAt, RelayPolicy::silentMs + RelayPolicy::answerGraceMs + RelayPolicy::sweepMs) << peer.what;
        EXPECT_GE(user.closedAt, RelayPolicy::silentMs) << peer.what;
    }
}
