// Whole games of the shipped world played headless by the tests' random
// player from one seed, five powers a round, with every file a game writes as
// it goes on (undo snapshots before moves, automatic saves at the end of each
// turn, after research and battle dice) written to a folder on the build's
// disk; a game counts as played once its automatic saves are on the disk.
// Goal: at least 40 rounds a second, and 20 beside one busy process per core.
//
// Beside it, the yardsticks of one round's file work: one undo snapshot and
// one automatic save of a game at the start, each written as the game writes
// them (GameFiles::writeWhole, scratch and durable).
#include "BenchSupport.h"

#include "core/PictureResources.h"
#include "core/StandardGlobals.h"
#include "game/GameFiles.h"
#include "pieces/Unit.h"
#include "wholegame/RandomPlayer.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr uint64_t seed = 3;
constexpr int rounds = 4;

// The folder the games write to: beside the benchmark on the build's disk,
// where forcing a file to the disk costs what it costs players.
QTemporaryDir& dataFolder() {
    static QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-wholegame-XXXXXX"));
    return folder;
}

void newGame() {
    // The map picture stays: the pieces of the next game stand on it.
    if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(false);
    BrimholtGlobals::clearUndoQueue();
    StandardGlobals::seedRandom(seed);
    BrimholtGlobals::mapSize = 0;
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->initialize();
    BrimholtGlobals::game->status = GS::inProgress; // as the window sets it once the game is shown
    RandomPlayer::fitPiecesToMap();
}

bool setUp(benchmark::State& state) {
    if (!BenchSupport::readShippedWorld(state)) return false;
    BrimholtGlobals::setApplicationDataFolder(dataFolder().path());
    // Pieces stand on the picture of the map at the smallest scale.
    BrimholtGlobals::map = TwentyPercentMap();
    return true;
}

void wholeGame(benchmark::State& state) {
    if (!setUp(state)) return;
    int64_t played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        newGame();
        state.ResumeTiming();
        GameInstance& g = *BrimholtGlobals::game;
        PlayLog log;
        log.seed = seed;
        // The play alone: without the tests' save and read-back before each action.
        RandomPlayer player(log, RandomPlayer::Checking::none);
        try {
            while (g.status == GS::inProgress && g.turnCount <= rounds) player.playTurn();
            GameFiles::finishWriting();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        played += g.turnCount - 1;
    }
    state.counters["rounds"] = benchmark::Counter(double(played), benchmark::Counter::kIsRate);
}

void writeGame(benchmark::State& state, GameFiles::Keeping keeping) {
    if (!setUp(state)) return;
    newGame();
    const QString path = QDir(dataFolder().path()).filePath(QStringLiteral("yardstick.brhsg"));
    for (auto _ : state) {
        const QString why = BrimholtGlobals::game->writeToFile(path, keeping);
        if (!why.isEmpty()) {
            state.SkipWithError(qPrintable(why));
            break;
        }
    }
}

} // namespace

BENCHMARK(wholeGame)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK_CAPTURE(writeGame, UndoSnapshot, GameFiles::Keeping::scratch)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(writeGame, AutomaticSave, GameFiles::Keeping::durable)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) { return BenchSupport::runUnderGuiApplication(argc, argv); }
