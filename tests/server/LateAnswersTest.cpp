// What a user's relays ask for may be answered against it only within a
// copy's wait for the answer: a partner that banks the asks and answers
// long after sends its own relays, which hold back no one but itself.
#include "RelayPolicy.h"
#include "wire/GameMessages.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <gtest/gtest.h>

TEST(LateAnswers, AnswersSentPastTheAskersWaitCountAsTheAnswerersOwn) {
    ServerSettings settings;
    settings.maxWaiting = 64 * 1024; // a few exchanges' worth of answers
    int64_t now = 0;
    RelayPolicy policy(settings, [](RelayPolicy::Id) { return RelayPolicy::Line{}; });
    bool annTakes = true;
    RelayPolicy::Id ann = 0;
    const auto settle = [&] {
        for (const RelayPolicy::Action& a : policy.takeActions())
            if (a.kind == RelayPolicy::Action::write && (a.id != ann || annTakes)) policy.taken(a.id, a.bytes.size() + a.more.size(), now);
    };
    const auto logIn = [&](const char* name) {
        const RelayPolicy::Id id = policy.opened(QStringLiteral("192.0.2.1 port ") + QString::fromLatin1(name), QStringLiteral("192.0.2.1"), now);
        policy.received(id, Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, name})), now);
        settle();
        return id;
    };
    ann = logIn("Ann");
    const RelayPolicy::Id bob = logIn("Bob");
    const auto relay = [&](RelayPolicy::Id from, RelayPolicy::Id to, int kind, int bytes) {
        policy.received(from, Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({policy.serverID(to), policy.serverID(from), kind, {}, QByteArray(bytes, 'x')})), now);
        settle();
    };
    // Ann asks Bob to join as many times as her answers may count against
    // her; Bob answers none of them within a copy's wait.
    const int exchanges = 8;
    for (int i = 0; i < exchanges; ++i) relay(ann, bob, GM::joinRequest, 100);
    now += Wire::answerWaitMs + 5'000;
    policy.tick(now);
    settle();
    // Then he acknowledges them all while Ann's socket takes nothing, and she
    // asks a few more times.
    annTakes = false;
    for (int i = 0; i < exchanges; ++i) relay(bob, ann, GM::ack, 3 * 1024);
    for (int i = 0; i < exchanges / 2; ++i) relay(ann, bob, GM::joinRequest, 100);
    EXPECT_FALSE(policy.heldBack(ann)) << "held for answers sent past her wait";
    EXPECT_FALSE(policy.heldBack(bob));
}
