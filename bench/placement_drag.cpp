// One pointer move while a bought piece is dragged from the staging strip
// over the map at 100 % in a 1920 × 1080 main window: the zone under the
// pointer, the placement rule, the ring, and the repaint of what the move
// invalidated over the frozen picture of the window. Measured beside the
// plain paint of one scroll step of the map canvas in the same run.
// Goal: under the scroll step (the drag draws over a snapshot and repaints
// only the piece's old and new places and the ring).
#include "BenchSupport.h"
#include "app/App.h"
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "pieces/GamePiece.h"
#include "widgets/CustomButton.h"
#include "widgets/SunkenCanvas.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int russia = 0, caucasus = 1;

struct Scene {
    QImage screen{1920, 1080, QImage::Format_ARGB32_Premultiplied};
    bool ready = false;
};

mapWindow& w() { return *mapWindow::existing(); }

Scene& scene(benchmark::State& state) {
    static Scene s;
    if (s.ready) return s;
    if (!BenchSupport::readShippedWorld(state)) return s;
    static WindowUi windows;
    BrimholtGlobals::registerUi(&windows);
    BrimholtGlobals::mapSize = 3;
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->initialize();
    if (!mapWindow::existing()) {
        state.SkipWithError("no main window");
        return s;
    }
    w().setGeometry(0, 0, 1920, 1080);
    w().delayTimer_Action();
    auto& power = *BrimholtGlobals::turnTaker;
    power.cashOnHand = 100;
    w().buyButton[UnitTypes::infantry]->press();
    for (int phase : {Phases::combatMovement, Phases::nonCombatMovement, Phases::placeNewUnits})
        w().phaseButton[phase]->press();
    w().centerMapOn(*BrimholtGlobals::territories[russia]);
    const QPoint grip = power.newUnits[0]->area.midPoint().toPoint();
    if (!w().moneySpendCanvas_MouseDown(grip)) {
        state.SkipWithError("the bought piece could not be picked up");
        return s;
    }
    s.ready = true;
    return s;
}

// A point of the zone near its symbol, in the strip's coordinates, as the
// drag reports the pointer.
QPoint stripPointIn(int zoneID, QPointF offset) {
    const auto zone = BrimholtGlobals::territories[zoneID];
    const QPointF canvas = w().convertToCanvCoords(zone->basePoint[BrimholtGlobals::mapSize] + offset);
    return (canvas + QPointF(w().mapCanvas->pos() - w().moneySpendCanvas->pos())).toPoint();
}

QRect grownArea() {
    const KestRect& a = w().dragUnit->area;
    return QRect(int(a.left) - 5, int(a.top) - 10, int(a.width) + 10, int(a.height) + 20);
}

// One pointer move, and the overlay painted where it changed: the piece's
// old and new places and, when the ring moved, its squares.
void dragTo(Scene& s, QPoint at, const std::shared_ptr<MapZone>& ringBefore) {
    QRegion dirty = grownArea();
    w().moneySpendCanvas_MouseDrag(at);
    dirty += grownArea();
    for (const auto& z : {ringBefore, w().ringedZone()}) {
        if (!z || z == (z == ringBefore ? w().ringedZone() : ringBefore)) continue;
        const QPointF c = w().convertToCanvCoords(z->basePoint[BrimholtGlobals::mapSize]);
        const int side = z->symbolDiameter() + 10;
        dirty += QRect((c + QPointF(w().mapCanvas->pos())).toPoint() - QPoint(side / 2, side / 2), QSize(side, side));
    }
    w().fauxWinCanvas->render(&s.screen, QPoint(), dirty, QWidget::DrawChildren);
}

} // namespace

static void ScrollStepPaint(benchmark::State& state) {
    Scene& s = scene(state);
    if (!s.ready) return;
    QImage canvas(w().mapCanvas->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        w().view.viewport.scrollMap(-200, 0);
        w().view.viewport.scrollMap(200, 0);
        w().mapCanvas->render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(ScrollStepPaint)->Unit(benchmark::kMillisecond);

// The pointer moves within Russia: the same complex stays ringed.
static void DragPointerMoveSameZone(benchmark::State& state) {
    Scene& s = scene(state);
    if (!s.ready) return;
    const QPoint a = stripPointIn(russia, QPointF(0, 40)), b = stripPointIn(russia, QPointF(6, 44));
    w().moneySpendCanvas_MouseDrag(a);
    bool flip = false;
    for (auto _ : state) {
        dragTo(s, (flip = !flip) ? b : a, w().ringedZone());
        benchmark::DoNotOptimize(s.screen.constBits());
    }
    state.counters["ringed"] = w().ringedZone() == BrimholtGlobals::territories[russia];
}
BENCHMARK(DragPointerMoveSameZone)->Unit(benchmark::kMillisecond);

// The pointer crosses between two zones with complexes: the ring moves.
static void DragPointerMoveNewComplex(benchmark::State& state) {
    Scene& s = scene(state);
    if (!s.ready) return;
    const QPoint a = stripPointIn(russia, QPointF(0, 40)), b = stripPointIn(caucasus, QPointF(0, 20));
    w().moneySpendCanvas_MouseDrag(a);
    bool flip = false;
    for (auto _ : state) {
        dragTo(s, (flip = !flip) ? b : a, w().ringedZone());
        benchmark::DoNotOptimize(s.screen.constBits());
    }
    state.counters["ringed"] = w().ringedZone() != nullptr;
}
BENCHMARK(DragPointerMoveNewComplex)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return BenchSupport::runUnderProgramApplication(argc, argv); }
