// The End Turn button pressed on the shipped world at 100 % in a 1920 × 1080
// main window, timed to the end of the window's paints that show it: the
// units' new turn, the map recomposed, the next power's capital brought into
// view, its purchase phase entered and the automatic save taken (its writing
// to the disk is the writer thread's). On the opening board and on a crowded
// one (940 units), ended from the placement phase; on the crowded board also
// with every stack of a zone joined into one at the end of the turn (the
// territory-wide stacking preference), which recomposes much of the map; on
// the opening board also from the purchase phase (nothing bought), whose buy
// buttons are pressable when End Turn is pressed.
//
// Beside the whole, the first frame (first_frame_ms): from the press to the
// end of the frame that shows the next power's map, the first change a
// player sees.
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
#include <optional>
#include <sys/resource.h>
#include <vector>
#include <benchmark/benchmark.h>

namespace {

// The end of the window's first frame after the press: the frame that
// shows the new turn's map, which the press asks for at once while the
// window's other repaints wait for the event loop.
class FirstFrameTimed : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::UpdateRequest || shown) return false;
        o->event(e);
        shown = std::chrono::steady_clock::now();
        return true;
    }
    std::optional<std::chrono::steady_clock::time_point> shown;
};

struct Ending {
    bool crowded;
    int phase; // the phase End Turn is pressed in
    int stacking = AutoStack::ifOverlapping; // the player's stacking preference
};

// The game about to end a turn: in the phase asked for, on the board asked for.
QByteArray gameBeforeEndTurn(const Ending& ending) {
    static const QByteArray opening = BrimholtGlobals::game->savedGameBytes();
    NiceMemoryBlock block(opening);
    BrimholtGlobals::game->restore(block, false);
    GameInstance& game = *BrimholtGlobals::game;
    if (ending.crowded) BenchSupport::crowdBoard(game);
    game.turnPhase = ending.phase;
    return game.savedGameBytes();
}

void endTurn(benchmark::State& state, Ending ending) {
    mapWindow* w = BenchSupport::startMainWindow(state);
    if (!w) return;
    const QByteArray before = gameBeforeEndTurn(ending);
    const int stacking = int(App::instance()->autoStackPref);
    App::instance()->autoStackPref = ending.stacking;
    FirstFrameTimed timed;
    std::vector<double> presses, firstFrames, bare;
    for (auto _ : state) {
        state.PauseTiming();
        // The same board every time: End Turn stacks units and moves the turn on.
        NiceMemoryBlock block(before);
        BrimholtGlobals::game->restore(block, false);
        // The window as it stands in that phase, its buttons set for it.
        w->phaseEntered();
        w->updateStagingArea();
        w->setBuyButtonStatuses();
        w->repaint();
        timed.shown.reset();
        // An earlier save still being written would share the disk with this one.
        GameFiles::finishWriting();
        bare.push_back(BenchSupport::timedBareRepaint());
        state.ResumeTiming();
        w->installEventFilter(&timed);
        const auto start = std::chrono::steady_clock::now();
        w->phaseButton[Phases::endTurn]->press();
        w->removeEventFilter(&timed);
        // The frames the press asked for, as the event loop paints them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        presses.push_back(BenchSupport::msSince(start));
        if (timed.shown) firstFrames.push_back(std::chrono::duration<double, std::milli>(*timed.shown - start).count());
    }
    GameFiles::finishWriting();
    App::instance()->autoStackPref = stacking;
    if (presses.empty()) return;
    state.counters["units"] = double(BrimholtGlobals::game->allUnits.size());
    BenchSupport::reportBesideBare(state, presses, bare);
    if (!firstFrames.empty()) {
        state.counters["first_frame_ms"] = BenchSupport::median(firstFrames);
        state.counters["first_frame_x_bare"] = BenchSupport::median(firstFrames) / BenchSupport::median(bare);
    }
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

BENCHMARK_CAPTURE(endTurn, OpeningBoard, Ending{false, Phases::placeNewUnits})->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(endTurn, CrowdedBoard, Ending{true, Phases::placeNewUnits})->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(endTurn, CrowdedBoardStackedWhole, Ending{true, Phases::placeNewUnits, AutoStack::territoryWide})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(endTurn, OpeningBoardFromPurchase, Ending{false, Phases::purchaseUnits})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

int main(int argc, char** argv) { return BenchSupport::runUnderProgramApplication(argc, argv); }
