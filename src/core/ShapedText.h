// Short texts drawn again and again the same way, such as the zones' names
// and I.P.C. values on the map: each text is shaped once per font, and its
// glyphs and their places are kept for every later drawing.
#pragma once

#include <QFont>
#include <QPoint>
#include <QString>

class QPainter;

namespace ShapedText {

// The text's width in the font, as QFontMetrics::horizontalAdvance gives it.
int width(const QString& text, const QFont& font);

// Draws the text in the font and the painter's pen, its baseline starting at
// `at`: the very pixels QPainter::drawText(at, text) draws with that font.
// The painter's font is not used.
void draw(QPainter& g, const QPoint& at, const QString& text, const QFont& font);

// With shaping kept off, draw is QPainter::drawText itself: what the kept
// glyphs are compared against.
void setKept(bool kept);

} // namespace ShapedText
