// Start-up of the world (read the map data, build every zone and its
// neighbours) and a new game from the starting units, beside the bare split
// of the map data into lines. Goal: both together under 5 ms.
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "world/MapZone.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

const QString resources = QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources");

bool haveShippedWorld(benchmark::State& state) {
    if (!BrimholtGlobals::MapData().isEmpty()) return true;
    state.SkipWithError("no MapData.txt in resources/");
    return false;
}

} // namespace

static void WorldStartup(benchmark::State& state) {
    if (!haveShippedWorld(state)) return;
    const QString mapData = BrimholtGlobals::MapData();
    for (auto _ : state) {
        BrimholtGlobals::buildWorld(mapData);
        benchmark::DoNotOptimize(BrimholtGlobals::territories.size());
    }
}
BENCHMARK(WorldStartup)->Unit(benchmark::kMicrosecond);

static void NewGame(benchmark::State& state) {
    if (!haveShippedWorld(state)) return;
    BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    for (auto _ : state) {
        BrimholtGlobals::game->initialize();
        benchmark::DoNotOptimize(BrimholtGlobals::game->allUnits.size());
        state.PauseTiming();
        BrimholtGlobals::game->terminate(false);
        state.ResumeTiming();
    }
    BrimholtGlobals::game.reset();
}
BENCHMARK(NewGame)->Unit(benchmark::kMicrosecond);

static void BaselineSplitLines(benchmark::State& state) {
    if (!haveShippedWorld(state)) return;
    const QString mapData = BrimholtGlobals::MapData();
    for (auto _ : state) {
        const QStringList lines = mapData.split(QChar(13));
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(BaselineSplitLines)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // a new game empties the undo folder
    BrimholtGlobals::setResourcesFolder(resources);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
