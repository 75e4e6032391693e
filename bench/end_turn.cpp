// The End Turn button pressed on the shipped world at 100 % in a 1920 × 1080
// main window: the units' new turn, the map recomposed, the next power's
// capital brought into view and its purchase phase entered, the automatic
// save. Measured beside one plain copy of the 100 % map picture into one
// already in use. Goal: a median under 25 ms. The program's peak memory so
// far is reported with it.
#include "BenchSupport.h"
#include "app/App.h"
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "widgets/CustomButton.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <vector>
#include <benchmark/benchmark.h>

namespace {

mapWindow* startedWindow(benchmark::State& state) {
    static bool started = false;
    if (!started) {
        if (!BenchSupport::readShippedWorld(state)) return nullptr;
        static WindowUi windows;
        BrimholtGlobals::registerUi(&windows);
        BrimholtGlobals::mapSize = 3;
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        started = true;
        if (mapWindow* w = mapWindow::existing()) {
            w->setGeometry(0, 0, 1920, 1080);
            w->delayTimer_Action();
        }
    }
    mapWindow* w = mapWindow::existing();
    if (!w) state.SkipWithError("no main window");
    return w;
}

} // namespace

static void BaselinePlainCopy(benchmark::State& state) {
    if (!startedWindow(state)) return;
    BenchSupport::copyPlainMapInPlace(state);
}
BENCHMARK(BaselinePlainCopy)->Unit(benchmark::kMillisecond);

// Each press timed on its own as well: the median and the slowest press are
// reported beside the mean.
static void EndTurnScale3(benchmark::State& state) {
    mapWindow* w = startedWindow(state);
    if (!w) return;
    std::vector<double> presses;
    for (auto _ : state) {
        state.PauseTiming();
        for (int phase : {Phases::combatMovement, Phases::nonCombatMovement, Phases::placeNewUnits})
            w->phaseButton[phase]->press();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        w->phaseButton[Phases::endTurn]->press();
        presses.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(BrimholtGlobals::map.constBits());
    }
    std::sort(presses.begin(), presses.end());
    if (presses.empty()) return;
    state.counters["median_ms"] = presses[presses.size() / 2];
    state.counters["slowest_ms"] = presses.back();
    // The whole program's peak so far: the main window and a game at 100 %.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(EndTurnScale3)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) { return BenchSupport::runUnderProgramApplication(argc, argv); }
