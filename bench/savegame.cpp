// Saving and restoring a whole game on the shipped world: the starting
// position, and a crowded late game whose units need the long length form.
// Beside them, the yardsticks of the same run: the game's unit records
// formatted as plain text with nothing else (the floor of a save), and that
// text read back into numbers (the floor of a restore).
// Goals for the crowded game (940 units): a save within 0.3 ms and a restore
// within 0.5 ms, beside the yardsticks.
// With --write-crowded FILE it writes the crowded game as a saved game
// instead, for bench/on_screen.py to open in the program.
#include "BenchSupport.h"
#include "core/BrimholtGlobals.h"
#include "game/GameFiles.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/Phases.h"
#include "core/NiceMemoryBlock.h"
#include "pieces/AirUnit.h"
#include "pieces/FlightSearch.h"
#include "pieces/LandUnit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const QString resources = QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources");

// The starting position, or the crowded late game.
bool startGame(benchmark::State& state, bool crowded) {
    if (BrimholtGlobals::MapData().isEmpty()) {
        state.SkipWithError("no MapData.txt in resources/");
        return false;
    }
    if (BrimholtGlobals::territories.isEmpty()) BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
    if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    GameInstance& game = *BrimholtGlobals::game;
    game.initialize();
    if (crowded) BenchSupport::crowdBoard(game);
    return true;
}

void save(benchmark::State& state, bool crowded) {
    if (!startGame(state, crowded)) return;
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = BrimholtGlobals::game->savedGameBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = double(size);
}

void restore(benchmark::State& state, bool crowded) {
    if (!startGame(state, crowded)) return;
    const QByteArray bytes = BrimholtGlobals::game->savedGameBytes();
    for (auto _ : state) {
        NiceMemoryBlock block(bytes);
        BrimholtGlobals::game->restore(block, false);
        benchmark::DoNotOptimize(BrimholtGlobals::game->allUnits.size());
    }
    state.counters["units"] = double(BrimholtGlobals::game->allUnits.size());
}

// The common fields of one unit record.
struct Fields {
    int type, owner, zone;
    double x, y;
    int facing, movesUsed;
    bool casualty;
};

std::vector<Fields> recordsOf(const GameInstance& game) {
    std::vector<Fields> all;
    for (const auto& unit : game.allUnits) {
        const auto zone = unit->zone.lock();
        all.push_back({unit->type, unit->owner, zone ? zone->ID : -1, unit->percentX, unit->percentY, unit->facing,
                       unit->movesUsed, unit->isCasualty});
    }
    return all;
}

void put(QByteArray& text, auto value) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    text.append(buf, end - buf);
    text.append('~');
}

QByteArray formatted(const std::vector<Fields>& records) {
    QByteArray text;
    text.reserve(qsizetype(records.size()) * 64);
    for (const Fields& f : records) {
        for (int v : {f.type, f.owner, f.zone}) put(text, v);
        put(text, f.x);
        put(text, f.y);
        put(text, f.facing);
        put(text, f.movesUsed);
        text.append(f.casualty ? "True" : "False");
        text.append('\r');
    }
    return text;
}

// The yardstick of a save: the same units' records formatted, no more.
void formatRecords(benchmark::State& state, bool crowded) {
    if (!startGame(state, crowded)) return;
    const std::vector<Fields> records = recordsOf(*BrimholtGlobals::game);
    for (auto _ : state) {
        const QByteArray text = formatted(records);
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["units"] = double(records.size());
}

// The yardstick of a restore: the same records read back into numbers.
void parseRecords(benchmark::State& state, bool crowded) {
    if (!startGame(state, crowded)) return;
    const QByteArray text = formatted(recordsOf(*BrimholtGlobals::game));
    std::vector<Fields> read;
    for (auto _ : state) {
        read.clear();
        const char* at = text.constData();
        const char* end = at + text.size();
        while (at < end) {
            Fields f{};
            const auto field = [&](auto& value) { at = std::from_chars(at, end, value).ptr + 1; };
            field(f.type);
            field(f.owner);
            field(f.zone);
            field(f.x);
            field(f.y);
            field(f.facing);
            field(f.movesUsed);
            f.casualty = *at == 'T';
            at = std::find(at, end, '\r') + 1;
            read.push_back(f);
        }
        benchmark::DoNotOptimize(read.data());
    }
}

// The crowded game as a saved game for the program to open, in its
// non-combat movement with nothing waiting to be placed, so that End Turn
// can be pressed at once and again in every turn after.
int writeCrowdedGame(const QString& path) {
    BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    GameInstance& game = *BrimholtGlobals::game;
    game.initialize();
    BenchSupport::crowdBoard(game);
    for (int p = 0; p < Powers::playable; ++p) BrimholtGlobals::country(p)->newUnits.clear();
    // A plane over ground its power may not land on would have to land
    // before the turn could end.
    const QVector<std::shared_ptr<Unit>> units = game.allUnits;
    for (const auto& unit : units) {
        const auto zone = unit->zone.lock();
        if (dynamic_cast<AirUnit*>(unit.get()) && zone && !zone->isSeaZone &&
            !FlightSearch::isFriendlyGround(*zone, unit->owner))
            unit->destroySelf();
    }
    game.turnPhase = Phases::nonCombatMovement;
    const QString why = game.writeToFile(path);
    if (!why.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(why));
    return why.isEmpty() ? 0 : 1;
}

} // namespace

BENCHMARK_CAPTURE(formatRecords, StartingPosition, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(save, StartingPosition, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parseRecords, StartingPosition, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(restore, StartingPosition, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(formatRecords, CrowdedLateGame, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(save, CrowdedLateGame, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parseRecords, CrowdedLateGame, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(restore, CrowdedLateGame, true)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    GameFiles::keepMemoryForSaves(); // as the program does
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder; // restores empty the undo folder
    BrimholtGlobals::setApplicationDataFolder(folder.path());
    BrimholtGlobals::setResourcesFolder(resources);
    // bench_savegame --write-crowded FILE: only writes the crowded game.
    if (argc == 3 && std::strcmp(argv[1], "--write-crowded") == 0) return writeCrowdedGame(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
