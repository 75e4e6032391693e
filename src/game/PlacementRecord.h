#pragma once
// A purchased piece placed on the map, the body of the placement message:
// five text fields joined by commas.
//
//   index      the piece's entry among the power on turn's staged pieces
//   zone       the zone it is placed in
//   producing  the zone whose industrial complex builds it
//   x, y       where it was dropped, over the map picture's width and height
//
// The place travels as fractions of the map picture, so players at different
// map scales put the piece on the same spot.
#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <memory>

class GameInstance;
class GamePiece;
class MapZone;

struct PlacementRecord {
    int index = 0;
    std::shared_ptr<MapZone> zone;
    std::shared_ptr<MapZone> producing;
    QPointF fractions;

    // The placement of a staged piece dropped at a point of a map picture of
    // the given size.
    static PlacementRecord of(int index, const std::shared_ptr<MapZone>& zone,
                              const std::shared_ptr<MapZone>& producing, const QPointF& point, const QSizeF& mapSize);

    QByteArray encode() const;
    // Reads a received body and checks it against the game: the placement
    // phase, a staged piece, zones on the map, the zone accepting the piece
    // with the producing zone the placement rules name, and a place inside
    // the map. Anything else throws ReadError; nothing has changed.
    static PlacementRecord decode(const QByteArray& body, const GameInstance& game);
    // The staged piece it names.
    std::shared_ptr<GamePiece> piece(const GameInstance& game) const;
};
