#pragma once
// Where the map picture lies on the map canvas, and the arithmetic of moving
// it: scrolling with the east–west wrap and the vertical limits, converting
// points between map and canvas coordinates, fitting the canvas to the map,
// centring on a point and following a moving piece, and the mini map's
// locator box. No widget: the window keeps one and asks it.
//
// Map coordinates are pixels of the current map picture (W × H); canvas
// coordinates are pixels of the map canvas (canvasW × canvasH). The picture's
// top-left corner stands at (mLeft, mTop). The copy of the world east of the
// picture stands seamOffset pixels higher, the one to the west as much lower.
// Reals become whole pixels by dropping the fraction, never by rounding.
#include "core/KestRect.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <cstdint>

class MapViewport {
public:
    // The mini map's fixed scale: the whole world in 250 × 140 pixels.
    static constexpr int miniWidth = 250;
    static constexpr int miniHeight = 140;

    // The vertical step of the wrap seam at a map scale 0 to 3.
    static int seamOffsetFor(int mapSize);
    // The canvas's height in a space of this height: no taller than the
    // rows the picture and its copy beyond the seam both cover, so the view
    // never shows what is not map.
    static int canvasHeightFor(int available, int mapH, int seamOffset);

    // Moves the picture by dx, dy: positive dx shows more of the west,
    // positive dy more of the north. The view wraps east–west as many times as
    // needed; vertically it stops where the map's top or bottom (on either
    // side of the seam) reaches the canvas's edge, and while the whole map
    // fits the canvas it stays put. Returns the shift the canvas's contents
    // actually made.
    QPoint scrollMap(int64_t dx, int64_t dy);

    // A canvas point to the map; x always ends within [0, W).
    QPointF convertToMapCoords(const QPointF& canvasPoint) const;
    // A map point to the canvas, on the copy of the world nearer the canvas.
    QPointF convertToCanvCoords(const QPointF& mapPoint) const;

    struct CanvasPlace {
        int left;
        int width;
    };
    // Fits the canvas (already canvasH high) into a window of this width and
    // the map of the current size, keeping the same map fractions under the
    // canvas's centre. Sets canvasW; returns where the canvas goes.
    CanvasPlace configureMapDisplay(int windowWidth);

    // The scroll that brings a map point to the canvas's centre.
    QPoint centreScroll(const QPointF& mapPoint) const;
    // The scroll that brings a map point to an aim point of the canvas.
    QPoint aimScroll(const QPointF& mapPoint, const QPointF& aim) const;
    // Where a battle zone comes to rest on the canvas: 50 pixels right of the
    // battle board, level with its middle, or 50 pixels left of the battle
    // log when the window has no room right of the board. Screen rectangles;
    // canvasLeftTop is the canvas's place in the window.
    static QPointF battleAim(const QRect& window, const QPoint& canvasLeftTop, const QRect& board, int logLeft);
    // The scroll that keeps a piece and its destination in view. area is in
    // canvas coordinates when pieceOnCanvas, else in map coordinates; dest is
    // the destination of its midpoint in map coordinates. stillInside is set
    // when an on-canvas piece lies wholly inside and nothing is to be done.
    QPoint followScroll(const KestRect& area, const QPointF& dest, bool pieceOnCanvas, bool centreTarget,
                        bool* stillInside = nullptr) const;

    // The mini map's locator box: its size for the current canvas and map,
    // and where its top-left corner goes (left may exceed 250 − width: the
    // box then wraps to the left edge).
    QSize locaterSize() const;
    QPoint locaterTopLeft(const QSize& box) const;
    // The scroll that brings the map point under a mini-map point to the
    // canvas's centre.
    QPoint miniMapScroll(int x, int y) const;

    int64_t mLeft = 0;
    int64_t mTop = 0;
    int seamOffset = 0;
    bool disallowVerticalScrolling = false;
    double midPercentX = 0;
    double midPercentY = 0;
    int mapW = 0;
    int mapH = 0;
    int canvasW = 0;
    int canvasH = 0;

private:
    void updateMidPercents();
    // The nearest allowed top to the one wanted: the picture and its east
    // copy (seamOffset higher) both reach past the canvas's top and bottom;
    // a map too short for that is centred.
    int64_t limitTop(int64_t wanted) const;
};
