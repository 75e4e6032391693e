/*
 * Checks how a zone reads its text block, shows its name, sizes its symbol by map scale, hit-tests
 * the zone template and resets per turn and per game. The block is carriage-return-joined lines:
 * ID, starting owner, name, a value line for land zones only, four point lines (one per scale), an
 * optional "alt" marker with up to four rectangle lines, and the adjacency line last. Each test
 * builds a block with `block` and checks the fields the reader filled.
 */
#include "core/BrimholtError.h"
#include "pieces/IndustrialComplex.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
// Joins with a carriage return, the line separator the zone reader splits on.
QString block(const QStringList& lines) { return lines.join(QChar(13)); }
// One line per map scale, each holding the base point x~y and then the offset x~y; the last line
// mixes a fraction and a negative number to show both survive reading.
const QStringList points{"1~2~3~4", "5~6~7~8", "9~10~11~12", "12.5~14~-15~16"};
} // namespace

TEST(MapZoneBlock, LandZoneReadsValuePointsAndNoRectangles) {
    BrimholtGlobals::buildWorld(QString());
    MapZone zone(block(QStringList{"3", "2", "india", "12.5"} + points + QStringList{"1~2"}));
    EXPECT_EQ(zone.ID, 3);
    EXPECT_EQ(zone.startingOwner, 2);
    EXPECT_FALSE(zone.isSeaZone);
    EXPECT_EQ(zone.IPCValue, 12) << "integer part";
    EXPECT_EQ(zone.basePoint[0], QPointF(1, 2));
    EXPECT_EQ(zone.offset[1], QPointF(7, 8));
    EXPECT_EQ(zone.basePoint[3], QPointF(12.5, 14)) << "points stay real";
    EXPECT_EQ(zone.offset[3], QPointF(-15, 16));
    for (const auto& r : zone.altRect) EXPECT_FALSE(r.has_value());
    EXPECT_FALSE(zone.skipRegularFloodFill);
    EXPECT_EQ(zone.adjacencyLine, QStringLiteral("1~2"));
}

TEST(MapZoneBlock, SeaZoneHasNoValueLine) {
    // Owner 6 marks a sea zone, so no value line is read: the points follow the name directly and
    // IPCValue stays 0.
    MapZone zone(block(QStringList{"7", "6", "north+sea"} + points + QStringList{"1"}));
    EXPECT_TRUE(zone.isSeaZone);
    EXPECT_EQ(zone.IPCValue, 0);
    EXPECT_EQ(zone.basePoint[0], QPointF(1, 2));
}

TEST(MapZoneBlock, NameMarks) {
    // A leading '*' marks a capital and a trailing '*' an island; both marks are stripped from
    // myName.
    const struct {
        const char* line;
        const char* name;
        bool capital, island;
    } cases[] = {{"*japan*", "japan", true, true},
                 {"*germany", "germany", true, false},
                 {"malta*", "malta", false, true},
                 {"poland", "poland", false, false}};
    for (const auto& c : cases) {
        MapZone zone(block(QStringList{"0", "1", c.line, "3"} + points + QStringList{"0"}));
        EXPECT_EQ(zone.myName, QString::fromLatin1(c.name)) << c.line;
        EXPECT_EQ(zone.isCapital, c.capital) << c.line;
        EXPECT_EQ(zone.isIsland, c.island) << c.line;
    }
}

TEST(MapZoneBlock, RectanglesWithAndWithoutAlt) {
    // After "alt", rectangle lines fill altRect in scale order, four at most, and the next line is
    // the adjacency line. A two-field line gives a rectangle of size 0, and scales with no line
    // stay empty.
    MapZone alt(block(QStringList{"0", "1", "x", "3"} + points + QStringList{"alt", "1~2~30~40", "5.7~6", "0"}));
    EXPECT_TRUE(alt.skipRegularFloodFill);
    ASSERT_TRUE(alt.altRect[0] && alt.altRect[1]);
    EXPECT_EQ(*alt.altRect[0], KestRect(1, 2, 30, 40));
    EXPECT_EQ(*alt.altRect[1], KestRect(5, 6, 0, 0)) << "two fields: no size";
    EXPECT_FALSE(alt.altRect[2] || alt.altRect[3]);
    EXPECT_EQ(alt.adjacencyLine, QStringLiteral("0"));

    // Without the marker a rectangle is still read, but the regular flood fill is kept.
    MapZone plain(block(QStringList{"0", "1", "x", "3"} + points + QStringList{"1~2~30~40", "0"}));
    EXPECT_FALSE(plain.skipRegularFloodFill);
    EXPECT_TRUE(plain.altRect[0].has_value());
}

TEST(MapZoneBlock, DamagedBlockIsAReadError) {
    // Fewer than four point lines, an owner outside the table (9), a non-numeric ID and a fifth
    // rectangle each make the constructor throw ReadError.
    EXPECT_THROW(MapZone(block({"0", "1", "x", "3", "1~2~3~4"})), ReadError) << "too short";
    EXPECT_THROW(MapZone(block(QStringList{"0", "9", "x", "3"} + points + QStringList{"0"})), ReadError) << "owner";
    EXPECT_THROW(MapZone(block(QStringList{"zero", "1", "x", "3"} + points + QStringList{"0"})), ReadError);
    EXPECT_THROW(MapZone(block(QStringList{"0", "1", "x", "3"} + points + QStringList{"1~1", "1~1", "1~1", "1~1", "1~1", "0"})),
                 ReadError)
        << "five rectangles";
}

// getName lowercases the stored name, turns '+' into spaces and recapitalises, including
// hyphenated parts, dotted abbreviations and short joining words. myName keeps the stored form
// unchanged.
TEST(MapZoneName, AsPlayersReadIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"north+sea", "North Sea"},
        {"NORTH SEA", "North Sea"},
        {"union+of+south+africa", "Union of South Africa"},
        {"rio+de+oro", "Rio de Oro"},
        {"trans-jordan", "Trans-Jordan"},
        {"a-b-c", "A-B-c"},
        {"karelia+s.s.r.", "Karelia S.S.R."},
        {"eastern+u.s.a.", "Eastern U.S.A."},
        {"isle of the sea and the land", "Isle of the Sea and The Land"},
    };
    for (auto [stored, shown] : cases) {
        MapZone zone(block(QStringList{"0", "6", stored} + points + QStringList{"0"}));
        EXPECT_EQ(zone.getName(), QString::fromLatin1(shown)) << stored;
        EXPECT_EQ(zone.myName, QString::fromLatin1(stored));
    }
}

// The diameter depends on the global mapSize and on whether the zone is a capital (zone 0 here).
// mapSize is reset afterwards because later tests read it.
TEST_F(World, SymbolDiameterByScale) {
    const int capital[] = {35, 56, 56, 84}, other[] = {15, 21, 21, 21};
    for (int s = 0; s < 4; ++s) {
        BrimholtGlobals::mapSize = s;
        EXPECT_EQ(zone(0)->symbolDiameter(), capital[s]) << s;
        EXPECT_EQ(zone(5)->symbolDiameter(), other[s]) << s;
    }
    BrimholtGlobals::mapSize = 0;
}

// A point is inside only where the template pixel has red equal to the zone ID and green and blue
// at 255. x = 0.5 truncates to column 0, and points off the image count as outside.
TEST_F(World, ContainsPointReadsTheZoneTemplate) {
    BrimholtGlobals::templateMap = QImage(4, 1, QImage::Format_RGB32);
    BrimholtGlobals::templateMap.setPixel(0, 0, qRgb(5, 255, 255));
    BrimholtGlobals::templateMap.setPixel(1, 0, qRgb(5, 254, 255));
    BrimholtGlobals::templateMap.setPixel(2, 0, qRgb(5, 255, 0));
    BrimholtGlobals::templateMap.setPixel(3, 0, qRgb(6, 255, 255));
    EXPECT_TRUE(zone(5)->containsPoint(QPointF(0.5, 0)));
    for (double x : {1.0, 2.0, 3.0, 9.0, -1.0}) EXPECT_FALSE(zone(5)->containsPoint(QPointF(x, 0))) << x;
    BrimholtGlobals::templateMap = QImage();
}

// rollTurn copies owner into turnStartOwner (the sea's stays 0 although its owner is 3) and clears
// invasions, sea battles and the complex's justPlaced flag. initialize sets a land zone's owner
// and turnStartOwner to 0 and drops its complex, but leaves a sea zone's owner as it was.
TEST_F(World, NewGameAndTurnResets) {
    auto land = zone(5), sea = zone(8);
    land->owner = 1;
    land->invadedFrom.append(zone(0));
    land->amphibAssaultFrom.append(zone(8));
    sea->seaBattleHappened = true;
    sea->owner = 3;
    land->complex = std::make_shared<IndustrialComplex>(0.1, 0.1, -1);
    land->rollTurn();
    sea->rollTurn();
    EXPECT_EQ(land->turnStartOwner, 1);
    EXPECT_TRUE(land->invadedFrom.isEmpty() && land->amphibAssaultFrom.isEmpty());
    EXPECT_FALSE(sea->seaBattleHappened);
    EXPECT_FALSE(land->complex->justPlaced);
    EXPECT_EQ(sea->turnStartOwner, 0) << "the sea has no owner";

    land->complex->unitsThisTurn = 2;
    land->initialize();
    sea->initialize();
    EXPECT_EQ(land->owner, 0);
    EXPECT_EQ(land->turnStartOwner, 0);
    EXPECT_EQ(land->complex, nullptr);
    EXPECT_EQ(sea->owner, 3) << "a sea zone's owner is left alone";
}
