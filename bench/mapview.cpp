// The map view's hot paths beside a plain copy of the 100 % picture into one
// already in use:
// - the whole composition of the map at scale 3 with the starting units,
//   and on a crowded board of 940 units (goal: within 2 times the copy),
//   each round also beside a copy of its own, which gives the ratio
//   under a load that comes and goes;
// - the recomposition after a move on the crowded board (goal: within 0.3
//   times the copy);
// - the recomposition after a move, a capture and a placement, which
//   redraws only what changed (goal: within 0.3 times the copy);
// - the rebuild of the plain map and the zone template from the artwork at
//   scale 3 (goal: within 4 times the copy), and for comparison the first
//   build at that scale, where the zones fill the template;
// - a step of the scale slider between 60 % and 100 %, to the map composed;
// - the paint of one scroll step at 1920 × 1080 (goal: under 4 ms).
#include "BenchSupport.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"
#include "pieces/Unit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using BenchSupport::mapView;

static void BaselinePlainCopy(benchmark::State& state) { BenchSupport::plainCopyOfFullMap(state); }
BENCHMARK(BaselinePlainCopy)->Unit(benchmark::kMillisecond);

namespace {

// The whole composition of the map as it stands, each round beside a plain
// copy made just before it (not counted in the time), so that both see the
// same load: the median of each and the ratio of the medians.
void composeWholeBesideCopy(benchmark::State& state) {
    QImage copy = BrimholtGlobals::plainMap.copy();
    std::vector<double> composed;
    std::vector<double> copied;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        BrimholtGlobals::copyPixels(BrimholtGlobals::plainMap, copy);
        benchmark::DoNotOptimize(copy.constBits());
        benchmark::ClobberMemory();
        copied.push_back(BenchSupport::msSince(start));
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        // A picture written to from outside is composed whole.
        BrimholtGlobals::map.bits();
        mapView().drawMap(false, false, MapStyles::byColor);
        benchmark::DoNotOptimize(BrimholtGlobals::map.constBits());
        composed.push_back(BenchSupport::msSince(start));
    }
    state.counters["units"] = double(BrimholtGlobals::game->allUnits.size());
    if (copied.empty()) return;
    state.counters["copy_ms"] = BenchSupport::median(copied);
    state.counters["x_copy"] = BenchSupport::median(composed) / BenchSupport::median(copied);
}

} // namespace

static void DrawMapScale3(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    composeWholeBesideCopy(state);
}
BENCHMARK(DrawMapScale3)->Unit(benchmark::kMillisecond);

namespace {

// The recomposition after a change made before each round, the change itself
// not timed.
template <class Change>
void recomposeAfter(benchmark::State& state, Change change) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        change(flip = !flip);
        state.ResumeTiming();
        mapView().drawMap(false, false, MapStyles::byColor);
        benchmark::DoNotOptimize(BrimholtGlobals::map.constBits());
    }
}

std::shared_ptr<Unit> firstUnitIn(int zoneID) {
    for (const auto& unit : BrimholtGlobals::game->allUnits)
        if (unit->zone.lock() == BrimholtGlobals::territories[zoneID]) return unit;
    return nullptr;
}

} // namespace

// A piece moves from Russia to Caucasus and back.
static void RecomposeAfterMove(benchmark::State& state) {
    recomposeAfter(state, [](bool out) {
        static std::shared_ptr<Unit> unit = firstUnitIn(0);
        const auto to = BrimholtGlobals::territories[out ? 1 : 0];
        unit->placeOnMap(to->basePoint[3] + QPointF(10, 30), to, nullptr);
    });
}
BENCHMARK(RecomposeAfterMove)->Unit(benchmark::kMillisecond);

// Ukraine changes hands, back and forth.
static void RecomposeAfterCapture(benchmark::State& state) {
    recomposeAfter(state, [](bool taken) {
        const auto& zone = BrimholtGlobals::territories[3];
        zone->owner = taken ? Powers::germany : zone->startingOwner;
        zone->changeColor(BrimholtGlobals::country(zone->owner)->mapColor, false);
    });
}
BENCHMARK(RecomposeAfterCapture)->Unit(benchmark::kMillisecond);

// A bought infantry is placed in Russia, then taken back.
static void RecomposeAfterPlacement(benchmark::State& state) {
    recomposeAfter(state, [](bool place) {
        auto& units = BrimholtGlobals::game->allUnits;
        if (!place) {
            units.removeLast();
            return;
        }
        const QPointF at = BrimholtGlobals::territories[0]->basePoint[3] + QPointF(-30, 20);
        BrimholtGlobals::game->createUnits(QStringLiteral("0~0~0~%1~%2~0~0~False~~1")
                                               .arg(at.x() / BrimholtGlobals::map.width())
                                               .arg(at.y() / BrimholtGlobals::map.height()));
        units.last()->setIcon(-1, false);
        units.last()->calculateLocation();
    });
}
BENCHMARK(RecomposeAfterPlacement)->Unit(benchmark::kMillisecond);

static void TemplateRebuildScale3(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    for (auto _ : state) {
        mapView().drawPlainMap();
        benchmark::DoNotOptimize(BrimholtGlobals::templateMap.constBits());
    }
}
BENCHMARK(TemplateRebuildScale3)->Unit(benchmark::kMillisecond);

static void TemplateFirstBuildScale3(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return;
    mapView().drawMap(false, true, MapStyles::byColor);
    for (auto _ : state) {
        // A view that has not yet made a template.
        MapView fresh;
        fresh.drawPlainMap();
        benchmark::DoNotOptimize(BrimholtGlobals::templateMap.constBits());
    }
}
BENCHMARK(TemplateFirstBuildScale3)->Unit(benchmark::kMillisecond);

// A step of the scale slider between 60 % and 100 %, back and forth, each
// step timed to the map composed at its new scale: the pictures rebuilt, the
// zones recoloured, the mini map redrawn, every piece given its icon and
// place. Both scales were visited before.
static void ScaleStep60To100(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 2)) return;
    mapView().drawMap(true, true, MapStyles::byColor);
    BrimholtGlobals::mapSize = 3;
    mapView().drawMap(true, true, MapStyles::byColor);
    for (auto _ : state) {
        BrimholtGlobals::mapSize = BrimholtGlobals::mapSize == 3 ? 2 : 3;
        mapView().drawMap(true, true, MapStyles::byColor);
        benchmark::DoNotOptimize(BrimholtGlobals::map.constBits());
    }
    BrimholtGlobals::mapSize = 3;
    mapView().drawMap(true, true, MapStyles::byColor);
}
BENCHMARK(ScaleStep60To100)->Unit(benchmark::kMillisecond);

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

namespace {

// The crowded board of 940 units: made once, the benchmarks after it share
// it. Every piece takes its icon and place at this scale.
bool crowdBoard(benchmark::State& state) {
    if (!BenchSupport::startShippedGame(state, 3)) return false;
    BenchSupport::crowdBoard(*BrimholtGlobals::game);
    mapView().drawMap(true, true, MapStyles::byColor);
    state.counters["units"] = double(BrimholtGlobals::game->allUnits.size());
    return true;
}

// The crowded board, made at the first benchmark that asks.
bool crowded(benchmark::State& state) {
    static const bool made = crowdBoard(state);
    return made;
}

} // namespace

// Registered last: the board stays crowded.
static void DrawMapScale3Crowded(benchmark::State& state) {
    if (!crowded(state)) return;
    composeWholeBesideCopy(state);
}
BENCHMARK(DrawMapScale3Crowded)->Unit(benchmark::kMillisecond);

// A piece of the crowded board moves from Russia to Caucasus and back.
static void RecomposeAfterMoveCrowded(benchmark::State& state) {
    if (!crowded(state)) return;
    mapView().drawMap(false, false, MapStyles::byColor);
    const std::shared_ptr<Unit> unit = firstUnitIn(0);
    bool out = false;
    for (auto _ : state) {
        state.PauseTiming();
        out = !out;
        const auto to = BrimholtGlobals::territories[out ? 1 : 0];
        unit->placeOnMap(to->basePoint[3] + QPointF(10, 30), to, nullptr);
        state.ResumeTiming();
        mapView().drawMap(false, false, MapStyles::byColor);
        benchmark::DoNotOptimize(BrimholtGlobals::map.constBits());
    }
}
BENCHMARK(RecomposeAfterMoveCrowded)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return BenchSupport::runUnderGuiApplication(argc, argv); }
