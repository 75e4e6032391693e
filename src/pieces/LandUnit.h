#pragma once
// A stack of identical infantry or tanks of one power, shown as one piece with
// a count badge. Part of a stack may be selected; moving a partly selected
// stack splits it, a stack dropped on a like stack absorbs it, and at the end
// of its power's turn stacks merge by that player's automatic stacking.
//
// Unit IDs: a split makes the new stack (the units left behind) with the next
// unit ID, so every machine that replays the same moves numbers alike.
#include "pieces/GroundedUnit.h"

#include <QColor>

#include <QFont>

class LandUnit : public GroundedUnit {
public:
    using GroundedUnit::GroundedUnit;

    // The class part: the count, then "~*" when aboard; empty means 1.
    void readExtra(std::optional<QStringView> extra) override;
    void appendRecord(std::string& text) const override;

    using GroundedUnit::drawSelf;
    // The piece, its count badge unless it is a single unit, and the number
    // selected when only part of the stack is.
    void drawSelf(QPainter& g, bool alt) override;
    size_t drawnLook() const override;
    void drawBlack(QPainter& g) override;
    // Dropped on a like stack, absorbs it and takes its facing.
    void placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                    const std::shared_ptr<Unit>& other) override;
    // Not into neutral land the power on turn cannot pay for (with what its
    // planes owe for crossing neutrals), nor into enemy land in Non-Combat
    // Movement.
    bool canMoveTo(const std::shared_ptr<MapZone>& zone) override;
    // Whether the power on turn can pay to enter the zone: neutral land costs
    // its entry price, and must leave enough for what its planes owe for
    // crossing neutrals. Land afoot or from a transport pays alike.
    static bool turnTakerCanEnter(const MapZone& zone);
    // A landing from a transport against enemy units records where it came
    // from, for the battleships that may bombard.
    void moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                    const std::shared_ptr<Unit>& other) override;
    // Moves back to 0; the ending power's stacks then merge by its
    // automatic-stacking preference.
    void rollTurn() override;
    void setSelectedStatus(bool selected, bool notify) override;
    // A partly selected stack on the map splits first: the units left behind
    // become a new stack where it stood.
    void executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget) override;

    // Takes the other stack in; it leaves the board. Both must be of one type
    // and one power.
    void stackWith(const std::shared_ptr<LandUnit>& other, bool takeFacing);
    // Moves n of the stack (1 <= n < count) into a new stack, which stands
    // where this one does, or nowhere when this one stands in no zone.
    std::shared_ptr<LandUnit> splitStack(int n);
    // Selects n of the stack, 1 to count; false and no change otherwise.
    bool selectPart(int n);

    int count = 1;
    int numSelected = 0;

    // The diameter of the count badge, and of its silhouette.
    static constexpr int badgeSize = 13;
    static constexpr int badgeSilhouetteSize = 11;
    static constexpr int badgeFontSize = 9; // points
    // The count's colour on a badge of this colour: black or white, whichever
    // stands out more, so every power's count reads.
    static QColor badgeNumberColour(const QColor& badge);
    // How far apart two colours stand for the eye: 1 (alike) to 21 (black
    // and white).
    static double contrast(const QColor& a, const QColor& b);

protected:
    // The count in a record's class part: 1 when there is none. A count below
    // 1 (or absurdly large) makes the record unreadable.
    static int countInRecord(std::optional<QStringView> extra);
    // One unit selected, into an empty transport.
    bool fitsOnTransport(const Transport& transport) const override;
    // Where the count badge (its bounding box's corner) and the number
    // selected (its baseline's start) go on the piece drawn in rect, the
    // number in the badge's font on the device. The concrete classes know
    // their pictures.
    virtual void getDrawingPoints(const KestRect& rect, QPointF& badge, QPointF& selection, const QFont& font,
                                  const QPaintDevice* device) const {}
    // Places the badge and the number selected for the piece drawn in rect
    // on the painter's device; returns the badge's font.
    const QFont& placeBadge(const KestRect& rect, QPointF& badge, QPointF& selection, const QPainter& g) const;
    // The facing that belongs to a rectangle: the map's or the alternate one.
    int facingFor(const KestRect& rect) const { return &rect == &area ? facing : altFacing; }
    // The record with a given count in place of the stack's own.
    void appendRecordWithCount(std::string& text, int n) const;
};
