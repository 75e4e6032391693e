/*
 * Implements KestRect's geometry: indexing its pixels in row order, placing it by corner or by
 * middle, and drawing its outline, its fill or its own drawing handler with a painter.
 */
#include "core/KestRect.h"

#include <QPainter>
#include <cmath>

std::optional<QPointF> KestRect::getPoint(int64_t i) const {
    if (width <= 0 || height <= 0 || i < 0 || i > lastPointIndex()) return std::nullopt;
    // Row is the index divided by width, column the remainder: width 4 and index 6 give row 1,
    // column 2, so the point (left + 2, top + 1).
    const int64_t row = i / width;
    const int64_t column = i - row * width;
    return QPointF(left + column, top + row);
}

void KestRect::setStartPoint(const QPointF& p) {
    left = static_cast<int64_t>(std::trunc(p.x()));
    top = static_cast<int64_t>(std::trunc(p.y()));
}

void KestRect::frameSelf(QPainter& g) const {
    g.save();
    g.setBrush(Qt::NoBrush);
    // Qt strokes outside the right and bottom edge; keep the outline inside.
    g.drawRect(QRectF(left + 0.5, top + 0.5, width - 1, height - 1));
    g.restore();
}

void KestRect::fillSelf(QPainter& g) const {
    // With no brush set, the pen's colour fills instead.
    g.fillRect(QRect(left, top, width, height), g.brush().style() == Qt::NoBrush ? g.pen().color() : g.brush().color());
}

bool KestRect::overlaps(const KestRect& other) const {
    // Strict comparisons: left 0 width 10 and left 10 share only an edge and do not overlap.
    return left < other.left + other.width && other.left < left + width &&
           top < other.top + other.height && other.top < top + height;
}

void KestRect::setMidPoint(const QPointF& p) {
    // Half the size rounded down, so width 5 puts left at x minus 2 and midPoint gives the same
    // point back.
    left = static_cast<int64_t>(std::trunc(p.x() - std::floor(width / 2.0)));
    top = static_cast<int64_t>(std::trunc(p.y() - std::floor(height / 2.0)));
}

void KestRect::customDrawMethod(QPainter& g) const {
    if (CustomDrawSelf) CustomDrawSelf(g);
}

QPointF KestRect::midPoint() const {
    return QPointF(left + std::floor(width / 2.0), top + std::floor(height / 2.0));
}

bool KestRect::contains(const QPointF& p) const {
    return left <= p.x() && p.x() <= left + width && top <= p.y() && p.y() <= top + height;
}
