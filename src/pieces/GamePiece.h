#pragma once
// Anything that stands on the world map: the root of the piece classes.
//
// A piece keeps its place as fractions of the map picture, so it stays put
// when the map scale changes; its rectangle in pixels is derived from them.
// Pieces are shared: zones, the game's unit list, transports and carriers
// hold them by shared_ptr, and back references are weak.
#include "core/KestRect.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <memory>

class MapZone;
class QPainter;
class Unit;

class GamePiece : public std::enable_shared_from_this<GamePiece> {
public:
    GamePiece(double percentX, double percentY);
    virtual ~GamePiece() = default;
    GamePiece(const GamePiece&) = delete;
    GamePiece& operator=(const GamePiece&) = delete;

    // Draws the piece into the map picture, a second time across the seam
    // when it hangs over the east or west edge. Give the painter when one is
    // already open on the map picture (a picture takes one painter at a time).
    void drawSelf(QPainter* onMap = nullptr);
    // Draws the picture unscaled at the rectangle's corner: the map picture
    // at area, or with alt the alternate picture at altRect.
    virtual void drawSelf(QPainter& g, bool alt);
    // A number that changes whenever what drawSelf(g, false) draws on the map
    // changes: the rectangle and picture here, and whatever else a subclass
    // draws from. The map recomposes only the pieces whose look changed, so
    // a subclass that draws from more state folds it in here.
    virtual size_t drawnLook() const;
    // Whatever drawSelf draws on the map lies within this many pixels of area.
    static constexpr int drawMargin = 40;
    // Fits area to the current map picture from the stored fractions.
    virtual void calculateLocation();
    // The picture's silhouette in black at area (a piece dragged out of the
    // strip of bought units).
    virtual void drawBlack(QPainter& g);
    // Moves the midpoint to a point of the current map picture and keeps the
    // fractions of the whole-pixel midpoint actually used.
    virtual void placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                            const std::shared_ptr<Unit>& other);
    // Picks the picture and sizes area from it; nothing at this level.
    virtual void setIcon(int facing, bool small) {}
    // The same for the alternate picture; whoever shows it assigns altRect.
    virtual void setAltIcon(int facing) {}

    // The whole pixel of a map picture of this size nearest to a place given
    // as fractions of the picture. A place received from another copy is
    // read back through here: the fractions of a whole pixel times the width
    // can fall a hair short of it, and a piece's rectangle would then stand
    // a pixel off on that copy.
    static QPointF mapPointOf(const QPointF& fractions, const QSizeF& mapSize);
    // The other way: a point (or a distance) in pixels of a map picture of
    // this size, as fractions of its width and height.
    static QPointF fractionsOf(const QPointF& point, const QSizeF& mapSize);

    KestRect area;   // pixels of the current map picture
    QImage icon;     // null until setIcon
    double percentX; // midpoint as a fraction of the map picture's width
    double percentY;
    int type = 0; // UnitTypes
    KestRect altRect;
    QImage altIcon;

protected:
    void drawOnce(QPainter& g);
};
