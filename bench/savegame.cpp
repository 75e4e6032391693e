// Saving and restoring a whole game on the shipped world: the starting
// position, and a crowded late game whose units need the long length form.
// Beside them, a plain copy of the same number of bytes. Goal: each save and
// each restore of the crowded game (940 units) within 1 ms.
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/NiceMemoryBlock.h"
#include "pieces/LandUnit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString resources = QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources");

// The starting position, or a late game: every land zone crowded with its
// owner's stacks and planes, every sea zone with a fleet, half the
// map changed hands, research done and purchases waiting.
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
    if (!crowded) return true;
    game.turnCount = 14;
    QStringList records;
    int n = 0;
    for (const auto& zone : BrimholtGlobals::territories) {
        const int owner = (zone->ID * 7) % Powers::playable;
        const QString at = QStringLiteral("~%1~%2~0.%3~0.%4~1~0~False").arg(owner).arg(zone->ID).arg(1000 + n).arg(2000 + n);
        ++n;
        if (zone->isSeaZone) {
            for (int type : {UnitTypes::battleship, UnitTypes::submarine, UnitTypes::carrier, UnitTypes::transport})
                records << QString::number(type) + at + (type == UnitTypes::transport ? "~~0~False~False" : "");
        } else {
            if (zone->ID % 2) zone->owner = owner;
            for (int type : {UnitTypes::infantry, UnitTypes::tank, UnitTypes::infantry, UnitTypes::tank,
                             UnitTypes::fighter, UnitTypes::bomber, UnitTypes::fighter})
                records << QString::number(type) + at + (type <= UnitTypes::tank ? "~~4" : "");
        }
    }
    game.createUnits(records.join(QChar(13)));
    for (int p = 0; p < Powers::playable; ++p) {
        auto power = BrimholtGlobals::country(p);
        power->advances = {Weaps::jetPower, Weaps::heavyBombers, Weaps::industrialTechnology};
        for (int type : {UnitTypes::infantry, UnitTypes::tank, UnitTypes::fighter, UnitTypes::carrier})
            power->newUnits.append(power->makePurchasedPiece(type));
    }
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

void baselineCopy(benchmark::State& state, bool crowded) {
    if (!startGame(state, crowded)) return;
    const QByteArray bytes = BrimholtGlobals::game->savedGameBytes();
    for (auto _ : state) {
        QByteArray copy(bytes.constData(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

BENCHMARK_CAPTURE(save, StartingPosition, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(restore, StartingPosition, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(baselineCopy, StartingPosition, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(save, CrowdedLateGame, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(restore, CrowdedLateGame, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(baselineCopy, CrowdedLateGame, true)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder; // restores empty the undo folder
    BrimholtGlobals::setApplicationDataFolder(folder.path());
    BrimholtGlobals::setResourcesFolder(resources);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
