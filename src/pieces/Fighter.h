#pragma once
// A fighter: flies, and may ride a carrier in one of its two slots.
#include "pieces/AirUnit.h"

class Carrier;

class Fighter : public AirUnit {
public:
    Fighter(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // A class part is the slot on the carrier made just before it (or two
    // before, when the other fighter aboard came first).
    void readExtra(const std::optional<QString>& extra) override;
    // Appends "~~" and the slot only while aboard.
    QString flatten() const override;
    // Aboard, it first leaves its slot.
    void destroySelf() override;

    bool isAboard() const { return !myCarrier.expired(); }

    std::weak_ptr<Carrier> myCarrier;
    int slotOnCarrier = 0;
    // Work fields of the landing-match search.
    int possSite = 0;
    QVector<std::weak_ptr<Carrier>> landingMatches;
};
