// Short texts drawn again and again the same way, such as the zones' names
// and I.P.C. values on the map and the numbers on the units' badges: each
// text is shaped once per font and resolution, and its glyphs and their
// places are kept for every later drawing.
#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;
class QPaintDevice;

namespace ShapedText {

// The text's width in the font, as QFontMetrics::horizontalAdvance gives it;
// on the device, when one is given (a font sized in points takes its pixels
// from the device's resolution).
int width(const QString& text, const QFont& font, const QPaintDevice* device = nullptr);

// The same as QFontMetricsF::horizontalAdvance gives it.
qreal advance(const QString& text, const QFont& font, const QPaintDevice* device = nullptr);

// The font's height on the device, as QFontMetricsF::height gives it.
qreal height(const QFont& font, const QPaintDevice* device = nullptr);

// Draws the text in the font and the painter's pen, its baseline starting at
// `at`: the very pixels QPainter::drawText(at, text) draws with that font on
// the painter's device. The painter's font is not used.
void draw(QPainter& g, const QPointF& at, const QString& text, const QFont& font);

// With shaping kept off, draw is QPainter::drawText itself: what the kept
// glyphs are compared against.
void setKept(bool kept);

} // namespace ShapedText
