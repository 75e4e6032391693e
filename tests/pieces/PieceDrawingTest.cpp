// Pieces drawn into the map picture across the wrap seam, their black
// silhouettes, and the count badges of stacks.
#include "core/KeptDiscs.h"
#include "core/ShapedText.h"
#include "pieces/GamePiece.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "pieces/PiecesFixture.h"
#include "world/PowerInfo.h"

#include <QPainter>

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// Remembers where it was drawn.
struct Marker : GamePiece {
    Marker() : GamePiece(0, 0) {}
    QVector<QPointF> drawnAt;
    // Records the top-left corner of the piece's rectangle at each call, so the no-argument
    // drawSelf brought in below can be checked for how many copies it draws and where it moves the
    // rectangle for each copy.
    void drawSelf(QPainter& g, bool alt) override { drawnAt << area.startPoint(); }
    using GamePiece::drawSelf;
};

// Gives infantry and tanks the same test picture in power slot 0, for all four facings and both
// sizes, so pixel counts in these tests can be worked out by hand.
class Drawing : public Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
        // Red pictures, clear in their top-left quarter, 30 by 20.
        QImage picture(30, 20, QImage::Format_ARGB32);
        // The picture is 30 by 20, or 600 pixels, and the clear quarter is 15 by 10, or 150, which
        // leaves 450 opaque pixels.
        picture.fill(QColor(200, 0, 0));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 15; ++x) picture.setPixelColor(x, y, QColor(200, 0, 0, 0));
        for (int type : {UnitTypes::infantry, UnitTypes::tank})
            for (int facing = 0; facing < 4; ++facing)
                for (int size = 0; size < 2; ++size) BrimholtGlobals::unitIcons[type][0][facing][size] = picture;
    }
    // Empties every icon of every type and power, not only those set above, so no test picture
    // stays in the globals for later tests.
    void TearDown() override {
        for (auto& type : BrimholtGlobals::unitIcons)
            for (auto& power : type)
                for (auto& facing : power)
                    for (QImage& size : facing) size = QImage();
        Pieces::TearDown();
    }
    // Pixels of a colour in a picture.
    static int count(const QImage& picture, const std::function<bool(QColor)>& wanted) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += wanted(picture.pixelColor(x, y));
        return n;
    }
    // White and 120 by 80, large enough to hold a picture placed at (40, 30) together with a badge
    // hanging below it.
    static QImage canvas() {
        QImage picture(120, 80, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        return picture;
    }
};

TEST_F(Drawing, PieceOverhangingAnEdgeIsDrawnAgainAcrossTheSeam) {
    // The map picture is 1000 wide, and seamOffset returns this value. A copy drawn across the
    // right edge is shifted by -1000 in x and +4 in y, and one drawn across the left edge by +1000
    // in x and -4 in y.
    ui.seam = 4;
    struct Case {
        int left, width;
        QVector<QPointF> drawn;
    };
    // A piece at 970 with width 30 ends exactly at 1000 and is drawn once. A piece at 971
    // overhangs the right edge by one pixel and is drawn again at -29. A piece at 0 is drawn once,
    // and one at -1 is drawn again at 999.
    const Case cases[] = {
        {970, 30, {{970, 100}}},
        {971, 30, {{971, 100}, {971 - 1000, 104}}},
        {0, 30, {{0, 100}}},
        {-1, 30, {{-1, 100}, {999, 96}}},
    };
    for (const Case& c : cases) {
        Marker piece;
        piece.area = KestRect(c.left, 100, c.width, 20);
        const KestRect before = piece.area;
        piece.drawSelf();
        EXPECT_EQ(piece.drawnAt, c.drawn) << c.left;
        // The second copy is drawn by moving the rectangle, so the rectangle must be put back
        // afterwards or later hit tests and redraws would use the shifted position.
        EXPECT_EQ(piece.area, before) << "drawing leaves the rectangle as it was";
    }
}

TEST_F(Drawing, SilhouetteIsBlackExactlyWherePictureIsOpaque) {
    auto tank = add<Tank>(UnitTypes::tank, Powers::soviet, 0);
    tank->setIcon(1, false);
    tank->area.setStartPoint(QPointF(10, 10));
    QImage picture = canvas();
    QPainter g(&picture);
    // At (10, 10) the whole 30 by 20 picture lies inside the canvas, so all 450 opaque pixels land
    // on it and turn black, while the red colour itself never shows.
    tank->drawBlack(g);
    g.end();
    EXPECT_EQ(count(picture, [](QColor c) { return c == Qt::black; }), 30 * 20 - 15 * 10);
    EXPECT_EQ(count(picture, [](QColor c) { return c != Qt::black && c != Qt::white; }), 0);
}

TEST_F(Drawing, BadgeShowsTheCountAndThePartSelected) {
    // Each call adds another stack to zone 0 and leaves it there; selectPart is only called when a
    // part of the stack is to be selected.
    auto drawStack = [&](int count, int selected) {
        auto stack = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0, count);
        stack->setIcon(1, false);
        stack->area.setStartPoint(QPointF(40, 30));
        if (selected) stack->selectPart(selected);
        QImage picture = canvas();
        QPainter g(&picture);
        stack->drawSelf(g, false);
        return picture;
    };
    // Uses loose thresholds rather than one exact colour, so the edge pixels of the selection mark
    // still count as blue.
    auto blue = [](QColor c) { return c.blue() > 120 && c.red() < 100 && c.green() < 100; };
    // Counts non-white pixels outside the 30 by 20 rectangle of the picture at (40, 30); only a
    // badge can put them there.
    auto outsidePicture = [](const QImage& p) {
        int n = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (!QRect(40, 30, 30, 20).contains(x, y) && p.pixelColor(x, y) != Qt::white) ++n;
        return n;
    };
    EXPECT_EQ(outsidePicture(drawStack(1, 0)), 0) << "a single unit has no badge";
    const QImage three = drawStack(3, 0);
    EXPECT_GT(outsidePicture(three), 0) << "the badge hangs below the picture";
    // Comparing rgb() ignores alpha, so only exact matches with the power's map colour are
    // counted.
    EXPECT_GT(count(three, [](QColor c) { return c.rgb() == QColor::fromRgb(powerInfoTable[Powers::soviet].mapColor).rgb(); }), 20)
        << "a corner cleared by the mask gives the power's own colour";
    EXPECT_EQ(count(drawStack(3, 3), blue), 0) << "nothing to show when the whole stack is selected";
    const QImage part = drawStack(3, 2);
    EXPECT_GT(count(part, blue), 0);
}

TEST_F(Drawing, EveryPowersCountReadsOnItsBadge) {
    // For every playable power, the number colour chosen for that power's badge must reach a
    // contrast of at least 4.5 to 1 against it.
    for (int power = 0; power < Powers::playable; ++power) {
        const QColor badge = QColor::fromRgb(powerInfoTable[power].mapColor);
        EXPECT_GE(LandUnit::contrast(badge, LandUnit::badgeNumberColour(badge)), 4.5) << power;
    }
    // Dark backgrounds get white numbers and light backgrounds get black ones.
    EXPECT_EQ(LandUnit::badgeNumberColour(QColor(0x4A7236)), QColor(Qt::white)) << "the United States' dark green";
    EXPECT_EQ(LandUnit::badgeNumberColour(QColor(0xFEC63B)), QColor(Qt::black)) << "Japan's yellow";
    // Black against white is the top of the contrast scale.
    EXPECT_DOUBLE_EQ(LandUnit::contrast(Qt::black, Qt::white), 21);
}

// A badge put down whole from its kept picture, or drawn from its kept disc
// and glyphs where its count reaches past the disc, is the very pixels drawn
// afresh, whatever the count, the facing or what lies under it.
TEST_F(Drawing, KeptBadgesAreTheBadgesDrawnAfresh) {
    // The diagonal pattern behind the stack makes any misplaced or blended pixel change the image.
    // The caches are switched on again after each drawing so later calls start from kept pictures,
    // and destroySelf keeps the stacks from piling up in zone 0.
    const auto drawn = [&](int count, int facing, bool kept) {
        auto stack = add<Infantry>(UnitTypes::infantry, Powers::soviet, 0, count);
        stack->facing = facing;
        stack->setIcon(-1, false);
        stack->area.setStartPoint(QPointF(40, 30));
        QImage picture(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, 90));
        ShapedText::setKept(kept);
        KeptDiscs::setKept(kept);
        QPainter g(&picture);
        stack->drawSelf(g, false);
        g.end();
        ShapedText::setKept(true);
        KeptDiscs::setKept(true);
        stack->destroySelf();
        return picture;
    };
    for (int round = 0; round < 2; ++round) // the second from the pictures kept the first
        for (int count : {2, 9, 10, 47, 99, 100, 1234})
            for (int facing : {0, 1})
                EXPECT_TRUE(drawn(count, facing, true) == drawn(count, facing, false))
                    << count << " facing " << facing << " round " << round;
    // Without this check, two blank or unchanged images would also compare equal.
    EXPECT_FALSE(drawn(2, 1, true) == drawn(3, 1, true)) << "the comparison can tell counts apart";
}

TEST_F(Drawing, BadgeFollowsTheFacingOfTheRectangleItIsDrawnIn) {
    struct Probe : Infantry {
        using Infantry::Infantry;
        // Returns the badge point relative to the rectangle's corner. The 1 by 1 scratch painter
        // only supplies a font and a device for measuring.
        QPointF badgeFor(const KestRect& rect) {
            QImage scratch(1, 1, QImage::Format_ARGB32);
            QPainter g(&scratch);
            QPointF badge, selection;
            getDrawingPoints(rect, badge, selection, g.font(), g.device());
            return badge - rect.startPoint();
        }
    };
    Probe probe(0, 0, 0, 1, 0, false);
    probe.area = KestRect(0, 0, 30, 20);
    probe.altRect = KestRect(0, 0, 20, 20);
    probe.altFacing = 0;
    // The map rectangle is drawn with facing and the battle-board rectangle with altFacing, so the
    // same unit gets different badge points in each.
    EXPECT_EQ(probe.badgeFor(probe.area), QPointF(17, 15)) << "faces right on the map";
    EXPECT_EQ(probe.badgeFor(probe.altRect), QPointF(-4, 9)) << "faces left on the battle board, narrow picture";
    probe.facing = 0;
    // Changing facing moves the badge to the left edge of the map rectangle, while its height
    // stays 15.
    EXPECT_EQ(probe.badgeFor(probe.area), QPointF(0, 15));
}

} // namespace
