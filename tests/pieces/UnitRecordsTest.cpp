// Unit records: every class writes its record and reads it back alike, and a
// damaged record is refused with nothing left half-built.
#include "core/BrimholtError.h"
#include "core/UnitRecord.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Infantry.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Transport.h"
#include "pieces/PiecesFixture.h"

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

const QStringList everyClass{
    "0~0~0~0.1~0.1~0~0~False~~3",            // infantry stack
    "1~0~0~0.11~0.1~1~1~True~~2",            // tanks, casualties
    "2~1~1~0.2~0.2~0~2~False",               // fighter in the air
    "3~1~1~0.21~0.2~1~0~False~~True",        // bomber after its raid
    "4~1~8~0.3~0.3~2~0~False",               // submarine
    "5~0~8~0.31~0.3~3~0~False~~2~True~False", // transport carrying
    "0~0~-1~0.31~0.3~3~1~False~~1~*",        //   a Soviet infantry in slot 0
    "0~2~-1~0.31~0.3~3~1~False~~1~*",        //   a British one in slot 1
    "5~1~10~0.4~0.3~0~0~False~~2~False~False", // transport carrying
    "1~1~-1~0.4~0.3~0~2~False~~1~*",         //   a tank
    "5~1~10~0.41~0.3~0~0~False~~2~False~True", // transport carrying
    "8~1~-1~0.41~0.3~0~1~False~~*",          //   a gun
    "6~2~10~0.5~0.35~1~2~False~~True",       // battleship
    "7~4~10~0.52~0.35~1~0~False",            // carrier with
    "2~4~10~0.52~0.35~1~0~False~~0",         //   a fighter in slot 0
    "2~4~10~0.53~0.35~1~0~False~~1",         //   and one in slot 1
    "8~0~5~0.06~0.02~1~0~False",             // gun on land
    "9~-1~0~0.1~0.15~~-1",                   // complex placed this turn
    "9~-1~1~0.2~0.15~~2",                    // complex that has produced 2
};

class Records : public Pieces {
protected:
    // The units text of a saved game: the units in drawing order, then the
    // complexes zone by zone.
    QString unitsText() {
        QStringList lines;
        for (const auto& u : game().allUnits) lines << u->flatten();
        for (const auto& z : BrimholtGlobals::territories)
            if (z->complex) lines << z->complex->flatten(z->ID);
        return lines.join(UnitRecord::lineEnd);
    }
};

TEST_F(Records, EveryClassReadsBackAsItWasWritten) {
    place(everyClass);
    EXPECT_EQ(unitsText(), everyClass.join(UnitRecord::lineEnd));
    auto transport = unit<Transport>(6);
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->cargo[0]->owner, Powers::soviet);
    EXPECT_EQ(transport->cargo[1]->owner, Powers::britain);
    EXPECT_EQ(transport->cargo[1]->movesUsed, transport->cargo[1]->range);
    EXPECT_EQ(zone(5)->AAGun->ID, 17);
    EXPECT_TRUE(zone(0)->complex->justPlaced);
    EXPECT_EQ(zone(0)->complex->unitsThisTurn, 0);
    EXPECT_FALSE(zone(1)->complex->justPlaced);
    EXPECT_EQ(zone(1)->complex->unitsThisTurn, 2);

    // Read again from what was written: the same board.
    const QString written = unitsText();
    game().terminate(false);
    game().createUnits(written);
    EXPECT_EQ(unitsText(), written);
}

TEST_F(Records, PairSplitToUnloadOneIsWrittenAndReadAsOnePair) {
    place({"5~0~8~0.31~0.3~3~0~False~~2~False~False", "0~0~-1~0.31~0.3~3~1~False~~2~*"});
    auto transport = unit<Transport>(1);
    auto pair = std::dynamic_pointer_cast<Infantry>(transport->cargo[0]);
    auto half = pair->splitStack(1); // the unload-one action
    half->myTransport = transport;
    transport->cargo[1] = half;
    const QString written = unitsText();
    EXPECT_EQ(written, QStringList({"5~0~8~0.31~0.3~3~0~False~~2~False~False", "0~0~-1~0.31~0.3~3~1~False~~2~*"})
                           .join(UnitRecord::lineEnd));
    game().terminate(false);
    game().createUnits(written);
    transport = unit<Transport>(1);
    EXPECT_EQ(std::dynamic_pointer_cast<Infantry>(transport->cargo[0])->count, 2);
    EXPECT_EQ(transport->cargo[1], nullptr);
}

TEST_F(Records, DamagedRecordsAreRefusedAndLeaveNothingBehind) {
    const QString transport = "5~0~8~0.31~0.3~3~0~False~~0~False~False";
    const QString loadOf1 = "5~0~8~0.31~0.3~3~0~False~~1~False~False";
    const QString loadOf2 = "5~0~8~0.31~0.3~3~0~False~~2~False~False";
    const struct {
        QStringList records;
        const char* reason; // a part of the refusal
    } cases[] = {
        {{"0~0~0~0.1~0.1~0~0~False~~0"},
         "A unit record gives a stack of fewer than one unit."},
        {{"0~0~0~0.1~0.1~0~0~False~~-2"},
         "A unit record holds \"-2\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0~False~~lots"},
         "A unit record holds \"lots\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0~False~~100000"},
         "A unit record gives a stack of more units than a game can hold."},
        {{"0~0~-1~0.1~0.1~0~0~False~~1~*"},                       // aboard nothing
         "A unit record puts a unit aboard, but no transport comes before it."},
        {{"1~0~0~0.1~0.1~0~0~False~~1", "0~0~-1~0.1~0.1~0~0~False~~1~*"}, // a tank is no transport
         "A unit record puts a unit aboard, but no transport comes before it."},
        {{transport, "1~0~-1~0.1~0.1~0~0~False~~2~*"},            // two tanks aboard
         "A unit record puts more units aboard a transport than it can carry."},
        {{transport, "0~0~-1~0.1~0.1~0~0~False~~3~*"},            // three infantry aboard
         "A unit record puts more units aboard a transport than it can carry."},
        {{loadOf2, "0~0~-1~0.1~0.1~0~0~False~~1~*", "0~0~-1~0.1~0.1~0~0~False~~1~*"}, // a pair in two records
         "A unit record puts a second infantry aboard a transport that has no room for it."},
        {{loadOf2, "0~0~-1~0.1~0.1~0~0~False~~2~*", "0~2~-1~0.1~0.1~0~0~False~~1~*"}, // a third infantry
         "A unit record puts a second infantry aboard a transport that has no room for it."},
        {{loadOf2, "8~0~-1~0.1~0.1~0~0~False~~*", "0~2~-1~0.1~0.1~0~0~False~~1~*"},  // beside a gun
         "A unit record puts a second infantry aboard a transport that has no room for it."},
        // A load below the cargo would let another unit board over it.
        {{transport, "1~0~-1~0.1~0.1~0~0~False~~1~*"},            // a tank where nothing is aboard
         "A unit record puts more aboard a transport than its load allows."},
        {{transport, "0~0~-1~0.1~0.1~0~0~False~~1~*"},            // an infantry where nothing is
         "A unit record puts more aboard a transport than its load allows."},
        {{loadOf1, "0~0~-1~0.1~0.1~0~0~False~~2~*"},              // a pair in the room of one
         "A unit record puts more aboard a transport than its load allows."},
        {{loadOf1, "0~0~-1~0.1~0.1~0~0~False~~1~*", "0~2~-1~0.1~0.1~0~0~False~~1~*"}, // an ally too
         "A unit record puts more aboard a transport than its load allows."},
        {{"8~0~-1~0.1~0.1~0~0~False~~*"},
         "A unit record puts a unit aboard, but no transport comes before it."},
        {{"0~9~0~0.1~0.1~0~0~False"},
         "A unit record gives a unit to a power that does not play."},
        {{"0~0~99~0.1~0.1~0~0~False"},
         "Zone 99 is not on the map."},
        {{"15~0~0~0.1~0.1~0~0~False"},
         "A unit record gives a kind of unit that does not exist."},
        {{transport, "15~0~-1~0.1~0.1~0~0~False"},
         "A unit record gives a kind of unit that does not exist."},
        // A damaged "~~" would read the record without its class part: 1
        // infantry for 4, a fighter off its carrier, a complex not placed
        // this turn.
        {{"0~0~0~0.1~0.1~0~0~False~4"},
         "A unit record has 9 fields where 8 belong; its class part follows \"~~\"."},
        {{"0~0~0~0.1~0.1~0~0~False~>4"},
         "A unit record has 9 fields where 8 belong; its class part follows \"~~\"."},
        {{"0~0~0~0.1~0.1~0~0~False>~4"},
         "A unit record has 9 fields where 8 belong; its class part follows \"~~\"."},
        {{"0~0~0~0.1~0.1~0~0~False~~"},                           // the class part lost
         "A unit record has \"~~\" and no class part after it."},
        {{"0~0~0~0.1~0.1~0~0~False~~4~~1"},                       // a second "~~"
         "A unit record holds a second \"~~\"; only its class part starts with one."},
        {{"7~4~10~0.52~0.35~1~0~False", "2~4~10~0.52~0.35~1~0~False~0"},
         "A unit record has 9 fields where 8 belong; its class part follows \"~~\"."},
        {{"5~0~8~0.31~0.3~3~0~False~0~False~False"},
         "A unit record has 11 fields where 8 belong; its class part follows \"~~\"."},
        {{"9~-1~0~0.1~0.15~-1"},
         "A unit record has 6 fields where 5 belong; its class part follows \"~~\"."},
        {{"9~-1~0~0.1~0.15~>-1"},
         "A unit record has 6 fields where 5 belong; its class part follows \"~~\"."},
        {{"9~-1~0~0.1~0.15~0~0~False~~-1"},                       // a complex's record with a unit's fields
         "A unit record has 8 fields where 5 belong; its class part follows \"~~\"."},
        // A class part where the class writes none is no part to pass over.
        {{"4~1~8~0.3~0.3~2~0~False~~7"}, "A unit record holds a class part where its kind of unit has none."},
        {{"4~1~8~0.3~0.3~2~0~False~~False"}, "A unit record holds a class part where its kind of unit has none."},
        // Whatever follows the class part's fields is read past no more.
        {{"0~0~0~0.1~0.1~0~0~False~~4~"},
         "A unit record of a stack holds \"~\" after its count, where only \"~*\" for a stack aboard belongs."},
        {{"0~0~0~0.1~0.1~0~0~False~~4~x"},
         "A unit record of a stack holds \"~x\" after its count, where only \"~*\" for a stack aboard belongs."},
        {{"0~0~0~0.1~0.1~0~0~False~~4*"},
         "A unit record holds \"4*\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"5~0~8~0.31~0.3~3~0~False~~0~False~False~False"},
         "A unit record gives a transport more than its load and two flags."},
        {{"7~4~10~0.52~0.35~1~0~False~~10~8~1"},
         "A unit record gives a carrier more than two zones to move by."},
        {{transport, "8~0~-1~0.1~0.1~0~0~False~~x*"},
         "A unit record of an anti-aircraft gun holds a class part other than \"*\" for a gun aboard."},
        {{"8~0~0~0.1~0.1~0~0~False~~1"},
         "A unit record of an anti-aircraft gun holds a class part other than \"*\" for a gun aboard."},
        // A fraction in each whole number would be cut: a kind of 1.5 is a tank.
        {{"1.5~0~0~0.1~0.1~0~0~False~~1"},
         "A unit record holds \"1.5\" where the kind of unit belongs, which is a whole number of 0 or more."},
        {{"0~0.5~0~0.1~0.1~0~0~False~~1"},
         "A unit record holds \"0.5\" where the owner belongs, which is a whole number of 0 or more."},
        {{"0~0~0.5~0.1~0.1~0~0~False~~1"},
         "A unit record holds \"0.5\" where the zone belongs, which is a whole number."},
        {{"0~0~0~0.1~0.1~1.5~0~False~~1"},
         "A unit record holds \"1.5\" where the facing belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0.5~False~~1"},
         "A unit record holds \"0.5\" where the number of moves used belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0~False~~3.5"},
         "A unit record holds \"3.5\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"7~4~10~0.52~0.35~1~0~False", "2~4~10~0.52~0.35~1~0~False~~0.5"},
         "A unit record holds \"0.5\" where the place of a fighter on its carrier belongs, which is a whole number of 0 or more."},
        {{"5~0~8~0.31~0.3~3~0~False~~1.5~False~False"},
         "A unit record holds \"1.5\" where the load of a transport belongs, which is a whole number of 0 or more."},
        {{"7~4~10~0.52~0.35~1~0~False~~10.5"},
         "A unit record holds \"10.5\" where the zone a carrier is bound for belongs, which is a whole number of 0 or more."},
        {{"7~4~10~0.52~0.35~1~0~False~~10~8.5"},
         "A unit record holds \"8.5\" where the zone a carrier passes through belongs, which is a whole number of 0 or more."},
        {{"9~-1~0~0.1~0.15~~1.5"},
         "A unit record holds \"1.5\" where the number of units placed at an industrial complex belongs, which is a whole number."},
        {{"9~-0.5~0~0.1~0.15~~1"},
         "A unit record holds \"-0.5\" where the owner of an industrial complex belongs, which is a whole number."},
        // Nor is it read in any other spelling, or past a blank.
        {{"0~0~0~0.1~0.1~0~0~False~~3.0"},
         "A unit record holds \"3.0\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0~False~~+3"},
         "A unit record holds \"+3\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0~False~~ 3"},
         "A unit record holds \" 3\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0~False~~3e0"},
         "A unit record holds \"3e0\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{" 0~0~0~0.1~0.1~0~0~False~~3"},
         "A unit record holds \" 0\" where the kind of unit belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~ 0~False~~3"},
         "A unit record holds \" 0\" where the number of moves used belongs, which is a whole number of 0 or more."},
        // A minus only where -1 is written for "none": not in a kind, an
        // owner, a facing, the moves used, a count, a slot, a load or the
        // zones a carrier moves by.
        {{"-0~0~0~0.1~0.1~0~0~False~~1"},
         "A unit record holds \"-0\" where the kind of unit belongs, which is a whole number of 0 or more."},
        {{"0~-0~0~0.1~0.1~0~0~False~~1"},
         "A unit record holds \"-0\" where the owner belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~-0~0~False~~1"},
         "A unit record holds \"-0\" where the facing belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~-1~False~~1"},
         "A unit record holds \"-1\" where the number of moves used belongs, which is a whole number of 0 or more."},
        {{"0~0~0~0.1~0.1~0~0~False~~-0"},
         "A unit record holds \"-0\" where the number of units in a stack belongs, which is a whole number of 0 or more."},
        {{"7~4~10~0.52~0.35~1~0~False", "2~4~10~0.52~0.35~1~0~False~~-0"},
         "A unit record holds \"-0\" where the place of a fighter on its carrier belongs, which is a whole number of 0 or more."},
        {{"5~0~8~0.31~0.3~3~0~False~~-0~False~False"},
         "A unit record holds \"-0\" where the load of a transport belongs, which is a whole number of 0 or more."},
        {{"7~4~10~0.52~0.35~1~0~False~~-0"},
         "A unit record holds \"-0\" where the zone a carrier is bound for belongs, which is a whole number of 0 or more."},
        {{"7~4~10~0.52~0.35~1~0~False~~10~-1"},
         "A unit record holds \"-1\" where the zone a carrier passes through belongs, which is a whole number of 0 or more."},

    };
    const auto complexes = [] {
        QVector<std::shared_ptr<IndustrialComplex>> each;
        for (const auto& z : BrimholtGlobals::territories) each << z->complex;
        return each;
    };
    const auto complexesBefore = complexes();
    for (const auto& [records, reason] : cases) {
        try {
            place(records);
            ADD_FAILURE() << records.join(" / ").toStdString() << " was read";
        } catch (const ReadError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos)
                << records.join(" / ").toStdString() << " was refused as: " << e.what();
        }
        EXPECT_TRUE(game().allUnits.isEmpty()) << records.join(" / ").toStdString();
        EXPECT_TRUE(zone(0)->occupants.isEmpty());
        EXPECT_EQ(game().lastUnitID, 0);
        EXPECT_EQ(complexes(), complexesBefore) << records.join(" / ").toStdString();
    }
    // The same records undamaged read.
    for (const QStringList& records :
         {QStringList{"0~0~0~0.1~0.1~0~0~False~~4"}, QStringList{"9~-1~0~0.1~0.15~~-1"},
          QStringList{"7~4~10~0.52~0.35~1~0~False~~10~8", "2~4~10~0.52~0.35~1~0~False~~0"},
          QStringList{"5~0~8~0.31~0.3~3~0~False~~2~False~False", "8~0~-1~0.1~0.1~0~0~False~~*"}}) {
        EXPECT_NO_THROW(place(records)) << records.join(" / ").toStdString();
        game().terminate(false);
        for (const auto& z : BrimholtGlobals::territories) z->initialize();
    }
}

} // namespace
