// The relay rules under thousands of seeded populations (RelaySimulation).
// A failing seed prints itself and replays alone:
//   BRIMHOLT_SIM_SEED=1234 server_tests --gtest_filter=RelaySimulation.*
// BRIMHOLT_SIM_SEEDS=N runs seeds 1 to N instead of the default, and
// BRIMHOLT_SIM_FIRST_SEED=K starts them at K. BRIMHOLT_SIM_PART=P/N runs the
// P-th of N equal parts of those seeds: ctest runs the simulation in parts
// (tests/CMakeLists.txt), so that no one test of it runs long.
// BRIMHOLT_SIM_OUTCOMES=FILE writes every seed's outcome to FILE, a line a
// seed: a change meant only to make the simulation faster must leave that
// file as it was, byte for byte.
#include "RelaySimulation.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr uint64_t defaultSeeds = 2000;

std::vector<uint64_t> seedsToRun() {
    bool ok = false;
    if (const uint64_t one = qEnvironmentVariable("BRIMHOLT_SIM_SEED").toULongLong(&ok); ok) return {one};
    uint64_t count = qEnvironmentVariable("BRIMHOLT_SIM_SEEDS").toULongLong(&ok);
    if (!ok || count == 0) count = defaultSeeds;
    uint64_t first = qEnvironmentVariable("BRIMHOLT_SIM_FIRST_SEED").toULongLong(&ok);
    if (!ok) first = 1;
    if (const QStringList part = qEnvironmentVariable("BRIMHOLT_SIM_PART").split(QLatin1Char('/')); part.size() == 2) {
        const uint64_t p = part[0].toULongLong(), parts = part[1].toULongLong();
        if (p < 1 || p > parts) {
            ADD_FAILURE() << "BRIMHOLT_SIM_PART names part " << p << " of " << parts;
            return {};
        }
        const uint64_t from = first + count * (p - 1) / parts, to = first + count * p / parts;
        first = from;
        count = to - from;
    }
    std::vector<uint64_t> seeds;
    for (uint64_t s = first; s < first + count; ++s) seeds.push_back(s);
    return seeds;
}

struct SeedResult {
    uint64_t seed = 0;
    SimOutcome outcome;
};

struct Runs {
    std::vector<SeedResult> failures; // in the order of their seeds
    int64_t seeds = 0, relays = 0, virtualMs = 0, slowestMs = 0, nearestToBound = 0;
    int64_t closedByServer = 0, strangersHeard = 0, strangersAnswered = 0;
    int64_t sent = 0, written = 0, dropped = 0, gone = 0;
    QString nearest;
};

// Every seed's outcome, a line a seed, for BRIMHOLT_SIM_OUTCOMES.
void writeOutcomes(const QString& path, const std::vector<SeedResult>& results, const std::vector<char>& ran) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << qPrintable(path);
        return;
    }
    for (size_t i = 0; i < results.size(); ++i) {
        if (!ran[i]) continue;
        const SimOutcome& o = results[i].outcome;
        const QStringList fields = {QString::number(results[i].seed), QStringLiteral("held=%1").arg(int(o.held)), QStringLiteral("ended=%1").arg(o.endedAt),
                                    QStringLiteral("betweenPlayers=%1").arg(o.relaysBetweenPlayers), QStringLiteral("slowest=%1").arg(o.slowestRelayMs),
                                    QStringLiteral("nearestToBound=%1").arg(o.nearestToBound), QStringLiteral("sent=%1").arg(o.relaysSent),
                                    QStringLiteral("written=%1").arg(o.relaysWritten), QStringLiteral("dropped=%1").arg(o.relaysDropped),
                                    QStringLiteral("gone=%1").arg(o.relaysGone), QStringLiteral("connections=%1").arg(o.connections),
                                    QStringLiteral("closedByServer=%1").arg(o.closedByServer), QStringLiteral("strangersHeard=%1").arg(o.strangersHeard),
                                    QStringLiteral("strangersAnswered=%1").arg(o.strangersAnswered), QStringLiteral("logLines=%1").arg(o.logLines),
                                    QStringLiteral("bytesTaken=%1").arg(o.bytesTaken), QStringLiteral("nearest=[%1]").arg(o.nearest),
                                    QStringLiteral("failure=[%1]").arg(QString(o.failure).replace(QLatin1Char('\n'), QLatin1String("\\n")))};
        file.write(fields.join(QLatin1Char(' ')).toUtf8() + '\n');
    }
}

// The seeds take and free frames of up to a megabyte at a high rate: kept
// in the heap rather than mapped and given back each time, they cost no
// page faults.
void keepFreedMemory() {
#ifdef __GLIBC__
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)kept;
#endif
}

// The seeds on every processor this process may use (its affinity, not the
// machine's count); one part of them (BRIMHOLT_SIM_PART) on one, for ctest
// runs the parts side by side, as many as there are processors: threads
// beyond those would share processors by turns and each other's caches.
// With firstFailureEnough no seed is begun past the first found to fail, and
// only the lowest that fails is kept: every seed below it has run, so it is
// the same however many processors there are.
Runs runSeeds(const std::vector<uint64_t>& seeds, bool holdStrangersAtFullLane, bool firstFailureEnough) {
    keepFreedMemory();
    const bool onePart = !qEnvironmentVariable("BRIMHOLT_SIM_PART").isEmpty();
    const size_t threads = onePart ? 1 : std::clamp<size_t>(size_t(QThread::idealThreadCount()), 1, 16);
    std::vector<SeedResult> results(seeds.size());
    std::vector<char> ran(seeds.size(), 0);
    std::atomic<size_t> next{0}, firstFailed{seeds.size()};
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i = next++; i < seeds.size(); i = next++) {
                if (firstFailureEnough && i > firstFailed) continue;
                results[i] = {seeds[i], RelaySimulation::run(Population::of(seeds[i]), holdStrangersAtFullLane)};
                ran[i] = 1;
                if (!results[i].outcome.held)
                    for (size_t was = firstFailed; i < was && !firstFailed.compare_exchange_weak(was, i);) {}
            }
        });
    for (std::thread& w : workers) w.join();
    if (const QString path = qEnvironmentVariable("BRIMHOLT_SIM_OUTCOMES"); !path.isEmpty()) writeOutcomes(path, results, ran);
    Runs runs;
    for (size_t i = 0; i < seeds.size(); ++i) {
        if (!ran[i] || (firstFailureEnough && i > firstFailed)) continue;
        const SeedResult& r = results[i];
        ++runs.seeds;
        runs.relays += r.outcome.relaysBetweenPlayers;
        runs.virtualMs += r.outcome.endedAt;
        runs.slowestMs = std::max(runs.slowestMs, r.outcome.slowestRelayMs);
        if (r.outcome.nearestToBound > runs.nearestToBound) {
            runs.nearestToBound = r.outcome.nearestToBound;
            runs.nearest = QStringLiteral("seed %1: %2").arg(r.seed).arg(r.outcome.nearest);
        }
        runs.closedByServer += r.outcome.closedByServer;
        runs.strangersHeard += r.outcome.strangersHeard;
        runs.strangersAnswered += r.outcome.strangersAnswered;
        runs.sent += r.outcome.relaysSent;
        runs.written += r.outcome.relaysWritten;
        runs.dropped += r.outcome.relaysDropped;
        runs.gone += r.outcome.relaysGone;
        if (!r.outcome.held) runs.failures.push_back(r);
    }
    return runs;
}

QString report(const SeedResult& r, const char* test) {
    return QStringLiteral("seed %1 %2\n    population: %3\n    replay: BRIMHOLT_SIM_SEED=%1 server_tests --gtest_filter=RelaySimulation.%4\n")
        .arg(r.seed)
        .arg(r.outcome.failure, Population::of(r.seed).summary(), QLatin1String(test));
}

void printFigures(const Runs& runs, const QElapsedTimer& clock) {
    std::printf("%lld seeds in %.1f s, %.0f virtual seconds: %lld relays between players, the slowest %.2f s, "
                "the nearest its bound at %.0f %% of it; %lld relays from hostiles heard by players, %lld answered; "
                "%lld hostiles closed by the server\n",
                (long long)runs.seeds, double(clock.elapsed()) / 1000, double(runs.virtualMs) / 1000, (long long)runs.relays,
                double(runs.slowestMs) / 1000, double(runs.nearestToBound) / 10, (long long)runs.strangersHeard,
                (long long)runs.strangersAnswered, (long long)runs.closedByServer);
    std::printf("of every user's %lld relays, %lld written whole, %lld dropped as a stranger's past a player's share, %lld gone with a connection closed\n",
                (long long)runs.sent, (long long)runs.written, (long long)runs.dropped, (long long)runs.gone);
    if (!runs.nearest.isEmpty()) std::printf("the nearest its bound: %s\n", qPrintable(runs.nearest));
}

} // namespace

TEST(RelaySimulation, PlayersKeepPlayingWhateverOthersDo) {
    QElapsedTimer clock;
    clock.start();
    const std::vector<uint64_t> seeds = seedsToRun();
    const Runs runs = runSeeds(seeds, false, false);
    printFigures(runs, clock);
    // A seed replayed alone shows whom it drew, held or not.
    if (seeds.size() == 1) std::printf("population: %s\n", qPrintable(Population::of(seeds.front()).summary()));
    for (const SeedResult& r : runs.failures) ADD_FAILURE() << qPrintable(report(r, "PlayersKeepPlayingWhateverOthersDo"));
    EXPECT_GT(runs.relays, 0);
}

// The old rule held a stranger whose relay found the strangers' lane full:
// a user held for bytes not its own, and a player answering a stranger whose
// lane others fill is then held, and its moves to its partners stop. The
// simulation must find that.
TEST(RelaySimulation, HoldingStrangersAtAFullLaneFreezesAPlayer) {
    QElapsedTimer clock;
    clock.start();
    const Runs runs = runSeeds(seedsToRun(), true, true);
    printFigures(runs, clock);
    ASSERT_FALSE(runs.failures.empty()) << "no seed of " << runs.seeds << " found the freeze";
    for (const SeedResult& r : runs.failures) std::printf("found: %s", qPrintable(report(r, "HoldingStrangersAtAFullLaneFreezesAPlayer")));
}

TEST(RelaySimulation, ASeedReplaysExactly) {
    for (uint64_t seed : {uint64_t(7), uint64_t(1234)}) {
        const Population population = Population::of(seed);
        EXPECT_EQ(population.summary(), Population::of(seed).summary());
        const SimOutcome first = RelaySimulation::run(population);
        EXPECT_TRUE(first == RelaySimulation::run(population)) << seed;
    }
}
