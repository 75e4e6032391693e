#pragma once
// Infantry: the one land unit that shares a transport. A transport takes two
// infantry; two of one power aboard are one stack of 2 in slot 0, and slot 1
// holds an infantry of another power (or, while a pair unloads one at a time,
// the half that stays aboard).
#include "pieces/LandUnit.h"

class Infantry : public LandUnit {
public:
    Infantry(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // A second infantry aboard one transport finds it two units back.
    void readExtra(std::optional<QStringView> extra) override;
    // Two infantry of one power aboard one transport are written as a pair.
    void appendRecord(std::string& text) const override;

protected:
    // Room for the units selected, two infantry to a transport.
    bool fitsOnTransport(const Transport& transport) const override;
    // A single infantry joins a like one aboard as a pair, or takes the free
    // slot; a pair boards as any grounded unit does.
    void boardTransport(const std::shared_ptr<Transport>& transport) override;
    void getDrawingPoints(const KestRect& rect, QPointF& badge, QPointF& selection, const QFont& font,
                          const QPaintDevice* device) const override;
};
