#pragma once
// Tanks: stacks that may blitz, going on from an empty enemy territory they
// have just taken, but not from a zone with enemy units or from land that
// was neutral when the turn began.
#include "pieces/LandUnit.h"

class Tank : public LandUnit {
public:
    Tank(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    bool canMoveTo(const std::shared_ptr<MapZone>& zone) override;

protected:
    void getDrawingPoints(const KestRect& rect, QPointF& badge, QPointF& selection, const QFont& font,
                          const QPaintDevice* device) const override;
};
