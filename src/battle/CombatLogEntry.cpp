/*
 * Builds, draws and serialises one battle log row. The first constructor sizes the row by
 * measuring its texts in the label font, and the second reads a saved record and checks it. save
 * writes the same fields in the order they are read back, and drawSelf paints the background, the
 * wrapped texts and a separator on the row's last pixel row.
 */
#include "battle/CombatLogEntry.h"

#include "core/BrimholtError.h"
#include "core/GameUi.h"
#include "core/NiceMemoryBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringDecoder>

namespace {

QString readText(NiceMemoryBlock& block) {
    // A text is a one-byte length followed by that many bytes, so it holds at most 255. Bytes that
    // are not valid UTF-8 throw an error.
    const QByteArray length = block.readData(1);
    const QByteArray bytes = block.readData(static_cast<unsigned char>(length[0]));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) throw ReadError("A battle log row's text is not UTF-8.");
    return text;
}

int readColour(NiceMemoryBlock& block) {
    const int c = block.readShort();
    if (c < 0 || c > 255) throw ReadError("A battle log row's colour is out of range.");
    return c;
}

// Draws text wrapped at the row's width with its first baseline at y.
void drawWrapped(QPainter& g, const QString& text, int y) {
    const QFontMetricsF m(g.font());
    // The box's top is the baseline minus the ascent, so the first line's baseline falls on y. A
    // height of 10000 leaves the wrapped text room to run on.
    const QRectF box(CombatLogEntry::textLeft, y - m.ascent(), CombatLogEntry::wrapWidth, 10000);
    g.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

QFont CombatLogEntry::font(int pixelSize, bool bold) {
    QFont f(BrimholtGlobals::ui().labelFontFamily());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

CombatLogEntry::CombatLogEntry(int top, const QString& mainText, const QString& smallText, bool counterattack)
    : top(top), mainText(mainText), smallText(smallText), smallY(top + 34),
      myColor(counterattack ? counterattackColor : attackColor) {
    // A main text wider than wrapWidth gets one extra 16 px line, and the remark moves down with
    // it.
    if (QFontMetricsF(font(mainSize)).horizontalAdvance(mainText) > wrapWidth) {
        height += 16;
        smallY += 16;
    }
    if (!smallText.isEmpty()) {
        height += 12;
        const double w = QFontMetricsF(font(smallSize)).horizontalAdvance(smallText);
        // E.g. a 600 px remark adds 12 + 24, so a row whose main text also wraps is 26 + 16 + 36 =
        // 78 px tall.
        height += 12 * int(w / wrapWidth);
    }
}

CombatLogEntry::CombatLogEntry(NiceMemoryBlock& block) {
    top = block.readShort();
    height = block.readShort();
    smallY = block.readShort();
    if (height < 1) throw ReadError("A battle log row has no height.");
    const int r = readColour(block), g = readColour(block), b = readColour(block);
    myColor = QColor(r, g, b);
    mainText = readText(block);
    smallText = readText(block);
}

void CombatLogEntry::drawSelf(QPainter& g) const {
    g.save();
    g.fillRect(0, top, width, height, myColor);
    g.setPen(Qt::black);
    g.setFont(font(mainSize));
    drawWrapped(g, mainText, top + 18);
    if (!smallText.isEmpty()) {
        g.setFont(font(smallSize));
        drawWrapped(g, smallText, smallY);
    }
    g.setPen(QColor(0x32, 0x32, 0x32));
    g.drawLine(0, top + height - 1, width - 1, top + height - 1);
    g.restore();
}

void CombatLogEntry::save(NiceMemoryBlock& out) const {
    out.writeShort(top);
    out.writeShort(height);
    out.writeShort(smallY);
    out.writeShort(myColor.red());
    out.writeShort(myColor.green());
    out.writeShort(myColor.blue());
    out.writePString(mainText);
    out.writePString(smallText);
}
