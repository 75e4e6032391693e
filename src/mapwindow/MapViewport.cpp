/*
 * Carries out the viewport arithmetic: the picture's place is kept in mLeft and mTop, and
 * midPercentX and midPercentY record which map fraction lies under the canvas's centre. Only
 * scrollMap and configureMapDisplay move the picture; both pass the top through limitTop.
 * scrollMap refreshes the centre fractions, which configureMapDisplay, the locator box and
 * miniMapScroll then read. The conversions and scroll planners only read this state, and fold
 * points across the seam, shifting y by seamOffset for each width crossed.
 */
#include "mapwindow/MapViewport.h"

#include <algorithm>
#include <cmath>

namespace {
// Truncates toward zero, so −2.7 gives −2, not −3.
int64_t truncated(double v) { return static_cast<int64_t>(std::trunc(v)); }
} // namespace

int MapViewport::seamOffsetFor(int mapSize) {
    // A scale outside 0 to 3 takes the nearest end's step: 5 reads as 3, −1 as 0.
    static constexpr int offsets[] = {1, 2, 4, 6};
    return offsets[std::clamp(mapSize, 0, 3)];
}

int MapViewport::canvasHeightFor(int available, int mapH, int seamOffset) {
    // For example mapH 700, seamOffset 4 and 900 available give 696; a negative result becomes 0.
    return std::max(0, std::min(available, mapH - seamOffset));
}

int64_t MapViewport::limitTop(int64_t wanted) const {
    // lowest is the top that puts the last row both copies cover on the canvas's bottom; positive
    // means the map is shorter than the canvas, and it is then centred on its full height.
    const int64_t lowest = int64_t(canvasH) - mapH + seamOffset;
    if (lowest > 0) return truncated((canvasH - mapH) / 2.0);
    return std::clamp<int64_t>(wanted, lowest, 0);
}

QPoint MapViewport::scrollMap(int64_t dx, int64_t dy) {
    mLeft += dx;
    // However far the step, the picture's left edge ends within (−W, 0], one
    // seam step of height for every width crossed.
    if (mapW > 0) {
        if (mLeft > 0) {
            // Ceiling division: with W 1000, mLeft 2500 drops three widths to −500 and mTop rises
            // by three seam steps.
            const int64_t widths = (mLeft + mapW - 1) / mapW;
            mLeft -= widths * mapW;
            mTop += widths * seamOffset;
        } else if (mLeft <= -mapW) {
            // Floor division: −2000 gains two widths and ends at 0, still within (−W, 0].
            const int64_t widths = (-mLeft) / mapW;
            mLeft += widths * mapW;
            mTop -= widths * seamOffset;
        }
    }
    // A map that fits the canvas stays where it is; a seam step that would
    // bare a row is taken back too.
    if (disallowVerticalScrolling) dy = 0;
    if (mapH > 0) {
        const int64_t wrapped = mTop;
        mTop = limitTop(mTop + dy);
        // Measured from the top after the wrap, so the returned dy is the clamped move alone; with
        // vertical scrolling barred it is only what limitTop took back.
        dy = mTop - wrapped;
    }
    updateMidPercents();
    return QPoint(int(dx), int(dy));
}

void MapViewport::updateMidPercents() {
    if (mapW <= 0 || mapH <= 0) return;
    int64_t t = truncated(canvasW / 2.0 - mLeft);
    // mLeft lies in (−W, 0] and canvasW ≤ mapW, so t < 2W and one subtraction brings it back onto
    // the picture.
    if (t >= mapW) t -= mapW;
    midPercentX = double(t) / mapW;
    midPercentY = (canvasH / 2.0 - mTop) / mapH;
}

QPointF MapViewport::convertToMapCoords(const QPointF& canvasPoint) const {
    QPointF q = canvasPoint - QPointF(mLeft, mTop);
    if (mapW <= 0) return q;
    // Points on the east copy, then on the west copy; a point off the canvas
    // may lie further out still, and is brought onto the picture as well.
    while (q.x() >= mapW) q += QPointF(-mapW, seamOffset);
    while (q.x() < 0) q += QPointF(mapW, -seamOffset);
    return q;
}

QPointF MapViewport::convertToCanvCoords(const QPointF& mapPoint) const {
    QPointF q = mapPoint + QPointF(mLeft, mTop);
    if (q.x() < 0) {
        // The east-shifted copy wins when it lies nearer the canvas: canvasW 800, W 1000, x −300
        // compares 300 against −100, so the point moves to 700.
        if (std::abs(q.x()) > q.x() + mapW - canvasW) q += QPointF(mapW, -seamOffset);
    } else if (q.x() > canvasW) {
        if (q.x() - canvasW > std::abs(q.x() - mapW)) q += QPointF(-mapW, seamOffset);
    }
    return q;
}

MapViewport::CanvasPlace MapViewport::configureMapDisplay(int windowWidth) {
    // Barred when the rows both copies cover fit within the canvas.
    disallowVerticalScrolling = mapH - seamOffset <= canvasH;
    mTop = limitTop(truncated(canvasH / 2.0 - mapH * midPercentY));
    // Recomputed because limitTop may have moved the top away from the one the old fraction asked
    // for.
    midPercentY = (canvasH / 2.0 - mTop) / mapH;
    // Leaves 10 pixels each side, and never wider than the map.
    canvasW = std::min(mapW, windowWidth - 20);
    const int left = int(truncated((windowWidth - canvasW) / 2.0));
    mLeft = truncated(canvasW / 2.0 - mapW * midPercentX);
    // Keeps mLeft within (−W, 0], as scrollMap does.
    if (mLeft > 0) mLeft -= mapW;
    return {left, canvasW};
}

QPoint MapViewport::centreScroll(const QPointF& mapPoint) const {
    return aimScroll(mapPoint, QPointF(canvasW / 2.0, canvasH / 2.0));
}

QPoint MapViewport::aimScroll(const QPointF& mapPoint, const QPointF& aim) const {
    const QPointF c = convertToCanvCoords(mapPoint);
    const int64_t dx = truncated(aim.x() - c.x());
    const int64_t dy = disallowVerticalScrolling ? 0 : truncated(aim.y() - c.y());
    return QPoint(int(dx), int(dy));
}

QPointF MapViewport::battleAim(const QRect& window, const QPoint& canvasLeftTop, const QRect& board, int logLeft) {
    QPointF a(board.left() + board.width() + 50 - window.left() - canvasLeftTop.x(),
              board.top() + board.height() / 2.0 - window.top() - canvasLeftTop.y());
    // When the spot right of the board falls within 25 pixels of the window's right edge, the aim
    // goes left of the log.
    if (a.x() > window.width() - 25) a.setX(logLeft - 50 - window.left() - canvasLeftTop.x());
    return a;
}

QPoint MapViewport::followScroll(const KestRect& r, const QPointF& dest, bool pieceOnCanvas, bool centreTarget,
                                 bool* stillInside) const {
    if (stillInside) *stillInside = false;
    if (pieceOnCanvas && r.left >= 0 && r.left + r.width < canvasW && r.top >= 0 && r.top + r.height < canvasH) {
        if (stillInside) *stillInside = true;
        return QPoint();
    }
    const double w = double(r.width);
    const double h = double(r.height);
    QPointF d(0, 0);
    QPointF g(0, 0);
    // g is zero for just-inside-the-edge, or the offset that centres the target.
    if (centreTarget) g = QPointF(canvasW / 2.0 - w / 2, canvasH / 2.0 - h / 2);

    // The destination first: just inside the edge it lies beyond, or centred.
    const QPointF t = convertToCanvCoords(dest) - QPointF(w / 2, h / 2);
    const QPointF t2 = t + QPointF(w, h);
    // Here t.x + d.x ends at g.x: with g zero, a target 40 pixels off the left edge gives d.x =
    // 40.
    if (t.x() < 0) d.setX(g.x() - t.x());
    if (t2.x() > canvasW) d.setX(canvasW - t2.x() - g.x());
    if (t.y() < 0) d.setY(g.y() - t.y());
    if (t2.y() > canvasH) d.setY(canvasH - t2.y() - g.y());

    // Then the piece where it stands now, which wins when both cannot show.
    const QPointF c = pieceOnCanvas ? r.startPoint() : convertToCanvCoords(r.startPoint());
    const QPointF c2 = c + QPointF(w, h);
    // Each of these overrides the destination's shift on its axis, so the piece stays in view.
    if (c.x() + d.x() < 0) d.setX(-c.x());
    if (c2.x() + d.x() > canvasW) d.setX(canvasW - c2.x());
    if (c.y() + d.y() < 0) d.setY(-c.y());
    if (c2.y() + d.y() > canvasH) d.setY(canvasH - c2.y());
    return QPoint(int(truncated(d.x())), int(truncated(d.y())));
}

QSize MapViewport::locaterSize() const {
    if (mapW <= 0 || mapH <= 0) return QSize();
    // The part of the world the canvas shows, at every scale: at most the
    // whole mini map.
    const int w = int(std::min<int64_t>(truncated(double(canvasW) / mapW * miniWidth), miniWidth));
    const int h = int(std::min<int64_t>(truncated(double(canvasH) / mapH * miniHeight), miniHeight));
    return QSize(w, h);
}

QPoint MapViewport::locaterTopLeft(const QSize& box) const {
    int64_t top = truncated(miniHeight * midPercentY - box.height() / 2.0);
    if (top < 0) top = 0;
    if (top > miniHeight - box.height()) top = miniHeight - box.height();
    int64_t left = truncated(miniWidth * midPercentX - box.width() / 2.0);
    // A negative left wraps to the right end rather than clamping, matching the east–west wrap.
    if (left < 0) left += miniWidth;
    return QPoint(int(left), int(top));
}

QPoint MapViewport::miniMapScroll(int x, int y) const {
    // Only x is clamped; y is used as given.
    x = std::clamp(x, 0, miniWidth - 1);
    // Midpoint 0.5 and a click at x 0 give dx = W/2, showing more of the west.
    const int64_t dx = truncated(mapW * (midPercentX - x / double(miniWidth)));
    const int64_t dy = disallowVerticalScrolling ? 0 : truncated(mapH * (midPercentY - y / double(miniHeight)));
    return QPoint(int(dx), int(dy));
}
