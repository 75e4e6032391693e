// The map view's hot paths beside a plain copy of the 100 % picture into one
// already in use:
// - the ordinary recomposition of the map at scale 3 with the starting
//   units (goal: within 3 times the copy);
// - the rebuild of the plain map and the zone template from the artwork at
//   scale 3 (goal: within 4 times the copy);
// - the paint of one scroll step at 1920 × 1080 (goal: under 4 ms).
#include "BenchSupport.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using BenchSupport::mapView;

static void BaselinePlainCopy(benchmark::State& state) { BenchSupport::plainCopyOfFullMap(state); }
BENCHMARK(BaselinePlainCopy)->Unit(benchmark::kMillisecond);

static void DrawMapScale3(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    state.counters["units"] = double(BrimholtGlobals::game->allUnits.size());
    for (auto _ : state) {
        mapView().drawMap(false, false, MapStyles::byColor);
        benchmark::DoNotOptimize(BrimholtGlobals::map.constBits());
    }
}
BENCHMARK(DrawMapScale3)->Unit(benchmark::kMillisecond);

static void TemplateRebuildScale3(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    for (auto _ : state) {
        mapView().drawPlainMap();
        benchmark::DoNotOptimize(BrimholtGlobals::templateMap.constBits());
    }
}
BENCHMARK(TemplateRebuildScale3)->Unit(benchmark::kMillisecond);

static void ScrollStepPaint1080p(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    MapViewport& v = mapView().viewport;
    v.mapW = BrimholtGlobals::map.width();
    v.mapH = BrimholtGlobals::map.height();
    v.canvasH = 908;
    v.configureMapDisplay(1920);
    // The window's backing store.
    QImage screen(1900, 908, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        v.scrollMap(-200, 0); // one scroll step, across the seam now and then
        QPainter g(&screen);
        mapView().paintCanvas(g, screen.size());
        g.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(ScrollStepPaint1080p)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return BenchSupport::runUnderGuiApplication(argc, argv); }
