#pragma once
// An aircraft carrier: two fighter slots, not compacted, and the promise of a
// destination its fighters may count on.
//
// A fighter aboard stays an ordinary piece (in its zone and in the game's
// list), standing on its slot's landing spot with the carrier's facing; slot
// i holds fighter f exactly when f's myCarrier is this carrier and its
// slotOnCarrier is i. While the power on turn has planes in the air its
// carriers are landing places, so their moves are held to what keeps those
// planes able to land.
#include "pieces/SeaUnit.h"

#include <array>

class Fighter;

class Carrier : public SeaUnit {
public:
    Carrier(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty);

    // The class part: the promised zone's ID, then "~" and the zone passed
    // through when there is one.
    void readExtra(std::optional<QStringView> extra) override;
    // The promise is written only during Combat Movement.
    void appendRecord(std::string& text) const override;
    // Its fighters follow it to their landing spots and take its facing.
    void placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                    const std::shared_ptr<Unit>& other) override;
    // Its fighters keep their deck spots beside its fractions.
    void restAt(const QPointF& fractions) override;
    // A carrier of the power on turn sunk in its own battle takes the other
    // powers' fighters down with it; every other fighter aboard is set loose.
    void destroySelf() override;
    void rollTurn() override;
    // Its fighters are drawn over it, except into the map picture (where
    // they are pieces of their own) and on the battle board.
    void drawSelf(QPainter& g, bool alt) override;
    using SeaUnit::drawSelf;
    // Hides its fighters with it.
    void erase() override;
    bool canMoveTo(const std::shared_ptr<MapZone>& zone) override;
    // Every fighter aboard spends a move with each leg; the move's end keeps
    // or drops the promise, or renews the catalogue outside Combat Movement.
    void moveToZone(const std::shared_ptr<MapZone>& zone, const QPointF& point,
                    const std::shared_ptr<Unit>& other) override;

    // Where a fighter in the slot stands, in map pixels; slot 0 is ahead.
    QPointF getLandingSpot(int slot) const;
    // The same spot as fractions of the map, as every copy keeps it: the
    // carrier's fractions and the deck of the full-size map, whatever this
    // copy's scale. None without a map to know the full size from.
    std::optional<QPointF> deckFractions(int slot) const;
    bool hasPlanes() const { return cargo[0] || cargo[1]; }
    bool hasOpenSlot() const { return !cargo[0] || !cargo[1]; }
    // Whether a fighter dropped at this map point lands here; if so the point
    // becomes the landing spot of the slot it will take. A drop near a taken
    // slot goes to the free one; a full carrier takes no fighter.
    bool planeCanLandHere(QPointF& point) const;
    // The slot a fighter dropped at these fractions of the map takes: the
    // free slot whose deck spot is nearer (on the full-size map, the same on
    // every copy), or -1 when both are taken.
    int slotForDrop(const QPointF& fractions) const;
    // Puts the fighters aboard right after the carrier in the drawing order.
    void adjustCargoLayering();

    // The zones it may end its move in, for the catalogue of Non-Combat
    // Movement: its own zone first, then by one legal leg and, with two
    // moves left, by two. Call with no zone.
    void findPossibleDestinations(const std::shared_ptr<MapZone>& zone = nullptr, int movesLeft = -1);
    // A tentative move for the landing counts: only zone references and the
    // moves of its own fighters change. With a zone, the carrier and every
    // fighter aboard go there, its own fighters paying 1 or 2 moves, or while
    // it is the unit being moved the legs of its path and the one tested
    // (restore: paying them back). With none, it swaps zones with its promise, or else
    // with validDests[destIndex], taking only other powers' fighters along;
    // a second swap undoes the first.
    void tempMove(const std::shared_ptr<MapZone>& zone, bool restore);
    // Whether, without its promise, some plane would be left without a
    // landing place; the promise then stands.
    bool cantCancelPromise();

    // Puts a carrier and its fighters back exactly as they were when made,
    // however the scope is left.
    class Snapshot {
    public:
        explicit Snapshot(Carrier& carrier);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        Carrier& carrier;
        std::weak_ptr<MapZone> zone, promisedDest;
        QVector<std::weak_ptr<MapZone>> validDests;
        int destIndex;
        struct Seat {
            std::shared_ptr<Fighter> fighter;
            std::weak_ptr<MapZone> zone;
            int movesUsed = 0;
        };
        std::array<Seat, 2> seats;
    };

    int availableSlots = 0; // scratch of the landing-match search
    std::array<std::shared_ptr<Fighter>, 2> cargo;
    QVector<std::weak_ptr<MapZone>> validDests;
    int destIndex = 0;
    std::weak_ptr<MapZone> promisedDest;
    std::weak_ptr<MapZone> thruZone;

private:
    // Whether the carrier may pass through the zone to validDests[j] with its
    // own fighters taking off there, as well as the best plan allows.
    bool canBringCargoAlong(const std::shared_ptr<MapZone>& zone, int j);
};
