#pragma once
// An aircraft carrier: two fighter slots, not compacted, and the promise of a
// destination its fighters may count on.
#include "pieces/SeaUnit.h"

#include <array>

class Fighter;

class Carrier : public SeaUnit {
public:
    Carrier(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // The class part: the promised zone's ID, then "~" and the zone passed
    // through when there is one.
    void readExtra(const std::optional<QString>& extra) override;
    // The promise is written only during Combat Movement.
    QString flatten() const override;
    // Its fighters go down with it.
    void destroySelf() override;
    void rollTurn() override;

    bool hasOpenSlot() const { return !cargo[0] || !cargo[1]; }
    bool hasPlanes() const { return cargo[0] || cargo[1]; }

    int availableSlots = 0; // scratch of the landing-match search
    std::array<std::shared_ptr<Fighter>, 2> cargo;
    QVector<std::weak_ptr<MapZone>> validDests;
    int destIndex = 0;
    std::weak_ptr<MapZone> promisedDest;
    std::weak_ptr<MapZone> thruZone;
};
