#pragma once
// A transport: two cargo slots for land units and guns. The units aboard
// stand in no zone and are held by the transport alone; they are lost with it.
#include "pieces/SeaUnit.h"

#include <array>

class GroundedUnit;

class Transport : public SeaUnit {
public:
    Transport(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // The class part: capacityUsed~noUnloading~retreated.
    void readExtra(const std::optional<QString>& extra) override;
    // Its own record, then a line for each unit aboard.
    QString flatten() const override;
    void destroySelf() override;
    void rollTurn() override;

    // Slot 1 is filled only while slot 0 is.
    std::array<std::shared_ptr<GroundedUnit>, 2> cargo;
    int capacityUsed = 0; // 0 to 2
    bool noUnloading = false;
    bool retreated = false;
};
