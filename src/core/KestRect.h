#pragma once
// A rectangle with integer edges: where a piece stands on a picture, the
// parts of a zone that are recoloured pixel by pixel, a slider's boxes.
//
// contains() counts both edges as inside; overlaps() counts touching edges
// as outside. Pieces are placed by their middle and drawn from their corner.
#include <QPointF>
#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

class KestRect {
public:
    KestRect() = default;
    KestRect(int64_t left, int64_t top, int64_t width, int64_t height)
        : left(left), top(top), width(width), height(height) {}

    // The i-th pixel in row order, or nothing outside 0..lastPointIndex().
    std::optional<QPointF> getPoint(int64_t i) const;
    int64_t lastPointIndex() const { return width * height - 1; }
    void setStartPoint(const QPointF& p);
    void frameSelf(QPainter& g) const;
    void fillSelf(QPainter& g) const;
    bool overlaps(const KestRect& other) const;
    void setMidPoint(const QPointF& p);
    void customDrawMethod(QPainter& g) const;
    QPointF midPoint() const;
    QPointF startPoint() const { return QPointF(left, top); }
    bool contains(const QPointF& p) const;

    // Same edges; a drawing handler is not compared.
    bool operator==(const KestRect& o) const {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }

    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;
    // Drawn by customDrawMethod when set.
    std::function<void(QPainter&)> CustomDrawSelf;
};
