// One pointer move over the map at 100 % on a 1920 × 1080 window while a
// tank's path is shown: the path planned again and the part of the canvas its
// feedback covers painted again. Measured beside the plain paint of one
// scroll step in the same run.
// Goal: no slower than the scroll step while the pointer stays in one zone,
// and under twice it when the pointer enters another.
#include "BenchSupport.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"
#include "mapwindow/MovePlanner.h"
#include "pieces/Tank.h"
#include "world/MapZone.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int karelia = 2, archangel = 3, urals = 4;

struct Scene {
    MapView view;
    QImage screen{1900, 908, QImage::Format_ARGB32_Premultiplied};
    std::shared_ptr<Unit> tank;
    bool ready = false;
};

Scene& scene(benchmark::State& state) {
    static Scene s;
    if (s.ready) return s;
    if (!BenchSupport::readShippedWorld(state)) return s;
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->initialize();
    BrimholtGlobals::game->turnPhase = Phases::combatMovement;
    BrimholtGlobals::mapSize = 3;
    s.view.drawMap(false, true, MapStyles::byColor);
    MapViewport& v = s.view.viewport;
    v.mapW = BrimholtGlobals::map.width();
    v.mapH = BrimholtGlobals::map.height();
    v.canvasH = s.screen.height();
    v.configureMapDisplay(1920);
    const auto home = BrimholtGlobals::territories[karelia];
    s.tank = BrimholtGlobals::instantiateUnit(UnitTypes::tank, Powers::soviet);
    s.tank->setIcon(-1, false);
    s.tank->placeOnMap(home->basePoint[3], home, nullptr);
    BrimholtGlobals::game->allUnits.append(s.tank);
    const QPoint d = v.centreScroll(home->basePoint[3]);
    v.scrollMap(d.x(), d.y());
    s.view.toggleSelectedStatus(s.tank, false);
    s.ready = true;
    return s;
}

// A canvas point in the zone, off every piece, near its symbol.
QPointF pointIn(const MapView& view, int zoneID, int skip = 0) {
    const auto zone = BrimholtGlobals::territories[zoneID];
    for (int r = 0; r < 120; r += 2)
        for (int dx = -r; dx <= r; dx += 2)
            for (int dy : {-r, r}) {
                const QPointF canvas = view.viewport.convertToCanvCoords(zone->basePoint[3] + QPointF(dx, dy));
                if (view.zoneClicked(canvas, false) == zone && !view.unitClicked(canvas, false) && skip-- <= 0)
                    return canvas;
            }
    return {};
}

// One pointer move: plan for the point, paint what the old and new feedback cover.
void pointerMove(Scene& s, MovePlanner& planner, MoveFeedback& shown, const QPointF& at) {
    const QRect before = shown.bounds();
    shown = planner.plan(at);
    const QRect dirty = before.united(shown.bounds());
    QPainter g(&s.screen);
    g.setClipRect(dirty);
    s.view.paintCanvas(g, s.screen.size());
    s.view.drawSelectionBox(g);
    shown.paint(g);
}

} // namespace

static void ScrollStepPaint(benchmark::State& state) {
    Scene& s = scene(state);
    if (!s.ready) return;
    for (auto _ : state) {
        s.view.viewport.scrollMap(-200, 0);
        s.view.viewport.scrollMap(200, 0);
        QPainter g(&s.screen);
        s.view.paintCanvas(g, s.screen.size());
        g.end();
        benchmark::DoNotOptimize(s.screen.constBits());
    }
}
BENCHMARK(ScrollStepPaint)->Unit(benchmark::kMillisecond);

// The pointer moves within the zone at the path's end: the rules are not asked.
static void PointerMoveSameZone(benchmark::State& state) {
    Scene& s = scene(state);
    if (!s.ready) return;
    MovePlanner planner(s.view);
    MoveFeedback shown;
    const QPointF a = pointIn(s.view, archangel), b = pointIn(s.view, archangel, 6);
    pointerMove(s, planner, shown, a);
    bool flip = false;
    for (auto _ : state) {
        pointerMove(s, planner, shown, (flip = !flip) ? b : a);
        benchmark::DoNotOptimize(s.screen.constBits());
    }
    state.counters["legs"] = double(s.tank->path.size() - 1);
}
BENCHMARK(PointerMoveSameZone)->Unit(benchmark::kMillisecond);

// The pointer crosses into the next zone and back: the path grows and is cut.
static void PointerMoveNewZone(benchmark::State& state) {
    Scene& s = scene(state);
    if (!s.ready) return;
    MovePlanner planner(s.view);
    MoveFeedback shown;
    const QPointF a = pointIn(s.view, archangel), b = pointIn(s.view, urals);
    pointerMove(s, planner, shown, a);
    bool flip = false;
    for (auto _ : state) {
        pointerMove(s, planner, shown, (flip = !flip) ? b : a);
        benchmark::DoNotOptimize(s.screen.constBits());
    }
}
BENCHMARK(PointerMoveNewZone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return BenchSupport::runUnderGuiApplication(argc, argv); }
