#include "core/BrimholtError.h"
#include "core/UnitRecord.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Infantry.h"
#include "pieces/Transport.h"
#include "support/WorldFixture.h"

#include <QLocale>
#include <bit>
#include <cmath>
#include <vector>

using namespace WorldFixture;

namespace {
// What a saved game's units block holds for the board: every listed unit's
// record, in list order.
QStringList written(const GameInstance& game) {
    QStringList lines;
    for (const auto& unit : game.allUnits) lines << unit->flatten().split(QChar(13));
    return lines;
}
} // namespace

TEST_F(World, RecordsReadBackAsWritten) {
    const QStringList records{
        "0~1~11~0.5~0.25~1~0~False~~3",
        "1~3~9~0.1~0.2~0~2~True~~1",
        "5~2~10~0.3~0.3~2~1~False~~2~False~True",
        "0~2~-1~0.3~0.3~0~1~False~~1~*",
        "0~4~-1~0.3~0.3~0~1~False~~1~*",
        "7~4~8~0.4~0.4~3~0~False",
        "2~4~8~0.41~0.4~3~0~False~~1",
        "2~4~8~0.42~0.4~3~0~False~~0",
        "3~1~1~0.6~0.6~1~3~False~~True",
        "6~1~8~0.7~0.7~0~0~False~~False",
        "4~3~10~0.8~0.8~1~0~False",
        "8~0~5~0.9~0.9~0~0~False",
    };
    place(records);
    EXPECT_EQ(game().lastUnitID, 12);
    EXPECT_EQ(written(game()), records);
}

TEST_F(World, BlankLinesMakeNoPieces) {
    game().createUnits(QStringLiteral("0~0~0~0~0~0~0~False~~1\r\r4~0~8~0~0~0~0~False\r"));
    EXPECT_EQ(game().allUnits.size(), 2);
    EXPECT_EQ(game().lastUnitID, 2);
}

TEST_F(World, CargoOfTwoPowersFillsBothSlots) {
    place({"5~2~10~0.3~0.3~0~0~False~~2~False~False", "0~2~-1~0~0~0~0~False~~1~*", "0~4~-1~0~0~0~0~False~~1~*"});
    ASSERT_EQ(game().allUnits.size(), 1);
    auto transport = std::dynamic_pointer_cast<Transport>(game().allUnits[0]);
    ASSERT_TRUE(transport->cargo[0] && transport->cargo[1]);
    EXPECT_EQ(transport->cargo[0]->owner, 2);
    EXPECT_EQ(transport->cargo[1]->owner, 4);
    for (const auto& cargo : transport->cargo) {
        EXPECT_EQ(cargo->zone.lock(), nullptr);
        EXPECT_EQ(cargo->movesUsed, cargo->range) << "no moves of its own aboard";
        EXPECT_EQ(cargo->myTransport.lock(), transport);
    }
    EXPECT_EQ(zone(10)->occupants.size(), 1);
    EXPECT_EQ(game().getUnit(2), nullptr);
}

TEST_F(World, SplitPairAboardIsWrittenAsOneStackOfTwo) {
    place({"5~2~10~0.3~0.3~0~0~False~~2~False~False", "0~2~-1~0~0~0~0~False~~1~*"});
    auto transport = std::dynamic_pointer_cast<Transport>(game().allUnits[0]);
    auto half = BrimholtGlobals::instantiateUnit(UnitTypes::infantry, 2);
    auto other = std::static_pointer_cast<Infantry>(half);
    other->myTransport = transport;
    transport->cargo[1] = other;
    const QStringList lines = written(game());
    EXPECT_EQ(lines, (QStringList{"5~2~10~0.3~0.3~0~0~False~~2~False~False", "0~2~-1~0~0~0~1~False~~2~*"}));
    game().terminate(false);
    place(lines);
    transport = std::dynamic_pointer_cast<Transport>(game().allUnits[0]);
    ASSERT_TRUE(transport->cargo[0]);
    EXPECT_EQ(std::static_pointer_cast<Infantry>(transport->cargo[0])->count, 2);
    EXPECT_EQ(transport->cargo[1], nullptr);
}

TEST_F(World, FightersTakeTheSlotTheirRecordNames) {
    place({"7~4~8~0~0~0~0~False", "2~4~8~0~0~0~0~False~~1", "2~4~8~0~0~0~0~False~~0"});
    auto carrier = std::dynamic_pointer_cast<Carrier>(game().allUnits[0]);
    auto first = std::dynamic_pointer_cast<Fighter>(game().allUnits[1]);
    auto second = std::dynamic_pointer_cast<Fighter>(game().allUnits[2]);
    EXPECT_EQ(carrier->cargo[1], first);
    EXPECT_EQ(carrier->cargo[0], second);
    EXPECT_EQ(first->myCarrier.lock(), carrier);
    EXPECT_EQ(second->slotOnCarrier, 0);
    EXPECT_EQ(game().getUnit(2), first) << "a fighter aboard is on the board";
    EXPECT_FALSE(carrier->hasOpenSlot());
    first->destroySelf();
    EXPECT_TRUE(carrier->hasOpenSlot());
    EXPECT_EQ(carrier->cargo[1], nullptr);
}

TEST_F(World, CarrierPromiseKeptOnlyInCombatMovement) {
    place({"7~4~8~0~0~0~0~False~~10~1"});
    auto carrier = std::dynamic_pointer_cast<Carrier>(game().allUnits[0]);
    EXPECT_EQ(carrier->promisedDest.lock(), zone(10));
    EXPECT_EQ(carrier->thruZone.lock(), zone(1));
    game().turnPhase = Phases::combatMovement;
    EXPECT_EQ(carrier->flatten(), QStringLiteral("7~4~8~0~0~0~0~False~~10~1"));
    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_EQ(carrier->flatten(), QStringLiteral("7~4~8~0~0~0~0~False"));
}

TEST_F(World, GunsAndComplexesHaveTheirOwnPlaces) {
    place({"8~0~5~0~0~0~0~False", "9~-1~5~0.25~0.4~~-1", "9~3~9~0.5~0.5~~2", "9~-1~0~0.1~0.1"});
    ASSERT_EQ(game().allUnits.size(), 1);
    EXPECT_EQ(zone(5)->AAGun, game().allUnits[0]);
    EXPECT_TRUE(zone(5)->occupants.isEmpty());
    EXPECT_EQ(game().lastUnitID, 1) << "complexes take no ID";
    EXPECT_TRUE(zone(5)->complex->justPlaced);
    EXPECT_EQ(zone(5)->complex->unitsThisTurn, 0);
    EXPECT_EQ(zone(9)->complex->unitsThisTurn, 2);
    EXPECT_FALSE(zone(0)->complex->justPlaced);
    EXPECT_EQ(zone(5)->complex->flatten(5), QStringLiteral("9~-1~5~0.25~0.4~~-1"));
    game().allUnits[0]->destroySelf();
    EXPECT_EQ(zone(5)->AAGun, nullptr);
    EXPECT_TRUE(game().allUnits.isEmpty());
}

TEST_F(World, MalformedRecordStopsTheReadAndTakesItAllBack) {
    const char* broken[] = {
        "12~0~5~0~0~0~0~False",            // no such kind of unit
        "12~0~-1~0~0~0~0~False",           // nor aboard a transport
        "0~0~12~0~0~0~0~False~~1",         // no such zone
        "0~5~5~0~0~0~0~False~~1",          // neutral does not play
        "2~7~5~0~0~0~0~False",             // nor does the sea
        "0~0~5~0~0~4~0~False~~1",          // no such facing
        "0~0~5~x~0~0~0~False~~1",          // not a number
        "0~0~5~0~0~0~0~False~~0",          // a stack of nothing
        "1~0~-1~0~0~0~0~False~~1~*",       // a tank aboard, after no transport
        "0~2~5~0~0~0~0~False~~1~*",        // aboard, and in a zone too
        "2~0~8~0~0~0~0~False~~0",          // aboard, after no carrier
        "2~0~8~0~0~0~0~False~~2",          // no such carrier slot
        "8~0~1~0~0~0~0~False",             // a second gun
        "7~0~8~0~0~0~0~False~~99",         // a promise off the map
        "5~0~8~0~0~0~0~False~~3~False~False", // a transport cannot carry three
        "9~-1~99~0~0",                     // a complex off the map
        "9~-1~11~0.5~0.5~~1",              // a second complex for one zone
    };
    place({"8~1~1~0~0~0~0~False", "9~-1~11~0.5~0.5~~1"});
    const auto oldComplex = zone(11)->complex;
    const auto gun = game().allUnits[0];
    for (const char* line : broken) {
        const QStringList records{"0~0~0~0~0~0~0~False~~2", "9~-1~11~0~0", "5~0~8~0~0~0~0~False~~0~False~False",
                                  "0~0~-1~0~0~0~0~False~~1~*", QString::fromLatin1(line), "1~0~0~0~0~0~0~False~~1"};
        EXPECT_THROW(game().createUnits(records.join(QChar(13))), ReadError) << line;
        EXPECT_TRUE(game().allUnits.size() == 1 && game().allUnits[0] == gun) << line;
        EXPECT_TRUE(zone(0)->occupants.isEmpty() && zone(8)->occupants.isEmpty()) << line;
        EXPECT_TRUE(zone(11)->complex == oldComplex) << line;
        EXPECT_EQ(game().lastUnitID, 1) << line;
    }
}

TEST_F(World, PurchasesWaitingToBePlacedAreNumberedAfterTheBoard) {
    // As a restore makes them: before the units block, from the old counter.
    game().lastUnitID = 0;
    power(1)->newUnits = {power(1)->makePurchasedPiece(UnitTypes::tank),
                          power(1)->makePurchasedPiece(UnitTypes::industrialComplex)};
    power(3)->newUnits = {power(3)->makePurchasedPiece(UnitTypes::fighter)};
    place({"0~0~0~0~0~0~0~False~~1", "1~1~1~0~0~0~0~False~~1"});
    EXPECT_EQ(std::dynamic_pointer_cast<Unit>(power(1)->newUnits[0])->ID, 3);
    EXPECT_EQ(std::dynamic_pointer_cast<Unit>(power(3)->newUnits[0])->ID, 4);
    EXPECT_EQ(std::dynamic_pointer_cast<Unit>(power(1)->newUnits[0])->owner, 1);
    EXPECT_EQ(game().lastUnitID, 4);
    EXPECT_EQ(BrimholtGlobals::instantiateUnit(UnitTypes::tank, 1)->ID, 5);
}

TEST(UnitRecordFields, NumbersAndFlags) {
    EXPECT_EQ(UnitRecord::number(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(UnitRecord::readReal(UnitRecord::number(1.0 / 3)), 1.0 / 3) << "reads back exactly";
    // A whole number is digits alone, led by a minus only where the field
    // may be negative, up to the edges of an int.
    using UnitRecord::Whole::stack;
    using UnitRecord::Whole::zone;
    for (auto [text, want] : {std::pair{"12", 12}, {"007", 7}, {"0", 0}, {"2147483647", 2147483647}}) {
        EXPECT_EQ(UnitRecord::readWhole(QString::fromLatin1(text), stack), want) << text;
        EXPECT_EQ(UnitRecord::readWhole(QString::fromLatin1(text), zone), want) << text;
    }
    for (auto [text, want] : {std::pair{"-1", -1}, {"-0", 0}, {"-2147483648", -2147483647 - 1}}) {
        EXPECT_EQ(UnitRecord::readWhole(QString::fromLatin1(text), zone), want) << text;
        EXPECT_THROW(UnitRecord::readWhole(QString::fromLatin1(text), stack), ReadError) << text;
    }
    // A fraction is not cut, a blank not read past, a sign or notation not
    // read another way: each is refused, naming the field.
    for (const char* text : {"", " ", "3.5", "3.0", "-3.9", "1.", ".5", " 12", "12 ", "\t-42\n", "+5", "1e3", "0x1",
                             "1 2", "12a", "--1", "-", "2147483648", "-2147483649", "99999999999999999999"}) {
        for (const UnitRecord::WholeField* which : {&stack, &zone}) {
            try {
                UnitRecord::readWhole(QString::fromLatin1(text), *which);
                ADD_FAILURE() << text << " was read";
            } catch (const ReadError& e) {
                const std::string why = e.what();
                EXPECT_TRUE(why.find(which->name) != std::string::npos || why.find("too large") != std::string::npos)
                    << text << ": " << why;
            }
        }
    }
    EXPECT_THROW(UnitRecord::readWhole(u"\uFF13", stack), ReadError) << "digits of other scripts";
    for (auto [text, want] : {std::pair{" 12.5 ", 12.5}, {"+5", 5.0}, {"-0.25", -0.25}, {"1e3", 1000.0}}) {
        double got = 0;
        EXPECT_TRUE(UnitRecord::toNumber(QString::fromLatin1(text), got)) << text;
        EXPECT_EQ(got, want) << text;
    }
    for (const char* text : {"", "abc", "1.5x", "inf", "nan", "1e999"}) {
        double got = 0;
        EXPECT_FALSE(UnitRecord::toNumber(QString::fromLatin1(text), got)) << text;
    }
    EXPECT_TRUE(UnitRecord::readFlag(QStringLiteral("True")));
    EXPECT_FALSE(UnitRecord::readFlag(QString()));
    const QString record = QStringLiteral("1~2~~3~4");
    const auto line = UnitRecord::split(record);
    EXPECT_EQ(QList<QStringView>(line.fields.begin(), line.fields.end()), (QList<QStringView>{u"1", u"2"}));
    EXPECT_EQ(line.extra, QStringLiteral("3~4"));
    const QString plain = QStringLiteral("1~2");
    EXPECT_FALSE(UnitRecord::split(plain).extra.has_value());
    // Only the class part starts with "~~": one more hides fields after it.
    for (const char* twice : {"1~2~~3~~4", "1~2~~3~4~~", "1~2~~~~"}) {
        const QString text = QString::fromLatin1(twice);
        EXPECT_THROW(UnitRecord::split(text), ReadError) << twice;
    }
}

TEST(UnitRecordFields, NumbersAreWrittenAsQtWritesTheirShortestForm) {
    // Saved games keep the bytes they always had, whichever way a number is
    // formatted: edge cases of the notation, then fractions of every size.
    std::vector<double> values = {0,      -0.0,   1,      -1,     0.5,     1e-4,      1.5e-4,   9.9999e-5, 1e-5,
                                  0.0001, 0.001,  0.1,    0.25,    1.0 / 3,   2.0 / 3,  0.999999,  12,
                                  1e6,    1.2e6,  123456, 1e15,    1e16,      1e-300,   -0.0001,   -0.75};
    uint64_t state = 1942;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double fraction = double(state >> 11) / double(1ULL << 53);
        values.push_back(fraction);
        values.push_back(std::round(fraction * 1e6) / 1e6);
        values.push_back(fraction * std::pow(10.0, -int(state % 9)));
    }
    // Twice: the second time most texts come from what was written lately,
    // where many numbers share a place.
    for (int round = 0; round < 2; ++round)
        for (const double v : values)
            ASSERT_EQ(UnitRecord::number(v), QString::number(v, 'g', QLocale::FloatingPointShortest)) << v;
    for (const int n : {0, 7, -1, 32767, -2147483647 - 1, 2147483647})
        EXPECT_EQ(UnitRecord::number(n), QString::number(n)) << n;
}

TEST(UnitRecordFields, OnePassReadsWhatTheFieldReadersRead) {
    // Each line either is taken in one pass with exactly what split and the
    // field readers find in it, or is left to them.
    const std::pair<const char*, bool> cases[] = {
        {"0~1~11~0.5~0.25~1~0~False~~3", true},
        {"7~4~-1~0.123456~0.9~3~12~True~~1~*", true},
        {"5~0~40~0.4523809523809524~1~0~0~False", true},
        {"5~0~40~0~0~0~0~False~~", true},            // an empty class part
        {"5~0~40~0~0~0~0~False~~2~~9", false},       // a second "~~"
        {"5~0~40~0~0~0~0~False~~2~~", false},
        {"5~0~40~0~0~0~0~False~~2~", true},
        {"5~0~40~0~0~0~0~True~~~", true},
        {"5~0~-1~0~0~0~0~False~~1~*", true},         // the zone of a unit aboard
        {"-3~0~40~0~0~0~0~False", false},            // a minus where the field takes none
        {"5~-1~40~0~0~0~0~False", false},
        {"5~0~40~0~0~-1~0~False", false},
        {"5~0~40~0~0~0~-1~False", false},
        {"-0~0~40~0~0~0~0~False", false},
        {"123456789~0~40~0~0~0~0~False", true},      // wrong, but the checks after the read say so
        {"2147483647~0~40~0~0~0~0~False", true},
        {"2147483648~0~40~0~0~0~0~False", false},    // too large for an int
        {"5~0~40~0~0~0~55555555555555555555~False", false},
        {"9~-1~40~0~0~0~0~False", false},            // a complex has a record of its own shape
        {"9~-1~40~0.5~0.5~~2", false},
        {"5~0~40~0.5~0.5~0~0~False~2", false},       // a damaged "~~"
        {"5~0~40~0.5~0.5~0~0~False~>2", false},
        {"5~0~40~0.5~0.5~0~0~False>~2", false},
        {"1.5~0~40~0.5~0.5~0~0~False", false},       // a fraction in a whole number
        {"5~0~40~0.5~0.5~0.5~0~False", false},
        {"5~0~40.0~0.5~0.5~0~0~False", false},
        {"5~0~40~0.5~0.5~0~0~False~x", false},       // a ninth field
        {"5~0~40~0.5~0.5~0~0~False~x~~1", false},
        {" 5~0~40~0.5~0.5~0~0~False", false},        // blanks
        {"5~0~40~0.5 ~0.5~0~0~False", false},
        {"5~0~40~0.5~0.5~0~0~False ", false},
        {"+5~0~40~0.5~0.5~0~0~False", false},        // other spellings of numbers
        {"5~0~40~.5~0.5~0~0~False", false},
        {"5~0~40~5.~0.5~0~0~False", false},
        {"5~0~40~1e-1~0.5~0~0~False", false},
        {"5~0~40~-0.5~0.5~0~0~False", false},
        {"5~0~40~0.12345678901234567~0.5~0~0~False", false}, // more digits than a double holds
        {"5~0~40~0.5~0.5~0~0~false", false},         // damaged
        {"5~0~40~0.5~0.5~0~0~Fals", false},
        {"5~0~40~0.5~0.5~0~0~Falsehood", false},
        {"5~0~40~0.5~0.5~0~0~False~", false},
        {"5~0~40~0.5.5~0.5~0~0~False", false},
        {"5~0~40~0.123:5678~0.5~0~0~False", false},   // a character beside the digits
        {"5~0~40~0.1234/678~0.5~0~0~False", false},
        {"5~0~40~12345678.87654321~0.5~0~0~False", true},
        {"5.0~0~40~0.5~0.5~0~0~False", false},
        {"5~0~40~0.5~0.5~0~0", false},
        {"5~0~40~0.5~0.5~0~~False", false},
        {"5~0~4x~0.5~0.5~0~0~False", false},
        {"5~0~-~0.5~0.5~0~0~False", false},
        {"8~0~40~0.5~0.5~~2", false},                // a complex's five fields
        {"", false},
    };
    for (auto [text, taken] : cases) {
        const QString line = QString::fromLatin1(text);
        UnitRecord::Common got;
        // The line ends at a line end or the end of the text.
        EXPECT_EQ(UnitRecord::readCommon(line, got), taken ? line.size() : -1) << text;
        EXPECT_EQ(UnitRecord::readCommon(line + QStringLiteral("\r1~2~3~0~0~0~0~True"), got), taken ? line.size() : -1)
            << text;
        if (!taken) continue;
        const UnitRecord::Line rec = UnitRecord::split(line);
        using UnitRecord::field;
        EXPECT_EQ(rec.fields.size(), 8) << text;
        namespace Whole = UnitRecord::Whole;
        EXPECT_EQ(got.type, UnitRecord::readWhole(field(rec.fields, 0), Whole::kind)) << text;
        EXPECT_EQ(got.owner, UnitRecord::readWhole(field(rec.fields, 1), Whole::owner)) << text;
        EXPECT_EQ(got.zone, UnitRecord::readWhole(field(rec.fields, 2), Whole::zone)) << text;
        EXPECT_EQ(got.x, UnitRecord::readReal(field(rec.fields, 3))) << text;
        EXPECT_EQ(got.y, UnitRecord::readReal(field(rec.fields, 4))) << text;
        EXPECT_EQ(got.facing, UnitRecord::readWhole(field(rec.fields, 5), Whole::facing)) << text;
        EXPECT_EQ(got.movesUsed, UnitRecord::readWhole(field(rec.fields, 6), Whole::movesUsed)) << text;
        EXPECT_EQ(got.isCasualty, UnitRecord::readFlag(field(rec.fields, 7))) << text;
        EXPECT_EQ(got.extra, rec.extra) << text;
    }
}

TEST(UnitRecordFields, PositionsReadBackToTheSameBits) {
    // Positions as saves write them, and as hand-made files write them, read
    // to the very double a full decimal reader finds.
    uint64_t state = 1943;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double fraction = double(state >> 11) / double(1ULL << 53);
        for (const double v : {fraction, std::round(fraction * 1e6) / 1e6, std::round(fraction * 4000) / 4000}) {
            const QString text = UnitRecord::number(v);
            ASSERT_EQ(std::bit_cast<uint64_t>(UnitRecord::readReal(text)), std::bit_cast<uint64_t>(v)) << text.toStdString();
        }
        const QString fixed = QString::number(fraction, 'f', int(state % 20));
        bool ok = false;
        const double want = fixed.toDouble(&ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(std::bit_cast<uint64_t>(UnitRecord::readReal(fixed)), std::bit_cast<uint64_t>(want)) << fixed.toStdString();
    }
}
