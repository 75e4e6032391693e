#pragma once
// The one piece that is no unit: it never moves, serves whoever holds its
// zone, takes no unit ID and is never in the game's unit list. It carries the
// production facts of the current turn.
#include "pieces/GamePiece.h"

#include <QString>
#include <optional>

class IndustrialComplex : public GamePiece {
public:
    // extra is the class part of its record: -1 for a complex placed this
    // turn, otherwise the units placed at it this turn; absent, both stay clear.
    IndustrialComplex(double percentX, double percentY, std::optional<int> extra = std::nullopt);

    // Registers the complex as its zone's, which must be given.
    void placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                    const std::shared_ptr<Unit>& other) override;
    // The small picture at the smallest map scale or when asked for, the
    // large one otherwise; a complex has no facing.
    void setIcon(int facing, bool small) override;
    void setAltIcon(int facing) override;

    // "9~-1~zone~x~y~~extra": the complex's line in a saved game's units.
    QString flatten(int zoneID) const;
    void appendRecord(std::string& text, int zoneID) const;

    int unitsThisTurn = 0; // placed here this turn; counts against the limit
    bool justPlaced = false; // bought and placed this turn: produces nothing yet
};
