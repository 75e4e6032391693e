#pragma once
// A unit that moves over land and can ride a transport: the anti-aircraft gun
// and the land stacks. It reaches the sea only by boarding a transport in a
// sea zone next to its own. Aboard, it stands in no zone and in no list of the
// game, its moves are used up, and its transport alone holds it.
#include "pieces/Unit.h"

class Transport;

class GroundedUnit : public Unit {
public:
    using Unit::Unit;

    // A final "*" puts the unit aboard the transport made just before it.
    void readExtra(std::optional<QStringView> extra) override;
    // Appends "~~*" while aboard.
    void appendRecord(std::string& text) const override;
    // Never into a sea zone.
    bool canMoveTo(const std::shared_ptr<MapZone>& zone) override;
    // Leaves the transport first when aboard; dropped on a transport, boards it.
    void placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                    const std::shared_ptr<Unit>& other) override;
    // A boarding move skips its start zone; an unloading move is not
    // animated: the unit enters path(1) at the drop point at once.
    void executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget) override;

    // Whether the unit may board the transport now: in a movement phase,
    // before it has moved, from a zone next to the transport's, with room.
    virtual bool canBoardTransport(const Transport& transport) const;

    bool isAboard() const { return !myTransport.expired(); }

    std::weak_ptr<Transport> myTransport;

protected:
    // Room for the unit aboard: an empty transport.
    virtual bool fitsOnTransport(const Transport& transport) const;
    // Takes the unit off the board and into the transport: slot 0 and the
    // whole load, unless an override has seated it already.
    virtual void boardTransport(const std::shared_ptr<Transport>& transport);
    // Boards the transport with the given unit ID into a cargo slot; a unit
    // that is no transport makes the record unreadable.
    void boardFromRecord(int transportID, int slot);

private:
    // Out of the transport and back into the game's list; placeOnMap then
    // puts it in its zone.
    void disembark();
};
