// A tank's move committed on the shipped world at 100 % in a 1920 × 1080
// main window, from the click to the end of the first paint after it: the
// undo snapshot written, the input blocker opened and the animation started,
// then the part of the window the click changed painted, as the event loop
// paints it (not the whole window).
// The tank goes from Karelia to Archangel and back, one leg each time, in
// the combat movement; the animation runs out between the clicks.
//
// Beside each click, in the same run and interleaved with it, the
// yardstick: a bare Qt window of the same size repainted whole. Goal: the
// median click with its paint within 1.5 times the bare repaint.
#include "BenchSupport.h"
#include "app/cheapTrickWindow.h"
#include "game/GameFiles.h"
#include "pieces/Tank.h"
#include "widgets/CustomButton.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int karelia = 2, archangel = 3;

// Lets the move that was started run to its end.
bool waitForMoveToEnd() {
    QElapsedTimer waited;
    waited.start();
    while (cheapTrickWindow::isOpen()) {
        if (waited.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

BENCHMARK(BenchSupport::bareWindowRepaint)->Name("BareWindowRepaint")->Unit(benchmark::kMillisecond);

static void MoveClickToFirstPaint(benchmark::State& state) {
    mapWindow* w = BenchSupport::startMainWindow(state);
    if (!w) return;
    GameInstance& game = *BrimholtGlobals::game;
    w->phaseButton[Phases::combatMovement]->press();
    const auto from = BrimholtGlobals::territories[karelia];
    const auto to = BrimholtGlobals::territories[archangel];
    auto tank = BrimholtGlobals::instantiateUnit(UnitTypes::tank, Powers::soviet);
    tank->setIcon(-1, false);
    tank->placeOnMap(from->basePoint[BrimholtGlobals::mapSize], from, nullptr);
    game.allUnits.append(tank);
    w->centerMapOn(*from);
    w->repaint();
    std::vector<double> clicks, bare;
    bool there = false;
    for (auto _ : state) {
        state.PauseTiming();
        const auto& start = there ? to : from;
        const auto& end = there ? from : to;
        tank->movesUsed = 0;
        tank->path = {start, end};
        const QPointF point = w->convertToCanvCoords(end->basePoint[BrimholtGlobals::mapSize]);
        bare.push_back(BenchSupport::timedBareRepaint());
        state.ResumeTiming();
        const auto clicked = std::chrono::steady_clock::now();
        w->prepUnitMove(tank, point);
        // The frame the click asked for, as the event loop paints it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        clicks.push_back(BenchSupport::msSince(clicked));
        state.PauseTiming();
        if (!waitForMoveToEnd()) {
            state.SkipWithError("the move did not end");
            break;
        }
        there = !there;
        state.ResumeTiming();
    }
    GameFiles::finishWriting();
    BenchSupport::reportBesideBare(state, clicks, bare);
}
BENCHMARK(MoveClickToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return BenchSupport::runUnderProgramApplication(argc, argv); }
