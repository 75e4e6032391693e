/*
 * Paints a weapons-advance badge in layers: a grey outline, a fill over it, a straight right edge,
 * a red circle, then the advance's number. The circle's size and place come from the two static
 * helpers, and setup turns a badge into a small one and hangs its name label on it.
 */
#include "research/advanceMarker.h"

#include "game/GameGlobals.h"
#include "game/Research.h"
#include "world/CountryObj.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

namespace {
constexpr QRgb outlineColour = 0x323232;
constexpr QRgb circleColour = 0xC80000;
} // namespace

advanceMarker::advanceMarker(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

// Four sevenths of the height, raised to odd when even: 70 gives 40, so 41; 35 gives 20, so 21.
int advanceMarker::circleDiameter(int height) {
    const int d = 4 * height / 7;
    return d % 2 == 0 ? d + 1 : d;
}

// Half the space left beside the circle, one less when that space is even: 70 leaves 29, offset
// 14; 35 leaves 14, offset 6.
int advanceMarker::circleOffset(int height) {
    const int d = circleDiameter(height);
    return (height - d) / 2 - ((height - d) % 2 == 0 ? 1 : 0);
}

void advanceMarker::setup(int advance, int left, int top, QLabel* label) {
    ID = advance;
    smallVersion = true;
    move(left, top);
    if (advance == Weaps::rockets) label->resize(label->width(), label->height() / 2);
    label->setParent(this);
    // Placed from the badge's current size, so the badge must be resized first: a 105 x 35 badge
    // and a 90 x 24 label put the label at 10, 5, and a halved Rockets label at 10, 11.
    label->move(width() - label->width() - 5, (height() - label->height()) / 2);
    label->setText(Research::badgeLabel(advance));
    label->show();
}

void advanceMarker::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // The rounded rectangle reaches half a height past the right edge and is
    // cut off there, so only its left end is round.
    QPen pen{QColor(outlineColour)};
    pen.setWidth(2);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(QRectF(1, 1, w + h / 2 - 2, h - 2), h / 2 - 1, h / 2 - 1);

    QColor fill(Qt::white);
    const auto& onTurn = BrimholtGlobals::turnTaker;
    if (!smallVersion && onTurn && onTurn->advances.contains(ID)) fill = QColor(onTurn->mapColor);
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    g.drawRoundedRect(QRectF(1, 1, w + h / 2 - 2, h - 3), h / 2 - 1, h / 2 - 1);

    g.setPen(pen);
    // Redraws the straight right edge, since the rounded outline runs past it.
    g.drawLine(QPointF(w - 1, 0), QPointF(w - 1, h - 2));

    const int d = circleDiameter(int(h));
    const int o = circleOffset(int(h));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(circleColour));
    g.drawEllipse(QRectF(o, o, d, d));

    QFont font = g.font();
    font.setPixelSize(smallVersion ? 9 : 16);
    font.setBold(false);
    g.setFont(font);
    g.setPen(Qt::black);
    const QString number = QString::number(ID);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(number);
    // Centred across the circle; the baseline at three fifths of the height less one is 41 on a
    // large badge and 20 on a small one.
    g.drawText(QPointF(o + 1 + (d - textWidth) / 2, 3 * h / 5 - 1), number);
}
