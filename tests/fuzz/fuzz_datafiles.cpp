// Feeds arbitrary bytes to the readers of the data files start-up reads: the
// map data, the label data and the starting units. The first byte chooses the
// file, the rest is its text.
//
// Properties checked on every input: reading never crashes and never runs
// into undefined behaviour; a map that builds is checked against the
// pictures without fault; starting units that are refused leave the world as
// it was.
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "fuzz/SanitizerOptions.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/Installation.h"
#include "support/WorldFixture.h"
#include "world/MapZone.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace {

// The shipped map's sizes: large enough that most points fit.
const Installation::MapSizes sizes = {QSize(960, 396), QSize(1920, 792), QSize(2880, 1187), QSize(4800, 1979)};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_datafiles: %s\n", what);
    std::abort();
}

int occupantsOnBoard() {
    int n = 0;
    for (const auto& zone : BrimholtGlobals::territories) n += int(zone->occupants.size()) + (zone->complex ? 1 : 0);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    QStandardPaths::setTestModeEnabled(true);
    BrimholtGlobals::buildWorld(WorldFixture::mapData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        try {
            BrimholtGlobals::buildWorld(text);
            (void)Installation::mapDataProblem(sizes);
        } catch (const ReadError&) {
        }
        // The next input reads into the test world again.
        BrimholtGlobals::buildWorld(WorldFixture::mapData());
        break;
    case 1:
        (void)Installation::labelDataProblem(text, sizes);
        break;
    default: {
        const int before = occupantsOnBoard();
        const QString why = Installation::startingUnitsProblem(text.isEmpty() ? QStringLiteral(" ") : text);
        if (occupantsOnBoard() != before) fail("reading starting units beside the world changed the world");
        (void)why;
        break;
    }
    }
    return 0;
}
