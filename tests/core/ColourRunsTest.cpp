// Pictures kept as runs of one colour: every pixel comes back exactly, the
// runs are as few as the picture allows, and a map-like picture takes a
// small part of its pixels' memory.
#include "core/ColourRuns.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// A picture of one colour in the given format.
QImage flat(QSize size, QImage::Format format, QRgb colour) {
    QImage picture(size, format);
    picture.fill(colour);
    return picture;
}

// Runs as the picture has them: their lengths make the width, and two runs
// side by side never have the same colour.
void expectRowsWhole(const ColourRuns& runs, const char* name) {
    // last starts at a value no colour index can take, so a row's first run is never taken for a
    // continuation.
    for (int y = 0; y < runs.height(); ++y) {
        qint64 width = 0;
        quint32 last = ~0u;
        quint32 previousLength = 0;
        for (const ColourRuns::Run& run : runs.row(y)) {
            EXPECT_GT(run.length, 0u) << name << " row " << y;
            // A run as long as a run can be goes on in the next.
            if (last == run.colour) {
                EXPECT_EQ(previousLength, 0xFFFFu) << name << " row " << y;
            }
            previousLength = run.length;
            // Runs name colours by index into the shared colour table.
            EXPECT_LT(run.colour, quint32(runs.colours().size())) << name << " row " << y;
            last = run.colour;
            width += run.length;
        }
        // Lengths that sum to the width show that no pixel is lost or doubled.
        ASSERT_EQ(width, runs.width()) << name << " row " << y;
    }
}

} // namespace

TEST(ColourRuns, EveryPixelComesBackExactly) {
    QImage few = flat({9, 4}, QImage::Format_RGB32, qRgb(1, 2, 3));
    few.setPixel(0, 0, qRgb(200, 255, 255));
    few.setPixel(8, 3, qRgb(1, 2, 4));
    few.setPixel(4, 2, qRgb(1, 2, 4));
    QImage indexed = few.convertToFormat(QImage::Format_Indexed8);
    QImage translucent = flat({5, 2}, QImage::Format_ARGB32, qRgba(10, 20, 30, 255));
    // These two pixels differ from the rest only in alpha, so they count as colours of their own:
    // opaque, alpha 40 and fully transparent make three.
    translucent.setPixel(2, 1, qRgba(10, 20, 30, 40));
    translucent.setPixel(3, 1, qRgba(0, 0, 0, 0));
    // Row 0 has 300 distinct colours and row 1 adds one more, 301 in all, too many for an indexed
    // picture, so it comes back as RGB32.
    QImage many(300, 2, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x) {
        many.setPixel(x, 0, qRgb(x % 256, x / 256, 0));
        many.setPixel(x, 1, qRgb(7, 7, 7));
    }
    // 70000 pixels is more than one run's 65535, so the row needs two runs of the same colour.
    const QImage wide = flat({70000, 1}, QImage::Format_RGB32, qRgb(0, 90, 0));
    const QImage dot = flat({1, 1}, QImage::Format_RGB32, qRgb(255, 255, 255));
    const QImage painted = [] {
        QImage p = flat({40, 30}, QImage::Format_RGB32, qRgb(0, 0, 128));
        QPainter g(&p);
        g.fillRect(3, 4, 20, 10, QColor(200, 180, 90));
        g.fillRect(10, 8, 25, 20, QColor(120, 0, 0));
        return p;
    }();
    const struct {
        const char* name;
        QImage picture;
        int colours;
        QImage::Format laidOut;
    } cases[] = {
        {"a few colours", few, 3, QImage::Format_Indexed8},
        {"one byte a pixel", indexed, 3, QImage::Format_Indexed8},
        {"alpha kept", translucent, 3, QImage::Format_Indexed8},
        {"more than 256 colours", many, 301, QImage::Format_RGB32},
        {"a row longer than a run", wide, 1, QImage::Format_Indexed8},
        {"one pixel", dot, 1, QImage::Format_Indexed8},
        {"flat areas", painted, 3, QImage::Format_Indexed8},
    };
    for (const auto& c : cases) {
        const ColourRuns runs = ColourRuns::of(c.picture);
        ASSERT_EQ(runs.size(), c.picture.size()) << c.name;
        EXPECT_EQ(runs.colours().size(), c.colours) << c.name;
        expectRowsWhole(runs, c.name);
        const QImage back = runs.toImage();
        EXPECT_EQ(back.format(), c.laidOut) << c.name;
        // Both sides are converted to ARGB32, so only pixel values are compared, not formats.
        EXPECT_TRUE(back.convertToFormat(QImage::Format_ARGB32) == c.picture.convertToFormat(QImage::Format_ARGB32))
            << c.name;
    }
}

TEST(ColourRuns, NullPictureOrTooManyColoursGiveNoRunsAndCopiesShareTheirName) {
    // Every pixel differs: red and green are x and y modulo 256, and blue tells which 256 block
    // each lies in, giving 90000 colours.
    QImage noise(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) noise.setPixel(x, y, qRgb(x % 256, y % 256, x / 256 + 2 * (y / 256)));
    // A null picture and one with too many colours both give empty runs, and every query on them
    // returns empty rather than failing.
    for (const QImage& picture : {QImage(), noise}) {
        const ColourRuns none = ColourRuns::of(picture);
        EXPECT_TRUE(none.isNull());
        EXPECT_TRUE(none.toImage().isNull());
        EXPECT_TRUE(none.row(0).empty());
        EXPECT_TRUE(none.colours().isEmpty());
    }
    // 256 × 256 distinct colours, 65536 in all, which must still work.
    QImage most(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) most.setPixel(x, y, qRgb(x, y, 9));
    EXPECT_TRUE(ColourRuns::of(most).toImage() == most) << "as many colours as runs can name";

    const QImage picture = flat({3, 3}, QImage::Format_RGB32, qRgb(5, 5, 5));
    const ColourRuns one = ColourRuns::of(picture);
    const ColourRuns copy = one;
    // A copy keeps its source's key.
    EXPECT_EQ(copy.cacheKey(), one.cacheKey());
    EXPECT_NE(ColourRuns::of(picture).cacheKey(), one.cacheKey()) << "runs made again are other runs";
    // Rows outside 0 to height - 1 give no runs rather than failing.
    EXPECT_TRUE(one.row(-1).empty());
    EXPECT_TRUE(one.row(3).empty());
}

// The full-size map's half: thousands of pixels a row in a few flat areas
// with borders between them takes a small part of a byte a pixel.
TEST(ColourRuns, MapLikeArtworkTakesLittleMemory) {
    QImage art = flat({2400, 2260}, QImage::Format_RGB32, qRgb(40, 70, 160));
    {
        QPainter g(&art);
        for (int i = 0; i < 60; ++i) {
            // Sixty black-edged rectangles in a few sand shades on a blue sea give long flat runs
            // broken by borders.
            const QRect land((i * 397) % 2200, (i * 571) % 2100, 150 + i % 90, 120 + i % 70);
            g.fillRect(land, QColor(180, 160, 110 + i % 5));
            g.setPen(QColor(0, 0, 0));
            g.drawRect(land);
        }
    }
    const ColourRuns runs = ColourRuns::of(art);
    // The rebuilt picture is compared as RGB32, the format it was drawn in.
    EXPECT_TRUE(runs.toImage().convertToFormat(QImage::Format_RGB32) == art);
    // This is less than a tenth of the pixel count: 2400 × 2260 / 10 = 542400 bytes.
    EXPECT_LT(runs.bytes(), qsizetype(art.width()) * art.height() / 10);
}
