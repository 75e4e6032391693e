// Discs drawn again and again alike, such as the stacks' count badges and the
// circles under the zones' I.P.C. values on the map: each size, colour and
// smoothing is drawn once into a picture, and that picture is put down for
// every later drawing where it gives exactly the pixels drawing afresh gives
// (on a picture, not smoothing an outline, moved by whole pixels).
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace KeptDiscs {

// The ellipse filling `box` in `fill`, then, when outlined, a black outline
// of one pixel half a pixel inside it, smoothed as the painter's hint says:
// the very pixels QPainter::drawEllipse draws with that brush and pen. The
// painter's pen and brush are left as they were.
void draw(QPainter& g, const QRectF& box, const QColor& fill, bool outlined);

// Whether draw puts the disc down from its kept picture on this painter:
// then any picture drawn from the disc's own picture, put down the same
// way, gives the pixels drawing it there gives.
bool putDownKept(const QPainter& g, const QRectF& box, const QColor& fill, bool outlined);

// With the pictures kept off, every disc is drawn afresh: what the kept ones
// are compared against.
void setKept(bool kept);

} // namespace KeptDiscs
