/*
 * Places the special-attacks dialog: raidSpot picks a canvas spot and side for a raid, and topLeft
 * turns any spot into the dialog's screen corner.
 */
#include "attacks/SpecialAttackPlacement.h"

#include <algorithm>
#include <cmath>

namespace SpecialAttackPlacement {

Spot raidSpot(QPointF complexCentre, QPointF bomberCentre, int dialogWidth, int canvasOriginX) {
    Spot spot;
    const double left = std::min(complexCentre.x(), bomberCentre.x());
    // With the bomber at x 120, the complex at 200, a dialog 400 wide and the canvas at screen x
    // 0: 120 − 30 − 400 < 0, so the spot is x 200, on the right.
    if (left - gap - dialogWidth + canvasOriginX >= 0) {
        spot.point.setX(left);
    } else {
        spot.point.setX(std::max(complexCentre.x(), bomberCentre.x()));
        spot.right = true;
    }
    spot.point.setY(std::min(complexCentre.y(), bomberCentre.y()) +
                    std::abs(complexCentre.y() - bomberCentre.y()) / 2);
    return spot;
}

QPoint topLeft(const Spot& spot, QSize dialog, QPoint canvasOrigin) {
    int left = static_cast<int>(std::trunc(spot.point.x() - gap - dialog.width() + canvasOrigin.x()));
    if (left < 0 || spot.right) left = static_cast<int>(std::trunc(spot.point.x() + canvasOrigin.x() + gap));
    int top = static_cast<int>(std::trunc(spot.point.y() - dialog.height() / 2.0 + canvasOrigin.y()));
    return {left, std::max(top, topMargin)};
}

} // namespace SpecialAttackPlacement
