/*
 * Paints the close box through handlePaint, and a darker fill shows it pressed.
 */
#include "widgets/WindowCloseBox.h"

#include <QPainter>

void WindowCloseBox::handlePaint(QPainter& painter) {
    const int w = width(), h = height();
    // Dark while held with the pointer over it, or once fired; held with the pointer moved off, it
    // shows the normal grey.
    const bool pressed = (status == held && mouseOver) || status == fired;
    painter.fillRect(0, 0, w, h, QColor(pressed ? 0x323232 : 0x787878));
    const QColor black(Qt::black);
    // A black frame two pixels thick inside the edges.
    painter.fillRect(0, 0, w, 2, black);
    painter.fillRect(0, h - 2, w, 2, black);
    painter.fillRect(0, 0, 2, h, black);
    painter.fillRect(w - 2, 0, 2, h, black);
    painter.setPen(QPen(black, 1));
    // The X's diagonals run corner to corner, 1 pixel wide, over the frame.
    painter.drawLine(0, 0, w - 1, h - 1);
    painter.drawLine(w - 1, 0, 0, h - 1);
}
