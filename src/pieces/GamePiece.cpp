/*
 * Converts between map fractions and pixels of BrimholtGlobals::map, places pieces, and draws
 * their pictures into that map picture. A piece hanging over the east or west edge is drawn a
 * second time across the seam. drawnLook hashes what is drawn, and drawBlack draws the picture's
 * black shape.
 */
#include "pieces/GamePiece.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameUi.h"
#include "core/MaskedPictures.h"

#include <QHashFunctions>
#include <QPainter>
#include <cmath>

GamePiece::GamePiece(double percentX, double percentY) : percentX(percentX), percentY(percentY) {}

// For example, fraction 0.25 on an 801-pixel-wide map gives 200.25, which rounds to 200.
QPointF GamePiece::mapPointOf(const QPointF& fractions, const QSizeF& mapSize) {
    return QPointF(std::round(fractions.x() * mapSize.width()), std::round(fractions.y() * mapSize.height()));
}

QPointF GamePiece::fractionsOf(const QPointF& point, const QSizeF& mapSize) {
    return QPointF(point.x() / mapSize.width(), point.y() / mapSize.height());
}

void GamePiece::calculateLocation() {
    brimholtCheck(!BrimholtGlobals::map.isNull(), "a piece was fitted with no map picture");
    const double w = BrimholtGlobals::map.width();
    const double h = BrimholtGlobals::map.height();
    area.setMidPoint(QPointF(w * percentX, h * percentY));
}

// The fractions are read back from area, so they describe the midpoint that area actually holds.
void GamePiece::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>&, const std::shared_ptr<Unit>&) {
    brimholtCheck(!BrimholtGlobals::map.isNull(), "a piece was placed with no map picture");
    area.setMidPoint(point);
    const QPointF fractions = fractionsOf(area.midPoint(), QSizeF(BrimholtGlobals::map.size()));
    percentX = fractions.x();
    percentY = fractions.y();
}

void GamePiece::drawSelf(QPainter* onMap) {
    QImage& map = BrimholtGlobals::map;
    brimholtCheck(!map.isNull(), "a piece was drawn with no map picture");
    // A painter opened on some other device is refused. Without a painter, one is opened on the
    // map just for this draw.
    brimholtCheck(!onMap || onMap->device() == &map, "a piece was drawn into the map with another picture's painter");
    if (onMap) {
        drawOnce(*onMap);
    } else {
        QPainter g(&map);
        drawOnce(g);
    }
}

void GamePiece::drawOnce(QPainter& g) {
    const int64_t w = BrimholtGlobals::map.width();
    drawSelf(g, false);
    // For example, with w 1000 and area.left -10, the second copy is drawn at left 990, shifted up
    // by the seam offset.
    if (area.left >= 0 && area.left + area.width <= w) return;
    // The east and west edges of the map do not meet at the same height.
    const QPointF mid = area.midPoint();
    const int seam = BrimholtGlobals::ui().seamOffset();
    if (area.left < 0) {
        area.left += w;
        area.top -= seam;
    } else {
        area.left -= w;
        area.top += seam;
    }
    drawSelf(g, false);
    // Restoring through the midpoint leaves area exactly as it was before the wrapped draw.
    area.setMidPoint(mid);
}

void GamePiece::drawSelf(QPainter& g, bool alt) {
    if (alt)
        MaskedPictures::draw(g, QPointF(altRect.startPoint()), altIcon);
    else
        MaskedPictures::draw(g, QPointF(area.startPoint()), icon);
}

size_t GamePiece::drawnLook() const {
    return qHashMulti(0, area.left, area.top, area.width, area.height, icon.cacheKey());
}

void GamePiece::drawBlack(QPainter& g) {
    if (icon.isNull()) return;
    // Black wherever the picture is opaque, nothing elsewhere.
    QImage silhouette = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter s(&silhouette);
    s.setCompositionMode(QPainter::CompositionMode_SourceIn);
    s.fillRect(silhouette.rect(), Qt::black);
    s.end();
    g.drawImage(QPointF(area.startPoint()), silhouette);
}
