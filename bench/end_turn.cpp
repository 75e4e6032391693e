// The End Turn button pressed on the shipped world at 100 % in a 1920 × 1080
// main window, timed to the end of the window's paints that show it: the
// units' new turn, the map recomposed, the next power's capital brought into
// view, its purchase phase entered and the automatic save taken (its writing
// to the disk is the writer thread's). On the opening board and on a crowded
// one (940 units).
//
// Beside each press, in the same run and interleaved with it, the
// yardstick: a bare Qt window of the same size repainted whole. Goal: the
// median press with its paint within 1.2 times the bare repaint. The main
// window's own full repaint, without the press, is measured beside them.
// The program's peak memory so far is reported with them.
#include "BenchSupport.h"
#include "app/App.h"
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameFiles.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "widgets/CustomButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <sys/resource.h>
#include <vector>
#include <benchmark/benchmark.h>

namespace {

// The game about to end a turn: its placement phase, on the board asked for.
QByteArray gameBeforeEndTurn(bool crowded) {
    static const QByteArray opening = BrimholtGlobals::game->savedGameBytes();
    NiceMemoryBlock block(opening);
    BrimholtGlobals::game->restore(block, false);
    GameInstance& game = *BrimholtGlobals::game;
    if (crowded) BenchSupport::crowdBoard(game);
    game.turnPhase = Phases::placeNewUnits;
    return game.savedGameBytes();
}

void endTurn(benchmark::State& state, bool crowded) {
    mapWindow* w = BenchSupport::startMainWindow(state);
    if (!w) return;
    const QByteArray before = gameBeforeEndTurn(crowded);
    std::vector<double> presses, bare;
    for (auto _ : state) {
        state.PauseTiming();
        // The same board every time: End Turn stacks units and moves the turn on.
        NiceMemoryBlock block(before);
        BrimholtGlobals::game->restore(block, false);
        w->repaint();
        // An earlier save still being written would share the disk with this one.
        GameFiles::finishWriting();
        bare.push_back(BenchSupport::timedBareRepaint());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        w->phaseButton[Phases::endTurn]->press();
        // The frames the press asked for, as the event loop paints them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        presses.push_back(BenchSupport::msSince(start));
    }
    GameFiles::finishWriting();
    if (presses.empty()) return;
    state.counters["units"] = double(BrimholtGlobals::game->allUnits.size());
    BenchSupport::reportBesideBare(state, presses, bare);
    // The whole program's peak so far: the main window and a game at 100 %.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}

} // namespace

// The yardstick alone.
BENCHMARK(BenchSupport::bareWindowRepaint)->Name("BareWindowRepaint")->Unit(benchmark::kMillisecond);

// The main window repainted whole, nothing changed.
static void MainWindowRepaint(benchmark::State& state) {
    mapWindow* w = BenchSupport::startMainWindow(state);
    if (!w) return;
    for (auto _ : state) w->repaint();
}
BENCHMARK(MainWindowRepaint)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(endTurn, OpeningBoard, false)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(endTurn, CrowdedBoard, true)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) { return BenchSupport::runUnderProgramApplication(argc, argv); }
