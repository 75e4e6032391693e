// Pictures cut out by a mask, every pixel either opaque or clear, such as the
// unit pictures on the map: each picture's opaque runs are found once, and
// putting it down copies those runs, skipping the clear pixels, where that
// gives exactly the pixels QPainter::drawImage gives (on the map's kinds of
// picture, at whole pixels, drawn over as the painter draws over).
#pragma once

#include <QPointF>

class QImage;
class QPainter;

namespace MaskedPictures {

// The picture with its top left corner at `at`: the very pixels
// QPainter::drawImage(at, picture) draws.
void draw(QPainter& g, const QPointF& at, const QImage& picture);

// Whether draw copies the picture's runs on this painter, rather than
// handing it to the painter.
bool copiesRuns(const QPainter& g, const QPointF& at, const QImage& picture);

// With the runs kept off, every picture goes to the painter: what the runs
// copied are compared against.
void setKept(bool kept);

} // namespace MaskedPictures
