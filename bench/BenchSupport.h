#pragma once
// What the benchmarks on the shipped world share: reading the world once, a
// new game on it, and mains that run under an offscreen GUI application or
// the program's own.
#include "app/App.h"
#include "core/BrimholtGlobals.h"
#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace BenchSupport {

// The shipped world from the source tree's resources, read once; false, with
// the benchmark skipped, where there is none.
inline bool readShippedWorld(benchmark::State& state) {
    static bool read = false;
    if (read) return true;
    BrimholtGlobals::setResourcesFolder(QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources"));
    if (BrimholtGlobals::MapData().isEmpty()) {
        state.SkipWithError("no MapData.txt in resources/");
        return false;
    }
    BrimholtGlobals::initializeAppGlobals();
    read = true;
    return true;
}

// A new hot-seat game on the shipped world, started once, shown at a scale.
inline bool startShippedGame(benchmark::State& state, int scale) {
    static bool started = false;
    if (!started) {
        if (!readShippedWorld(state)) return false;
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        started = true;
    }
    BrimholtGlobals::mapSize = scale;
    return true;
}

// The map view the benchmarks draw with, made once.
inline MapView& mapView() {
    static MapView v;
    return v;
}

// The yardstick the map benchmarks are measured against: one plain copy of
// the 100 % map picture into a picture of the same size already in use (no
// new memory, so it measures the copy and not the page faults of a new
// picture). Register it with BENCHMARK in each program.
inline void copyPlainMapInPlace(benchmark::State& state) {
    QImage copy = BrimholtGlobals::plainMap.copy();
    for (auto _ : state) {
        BrimholtGlobals::copyPixels(BrimholtGlobals::plainMap, copy);
        benchmark::DoNotOptimize(copy.constBits());
        benchmark::ClobberMemory();
    }
}

// The yardstick on the map view's own game.
inline void plainCopyOfFullMap(benchmark::State& state) {
    if (!startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    copyPlainMapInPlace(state);
}

// Runs the benchmarks asked for under an offscreen GUI application.
inline int runUnderGuiApplication(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Runs the benchmarks asked for under the program's own application,
// offscreen, with the user's folders set aside.
inline int runUnderProgramApplication(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchSupport
