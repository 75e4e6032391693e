#pragma once
// The record of one committed move, the body of the piece-move message: which
// piece moves (cargo through its transport and slot), how many of a land
// stack, where it comes to rest as fractions of the map picture, the piece it
// joins there, the anti-aircraft dice already rolled for a plane, and the
// zones of its path. Big-endian, no header and no length: the path runs to
// the end of the body.
//
//   flag      1 byte   1 when cargo leaves its transport
//   id        int16    the mover, or its transport when the flag is set
//   slot      int16    flag set: 0 or 1, or -1 to split an infantry pair again
//   count     int16    flag clear and the mover a land stack: units moving
//   x, y      double   the destination over the map picture's width, height
//   target    int16    the piece joined there, -1 none
//   shots     int16    the mover a plane: the last index of the dice (-1 none)
//   dice      int16 each
//   path      int16 each, to the end: the zones from the start zone on
//
// The sender builds it from the move it commits; the replay decodes it and
// checks every field against the game before anything moves.
#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QVector>
#include <memory>
#include <optional>

class GameInstance;
class GamerProfile;
class MapZone;
class Transport;
class Unit;

struct PieceMoveRecord {
    bool disembark = false;
    int unitID = 0;                   // the mover, or its transport
    int cargoSlot = 0;                // -1, 0 or 1; only when disembarking
    std::optional<int> selectedCount; // only for a land stack that is not cargo
    double xFraction = 0;
    double yFraction = 0;
    int targetID = -1;
    std::optional<QVector<int>> potShots; // only for a plane, empty when none
    QVector<int> path;                    // zone IDs

    // Marks a split pair: both slots hold units of one power.
    static constexpr int repeatSplit = -1;

    QByteArray encode() const;
    // The fields of a body, read to the end; a body that is too short, too
    // long or cut inside a field throws ReadError. The class of the unit the
    // ID names decides which fields follow it, so the game is asked.
    static PieceMoveRecord read(const QByteArray& body, const GameInstance& game);

    // The record of a move about to be committed. The mover is the cargo
    // unit itself when disembarking; the destination is in map pixels of a
    // map picture of the given size; shots are the dice rolled for this move.
    static PieceMoveRecord of(const Unit& mover, bool disembarking, const QPointF& destination, const QSizeF& mapSize,
                              const Unit* target, const QVector<int>& shots);
};

// A decoded and checked record, ready to be replayed: nothing has changed yet.
struct PieceMoveReplay {
    std::shared_ptr<Unit> mover;          // for a split pair: the pair in slot 0, before the split
    std::shared_ptr<Transport> transport; // when disembarking
    bool splitPair = false;
    int movedCount = 0; // 0: the whole stack (or no stack)
    QPointF fractions;
    std::shared_ptr<Unit> target;
    QVector<int> potShots;
    QVector<std::shared_ptr<MapZone>> path;

    // Reads and checks a received body against the game. A record that names
    // no such piece, a piece of the wrong class or power, an empty cargo
    // slot, a zone off the map, a leg the piece may not make, a destination
    // off the map, impossible dice, or dice for guns that are not on the path
    // throws ReadError naming what is wrong; the game is left untouched.
    static PieceMoveReplay decode(const QByteArray& body, const GameInstance& game);

    // Makes the changes the record carries before the move starts: the split
    // of the pair, the count moving, the plane's dice and the path. Returns
    // the unit that moves.
    std::shared_ptr<Unit> prepare();

    // A received body decoded, checked and prepared, with the destination on
    // a map picture of the given size, kept on the map: the move ready to be
    // started. A bad body throws ReadError before anything has changed, and
    // so does a move from a sender (when one is given) who plays neither the
    // power on turn nor the piece's own power.
    struct Start {
        std::shared_ptr<Unit> mover;
        QPointF destination;
        std::shared_ptr<Unit> target;
    };
    static Start begin(const QByteArray& body, const GameInstance& game, const QSizeF& mapSize,
                       const std::shared_ptr<GamerProfile>& sender = nullptr);
};
