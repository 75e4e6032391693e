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
    const QStringList cases[] = {
        {"0~0~0~0.1~0.1~0~0~False~~0"},
        {"0~0~0~0.1~0.1~0~0~False~~-2"},
        {"0~0~0~0.1~0.1~0~0~False~~lots"},
        {"0~0~0~0.1~0.1~0~0~False~~100000"},
        {"0~0~-1~0.1~0.1~0~0~False~~1~*"},                       // aboard nothing
        {"1~0~0~0.1~0.1~0~0~False~~1", "0~0~-1~0.1~0.1~0~0~False~~1~*"}, // a tank is no transport
        {transport, "1~0~-1~0.1~0.1~0~0~False~~2~*"},            // two tanks aboard
        {transport, "0~0~-1~0.1~0.1~0~0~False~~3~*"},            // three infantry aboard
        {transport, "0~0~-1~0.1~0.1~0~0~False~~1~*", "0~0~-1~0.1~0.1~0~0~False~~1~*"}, // a pair in two records
        {transport, "0~0~-1~0.1~0.1~0~0~False~~2~*", "0~2~-1~0.1~0.1~0~0~False~~1~*"}, // a third infantry
        {transport, "8~0~-1~0.1~0.1~0~0~False~~*", "0~2~-1~0.1~0.1~0~0~False~~1~*"},  // beside a gun
        // A load below the cargo would let another unit board over it.
        {transport, "1~0~-1~0.1~0.1~0~0~False~~1~*"},            // a tank where nothing is aboard
        {transport, "0~0~-1~0.1~0.1~0~0~False~~1~*"},            // an infantry where nothing is
        {loadOf1, "0~0~-1~0.1~0.1~0~0~False~~2~*"},              // a pair in the room of one
        {loadOf1, "0~0~-1~0.1~0.1~0~0~False~~1~*", "0~2~-1~0.1~0.1~0~0~False~~1~*"}, // an ally too
        {"8~0~-1~0.1~0.1~0~0~False~~*"},
        {"0~9~0~0.1~0.1~0~0~False"},
        {"0~0~99~0.1~0.1~0~0~False"},
        {"15~0~0~0.1~0.1~0~0~False"},
        {transport, "15~0~-1~0.1~0.1~0~0~False"},
        // A damaged "~~" would read the record without its class part: 1
        // infantry for 4, a fighter off its carrier, a complex not placed
        // this turn.
        {"0~0~0~0.1~0.1~0~0~False~4"},
        {"0~0~0~0.1~0.1~0~0~False~>4"},
        {"0~0~0~0.1~0.1~0~0~False>~4"},
        {"0~0~0~0.1~0.1~0~0~False~~"},                           // the class part lost
        {"0~0~0~0.1~0.1~0~0~False~~4~~1"},                       // a second "~~"
        {"7~4~10~0.52~0.35~1~0~False", "2~4~10~0.52~0.35~1~0~False~0"},
        {"5~0~8~0.31~0.3~3~0~False~0~False~False"},
        {"9~-1~0~0.1~0.15~-1"},
        {"9~-1~0~0.1~0.15~>-1"},
        {"9~-1~0~0.1~0.15~0~0~False~~-1"},                       // a complex's record with a unit's fields
        // Whatever follows the class part's fields is read past no more.
        {"0~0~0~0.1~0.1~0~0~False~~4~"},
        {"0~0~0~0.1~0.1~0~0~False~~4~x"},
        {"0~0~0~0.1~0.1~0~0~False~~4*"},
        {"5~0~8~0.31~0.3~3~0~False~~0~False~False~False"},
        {"7~4~10~0.52~0.35~1~0~False~~10~8~1"},
        {transport, "8~0~-1~0.1~0.1~0~0~False~~x*"},
        {"8~0~0~0.1~0.1~0~0~False~~1"},
        // A fraction in each whole number would be cut: a kind of 1.5 is a tank.
        {"1.5~0~0~0.1~0.1~0~0~False~~1"},
        {"0~0.5~0~0.1~0.1~0~0~False~~1"},
        {"0~0~0.5~0.1~0.1~0~0~False~~1"},
        {"0~0~0~0.1~0.1~1.5~0~False~~1"},
        {"0~0~0~0.1~0.1~0~0.5~False~~1"},
        {"0~0~0~0.1~0.1~0~0~False~~3.5"},
        {"7~4~10~0.52~0.35~1~0~False", "2~4~10~0.52~0.35~1~0~False~~0.5"},
        {"5~0~8~0.31~0.3~3~0~False~~1.5~False~False"},
        {"7~4~10~0.52~0.35~1~0~False~~10.5"},
        {"7~4~10~0.52~0.35~1~0~False~~10~8.5"},
        {"9~-1~0~0.1~0.15~~1.5"},
        {"9~-0.5~0~0.1~0.15~~1"},
        // Nor is it read in any other spelling, or past a blank.
        {"0~0~0~0.1~0.1~0~0~False~~3.0"},
        {"0~0~0~0.1~0.1~0~0~False~~+3"},
        {"0~0~0~0.1~0.1~0~0~False~~ 3"},
        {"0~0~0~0.1~0.1~0~0~False~~3e0"},
        {" 0~0~0~0.1~0.1~0~0~False~~3"},
        {"0~0~0~0.1~0.1~0~ 0~False~~3"},
        // A minus only where -1 is written for "none": not in a kind, an
        // owner, a facing, the moves used, a count, a slot, a load or the
        // zones a carrier moves by.
        {"-0~0~0~0.1~0.1~0~0~False~~1"},
        {"0~-0~0~0.1~0.1~0~0~False~~1"},
        {"0~0~0~0.1~0.1~-0~0~False~~1"},
        {"0~0~0~0.1~0.1~0~-1~False~~1"},
        {"0~0~0~0.1~0.1~0~0~False~~-0"},
        {"7~4~10~0.52~0.35~1~0~False", "2~4~10~0.52~0.35~1~0~False~~-0"},
        {"5~0~8~0.31~0.3~3~0~False~~-0~False~False"},
        {"7~4~10~0.52~0.35~1~0~False~~-0"},
        {"7~4~10~0.52~0.35~1~0~False~~10~-1"},
    };
    const auto complexes = [] {
        QVector<std::shared_ptr<IndustrialComplex>> each;
        for (const auto& z : BrimholtGlobals::territories) each << z->complex;
        return each;
    };
    const auto complexesBefore = complexes();
    for (const QStringList& records : cases) {
        try {
            place(records);
            ADD_FAILURE() << records.join(" / ").toStdString() << " was read";
        } catch (const ReadError& e) {
            if (qEnvironmentVariableIsSet("SHOW_READ_ERRORS")) std::cerr << records.join(" / ").toStdString() << ": " << e.what() << "\n";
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
