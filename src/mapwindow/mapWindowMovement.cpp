// Stand-ins for the unit movement of the main game window, until it is built:
// a click on the end of a path only drops the selection, no path follows the
// pointer and nothing is drawn over the map for it.
#include "mapwindow/mapWindow.h"

#include "mapwindow/MapWindowCanvas.h"

void mapWindow::prepUnitMove(const std::shared_ptr<Unit>& unit, const QPointF&) { toggleSelectedStatus(unit, true); }

void mapWindow::clearDisembarker() {
    view.disembarker.reset();
    mapCanvas->update();
}

void mapWindow::updateMovePath(const QPointF&) {}

QPointF mapWindow::markDisembarker(QPainter&) { return QPointF(); }

void mapWindow::drawMoveValidationFeedback(QPainter&) {}

void mapWindow::drawSpecialMoveValidationFeedback(QPainter&, const std::optional<QPointF>&) {}

void mapWindow::drawRocketModeFeedback(QPainter&) {}

QAction* mapWindow::validUnitAction(const std::shared_ptr<Unit>&) { return nullptr; }
