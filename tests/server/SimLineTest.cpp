// The simulation's TCP (SimLine): what the server learns of a reader is only
// as true as the line it reads through.
#include "SimLine.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A line with more to send than the receive buffer holds, read at that many
// bytes a second, a little each 10 ms: how long after its window closed the
// server first hears again of the reader.
int64_t heardAgainAt(int64_t receiveBuffer, int64_t readRate, bool tellsOfWindow) {
    SimLine line({256 * 1024, receiveBuffer, 10, tellsOfWindow});
    VirtualPipe written;
    written.push(QByteArray(qsizetype(receiveBuffer + 512 * 1024), 'x'));
    int64_t closedAt = -1;
    for (int64_t now = 0; now <= 20'000; now += 10) {
        line.take(written, line.room());
        line.advance(now);
        if (closedAt >= 0 && line.acknowledgedAt() > closedAt) return line.acknowledgedAt() - closedAt;
        if (closedAt < 0 && line.windowClosed()) closedAt = now;
        line.received().drop(readRate / 100);
        line.freed(now);
    }
    return -1;
}

} // namespace

TEST(SimLine, AClosedWindowReopensAtHalfItsBufferAndIsFoundByProbesBackingOff) {
    // Probes at 0.2 s and each gap twice the last: 0.2, 0.6, 1.4, 3.0, 6.2 s.
    struct Case {
        int64_t buffer, rate;
        bool tells;
        int64_t heardAt;
    };
    const Case cases[] = {
        {64'000, 64'000, false, 600},    // half free at 0.5 s
        {64'000, 16'000, false, 3000},   // half free at 2 s
        {64'000, 8'000, false, 6200},    // half free at 4 s
        {512'000, 32'000, false, 12600}, // half free at 8 s
        {64'000, 16'000, true, 1990},    // told as soon as half is free, at its 200th read
    };
    for (const Case& c : cases) EXPECT_EQ(heardAgainAt(c.buffer, c.rate, c.tells), c.heardAt) << c.buffer << " at " << c.rate;
}

TEST(SimLine, BytesInTheReceiveBufferAreAcknowledged) {
    SimLine line({256 * 1024, 64 * 1024, 40, true});
    VirtualPipe written;
    written.push(QByteArray(100 * 1024, 'x'));
    line.take(written, line.room());
    EXPECT_EQ(line.unacknowledged(), 100 * 1024);
    line.advance(0);
    EXPECT_EQ(line.received().size(), 64 * 1024);
    EXPECT_EQ(line.unacknowledged(), 36 * 1024);
}

TEST(SimLine, TheSystemGrowsTheReceiveBufferOfAReaderThatKeepsPaceAndNeverShrinksIt) {
    // A line fed all it can take, read at that many bytes a second for two
    // seconds, then at 40 KiB/s: the buffer it grew to, and its longest
    // silence after the reader slowed, while half of what it holds is read
    // and the probe, backing off, finds the window open.
    struct Case {
        int64_t rate, growsTo, buffer;
    };
    const Case cases[] = {
        {32 * 1024 * 1024, 8 * 1024 * 1024, 8 * 1024 * 1024}, // doubles each measure up to its cap
        {4 * 1024 * 1024, 8 * 1024 * 1024, 2 * 1024 * 1024},  // 400 KiB a measure: a quarter of 2 MiB is too much
        {40 * 1024, 8 * 1024 * 1024, 256 * 1024},             // never a quarter of 256 KiB
        {32 * 1024 * 1024, 0, 256 * 1024},                    // a system that grows nothing
    };
    for (const Case& c : cases) {
        SimLine line({256 * 1024, 256 * 1024, 10, false, c.growsTo});
        VirtualPipe written;
        written.push(QByteArray(qsizetype(64 * 1024 * 1024), 'x'));
        int64_t lastAck = 2000, longestSilence = 0;
        for (int64_t now = 0; now <= 260'000; now += 10) {
            line.take(written, line.room());
            const int64_t acknowledged = line.acknowledgedTotal();
            line.advance(now);
            if (now >= 2000 && line.acknowledgedTotal() > acknowledged) {
                longestSilence = std::max(longestSilence, now - lastAck);
                lastAck = now;
            }
            line.received().drop((now < 2000 ? c.rate : 40 * 1024) / 100);
            line.freed(now);
        }
        EXPECT_EQ(line.receiveBuffer(), c.buffer) << c.rate;
        const int64_t halfRead = c.buffer / 2 * 1000 / (40 * 1024);
        EXPECT_GE(longestSilence, halfRead) << c.rate;
        EXPECT_LE(longestSilence, 2 * halfRead + SimLine::firstProbeMs) << c.rate;
    }
}

TEST(SimLine, APeerAnswersTheProbesOfItsShutWindowUntilItsHostVanishes) {
    // A receive buffer of 64 KiB, fed more than it holds and never read:
    // its window shuts at once and the server learns so (window 0); the
    // peer then acknowledges nothing, but answers each probe (0.2 s on,
    // then 0.4 s, 0.8 s... later). Its host vanishes at 2 s: the next probe
    // (3.0 s after the window shut) waits for an answer that never comes.
    SimLine line({256 * 1024, 64 * 1024, 10, false});
    VirtualPipe written;
    written.push(QByteArray(512 * 1024, 'x'));
    std::vector<int64_t> answers;
    for (int64_t now = 0; now <= 5000; now += 10) {
        if (now == 2000) line.vanish(now);
        line.take(written, line.room());
        const int64_t answered = line.answeredAt();
        line.advance(now);
        if (line.answeredAt() != answered) answers.push_back(now);
        if (now == 100) {
            EXPECT_EQ(line.window(), 0);
        }
    }
    EXPECT_EQ(answers, (std::vector<int64_t>{200, 600, 1400}));
    EXPECT_EQ(line.acknowledgedAt(), 0);
    EXPECT_EQ(line.firstUnanswered(), 3000);
    EXPECT_FALSE(line.unanswered(2990));
    EXPECT_TRUE(line.unanswered(3000));

    // An open line whose peer vanishes: what waits for it is resent a
    // first retransmission timeout on, unanswered.
    SimLine open({256 * 1024, 1024 * 1024, 10, false});
    VirtualPipe more;
    more.push(QByteArray(64 * 1024, 'x'));
    open.take(more, open.room());
    open.advance(0);
    EXPECT_EQ(open.window(), 1024 * 1024 - 64 * 1024);
    open.vanish(100);
    more.push(QByteArray(1024, 'y'));
    open.take(more, open.room());
    open.advance(100);
    EXPECT_EQ(open.answeredAt(), 0);
    EXPECT_EQ(open.firstUnanswered(), 100 + SimLine::firstProbeMs);
}
