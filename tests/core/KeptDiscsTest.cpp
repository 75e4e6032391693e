// Discs put down from their kept pictures: the pixels Qt's own drawEllipse
// draws, on the map's kinds of picture, clipped, smoothed or not, under a
// painter moved by whole pixels, in every colour and over every background.
#include "core/KeptDiscs.h"
#include "support/StripedPicture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    QImage::Format format;
    QTransform moved;
    QRect clip; // none when empty
    bool smooth;
    QSizeF size;
    bool outlined;
};

QImage drawn(const Case& c, const QColor& colour, bool kept) {
    QImage picture = stripedPicture(48, 40, c.format);
    QPainter g(&picture);
    g.setTransform(c.moved);
    g.setRenderHint(QPainter::Antialiasing, c.smooth);
    if (!c.clip.isEmpty()) g.setClipRect(c.clip);
    // A pen and brush the disc must neither use nor change.
    g.setPen(QPen(Qt::red, 3));
    g.setBrush(Qt::green);
    KeptDiscs::setKept(kept);
    for (const QPointF at : {QPointF(2, 3), QPointF(17, 4), QPointF(30, 21)}) {
        KeptDiscs::draw(g, QRectF(at, c.size), colour, c.outlined);
        g.drawPoint(at + QPointF(c.size.width() / 2, c.size.height() / 2));
    }
    KeptDiscs::setKept(true);
    return picture;
}

} // namespace

TEST(KeptDiscs, KeptDiscsAreTheDiscsDrawnAfresh) {
    const QSizeF badge(13, 13), value(11, 11);
    const Case cases[] = {
        {"the map's picture", QImage::Format_RGB32, {}, {}, false, badge, true},
        {"smoothed, not outlined", QImage::Format_RGB32, {}, {}, true, value, false},
        {"a picture with see-through pixels", QImage::Format_ARGB32_Premultiplied, {}, {}, true, value, false},
        {"clipped", QImage::Format_RGB32, {}, QRect(9, 7, 20, 9), true, value, false},
        {"moved by whole pixels", QImage::Format_RGB32, QTransform::fromTranslate(3, -2), {}, false, badge, true},
        {"wider than tall", QImage::Format_RGB32, {}, {}, true, QSizeF(15, 9), false},
        // Drawn afresh: not the same pixels from a picture.
        {"smoothed and outlined", QImage::Format_RGB32, {}, {}, true, badge, true},
        {"moved by half a pixel", QImage::Format_RGB32, QTransform::fromTranslate(0.5, 0), {}, true, badge, true},
        {"scaled", QImage::Format_RGB32, QTransform::fromScale(1.5, 1.5), {}, false, badge, true},
        {"unpremultiplied", QImage::Format_ARGB32, {}, {}, true, badge, true},
    };
    const QColor colours[] = {Qt::black, Qt::white, QColor(0x4A7236), QColor(0xFEC63B), QColor(0xB0302A)};
    for (int round = 0; round < 2; ++round) // the second from the pictures kept the first
        for (const Case& c : cases)
            for (const QColor& colour : colours)
                EXPECT_TRUE(drawn(c, colour, true) == drawn(c, colour, false))
                    << c.what << ", " << qPrintable(colour.name()) << ", round " << round;
    EXPECT_FALSE(drawn(cases[0], Qt::black, true) == drawn(cases[0], Qt::white, true))
        << "the comparison can tell discs apart";
}
