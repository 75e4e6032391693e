// The preferences window's preview of a display style at 100 % scale: every
// land zone recoloured and the map composed again with the starting pieces,
// beside one plain copy of the 100 % map picture (goal: within 6 times it).
#include "BenchSupport.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

using BenchSupport::mapView;

static void BaselinePlainCopy(benchmark::State& state) { BenchSupport::plainCopyOfFullMap(state); }
BENCHMARK(BaselinePlainCopy)->Unit(benchmark::kMillisecond);

static void StylePreviewAtFullSize(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    // Back and forth between the two styles that recolour, as a player
    // trying them out does.
    bool symbols = false;
    for (auto _ : state) {
        symbols = !symbols;
        mapView().drawMap(true, false, symbols ? MapStyles::withNationalSymbols : MapStyles::byColor);
        benchmark::DoNotOptimize(BrimholtGlobals::map.constBits());
    }
}
BENCHMARK(StylePreviewAtFullSize)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return BenchSupport::runUnderGuiApplication(argc, argv); }
