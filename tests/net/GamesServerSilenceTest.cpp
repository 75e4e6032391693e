// A reader is judged by its connection as it is now: what it took before,
// however fast, excuses no silence beyond what its receive buffer holds.
// One that takes megabytes fast through a small buffer and then stops
// reading, or reads next to nothing, goes within a minute, and the partner
// sending it moves is never held back meanwhile.
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

TEST(GamesServerSilence, AReaderThatStopsAfterAFastSpellGoesWithinAMinuteAndItsPartnerIsNeverHeld) {
    // Two floods give the reader megabytes a second through a receive
    // buffer of 128 KiB for 1.5 s; then it reads nothing more, or 1 KiB a
    // second. A partner sends it 9 KB moves eight times a second, and as
    // many to a third user, who notes when each comes. The cases run at
    // once, each on a server of its own.
    struct Case {
        const char* what;
        qint64 bytesPerSecond;
    };
    const Case cases[] = {{"reads nothing", 1}, {"reads 1 KiB a second", 1024}};
    constexpr int fastMs = 1500;
    constexpr int moveBytes = 9000;
    struct Run {
        QTemporaryDir dir;
        QString logFile = dir.filePath(QStringLiteral("server.log"));
        std::unique_ptr<LoopbackServer> server;
        std::unique_ptr<PacedUser> reader, partner, third;
        std::unique_ptr<LargeRelays> flood;
        QElapsedTimer slowed; // from the end of its fast spell
        qint64 goneAfterMs = -1;
        qint64 readFast = 0;
        QByteArray closing;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case& c : cases) {
        auto& run = *runs.emplace_back(std::make_unique<Run>());
        run.server = std::make_unique<LoopbackServer>(QStringList(), 0, run.logFile);
        ASSERT_TRUE(run.server->running()) << c.what;
        run.partner = std::make_unique<PacedUser>(run.server->port, "Partner", PacedUser::asFastAsItCan);
        run.third = std::make_unique<PacedUser>(run.server->port, "Third", PacedUser::asFastAsItCan);
        PacedUser::Reading fastThenSlow;
        fastThenSlow.receiveBuffer = 64 * 1024; // the system doubles it
        fastThenSlow.fastFirstMs = fastMs;
        fastThenSlow.step = 1024;
        run.reader = std::make_unique<PacedUser>(run.server->port, "Reader", c.bytesPerSecond, fastThenSlow);
        ASSERT_FALSE(run.reader->serverID().isEmpty() || run.partner->serverID().isEmpty() || run.third->serverID().isEmpty()) << c.what;
        run.slowed.start();
        run.flood = std::make_unique<LargeRelays>(run.server->port, QList<QByteArray>(2, run.reader->serverID()), BlockingUser::bodyFilling(Wire::longestRelay));
        run.third->watch(run.partner->serverID());
        const auto move = [&](const QByteArray& to) {
            return Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({to, run.partner->serverID(), GM::chat, std::nullopt, QByteArray(moveBytes, 'm')}));
        };
        run.partner->sendInTurn({move(run.reader->serverID()), move(run.third->serverID())}, 16);
    }
    // The fast spell ends for all at about the same time.
    waitFor([] { return false; }, fastMs);
    for (auto& run : runs) {
        run->readFast = run->reader->bytesReceived();
        run->slowed.restart();
    }
    const auto closingLine = [](const Run& run) {
        QFile file(run.logFile);
        if (!file.open(QIODevice::ReadOnly)) return QByteArray();
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("connection " + run.reader->serverID() + ": closed: ")) return line;
        return QByteArray();
    };
    // A minute and a margin for a busy machine.
    waitFor(
        [&] {
            bool all = true;
            for (auto& run : runs) {
                if (run->goneAfterMs < 0) {
                    run->closing = closingLine(*run);
                    if (!run->closing.isEmpty()) run->goneAfterMs = run->slowed.elapsed();
                }
                all = all && run->goneAfterMs >= 0;
            }
            return all;
        },
        75'000);
    // The partner's moves to the third user go on a while past it.
    waitFor([] { return false; }, 3000);
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = *runs[i];
        run.flood.reset();
        const auto arrivals = run.third->arrivals();
        double longestGap = 0;
        for (size_t k = 1; k < arrivals.size(); ++k)
            longestGap = std::max(longestGap, std::chrono::duration<double>(arrivals[k] - arrivals[k - 1]).count());
        std::cout << cases[i].what << ": read " << run.readFast / 1024 << " KiB in its fast spell, gone " << run.goneAfterMs / 1000.0
                  << " s after it (" << run.closing.constData() << "); the partner's moves to the third: " << arrivals.size()
                  << ", the longest gap " << longestGap << " s\n";
        EXPECT_GT(run.readFast, 4 * 1024 * 1024) << cases[i].what << ": the fast spell was not fast";
        EXPECT_GE(run.goneAfterMs, 0) << cases[i].what << ": still here";
        EXPECT_LE(run.goneAfterMs, 60'000) << cases[i].what;
        EXPECT_GT(arrivals.size(), 8u * 15) << cases[i].what << ": the partner was held back";
        EXPECT_LT(longestGap, 5.0) << cases[i].what << ": the partner was held back";
    }
}
