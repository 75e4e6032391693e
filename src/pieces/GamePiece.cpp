#include "pieces/GamePiece.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"

GamePiece::GamePiece(double percentX, double percentY) : percentX(percentX), percentY(percentY) {}

void GamePiece::calculateLocation() {
    brimholtCheck(!BrimholtGlobals::map.isNull(), "a piece was fitted with no map picture");
    const double w = BrimholtGlobals::map.width();
    const double h = BrimholtGlobals::map.height();
    area.setMidPoint(QPointF(w * percentX, h * percentY));
}

void GamePiece::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>&, const std::shared_ptr<Unit>&) {
    brimholtCheck(!BrimholtGlobals::map.isNull(), "a piece was placed with no map picture");
    area.setMidPoint(point);
    const QPointF mid = area.midPoint();
    percentX = mid.x() / BrimholtGlobals::map.width();
    percentY = mid.y() / BrimholtGlobals::map.height();
}
