// Texts drawn from their kept glyphs: the pixels Qt's own drawText draws,
// whatever the font, the pen, the place or the clip, and the font or the
// text changing between drawings.
#include "core/ShapedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QFont fontOf(const char* family, int pixelSize, bool italic = false) {
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixelSize);
    f.setItalic(italic);
    return f;
}

// A background of stripes, so the glyphs' smoothed edges are blended over
// more than one colour.
QImage background() {
    QImage picture(120, 60, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + (x * 7) % 200, 200 - (y * 5) % 150, (x + y) % 2 ? 90 : 180));
    return picture;
}

struct Case {
    const char* text;
    QFont font;
    QColor pen;
    QPoint at;
    QRect clip; // none when empty
    bool antialiased;
};

QImage drawn(const Case& c, bool kept) {
    QImage picture = background();
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing, c.antialiased);
    if (!c.clip.isEmpty()) g.setClipRect(c.clip);
    g.setPen(c.pen);
    if (kept) {
        ShapedText::draw(g, c.at, QString::fromUtf8(c.text), c.font);
    } else {
        g.setFont(c.font);
        g.drawText(c.at, QString::fromUtf8(c.text));
    }
    return picture;
}

} // namespace

TEST(ShapedText, KeptGlyphsDrawWhatDrawTextDraws) {
    const Case cases[] = {
        {"GERMANY", fontOf("Liberation Serif", 12), Qt::black, {10, 30}, {}, false},
        {"GERMANY", fontOf("Liberation Serif", 16), Qt::black, {10, 30}, {}, false},
        {"GERMANY", fontOf("DejaVu Sans", 16), Qt::black, {10, 30}, {}, false},
        {"12", fontOf("Liberation Serif", 10), Qt::white, {3, 11}, {}, true},
        {"12", fontOf("Liberation Serif", 7), Qt::white, {0, 7}, {}, true},
        {"EAST INDIES", fontOf("Liberation Serif", 11), Qt::black, {-4, 58}, {}, false},
        {"Sea of Japan", fontOf("Liberation Serif", 24, true), QColor(255, 255, 255), {2, 25}, {}, false},
        {"KAZAKH S.S.R.", fontOf("Liberation Serif", 16), Qt::black, {5, 40}, QRect(20, 28, 33, 9), false},
        {"Kyōto 東京", fontOf("Liberation Serif", 16), Qt::black, {5, 40}, {}, false}, // glyphs of two fonts
    };
    // Twice, the second time from the glyphs kept the first.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            EXPECT_TRUE(drawn(c, true) == drawn(c, false))
                << c.text << " in " << qPrintable(c.font.family()) << " " << c.font.pixelSize() << " round " << round;
            EXPECT_EQ(ShapedText::width(QString::fromUtf8(c.text), c.font),
                      QFontMetrics(c.font).horizontalAdvance(QString::fromUtf8(c.text)))
                << c.text;
        }
}

// A glyph a pixel off shows: the comparison above can tell.
TEST(ShapedText, APixelOffIsNotTheSamePicture) {
    const Case c{"GERMANY", fontOf("Liberation Serif", 12), Qt::black, {10, 30}, {}, false};
    Case lower = c;
    lower.at.ry() += 1;
    EXPECT_FALSE(drawn(lower, true) == drawn(c, false));
}
