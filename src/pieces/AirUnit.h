#pragma once
// A plane: fighter or bomber. Flies over neutral countries only in Combat
// Movement and at 3 I.P.C.s each; every leg must leave it able to land on
// ground its side held when the turn began; in Combat Movement it opens
// battles without taking zones, and anti-aircraft guns fire at it.
#include "pieces/Unit.h"

#include <QVector>

namespace FlightSearch {
class ZoneGraph;
}

class AirUnit : public Unit {
public:
    using Unit::Unit;

    bool canMoveTo(const std::shared_ptr<MapZone>& zone) override;
    void moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                    const std::shared_ptr<Unit>& other) override;
    // In Combat Movement a gun in an enemy-controlled zone fires at the plane
    // as it arrives over it, before it enters (SpecialAttack): the move waits
    // for the shot and is then called again, to go on after a miss or to end
    // after a hit.
    void executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget) override;

    // Whether the plane at the zone can still reach friendly ground. movesLeft
    // -1 is the first call: the moves left this turn, less the legs planned
    // and the one being tested when the plane is being dragged; the zone
    // itself is then not paid for. neutralCost is what is already owed for
    // neutral countries on the way.
    virtual bool canReachFriendlyGroundFrom(const std::shared_ptr<MapZone>& zone, long long movesLeft = -1,
                                            long long neutralCost = 0);
    bool canReachFriendlyGroundFrom(const FlightSearch::ZoneGraph& graph, const MapZone& zone,
                                    long long movesLeft = -1, long long neutralCost = 0);
    // Whether a leg into the zone leaves the plane a landing place.
    virtual bool couldLandFrom(const std::shared_ptr<MapZone>& zone);

    // The moves a landing search starts with (the first call's -1).
    long long movesLeftForSearch() const;
    // What the move being tested already owes for neutral countries, counted
    // against the power's cash only for the plane being dragged.
    long long committedNeutralCost() const { return isSelectedUnit ? pathCost : 0; }

    long long pathCost = 0;      // I.P.C.s owed for neutral zones on the move being tested
    QVector<int> potShotResult;  // anti-aircraft dice of the current move, in path order
    bool survivedPotshot = false;

private:
    // The power's planes that would still have to cross a neutral country to
    // land after a leg into the zone, the neutral countries on the path
    // counted as taken.
    long long neutralViolatorsAfterMove(const std::shared_ptr<MapZone>& zone);
};
