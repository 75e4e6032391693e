/*
 * Checks FloodFill::fill, which repaints the 4-connected area of one colour around a seed and
 * returns how many pixels it painted. Its inputs are pictures drawn from rows of characters, a
 * long one-pixel serpentine corridor, and speckled noise compared against a simple stack-based
 * reference fill. Every test checks both the returned count and the pixels left in the picture.
 * The ragged-shape test also checks the bounding rectangle that the fill reports through its
 * optional last argument.
 */
#include "core/FloodFill.h"

#include "core/BrimholtError.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

constexpr QRgb land = 0xFF87847B;
constexpr QRgb border = 0xFF202020;
constexpr QRgb zoneColor = 0xFF07FFFF;

// A picture drawn from rows of characters: '.' land, '#' border, 'x' a land
// colour one step off.
QImage picture(std::initializer_list<const char*> rows) {
    // Rows must be non-empty and all the same length: the width comes from the first row, and
    // every row is read up to that width.
    const int h = int(rows.size());
    const int w = int(strlen(*rows.begin()));
    QImage image(w, h, QImage::Format_RGB32);
    int y = 0;
    for (const char* r : rows) {
        // Any character other than '.' or '#' becomes the near colour, which is one blue step off
        // land.
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, r[x] == '.' ? land : r[x] == '#' ? border : 0xFF87847C);
        ++y;
    }
    return image;
}

// Compares the whole QRgb, alpha included; an RGB32 picture reads back with alpha 0xFF, so the
// colour constants carry it.
int countColor(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color;
    return n;
}

} // namespace

TEST(FloodFill, StopsAtBordersAndExactColours) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> rows;
        QPoint seed;
        int painted;
    };
    // Worked counts: the diagonal pictures hold 24 pixels and 3 of them are border. Because the
    // fill is 4-connected, seed (0,0) reaches only (0,0), (1,0) and (0,1), which leaves 18 on the
    // other side. In the hole picture, 25 pixels minus the 3x3 ring and centre gives 16.
    const Case cases[] = {
        // A diagonal one-pixel border separates two zones of the same colour.
        {"diagonal border holds", {"..#...", ".#....", "#.....", "......"}, {0, 0}, 3},
        {"other side of the diagonal", {"..#...", ".#....", "#.....", "......"}, {5, 3}, 18},
        // A colour one step off is not the zone's colour.
        {"near colour is another area", {"..x..", "..x..", "..x.."}, {0, 0}, 6},
        // A hole inside the zone stays; the fill goes round it.
        {"fills around a hole", {".....", ".###.", ".#.#.", ".###.", "....."}, {0, 0}, 16},
        {"seed on the border is not land", {"..#..", "..#.."}, {2, 0}, 0},
        {"seed outside the picture", {"...", "..."}, {3, 0}, 0},
        {"negative seed", {"...", "..."}, {-1, 1}, 0},
    };
    // Each case draws a fresh picture, so one case's paint never reaches the next.
    for (const Case& c : cases) {
        QImage image = picture(c.rows);
        // Seeds outside the picture or on a non-matching pixel give 0 without throwing.
        const qsizetype painted = FloodFill::fill(image, c.seed, land, zoneColor);
        EXPECT_EQ(painted, c.painted) << c.what;
        EXPECT_EQ(countColor(image, zoneColor), c.painted) << c.what;
    }
}

TEST(FloodFill, PaintingTheSameColourChangesNothing) {
    QImage image = picture({"...", "..."});
    // When the paint equals the match, nothing is painted, and all six land pixels remain.
    EXPECT_EQ(FloodFill::fill(image, {1, 1}, land, land), 0);
    EXPECT_EQ(countColor(image, land), 6);
}

TEST(FloodFill, AlphaOfTheMatchIsIgnoredAndPaintIsOpaque) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(0x8087847B);
    // The picture's pixels have alpha 0x80 yet still match land's alpha 0xFF, and the paint's
    // alpha 0 is written as 0xFF, so the pixel reads exactly zoneColor.
    EXPECT_EQ(FloodFill::fill(image, {0, 0}, land, 0x0007FFFF), 16);
    EXPECT_EQ(image.pixel(3, 3), zoneColor);
}

TEST(FloodFill, WorksOnEveryOpaque32BitLayout) {
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage image = picture({"..#..", "..#.."}).convertToFormat(f);
        // Seed (4,1) lies right of the border column 2, so columns 3 and 4 of both rows are
        // painted, 4 pixels in all; column 1 stays land.
        EXPECT_EQ(FloodFill::fill(image, {4, 1}, land, zoneColor), 4) << f;
        EXPECT_EQ(image.pixel(3, 0), zoneColor) << f;
        EXPECT_EQ(image.pixel(1, 0), land) << f;
    }
}

// A 24-bit RGB888 picture is refused with BrimholtError rather than filled.
TEST(FloodFill, RefusesPicturesThatAreNot32Bit) {
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(Qt::white);
    EXPECT_THROW(FloodFill::fill(image, {0, 0}, 0xFFFFFF, 0), BrimholtError);
}

// A long one-pixel-wide maze path would overflow a recursive fill.
TEST(FloodFill, FollowsALongWindingCorridorWithoutRecursion) {
    // Worked count: 401 even rows of 801 pixels each make 321,201, plus 400 connector pixels on
    // the odd rows, so the corridor is 321,601 pixels.
    const int n = 801;
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(border);
    QPainter p(&image);
    p.setPen(QColor(land));
    int corridor = 0;
    for (int y = 0; y < n; y += 2) {
        p.drawLine(0, y, n - 1, y);
        corridor += n;
        if (y + 2 < n) {
            // When y/2 is even the connector sits at the right end (x = 800), and when odd at the
            // left, so all rows join into one winding path.
            const int x = (y / 2) % 2 == 0 ? n - 1 : 0;
            p.drawPoint(x, y + 1);
            ++corridor;
        }
    }
    // The painter is ended before the fill, so it no longer holds the picture that fill writes
    // into.
    p.end();
    EXPECT_EQ(FloodFill::fill(image, {0, 0}, land, zoneColor), corridor);
    // No land pixel left proves that the fill reached the far end of the path.
    EXPECT_EQ(countColor(image, land), 0);
}

namespace {

// The fill as stated, one pixel at a time: every 4-connected pixel of the
// seed's colour.
QImage referenceFill(QImage image, QPoint seed, QRgb match, QRgb paint) {
    // Each popped point is checked and painted, and then all four neighbours are pushed. The
    // paint's RGB must differ from the match's, or else painted pixels would still match and the
    // loop would never end.
    std::vector<QPoint> todo{seed};
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        // Only the low 24 RGB bits are compared, so alpha is ignored here just as in fill.
        if (!image.valid(p) || (image.pixel(p) & 0xFFFFFF) != (match & 0xFFFFFF)) continue;
        image.setPixel(p, paint);
        for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) todo.push_back(p + d);
    }
    return image;
}

} // namespace

// Speckled pictures make ragged areas full of holes, bays and overhangs that
// a run-by-run fill must follow exactly.
TEST(FloodFill, PaintsExactlyTheConnectedAreaOnRaggedShapes) {
    for (int density : {30, 45, 55}) {
        QImage image(97, 61, QImage::Format_RGB32);
        // A fixed linear congruential step, seeded per density, so every run builds the same
        // pictures. The top byte of the state, 0 to 255, taken modulo 100 and compared with
        // density, makes a pixel border for about density percent of pixels.
        quint32 state = 12345u + quint32(density);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                image.setPixel(x, y, int(state >> 24) % 100 < density ? border : land);
            }
        for (QPoint seed : {QPoint(48, 30), QPoint(0, 0), QPoint(96, 60), QPoint(10, 50)}) {
            // Forcing the seed to land guarantees the fill has at least one pixel to paint.
            if (image.pixel(seed) != land) image.setPixel(seed, land);
            const QImage want = referenceFill(image, seed, land, zoneColor);
            QImage got = image;
            QRect bounds;
            const qsizetype painted = FloodFill::fill(got, seed, land, zoneColor, &bounds);
            EXPECT_EQ(got, want) << density << " " << seed.x() << "," << seed.y();
            // The source picture holds only land and border, so this difference is the reference's
            // painted count.
            EXPECT_EQ(painted, countColor(want, zoneColor) - countColor(image, zoneColor));
            QRect wantBounds;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    if (want.pixel(x, y) != image.pixel(x, y)) wantBounds |= QRect(x, y, 1, 1);
            EXPECT_EQ(bounds, wantBounds) << "the painted area's bounds";
        }
    }
}
