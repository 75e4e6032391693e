// Recolouring zones on the full-size map: the zone template rebuilt by every
// zone's changeColor at scale 3, and every land zone recoloured in the base
// map, beside one plain copy of the 100 % picture into one already in use.
// The shipped world is used when it is there; otherwise a synthetic map of
// the same size with 120 zones.
#include "BenchSupport.h"
#include "core/BrimholtGlobals.h"
#include "core/Pictures.h"
#include "mapwindow/MapView.h"
#include "game/GameGlobals.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// The 100 % map picture that the benchmarks copy from, filled once by buildWorld from the shipped
// halves or by buildSyntheticWorld.
QImage fullSizeMap;

// A grid of 12 x 10 zones on a 4800 x 2000 map, black borders between them.
void buildSyntheticWorld() {
    // Each cell is 400 × 200 pixels, so zone 13 (column 1, row 1) has its centre at (600, 300).
    const int cols = 12, rows = 10, w = 4800, h = 2000, cw = w / cols, ch = h / rows;
    QStringList blocks;
    for (int i = 0; i < cols * rows; ++i) {
        // Every third zone is sea, 40 of the 120; land zones get owners 0 to 5 in turn.
        const bool sea = i % 3 == 2;
        const int owner = sea ? Powers::sea : i % 6;
        QStringList lines{QString::number(i), QString::number(owner), QStringLiteral("zone+%1").arg(i)};
        if (!sea) lines << QStringLiteral("2");
        const int cx = (i % cols) * cw + cw / 2, cy = (i / cols) * ch + ch / 2;
        const double scales[4] = {0.2, 0.4, 0.6, 1.0};
        // The same centre scaled for each of four map sizes; zone 13 at 0.2 gives "120~60~0~10".
        for (double f : scales) lines << QStringLiteral("%1~%2~0~10").arg(int(cx * f)).arg(int(cy * f));
        // The last line names the next zone, wrapping so that zone 119 names 0.
        lines << QString::number((i + 1) % (cols * rows));
        // Lines within a block are joined by a carriage return, and blocks by two of them.
        blocks << lines.join(QChar(13));
    }
    BrimholtGlobals::buildWorld(blocks.join(QStringLiteral("\r\r")));
    fullSizeMap = QImage(w, h, QImage::Format_RGB32);
    QPainter g(&fullSizeMap);
    // Each zone's ID is its grid index, so it finds its own cell.
    for (const auto& z : BrimholtGlobals::territories) {
        const int i = z->ID;
        const QRgb colour = BrimholtGlobals::country(z->isSeaZone ? Powers::sea : z->startingOwner)->mapColor;
        g.fillRect((i % cols) * cw, (i / cols) * ch, cw, ch, QColor::fromRgb(colour));
    }
    g.setPen(Qt::black);
    // Borders fall on every cell edge, the outer ones included.
    for (int c = 0; c <= cols; ++c) g.drawLine(c * cw, 0, c * cw, h);
    for (int r = 0; r <= rows; ++r) g.drawLine(0, r * ch, w, r * ch);
}

void buildWorld() {
    static bool built = false;
    if (built) return;
    // The flag is set before building, so every benchmark in the run shares one world.
    built = true;
    const QString folder = QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources");
    BrimholtGlobals::setResourcesFolder(folder);
    const QImage west(folder + "/FullSizeMapWest.png"), east(folder + "/FullSizeMapEast.png");
    // The shipped world needs its map data and both halves; if any is missing, the synthetic grid
    // is used.
    if (QFileInfo::exists(folder + "/MapData.txt") && !west.isNull() && !east.isNull()) {
        BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
        fullSizeMap = QImage(west.width() + east.width(), west.height(), QImage::Format_RGB32);
        QPainter g(&fullSizeMap);
        g.drawImage(0, 0, west);
        g.drawImage(west.width(), 0, east);
    } else {
        buildSyntheticWorld();
    }
    BrimholtGlobals::mapSize = 3;
}

} // namespace

static void BaselineCopyFullSizeMap(benchmark::State& state) {
    buildWorld();
    // The target is allocated once here, so each iteration measures only the pixel copy.
    QImage copy = fullSizeMap.copy();
    for (auto _ : state) {
        BrimholtGlobals::copyPixels(fullSizeMap, copy);
        benchmark::DoNotOptimize(copy.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BaselineCopyFullSizeMap)->Unit(benchmark::kMillisecond);

static void RebuildTemplateAtFullSize(benchmark::State& state) {
    buildWorld();
    for (auto _ : state) {
        // Both pictures are restored from the full-size map first, so every pass starts from the
        // same pixels.
        BrimholtGlobals::copyPixels(fullSizeMap, BrimholtGlobals::plainMap);
        BrimholtGlobals::copyPixels(BrimholtGlobals::plainMap, BrimholtGlobals::templateMap);
        for (const auto& z : BrimholtGlobals::territories) z->changeColor(0xAAAAAA, true);
        benchmark::DoNotOptimize(BrimholtGlobals::templateMap.constBits());
    }
    state.counters["zones"] = BrimholtGlobals::territories.size();
}
BENCHMARK(RebuildTemplateAtFullSize)->Unit(benchmark::kMillisecond);

static void RecolourEveryLandZone(benchmark::State& state) {
    buildWorld();
    BrimholtGlobals::plainMap = fullSizeMap.copy();
    BrimholtGlobals::templateMap = BrimholtGlobals::plainMap.copy();
    // The template is built once before timing; only the recolouring is measured.
    for (const auto& z : BrimholtGlobals::territories) z->changeColor(0xAAAAAA, true);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        // The colour alternates between grey and the starting owner's colour, so each pass changes
        // pixels; sea zones are left alone.
        for (const auto& z : BrimholtGlobals::territories)
            if (!z->isSeaZone) z->changeColor(flip ? 0x808080 : BrimholtGlobals::country(z->startingOwner)->mapColor, false);
        benchmark::DoNotOptimize(BrimholtGlobals::plainMap.constBits());
    }
}
BENCHMARK(RecolourEveryLandZone)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return BenchSupport::runUnderGuiApplication(argc, argv); }
