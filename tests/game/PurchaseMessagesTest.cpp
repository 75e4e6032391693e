/*
 * Checks the message bodies that carry one power's purchases to the other copies of a game:
 * purchase and return records, splitting one new-unit entry, and placing an entry on the map.
 * Records are built with buying, returning or of. Bodies are read back with decode and applied, or
 * handed to Purchases::receivePlacement. The tests then compare cash, new-unit entries and zone
 * occupants. The fixture sets up a 1000 by 500 map picture, two placed pieces, and power 0 on turn
 * with 30 cash. The picture is global, so TearDown clears it again.
 */
#include "core/BrimholtError.h"
#include "game/PlacementRecord.h"
#include "game/PurchaseRecord.h"
#include "game/Purchases.h"
#include "game/SplitRecord.h"
#include "pieces/GamePiece.h"
#include "pieces/LandUnit.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
class PurchaseMessages : public World {
protected:
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::map = QImage(1000, 500, QImage::Format_ARGB32_Premultiplied);
        place({"9~-1~0~0.1~0.1", "9~-1~5~0.5~0.5"});
        setTurn(0);
        // 30 covers every buy below; in the refusal test the buys at 3, 3 and 12 leave exactly 12.
        us().cashOnHand = 30;
    }
    void TearDown() override {
        BrimholtGlobals::map = QImage();
        World::TearDown();
    }
    CountryObj& us() { return *power(0); }
    // What a refused body must leave as it was.
    QString stateText() {
        // Cash, the last unit id and zone 5's occupant count come first, then each new-unit entry
        // as type x count, so any change a refused body makes shows up as a different string.
        QStringList s{QString::number(us().cashOnHand), QString::number(game().lastUnitID),
                      QString::number(zone(5)->occupants.size())};
        for (const auto& p : us().newUnits) {
            // Only land stacks carry a count; any other piece is counted as one.
            const auto stack = std::dynamic_pointer_cast<LandUnit>(p);
            s << QStringLiteral("%1x%2").arg(p->type).arg(stack ? stack->count : 1);
        }
        return s.join(QLatin1Char(' '));
    }
};
} // namespace

TEST_F(PurchaseMessages, BodiesAsTheyTravel) {
    // A purchase body is kind, price and True for a buy; the tank's base price is 5.
    EXPECT_EQ(PurchaseRecord::buying(UnitTypes::tank, game()).encode(), "1,5,True");
    us().advances = {Weaps::industrialTechnology};
    // Entry 0 is bought at 2, the price with industrial technology, so the return body carries
    // entry 0, that price and False.
    us().buyUnit(UnitTypes::infantry, 2);
    EXPECT_EQ(PurchaseRecord::returning(0, game()).encode(), "0,2,False");
    // A split body is only the index of the entry to split.
    EXPECT_EQ(SplitRecord{3}.encode(), "3");
    // A placement body is the entry, the two zone numbers in the order passed, then the point as
    // fractions of the map size: 250/1000 and 125/500 both give 0.25.
    const auto rec = PlacementRecord::of(0, zone(8), zone(5), QPointF(250, 125), QSizeF(1000, 500));
    EXPECT_EQ(rec.encode(), "0,8,5,0.25,0.25");
}

TEST_F(PurchaseMessages, AReceivedPurchaseAndReturnChangeWhatTheSenderChanged) {
    // Kind 2 is a fighter at 12, so cash falls from 30 to 18; returning entry 0 at 12 brings it
    // back to 30.
    PurchaseRecord::decode("2,12,True", game()).apply(game());
    ASSERT_EQ(us().newUnits.size(), 1);
    EXPECT_EQ(us().newUnits[0]->type, UnitTypes::fighter);
    EXPECT_EQ(us().cashOnHand, 18);
    PurchaseRecord::decode("0,12,False", game()).apply(game());
    EXPECT_TRUE(us().newUnits.isEmpty());
    EXPECT_EQ(us().cashOnHand, 30);
}

TEST_F(PurchaseMessages, ASplitAndAPlacementReplayOnTheSameEntries) {
    // Three infantry buys collect in one entry, since a single split leaves exactly two entries.
    for (int i = 0; i < 3; ++i) us().buyUnit(UnitTypes::infantry, 3);
    game().turnPhase = Phases::placeNewUnits;
    // Splitting entry 0 moves one piece into a new entry appended at index 1.
    SplitRecord::decode("0", game()).apply(game());
    ASSERT_EQ(us().newUnits.size(), 2);
    const auto single = us().newUnits[1];
    // decode resolves the entry index to the very piece that the split appended.
    EXPECT_EQ(PlacementRecord::decode("1,5,5,0.2,0.4", game()).piece(game()), single);
    Purchases::receivePlacement(game(), nullptr, "1,5,5,0.2,0.4");
    EXPECT_EQ(zone(5)->occupants.size(), 1);
    // The piece is centred at 0.2 × 1000 and 0.4 × 500, both 200.
    EXPECT_EQ(single->area.midPoint(), QPoint(200, 200)) << "the fractions of this machine's map picture";
    // The placed entry leaves the list, and only the remaining stack is left.
    EXPECT_EQ(us().newUnits.size(), 1);
}

TEST_F(PurchaseMessages, DamagedBodiesAreRefusedWithNothingChanged) {
    us().buyUnit(UnitTypes::infantry, 3);
    us().buyUnit(UnitTypes::infantry, 3);
    // Entry 0 is a stack of two infantry and entry 1 a fighter at 12, which the cases below refer
    // to.
    us().buyUnit(UnitTypes::fighter, 12); // cash 12 left
    struct Case {
        int phase;
        int kind; // 0 purchase, 1 split, 2 placement
        const char* body;
    };
    const int buy = Phases::purchaseUnits, put = Phases::placeNewUnits;
    // Each row has one fault in the phase it names; the last rows of each kind hold well-formed
    // bodies that fail only because of the phase.
    const Case cases[] = {
        {buy, 0, ""},
        {buy, 0, "1,5"},
        {buy, 0, "1,5,True,"},
        {buy, 0, "1,5,true"},
        {buy, 0, "1,4,True"},   // not the game's price
        {buy, 0, "10,15,True"}, // no such kind
        {buy, 0, "-1,3,True"},
        {buy, 0, " 1,5,True"},
        {buy, 0, "6,24,True"}, // more than the cash
        {buy, 0, "1,0,False"}, // entry 1 is a fighter at 12
        {buy, 0, "3,3,False"}, // no entry 3
        {buy, 0, "99999999999,3,False"},
        {put, 0, "0,3,True"}, // outside the purchase phase
        {put, 1, ""},
        {put, 1, "+0"},
        {put, 1, "0,0"},
        {put, 1, "1"}, // a fighter
        {put, 1, "7"},
        {buy, 1, "0"}, // outside the placement phase
        {put, 2, "0,5,5,0.2"},
        {put, 2, "0,5,5,0.2,0.4,1"},
        {put, 2, "3,5,5,0.2,0.4"},   // no entry 3
        {put, 2, "0,99,5,0.2,0.4"},  // no zone 99
        {put, 2, "0,5,99,0.2,0.4"},
        {put, 2, "0,8,0,0.2,0.4"},   // infantry at sea
        {put, 2, "0,11,11,0.2,0.4"}, // German land
        {put, 2, "0,6,6,0.2,0.4"},   // no complex
        {put, 2, "0,5,0,0.2,0.4"},   // not the complex that builds it
        {put, 2, "0,5,5,nan,0.4"},
        {put, 2, "0,5,5,inf,0.4"},
        {put, 2, "0,5,5,0.2,1.5"},
        {put, 2, "0,5,5,-0.1,0.4"},
        {put, 2, "0,5,5,0.2,x"},
        {buy, 2, "0,5,5,0.2,0.4"}, // outside the placement phase
    };
    // The snapshot is taken once, so a change left by one case also fails every later comparison.
    const QString before = stateText();
    for (const Case& c : cases) {
        game().turnPhase = c.phase;
        const QByteArray body(c.body);
        switch (c.kind) {
        // Only decode runs here, so any state change would come from decoding alone.
        case 0: EXPECT_THROW(PurchaseRecord::decode(body, game()), ReadError) << c.body; break;
        case 1: EXPECT_THROW(SplitRecord::decode(body, game()), ReadError) << c.body; break;
        default: EXPECT_THROW(PlacementRecord::decode(body, game()), ReadError) << c.body; break;
        }
        EXPECT_EQ(stateText(), before) << c.body;
    }
    game().turnPhase = buy;
    // The tank body passes at cash 12 because it costs 5.
    EXPECT_NO_THROW(PurchaseRecord::decode("1,5,True", game())) << "the table's bodies fail for their fault alone";
    // Returning the fighter entry succeeds when the body carries the fighter's own price.
    EXPECT_NO_THROW(PurchaseRecord::decode("1,12,False", game()));
    game().turnPhase = put;
    // Entry 0 holds two infantry and can be split, unlike entry 1, the single fighter.
    EXPECT_NO_THROW(SplitRecord::decode("0", game()));
    EXPECT_NO_THROW(PlacementRecord::decode("0,5,5,0.2,0.4", game()));
}

TEST_F(PurchaseMessages, CashNeverGoesBelowZeroThroughAPurchase) {
    us().cashOnHand = 5;
    // allowed weighs price against cash: 5 against 5 passes, 4 fails, and decode refuses the same
    // body without touching cash.
    EXPECT_TRUE(PurchaseRecord::buying(UnitTypes::tank, game()).allowed(game()));
    us().cashOnHand = 4;
    EXPECT_FALSE(PurchaseRecord::buying(UnitTypes::tank, game()).allowed(game()));
    EXPECT_THROW(PurchaseRecord::decode("1,5,True", game()), ReadError);
    EXPECT_EQ(us().cashOnHand, 4);
}

TEST_F(PurchaseMessages, AReplayedPlacementStandsOnTheSendersPixel) {
    // The fractions travel with six figures: read back by plain truncation a
    // third of the columns and half the rows of the small map came out one
    // pixel short on the other copies.
    const QSizeF small(960, 396);
    // Every column of a 960-wide map, with rows cycling through 0 to 395, must come back to its
    // own pixel after the fractions pass through the encoded text.
    for (int x = 0; x < 960; ++x) {
        const auto rec = PlacementRecord::of(0, zone(5), zone(5), QPointF(x, x % 396), small);
        const QList<QByteArray> f = rec.encode().split(',');
        const QPointF sent(f[3].toDouble(), f[4].toDouble());
        ASSERT_EQ(GamePiece::mapPointOf(sent, small), QPointF(x, x % 396)) << x;
    }
    // The local picture now has the sender's size, so received fractions map back to the sender's
    // pixel.
    BrimholtGlobals::map = QImage(960, 396, QImage::Format_ARGB32_Premultiplied);
    us().buyUnit(UnitTypes::tank, 5);
    game().turnPhase = Phases::placeNewUnits;
    const auto tank = us().newUnits[0];
    const QByteArray body = PlacementRecord::of(0, zone(5), zone(5), QPointF(2, 1), small).encode();
    Purchases::receivePlacement(game(), nullptr, body);
    EXPECT_EQ(tank->area.midPoint(), QPointF(2, 1));
}

TEST_F(PurchaseMessages, APlacementOnAnyCopyDropsWhatNoLongerFitsAnywhere) {
    // Karelia's complex builds three a turn, and it is the only one.
    zone(0)->complex.reset();
    // The three infantry fill one entry and the tank another.
    for (int i = 0; i < 3; ++i) us().buyUnit(UnitTypes::infantry, 3);
    us().buyUnit(UnitTypes::tank, 5);
    game().turnPhase = Phases::placeNewUnits;
    ASSERT_EQ(us().newUnits.size(), 2);
    // Only entry 0, the three infantry, is placed in zone 5; the tank entry must go with it.
    Purchases::receivePlacement(game(), nullptr, "0,5,5,0.2,0.4");
    EXPECT_TRUE(us().newUnits.isEmpty()) << "the tank fits nowhere now, on this copy as on the sender's";
}
