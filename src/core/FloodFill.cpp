#include "core/FloodFill.h"

#include "core/BrimholtError.h"

#include <algorithm>
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FloodFill {

namespace {

// The first x from `x` on whose pixel is not `match` (alpha ignored), or w.
// Four pixels at a time where the processor can: runs on the map are long.
int runEnd(const QRgb* line, int x, int w, QRgb match) {
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
    const __m128i want = _mm_set1_epi32(int(match));
    for (; x + 4 <= w; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, rgb), want)));
        if (same != 0xF) return x + std::countr_one(unsigned(same));
    }
#endif
    while (x < w && (line[x] & 0xFFFFFF) == match) ++x;
    return x;
}

void needs32Bits(const QImage& image) {
    // Map pictures are opaque, and an opaque pixel reads the same in all
    // three 32-bit layouts.
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        throw BrimholtError("FloodFill needs a 32-bit picture");
}

} // namespace

Pixels pixelsOf(QImage& image) {
    needs32Bits(image);
    // One detach up front; after that a row is plain pointer arithmetic.
    uchar* const bits = image.bits();
    return Pixels{bits, image.width(), image.height(), image.bytesPerLine()};
}

qsizetype fill(QImage& image, QPoint seed, QRgb match, QRgb paint, QRect* bounds) {
    needs32Bits(image);
    // Nothing to paint leaves the picture undetached.
    if (!image.valid(seed) || ((match ^ paint) & 0xFFFFFF) == 0) return 0;
    return fill(pixelsOf(image), seed, match, paint, bounds);
}

qsizetype fill(const Pixels& pixels, QPoint seed, QRgb match, QRgb paint, QRect* bounds, std::vector<Run>* runs) {
    const int w = pixels.width;
    const int h = pixels.height;
    if (!pixels.valid(seed)) return 0;
    match &= 0xFFFFFF;
    paint = (paint & 0xFFFFFF) | 0xFF000000u;
    if (match == (paint & 0xFFFFFF)) return 0;

    auto row = [&](int y) { return pixels.row(y); };
    auto matches = [&](const QRgb* line, int x) { return (line[x] & 0xFFFFFF) == match; };

    if (!matches(row(seed.y()), seed.x())) return 0;

    // Span fill: each stack entry is a run [left, right] painted on row
    // y - dy, whose pixels on row y are still to be looked at. A run found on
    // row y is painted whole; only the part of it that reaches past its
    // parent run is looked at again on the parent's row, so each pixel is
    // read about twice at most.
    struct Span {
        int y, left, right, dy;
    };
    std::vector<Span> stack;
    stack.reserve(256);
    qsizetype painted = 0;
    int top = seed.y(), bottom = seed.y(), leftmost = seed.x(), rightmost = seed.x();
    auto push = [&](int y, int left, int right, int dy) {
        if (y + dy < 0 || y + dy >= h) return;
        stack.push_back({y + dy, left, right, dy});
        // The row is read soon; a row of the full map is a page of its own.
        __builtin_prefetch(row(y + dy) + left);
    };
    auto paintRun = [&](QRgb* line, int left, int right, int y) {
        std::fill(line + left, line + right + 1, paint);
        if (runs) runs->push_back({y, left, right});
        painted += right - left + 1;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        leftmost = std::min(leftmost, left);
        rightmost = std::max(rightmost, right);
    };
    {
        // The seed's own run, then its rows above and below.
        QRgb* line = row(seed.y());
        int left = seed.x();
        while (left > 0 && matches(line, left - 1)) --left;
        const int right = runEnd(line, seed.x(), w, match) - 1;
        paintRun(line, left, right, seed.y());
        push(seed.y(), left, right, 1);
        push(seed.y(), left, right, -1);
    }
    while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        QRgb* line = row(s.y);
        int x = s.left;
        // A run that starts at the parent's left end may reach further left.
        if (matches(line, x)) {
            int left = x;
            while (left > 0 && matches(line, left - 1)) --left;
            x = runEnd(line, x, w, match) - 1;
            paintRun(line, left, x, s.y);
            if (left < s.left - 1) push(s.y, left, s.left - 2, -s.dy);
            push(s.y, left, x, s.dy);
            if (x > s.right + 1) push(s.y, s.right + 2, x, -s.dy);
            x += 2;
        }
        // The other runs over the parent run.
        while (x <= s.right) {
            if (!matches(line, x)) {
                ++x;
                continue;
            }
            const int left = x;
            x = runEnd(line, x, w, match) - 1;
            paintRun(line, left, x, s.y);
            push(s.y, left, x, s.dy);
            if (x > s.right + 1) push(s.y, s.right + 2, x, -s.dy);
            x += 2;
        }
    }
    if (bounds) *bounds = QRect(QPoint(leftmost, top), QPoint(rightmost, bottom));
    return painted;
}

} // namespace FloodFill
