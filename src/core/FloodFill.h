#pragma once
// The exact-colour seed fill that recolours a zone of the map pictures. A
// zone's area is one flat colour enclosed by border pixels of other colours,
// so the fill matches colours exactly (no tolerance) and spreads to the four
// direct neighbours only: a one-pixel border line, even a diagonal one, holds.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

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

} // namespace FloodFill
