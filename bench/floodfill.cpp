// Recolouring a large zone with the exact-colour fill, beside a plain fill of
// the same number of pixels.
#include "core/FloodFill.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

static QImage zonePicture() {
    // A 2400 x 1000 picture (half the full-size map) with one big zone
    // crossed by border lines.
    QImage image(2400, 1000, QImage::Format_RGB32);
    image.fill(0xFFAD4615);
    QPainter p(&image);
    p.setPen(QColor(0x202020));
    for (int x = 100; x < 2400; x += 200) p.drawLine(x, 0, x + 150, 900);
    return image;
}

static void FillLargeZone(benchmark::State& state) {
    const QImage original = zonePicture();
    for (auto _ : state) {
        QImage image = original;
        benchmark::DoNotOptimize(FloodFill::fill(image, {0, 999}, 0xFFAD4615, 0xFF0AFFFF));
    }
}
BENCHMARK(FillLargeZone);

static void BaselinePlainFill(benchmark::State& state) {
    const QImage original = zonePicture();
    for (auto _ : state) {
        QImage image = original;
        image.fill(0xFF0AFFFF);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BaselinePlainFill);

BENCHMARK_MAIN();
