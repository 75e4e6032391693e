#pragma once
// The exact-colour seed fill that recolours a zone of the map pictures. A
// zone's area is one flat colour enclosed by border pixels of other colours,
// so the fill matches colours exactly (no tolerance) and spreads to the four
// direct neighbours only: a one-pixel border line, even a diagonal one, holds.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <vector>

namespace FloodFill {

// Paints with `paint` the 4-connected area of pixels whose colour is exactly
// `match` (alpha ignored) that holds `seed`, and returns how many pixels it
// painted. Nothing happens when the seed lies outside the picture, its pixel
// is not `match`, or `match` equals `paint`. The picture must be 32-bit
// (RGB32, ARGB32 or ARGB32_Premultiplied) and is taken as opaque; painted
// pixels get alpha 255. Any other format throws BrimholtError. Where bounds
// is given and something was painted, it receives the painted area's
// bounding rectangle.
qsizetype fill(QImage& image, QPoint seed, QRgb match, QRgb paint, QRect* bounds = nullptr);

// The pixels of a 32-bit picture, taken once for several fills.
struct Pixels {
    uchar* bits = nullptr;
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine); }
    bool valid(QPoint p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < width && p.y() < height; }
};
// The picture's pixels, detached from any copy; a picture that is not 32-bit
// throws BrimholtError.
Pixels pixelsOf(QImage& image);

// Pixels y, left to right inclusive, painted on one row.
struct Run {
    int y, left, right;
};
// fill on pixels taken before; every run painted is added to runs when given.
qsizetype fill(const Pixels& pixels, QPoint seed, QRgb match, QRgb paint, QRect* bounds = nullptr,
               std::vector<Run>* runs = nullptr);

} // namespace FloodFill
