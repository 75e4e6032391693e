// A reader is judged by what its line shows lately, not by what it did long
// ago: a fast spell, or a large window it showed once, excuses neither a
// reader that then slows below the floor, nor one that stops, nor one that
// vanishes. The simulation's readers keep one pace and one buffer for their
// whole stay; these change theirs.
#include "RelayPolicy.h"
#include "wire/GameMessages.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t stepMs = 100;

// What the reader's peer does from a time on.
struct Spell {
    int64_t fromMs;
    int64_t readsPerSecond; // what it acknowledges of what its socket took
    int64_t window;         // the window it shows
    bool answers = true;    // false: vanished, it answers nothing, not even the system's probes
};

// Ann relays chat to Bob as fast as the server reads her; Bob's socket
// holds what a send buffer holds unacknowledged, his peer acknowledging it
// as the spell it is in says.
struct Pair {
    const std::vector<Spell>& spells;
    int64_t now = 0, toBob = 0, taken = 0, acknowledged = 0;
    RelayPolicy policy{ServerSettings(), [this](RelayPolicy::Id id) { return id == bob ? bobsLine() : RelayPolicy::Line{}; }};
    RelayPolicy::Id ann = 0, bob = 0;
    QByteArray fromAnn;
    QString bobClosedFor;
    int64_t bobClosedAt = -1, bobSlowAt = -1;

    explicit Pair(const std::vector<Spell>& spells) : spells(spells) {
        ann = logIn("Ann");
        bob = logIn("Bob");
    }
    RelayPolicy::Id logIn(const char* name) {
        const RelayPolicy::Id id = policy.opened(QStringLiteral("192.0.2.1 port ") + QString::fromLatin1(name), QStringLiteral("192.0.2.1"), now);
        policy.received(id, Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, name})), now);
        takeActions();
        return id;
    }
    const Spell& spell() const {
        const Spell* in = &spells.front();
        for (const Spell& s : spells)
            if (s.fromMs <= now) in = &s;
        return *in;
    }
    RelayPolicy::Line bobsLine() const {
        const Spell& s = spell();
        return {taken - acknowledged, s.window, s.answers ? 0 : now - s.fromMs, !s.answers && taken > acknowledged};
    }
    void takeActions() {
        for (const RelayPolicy::Action& a : policy.takeActions()) {
            const int64_t n = a.bytes.size() + a.more.size();
            if (a.kind == RelayPolicy::Action::write && a.id == bob) toBob += n;
            else if (a.kind == RelayPolicy::Action::write) policy.taken(a.id, n, now);
            else if (a.kind == RelayPolicy::Action::close && a.id == bob && bobClosedAt < 0) {
                bobClosedFor = a.text;
                bobClosedAt = now;
            }
        }
    }
    void step() {
        now += stepMs;
        const Spell& s = spell();
        acknowledged = std::min(taken, acknowledged + s.readsPerSecond * stepMs / 1000);
        const int64_t sendBuffer = 256 * 1024;
        if (const int64_t n = std::min(toBob, sendBuffer - (taken - acknowledged)); n > 0) {
            toBob -= n;
            taken += n;
            policy.taken(bob, n, now);
        }
        const int64_t readable = std::min<int64_t>(policy.readable(ann, now), 512 * 1024);
        while (fromAnn.size() < readable) {
            const QByteArray chat(16 * 1024, 'x');
            fromAnn += Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({policy.serverID(bob), policy.serverID(ann), GM::chat, {}, chat}));
        }
        if (readable > 0) policy.received(ann, fromAnn.left(readable), now);
        fromAnn.remove(0, readable);
        policy.tick(now);
        takeActions();
        if (bobSlowAt < 0 && bobClosedAt < 0 && policy.slow(bob)) bobSlowAt = now;
    }
};

} // namespace

TEST(ReaderHistory, AReaderIsJudgedByHowItReadsLatelyNotByAFastSpellOrALargeWindowLongAgo) {
    constexpr int64_t KiB = 1024, MiB = 1024 * KiB;
    const int64_t floor = ServerSettings().minReadRate;
    struct Case {
        const char* what;
        std::vector<Spell> spells;
        const char* closedFor; // nullptr: judged slow
        int64_t byMs;          // after its last spell began
    } cases[] = {
        {"reads fast through a large window, then vanishes",
         {{0, 1 * MiB, 4 * MiB}, {10'000, 0, 4 * MiB, false}},
         "answers nothing",
         RelayPolicy::silentMs + RelayPolicy::answerGraceMs + 2 * RelayPolicy::sweepMs},
        {"reads fast through a large window, then keeps the floor through a small one, then stops, answering probes",
         {{0, 1 * MiB, 4 * MiB}, {10'000, 4 * floor, 64 * KiB}, {250'000, 0, 0}},
         "does not read",
         RelayPolicy::stallMs + 64 * KiB * 1000 / floor + 2 * RelayPolicy::sweepMs},
        {"reads fast for a spell, then below the floor",
         {{0, 1 * MiB, 256 * KiB}, {10'000, floor / 4, 16 * KiB}},
         nullptr,
         // What it may owe, at the three quarters of the floor it falls short.
         (13 * floor + 16 * KiB + 256 * KiB) * 1000 / (floor * 3 / 4) + 5'000},
    };
    for (const Case& c : cases) {
        Pair pair(c.spells);
        const int64_t last = c.spells.back().fromMs;
        while (pair.now < last + c.byMs + 10'000 && pair.bobClosedAt < 0 && (c.closedFor || pair.bobSlowAt < 0)) pair.step();
        EXPECT_TRUE(pair.policy.has(pair.ann)) << c.what;
        if (c.closedFor) {
            EXPECT_TRUE(pair.bobClosedFor.contains(QLatin1String(c.closedFor))) << c.what << ": " << pair.bobClosedFor.toStdString();
            EXPECT_GE(pair.bobClosedAt, last) << c.what;
            EXPECT_LE(pair.bobClosedAt, last + c.byMs) << c.what;
        } else {
            EXPECT_LT(pair.bobClosedAt, 0) << c.what << ": " << pair.bobClosedFor.toStdString();
            EXPECT_GE(pair.bobSlowAt, last) << c.what;
            EXPECT_LE(pair.bobSlowAt, last + c.byMs) << c.what;
        }
    }
}
