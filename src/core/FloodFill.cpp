#include "core/FloodFill.h"

#include "core/BrimholtError.h"

#include <vector>

namespace FloodFill {

qsizetype fill(QImage& image, QPoint seed, QRgb match, QRgb paint) {
    // Map pictures are opaque, and an opaque pixel reads the same in all
    // three 32-bit layouts.
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        throw BrimholtError("FloodFill needs a 32-bit picture");
    const int w = image.width();
    const int h = image.height();
    if (seed.x() < 0 || seed.y() < 0 || seed.x() >= w || seed.y() >= h) return 0;
    match &= 0xFFFFFF;
    paint = (paint & 0xFFFFFF) | 0xFF000000u;
    if (match == (paint & 0xFFFFFF)) return 0;

    // One detach up front; after that scanLine() is plain pointer arithmetic.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    auto matches = [&](const QRgb* line, int x) { return (line[x] & 0xFFFFFF) == match; };

    if (!matches(row(seed.y()), seed.x())) return 0;

    // Scanline fill: each stack entry is a seed pixel; the run through it is
    // painted whole and the rows above and below are scanned once for new runs.
    std::vector<QPoint> stack;
    stack.reserve(256);
    stack.push_back(seed);
    qsizetype painted = 0;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        QRgb* line = row(p.y());
        if (!matches(line, p.x())) continue;
        int left = p.x();
        while (left > 0 && matches(line, left - 1)) --left;
        int right = p.x();
        while (right + 1 < w && matches(line, right + 1)) ++right;
        for (int x = left; x <= right; ++x) line[x] = paint;
        painted += right - left + 1;
        for (int ny : {p.y() - 1, p.y() + 1}) {
            if (ny < 0 || ny >= h) continue;
            const QRgb* next = row(ny);
            bool inRun = false;
            for (int x = left; x <= right; ++x) {
                if (matches(next, x)) {
                    if (!inRun) stack.emplace_back(x, ny);
                    inRun = true;
                } else {
                    inRun = false;
                }
            }
        }
    }
    return painted;
}

} // namespace FloodFill
