#pragma once
// A submarine: a ship that may withdraw from the battle it fights, one zone
// away, when the battle's withdrawal step lets its side.
#include "pieces/SeaUnit.h"

class Submarine : public SeaUnit {
public:
    Submarine(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // Its own power's, or a defender's that may withdraw now.
    bool selectable() const override;
    // Whether it may be withdrawn now, by the player on this machine.
    bool withdrawable() const override;
    // In the Combat phase a leg is a withdrawal: the battle board is told.
    void moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                    const std::shared_ptr<Unit>& other) override;

    bool hasAvailableWIthdrawalZone() const;
    // An attacker withdraws only whence the attack came, a defender not into
    // a zone that saw a sea battle this turn; every later submarine of a side
    // follows the first one's way.
    bool canWithdrawTo(const std::shared_ptr<MapZone>& zone) const;
};
