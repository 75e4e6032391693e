#pragma once
// A fighter: flies like every plane, may ride a carrier in one of its two
// slots, and may land on a carrier as well as on friendly ground.
//
// Aboard, it stays an ordinary piece in its carrier's zone, standing on its
// slot's landing spot with the carrier's facing, listed right after its
// carrier in the game's drawing order.
#include "pieces/AirUnit.h"

#include <vector>

class Carrier;

class Fighter : public AirUnit {
public:
    Fighter(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // A class part is the slot on the carrier made just before it (or two
    // before, when the other fighter aboard came first).
    void readExtra(std::optional<QStringView> extra) override;
    // Appends "~~" and the slot only while aboard.
    void appendRecord(std::string& text) const override;
    // Placed anywhere but its landing spot it leaves its carrier; placed with
    // a carrier as the other unit it lands on it.
    void placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                    const std::shared_ptr<Unit>& other) override;
    void calculateLocation() override;
    // In flight it never shows a carrier's up or down picture.
    int facingAfterLeg(int from, const QPointF& delta) const override;
    // A fighter that landed on a carrier stands on its deck instead.
    void restAt(const QPointF& fractions) override;
    // Aboard, not in the phases that buy and place: a click reaches the carrier.
    bool selectable() const override;
    void moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                    const std::shared_ptr<Unit>& other) override;
    // Aboard, it first leaves its slot.
    void destroySelf() override;
    // Letting go of another power's stranded fighter offers the next one.
    void setSelectedStatus(bool selected, bool notify) override;
    // Friendly ground, or a place on a carrier as good as the carriers' plan.
    bool couldLandFrom(const std::shared_ptr<MapZone>& zone) override;

    // Whether the fighter can fly from where it stands to the zone. Only the
    // power on turn's fighters fly; movesLeft -1 is the first call.
    virtual bool canGetTo(const std::shared_ptr<MapZone>& zone, long long movesLeft = -1, long long neutralCost = 0);
    // canGetTo(z, -1, 0) for every zone z at once.
    std::vector<char> zonesInReach(const FlightSearch::ZoneGraph& graph);
    // Whether it needs a carrier to land: the power on turn's fighter that
    // cannot reach friendly ground, any other power's fighter aboard one.
    virtual bool requiresCarrierLanding();
    bool requiresCarrierLanding(const FlightSearch::ZoneGraph& graph);
    // An adjacent island its side holds.
    virtual bool canEmergencyLandIn(const std::shared_ptr<MapZone>& zone) const;
    virtual void leaveCarrier();
    // Aboard, takes its slot's deck fractions as its spot (the pixels follow
    // the carrier on each copy's own map).
    void keepDeckFractions();
    // Brings the fighter right after its carrier in the drawing order; the
    // start of the aircraft layer moves one on when it did.
    virtual void adjustLayering(qsizetype& layerStart);
    // Brings the carrier, then its two fighters, together in the drawing order.
    virtual void adjustCarrierLayering();
    // A solid red silhouette while its loss is announced.
    virtual void turnRed();

    bool isAboard() const { return !myCarrier.expired(); }

    std::weak_ptr<Carrier> myCarrier;
    int slotOnCarrier = 0;
    // Work fields of the landing-match search.
    int possSite = 0;
    QVector<std::weak_ptr<Carrier>> landingMatches;

private:
    // Takes the slot the drop point is nearer to, or the free one; a full
    // carrier leaves the fighter where it was dropped.
    void landOnCarrier(const std::shared_ptr<Carrier>& carrier);
};
