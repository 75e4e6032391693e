#include "mapwindow/MapWindowCanvas.h"

#include "widgets/KeyCodes.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

MapWindowCanvas::MapWindowCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
}

void MapWindowCanvas::paintEvent(QPaintEvent* event) {
    if (!onPaint) return;
    painting = event->region();
    QPainter g(this);
    onPaint(g);
    painting = QRegion();
}

void MapWindowCanvas::mousePressEvent(QMouseEvent* event) {
    // The contextual click opens the contextual menu and nothing else.
    if (event->button() != Qt::LeftButton) return;
    // Control with the click asks for the contextual menu too.
    if (event->modifiers() & Qt::ControlModifier) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, event->position().toPoint(),
                                    event->globalPosition().toPoint(), event->modifiers());
        contextMenuEvent(&menuEvent);
        return;
    }
    dragging = onMouseDown && onMouseDown(event->position().toPoint());
}

void MapWindowCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (dragging && (event->buttons() & Qt::LeftButton) && onMouseDrag) onMouseDrag(at);
    if (onMouseMove) onMouseMove(at);
}

void MapWindowCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (dragging && onMouseUp) onMouseUp(event->position().toPoint());
    dragging = false;
}

void MapWindowCanvas::wheelEvent(QWheelEvent* event) {
    if (!onMouseWheel) return;
    // Qt reports eighths of a degree, 120 to a notch; trackpads send parts of
    // one, kept until they make a whole notch. Qt counts rolling away from
    // the player and to the left as positive; the game the other way.
    wheelRemainder += event->angleDelta();
    const int notchesX = wheelRemainder.x() / 120;
    const int notchesY = wheelRemainder.y() / 120;
    wheelRemainder -= QPoint(notchesX * 120, notchesY * 120);
    if (notchesX == 0 && notchesY == 0) return;
    onMouseWheel(event->position().toPoint(), -notchesX, -notchesY);
}

void MapWindowCanvas::keyPressEvent(QKeyEvent* event) {
    const QString key = KeyCodes::keyString(event);
    if (key.isEmpty() || !onKeyDown || !onKeyDown(key)) QWidget::keyPressEvent(event);
}

void MapWindowCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (!onContextualMenu) return;
    QMenu base(this);
    if (onContextualMenu(base, event->pos()) && !base.isEmpty()) base.exec(event->globalPos());
}
