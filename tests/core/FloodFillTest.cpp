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
    const int h = int(rows.size());
    const int w = int(strlen(*rows.begin()));
    QImage image(w, h, QImage::Format_RGB32);
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, r[x] == '.' ? land : r[x] == '#' ? border : 0xFF87847C);
        ++y;
    }
    return image;
}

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
    for (const Case& c : cases) {
        QImage image = picture(c.rows);
        const qsizetype painted = FloodFill::fill(image, c.seed, land, zoneColor);
        EXPECT_EQ(painted, c.painted) << c.what;
        EXPECT_EQ(countColor(image, zoneColor), c.painted) << c.what;
    }
}

TEST(FloodFill, PaintingTheSameColourChangesNothing) {
    QImage image = picture({"...", "..."});
    EXPECT_EQ(FloodFill::fill(image, {1, 1}, land, land), 0);
    EXPECT_EQ(countColor(image, land), 6);
}

TEST(FloodFill, AlphaOfTheMatchIsIgnoredAndPaintIsOpaque) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(0x8087847B);
    EXPECT_EQ(FloodFill::fill(image, {0, 0}, land, 0x0007FFFF), 16);
    EXPECT_EQ(image.pixel(3, 3), zoneColor);
}

TEST(FloodFill, WorksOnEveryOpaque32BitLayout) {
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage image = picture({"..#..", "..#.."}).convertToFormat(f);
        EXPECT_EQ(FloodFill::fill(image, {4, 1}, land, zoneColor), 4) << f;
        EXPECT_EQ(image.pixel(3, 0), zoneColor) << f;
        EXPECT_EQ(image.pixel(1, 0), land) << f;
    }
}

TEST(FloodFill, RefusesPicturesThatAreNot32Bit) {
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(Qt::white);
    EXPECT_THROW(FloodFill::fill(image, {0, 0}, 0xFFFFFF, 0), BrimholtError);
}

// A long one-pixel-wide maze path would overflow a recursive fill.
TEST(FloodFill, FollowsALongWindingCorridorWithoutRecursion) {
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
            const int x = (y / 2) % 2 == 0 ? n - 1 : 0;
            p.drawPoint(x, y + 1);
            ++corridor;
        }
    }
    p.end();
    EXPECT_EQ(FloodFill::fill(image, {0, 0}, land, zoneColor), corridor);
    EXPECT_EQ(countColor(image, land), 0);
}
