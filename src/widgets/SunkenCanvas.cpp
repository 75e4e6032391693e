/*
 * A plain panel that paints its face in paintEvent and then emits paint() with the painter ready
 * for the owner. Mouse events are re-emitted as signals and also left to reach the parent. As a
 * ButtonManager, it keeps the last radio button chosen on it. open() emits opened() once, on first
 * show.
 */
#include "widgets/SunkenCanvas.h"

#include "widgets/StandardRadioButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SunkenCanvas::SunkenCanvas(QWidget* parent) : QWidget(parent) {}

void SunkenCanvas::open() {
    if (opened_) return;
    opened_ = true;
    Q_EMIT opened();
}

void SunkenCanvas::showEvent(QShowEvent* event) {
    open();
    QWidget::showEvent(event);
}

void SunkenCanvas::recordAsSelected(StandardRadioButton* button) { selectedButton = button; }

StandardRadioButton* SunkenCanvas::getSelectedButton() const { return selectedButton; }

void SunkenCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    const QColor edge(0x646464), face(0xC8C8C8);
    if (rounded) {
        // A 2-pixel outline of (W − 1) × (H − 1), then the face shifted two
        // pixels right and down over it: the dark edge stays top and left.
        const qreal radius = arcWidthHeight / 2.0;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(edge, 2));
        p.setBrush(Qt::NoBrush);
        // For a 100×40 panel, the 2-pixel pen around (1,1,98,38) covers 0..100. The fill at (2,2)
        // then covers the right and bottom strokes, leaving only the top and left showing.
        p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), radius, radius);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(2, 2, w - 2, h - 2), radius, radius);
        p.fillPath(fill, face);
        // Antialiasing goes off again, so the owner draws on the face without it.
        p.setRenderHint(QPainter::Antialiasing, false);
    } else {
        // The square form: the face, then 2-pixel dark strips along the top and left.
        p.fillRect(0, 0, w, h, face);
        p.fillRect(0, 0, w, 2, edge);
        p.fillRect(0, 0, 2, h, edge);
    }
    p.setPen(QColor(Qt::black));
    p.setBrush(Qt::NoBrush);
    Q_EMIT paint(p);
}

void SunkenCanvas::mousePressEvent(QMouseEvent* event) {
    // Marked ignored before the signal, so Qt passes the event on to the parent unless a handler
    // accepts it.
    event->ignore();
    Q_EMIT mouseDown(event);
}

void SunkenCanvas::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
    Q_EMIT mouseDrag(event);
}

void SunkenCanvas::mouseReleaseEvent(QMouseEvent* event) {
    event->ignore();
    Q_EMIT mouseUp(event);
}
