#pragma once
// Every piece that belongs to a power and can move. Holds the owner, the zone,
// the game-wide ID, the moves of this turn, the planned path and the combat
// values; writes the common part of the unit record; answers the movement
// rule every class starts from; enters zones; animates its moves; leaves the
// board.
//
// A unit takes its ID when it is made, from the game in BrimholtGlobals::game,
// so that game must exist first. Construction makes a bare unit; the class
// part of a record is read afterwards by readExtra (the factory
// BrimholtGlobals::instantiateUnit does both), because putting a unit aboard
// a transport or carrier needs a shared pointer to it.
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "pieces/GamePiece.h"

#include <QString>
#include <QVector>
#include <optional>

class AnimationTimer;

class Unit : public GamePiece {
public:
    Unit(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // I.P.C.s the power on turn pays for entering a neutral country.
    static constexpr int neutralEntryCost = 3;

    // The record's class part, a view of the record's text while this
    // runs; absent when the record has no "~~". A class part that cannot be
    // read throws ReadError, as does one where the class writes none (a
    // class with a part of its own reads it instead).
    virtual void readExtra(std::optional<QStringView> extra);

    using GamePiece::drawSelf;
    // The picture, then the number of the move just made when it is due.
    void drawSelf(QPainter& g, bool alt) override;
    size_t drawnLook() const override;
    // Moves the picture; with a zone other than its own, the unit changes
    // zones (out of the old zone's occupants, into the new one's).
    void placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                    const std::shared_ptr<Unit>& other) override;
    void setIcon(int facing, bool small) override;
    void setAltIcon(int facing) override;

    // Whether the planned path may grow by a leg into the zone: only in the
    // two movement phases, while moves are left, into a neighbour of the
    // path's last zone. Every class asks this first. The path must hold at
    // least the start zone.
    virtual bool canMoveTo(const std::shared_ptr<MapZone>& zone);
    // The facing a leg in the direction delta turns the unit to from the
    // facing it had: left or right by the leg's east-west sense; a leg
    // straight up or down keeps it.
    virtual int facingAfterLeg(int from, const QPointF& delta) const;
    // Shows the picture of a facing.
    virtual void turnTo(int newFacing);
    // Turns the picture toward the direction of an animated leg.
    void chooseFacingForAnimation(const QPointF& delta) { turnTo(facingAfterLeg(facing, delta)); }
    // Takes the fractions as the piece's spot once its move has ended.
    virtual void restAt(const QPointF& fractions);
    // Where the move under way leaves the piece, as fractions of the map that
    // every copy shares (the move's record); kept when the move ends, so a
    // copy at another map scale stores the same spot.
    std::optional<QPointF> restingFractions;
    // The unit's record: the eight common fields; subclasses append "~~" and
    // their class part. A save appends every record to one text.
    QString flatten() const;
    virtual void appendRecord(std::string& text) const;
    // Hides the unit from the map picture while it is painted as the mover.
    virtual void erase();
    virtual bool selectable() const;
    // What a die must not exceed to hit: defence while the defender fires.
    virtual int targetValue() const;
    // One leg of a move: the unit enters the zone and stands at point. Counts
    // the move and, outside Non-Combat Movement, pays for a neutral country,
    // opens a battle where enemy units stand, or takes an empty enemy land.
    virtual void moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                            const std::shared_ptr<Unit>& other);
    virtual bool withdrawable() const { return false; }
    // Takes the unit off the board: out of its zone and the game's list.
    virtual void destroySelf();
    // Per-turn reset at the end of every power's turn.
    virtual void rollTurn();
    virtual void setSelectedStatus(bool selected, bool notify);
    // The animated move along path: called once with the drop point (map
    // pixels) and the piece dropped on, then with neither at the end of every
    // leg. Overrides pass the continuation calls on. Start a move with
    // startMove, which keeps moves from overlapping.
    virtual void executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget);

    // Starts a move along path now, or, while another unit's move is being
    // carried out, as soon as that move has ended (with the path it has now).
    void startMove(const QPointF& dropPoint, const std::shared_ptr<Unit>& dropTarget);
    // Whether a move is being carried out.
    static bool moveUnderWay();
    // Forgets the move under way and the moves waiting (a game left while a
    // piece was moving).
    static void abandonMoves();

    // Puts the unit into a zone's occupants (a gun into the zone's gun place)
    // and records the zone. Does not touch the game's unit list.
    virtual void enterZone(const std::shared_ptr<MapZone>& zone);
    // Takes the unit out of its zone's lists; the zone stays recorded. A unit
    // missing from the zone it records is a fault.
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
    std::shared_ptr<AnimationTimer> animationManager; // the leg being animated
    int legIndex = 0; // the path index the current leg leads to

protected:
    // Sets type and the statistics of the type for the owner's advances.
    void setStatistics(int unitType);
    std::shared_ptr<Unit> sharedUnit() { return std::static_pointer_cast<Unit>(shared_from_this()); }
    // The path's zone at index i; a zone that no longer exists is a fault.
    std::shared_ptr<MapZone> pathZone(qsizetype i) const;
    // Marks this unit's move as the one under way (when called without
    // startMove); another unit's move under way is a fault.
    void claimMoveSlot();
    // Ends the move: the map window closes it, and a waiting move starts.
    void endMove();

    // Where the move under way ends and the piece it was dropped on.
    QPointF moveDropPoint;
    std::shared_ptr<Unit> moveDropTarget;

private:
    void animateNextLeg();
    // The facing the move under way leaves on every copy: its legs followed
    // on the full-size map, from where it set off to where it comes to rest.
    // Each scale places the zones by hand, so a leg of this copy's map may
    // point another way.
    int sharedFinalFacing() const;

    // Where the move under way set off, as fractions of the map, and the
    // facing it had then.
    QPointF moveStartFractions;
    int moveStartFacing = 0;
};
