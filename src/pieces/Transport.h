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
    void readExtra(std::optional<QStringView> extra) override;
    // Its own record, then a line for each unit aboard.
    void appendRecord(std::string& text) const override;
    void destroySelf() override;
    void rollTurn() override;
    // Its own power's, or one carrying units the player on turn may unload.
    bool selectable() const override;
    // The transport, then its cargo as small pictures on its deck.
    void drawSelf(QPainter& g, bool alt) override;
    size_t drawnLook() const override;
    using SeaUnit::drawSelf;

    // The top-left corner of a cargo slot's small picture, on the map (area)
    // or on the battle board (alt: altRect).
    QPointF getCargoSpot(int slot, bool alt) const;
    // Whether that unit aboard may be unloaded into the zone now.
    bool canUnloadTo(const std::shared_ptr<MapZone>& zone, const Unit& unit) const;
    // Whether the player on turn, on this machine, can unload anything now.
    bool unloadable() const;
    // The room the units aboard fill: 1 for a single infantry, else 2.
    int loadAboard() const;

    // Slot 1 is filled only while slot 0 is.
    std::array<std::shared_ptr<GroundedUnit>, 2> cargo;
    int capacityUsed = 0; // 0 to 2
    bool noUnloading = false;
    bool retreated = false;
};
