#include "widgets/PlusOrMinusBox.h"

#include "widgets/WidgetKit.h"

#include <QPainter>

const QString PlusOrMinusBox::badSizeMessage =
    QStringLiteral("The dimensions that you have set for your PlusOrMinusBox are not acceptable.");

void PlusOrMinusBox::handleOpen() {
    Q_EMIT opened();
    // Checked after the owner's handler, which may still resize the box.
    if (width() != height() || width() % 2 == 0) WidgetKit::reportLayoutError(badSizeMessage);
}

void PlusOrMinusBox::handlePaint(QPainter& painter) {
    const int w = width(), h = height();
    // Shown pressed only while held with the pointer inside.
    const bool pressed = status == held && mouseOver;
    painter.fillRect(0, 0, w, h, QColor(pressed ? 0x787878 : 0xC8C8C8));
    painter.setPen(QPen(QColor(0x646464), 1));
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setPen(QPen(QColor(Qt::black), 1));
    const int mid = w / 2, m = w / 3;
    painter.drawLine(m, mid, w - m - 1, mid);
    if (isPlusBox) painter.drawLine(mid, m, mid, w - m - 1);
}
