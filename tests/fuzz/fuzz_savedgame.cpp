// Feeds arbitrary bytes to the saved-game reader on the test world.
//
// Properties checked on every input: reading never crashes; bytes that are
// refused leave the game in progress exactly as it was; bytes that are read
// save to a file for which save → load → save gives the same bytes again, so
// a file the game wrote loads exactly as it was saved.
//
// BRIMHOLT_FUZZ_SEEDS=folder writes the sample games there as a starting
// corpus and exits.
#include "core/BrimholtError.h"
#include "core/NiceMemoryBlock.h"
#include "fuzz/SanitizerOptions.h"
#include "support/SampleGames.h"
#include "support/WorldFixture.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir* dataFolder = nullptr;

void freshGame(int phase) {
    if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    for (const auto& z : BrimholtGlobals::territories) z->initialize();
    SampleGames::setUpRichGame(phase);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_savedgame: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The battle log lays the zone's name out in the game's font.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    QStandardPaths::setTestModeEnabled(true);
    dataFolder = new QTemporaryDir;
    BrimholtGlobals::setApplicationDataFolder(dataFolder->path());
    BrimholtGlobals::buildWorld(WorldFixture::mapData());
    if (const QByteArray seeds = qgetenv("BRIMHOLT_FUZZ_SEEDS"); !seeds.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(seeds));
        for (int phase = 0; phase < Phases::count; ++phase) {
            freshGame(phase);
            if (phase == Phases::combat) BrimholtGlobals::game->strandedFighterZone = BrimholtGlobals::territories[8];
            QFile file(QDir(QString::fromLocal8Bit(seeds)).filePath(QStringLiteral("phase%1.brhsg").arg(phase)));
            if (!file.open(QIODevice::WriteOnly)) fail("cannot write a seed");
            file.write(BrimholtGlobals::game->savedGameBytes());
        }
        std::exit(0);
    }
    freshGame(Phases::combatMovement);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameInstance& game = *BrimholtGlobals::game;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray before = game.savedGameBytes();
    NiceMemoryBlock block(input);
    try {
        game.restore(block, false);
    } catch (const ReadError&) {
        if (BrimholtGlobals::game.get() != &game || game.savedGameBytes() != before)
            fail("a refused file changed the game");
        return 0;
    }
    const QByteArray again = game.savedGameBytes();
    NiceMemoryBlock second(again);
    try {
        game.restore(second, false);
    } catch (const ReadError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fail("a game the reader accepted saved to a file it refuses");
    }
    if (game.savedGameBytes() != again) fail("save, load and save again gave other bytes");
    return 0;
}
