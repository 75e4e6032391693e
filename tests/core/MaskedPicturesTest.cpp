// Pictures cut out by a mask put down by copying their opaque runs: the
// pixels Qt's own drawImage draws, on the map's kinds of picture, clipped,
// under a painter moved by whole pixels, over every background and hanging
// over every edge.
#include "core/MaskedPictures.h"
#include "support/StripedPicture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A unit's kind of picture: opaque shapes with clear holes and edges.
QImage masked(int w, int h) {
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, (x * 3 + y * 5) % 7 < 2 || x == 0 || y == h - 1 ? 0u : qRgb(x * 9, y * 7, 200));
    return picture;
}

struct Case {
    const char* what;
    QImage::Format format;
    QTransform moved;
    QRect clip; // none when empty
    QImage picture;
    bool copied; // whether the runs are copied, not handed to the painter
};

QImage drawn(const Case& c, bool kept) {
    QImage onto = stripedPicture(64, 48, c.format);
    QPainter g(&onto);
    g.setTransform(c.moved);
    if (!c.clip.isEmpty()) g.setClipRect(c.clip);
    MaskedPictures::setKept(kept);
    // Inside, overlapping each other, and over every edge.
    for (const QPointF at : {QPointF(5, 6), QPointF(12, 10), QPointF(-7, 30), QPointF(50, -4), QPointF(40, 38)}) {
        EXPECT_EQ(MaskedPictures::copiesRuns(g, at, c.picture), kept && c.copied) << c.what;
        MaskedPictures::draw(g, at, c.picture);
    }
    MaskedPictures::setKept(true);
    return onto;
}

} // namespace

TEST(MaskedPictures, CopiedRunsAreThePicturesDrawnByThePainter) {
    QImage soft = masked(20, 14);
    soft.setPixel(4, 4, qRgba(40, 30, 20, 128)); // a pixel half see-through
    const Case cases[] = {
        {"the map's picture", QImage::Format_RGB32, {}, {}, masked(20, 14), true},
        {"a picture with see-through pixels", QImage::Format_ARGB32_Premultiplied, {}, {}, masked(20, 14), true},
        {"clipped", QImage::Format_RGB32, {}, QRect(9, 7, 30, 25), masked(20, 14), true},
        {"moved by whole pixels", QImage::Format_RGB32, QTransform::fromTranslate(3, -2), {}, masked(17, 23), true},
        {"moved and clipped", QImage::Format_RGB32, QTransform::fromTranslate(-4, 5), QRect(2, 3, 33, 20),
         masked(20, 14), true},
        {"a picture all opaque", QImage::Format_RGB32, {}, {}, [] {
             QImage p(9, 6, QImage::Format_ARGB32_Premultiplied);
             p.fill(0xFF336699);
             return p;
         }(), true},
        // Handed to the painter: not the same pixels from runs.
        {"a pixel half see-through", QImage::Format_RGB32, {}, {}, soft, false},
        {"moved by half a pixel", QImage::Format_RGB32, QTransform::fromTranslate(0.5, 0), {}, masked(20, 14), false},
        {"scaled", QImage::Format_RGB32, QTransform::fromScale(1.5, 1.5), {}, masked(20, 14), false},
        {"unpremultiplied", QImage::Format_ARGB32, {}, {}, masked(20, 14), false},
    };
    for (int round = 0; round < 2; ++round) // the second from the runs kept the first
        for (const Case& c : cases)
            EXPECT_TRUE(drawn(c, true) == drawn(c, false)) << c.what << ", round " << round;
    Case shifted = cases[0];
    shifted.moved = QTransform::fromTranslate(1, 0);
    EXPECT_FALSE(drawn(cases[0], true) == drawn(shifted, true)) << "the comparison can tell a pixel's move";
}
