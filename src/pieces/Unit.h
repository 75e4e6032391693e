#pragma once
// Every piece that belongs to a power and can move. Holds the owner, the zone,
// the game-wide ID, the moves of this turn, the planned path and the combat
// values; writes the common part of the unit record; leaves the board.
//
// A unit takes its ID when it is made, from the game in BrimholtGlobals::game,
// so that game must exist first. Construction makes a bare unit; the class
// part of a record is read afterwards by readExtra (the factory
// BrimholtGlobals::instantiateUnit does both), because putting a unit aboard
// a transport or carrier needs a shared pointer to it.
#include "core/BrimholtGlobals.h"
#include "pieces/GamePiece.h"

#include <QString>
#include <QVector>
#include <optional>

class Unit : public GamePiece {
public:
    Unit(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // The record's class part; absent when the record has no "~~". A class
    // part that cannot be read throws ReadError.
    virtual void readExtra(const std::optional<QString>& extra) {}

    // The unit's record: the eight common fields; subclasses append "~~" and
    // their class part.
    virtual QString flatten() const;

    // Whether the planned path may grow by a leg into the zone. The movement
    // rules of each class replace this.
    virtual bool canMoveTo(const std::shared_ptr<MapZone>& zone) { return false; }
    // One leg of a move: the unit enters the zone. Replaced by the movement
    // rules; this keeps the zone lists and counts the move.
    virtual void moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                            const std::shared_ptr<Unit>& other);
    virtual bool selectable() const;
    // What a die must not exceed to hit: defence while the defender fires.
    virtual int targetValue() const;
    virtual bool withdrawable() const { return false; }
    // Takes the unit off the board: out of its zone and the game's list.
    virtual void destroySelf();
    // Per-turn reset at the end of every power's turn.
    virtual void rollTurn();
    virtual void setSelectedStatus(bool selected, bool notify);
    void setIcon(int facing, bool small) override;
    void setAltIcon(int facing) override;

    // Puts the unit into a zone's occupants (a gun into the zone's gun place)
    // and records the zone. Does not touch the game's unit list.
    virtual void enterZone(const std::shared_ptr<MapZone>& zone);
    // Takes the unit out of its zone's lists; the zone stays recorded.
    virtual void leaveZone();

    std::weak_ptr<MapZone> zone; // none aboard a transport
    int range = 0;
    int owner;
    QVector<std::weak_ptr<MapZone>> path; // start zone, then one per leg
    int movesUsed;
    int facing; // 0 left, 1 right, 2 up, 3 down
    bool dontDraw = false;
    int attack = 0;
    int defense = 0;
    int ID;
    int altFacing = 0;
    bool isSelectedUnit = false;
    bool isCasualty;
    bool drawMoveNum = false;
    int legIndex = 0;

protected:
    // Sets type and the statistics of the type for the owner's advances.
    void setStatistics(int unitType);
};
