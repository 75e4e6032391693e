#pragma once
// Where the special-attacks dialog stands: 30 pixels to the left of a spot on
// the map canvas (or to its right where the left would leave the screen),
// vertically centred on it, never higher than 10 pixels below the screen's
// top. Nothing moves it back from the right or bottom edge.
//
// Spots are in canvas coordinates; the canvas origin is the map canvas's
// top-left corner on the screen.
#include <QPoint>
#include <QPointF>
#include <QSize>

namespace SpecialAttackPlacement {

inline constexpr int gap = 30;
inline constexpr int topMargin = 10;

struct Spot {
    QPointF point;
    bool right = false; // the dialog goes to the spot's right
};

// A raid's spot, between the bomber and its complex: beside whichever is
// further left when the dialog then stays on the screen, else to the right
// of whichever is further right; halfway between them in height.
Spot raidSpot(QPointF complexCentre, QPointF bomberCentre, int dialogWidth, int canvasOriginX);

// The dialog's top-left corner on the screen.
QPoint topLeft(const Spot& spot, QSize dialog, QPoint canvasOrigin);

} // namespace SpecialAttackPlacement
