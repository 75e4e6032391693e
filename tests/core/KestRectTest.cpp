/*
 * Checks KestRect, an integer rectangle of left, top, width and height. It covers the numbering of
 * its pixels row by row, containment that includes the far edges, overlap that excludes shared
 * edges, midpoint arithmetic that truncates toward zero, and outlining with a QPainter.
 */
#include "core/KestRect.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(KestRect, EnumeratesPixelsRowByRow) {
    const KestRect r(10, 20, 3, 2);
    const QPointF want[] = {{10, 20}, {11, 20}, {12, 20}, {10, 21}, {11, 21}, {12, 21}};
    // Worked: a 3x2 rectangle has 6 points, so the last index is 5; index 4 is row 1, column 1, at
    // (11,21).
    EXPECT_EQ(r.lastPointIndex(), 5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.getPoint(i), want[i]) << i;
    EXPECT_FALSE(r.getPoint(6));
    EXPECT_FALSE(r.getPoint(-1));

    // A zero width gives -1, so no index is valid.
    const KestRect flat(0, 0, 0, 5);
    EXPECT_EQ(flat.lastPointIndex(), -1);
    EXPECT_FALSE(flat.getPoint(0));
}

TEST(KestRect, ContainsCountsEdgesOverlapsDoesNot) {
    const KestRect r(0, 0, 10, 10);
    // The right and bottom edges at left + width count as inside, so (10,10) is inside a 10x10
    // rectangle at the origin.
    for (QPointF p : {QPointF(0, 0), QPointF(10, 10), QPointF(10.0, 5.5)}) EXPECT_TRUE(r.contains(p)) << p.x();
    for (QPointF p : {QPointF(10.5, 5), QPointF(-0.1, 0)}) EXPECT_FALSE(r.contains(p)) << p.x();

    // Sharing only the edge x = 10 is no overlap.
    EXPECT_FALSE(r.overlaps(KestRect(10, 0, 10, 10)));
    EXPECT_TRUE(r.overlaps(KestRect(9, 9, 10, 10)));
    EXPECT_TRUE(r.overlaps(r));
}

TEST(KestRect, MiddleAndStartPointsTruncateTowardZero) {
    EXPECT_EQ(KestRect(0, 0, 5, 5).midPoint(), QPointF(2, 2));
    EXPECT_EQ(KestRect(0, 0, 4, 4).midPoint(), QPointF(2, 2));
    EXPECT_EQ(KestRect(0, 0, 1, 1).midPoint(), QPointF(0, 0));

    KestRect piece(0, 0, 20, 10);
    // Worked: 100 - 20/2 = 90 and 50 - 10/2 = 45.
    piece.setMidPoint(QPointF(100, 50));
    EXPECT_EQ(piece, KestRect(90, 45, 20, 10));
    KestRect small(0, 0, 4, 4);
    // 1.5 - 4/2 = -0.5, which truncates to 0 rather than -1.
    small.setMidPoint(QPointF(1.5, 1.5));
    EXPECT_EQ(small, KestRect(0, 0, 4, 4));
    // 3.9 truncates to 3 and -3.9 to -3.
    small.setStartPoint(QPointF(3.9, -3.9));
    EXPECT_EQ(small.left, 3);
    EXPECT_EQ(small.top, -3);
}

TEST(KestRect, FrameAndFillStayInside) {
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter g(&image);
        g.setPen(Qt::black);
        // The outline covers pixels 1 to 4 only, and the inside is left unfilled.
        KestRect(1, 1, 4, 4).frameSelf(g);
        KestRect(1, 1, 4, 4).customDrawMethod(g); // no handler: nothing
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white)) << "the outline stays within width x height";
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}
