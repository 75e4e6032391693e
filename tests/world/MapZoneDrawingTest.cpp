/*
 * Tests how map zones paint the shared images: with the template flag, a zone's flood fill from
 * its base point writes an identification colour qRgb(ID, 255, 255) into templateMap, alternate
 * rectangles reach detached parts, and a plain recolour then changes plainMap wherever the
 * template marks the zone. It also checks that ZoneTemplate::paint and its Painted record rebuild
 * the same template, and covers name splitting, label placement, the symbol chosen per display
 * style and the IPC circle. The ZoneDrawing fixture draws a small base map into the global images
 * and resets mapSize; TearDown clears the images because they are globals. The last test runs on
 * the shipped resources only when they are found.
 */
#include "support/TestSupport.h"
#include "support/WorldFixture.h"
#include "core/Pictures.h"
#include "world/ZoneTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

using namespace WorldFixture;
using BrimholtGlobals::map;
using BrimholtGlobals::plainMap;
using BrimholtGlobals::templateMap;

namespace {

// Full alpha is added so the value compares equal to pixels read back from an RGB32 image.
QRgb colourOf(int power) { return 0xFF000000 | BrimholtGlobals::country(power)->mapColor; }
// Red carries the zone ID, green and blue are 255, as the template encodes it.
QRgb idColour(int id) { return qRgb(id, 255, 255); }

// A 40 x 20 base map: russia (zone 0) left of a black border at x = 20, the
// baltic sea (zone 8) right of it, and a russian island at x 25..27, y 8..10
// in the sea.
class ZoneDrawing : public World {
protected:
    void SetUp() override {
        World::SetUp();
        // Scale 0 makes the zones use basePoint[0] and altRect[0].
        BrimholtGlobals::mapSize = 0;
        QImage base(40, 20, QImage::Format_RGB32);
        base.fill(colourOf(Powers::sea));
        QPainter g(&base);
        g.fillRect(0, 0, 20, 20, QColor::fromRgb(colourOf(0)));
        g.fillRect(20, 0, 1, 20, Qt::black);
        g.fillRect(25, 8, 3, 3, QColor::fromRgb(colourOf(0)));
        g.end();
        plainMap = base;
        templateMap = base;
        // The Russian seed falls inside the left half and the Baltic seed in the open sea, clear
        // of the island.
        zone(0)->basePoint[0] = QPointF(5.7, 5.2);
        zone(8)->basePoint[0] = QPointF(30, 15);
    }
    void TearDown() override {
        // Clears the global images so the next test starts without them.
        plainMap = templateMap = map = QImage();
        World::TearDown();
    }
    void buildTemplate() {
        // With the flag true, changeColor writes each zone's identification colour into
        // templateMap; the colour argument does not show there.
        for (int id : {0, 8}) zone(id)->changeColor(0xAAAAAA, true);
    }
};

} // namespace

TEST_F(ZoneDrawing, TemplateTakesEachZonesIdentificationColour) {
    buildTemplate();
    EXPECT_EQ(templateMap.pixel(0, 0), idColour(0));
    EXPECT_EQ(templateMap.pixel(19, 19), idColour(0));
    EXPECT_EQ(templateMap.pixel(39, 0), idColour(8));
    // The black border column separates the two fills and stays black.
    EXPECT_EQ(templateMap.pixel(20, 5), qRgb(0, 0, 0)) << "the border is no zone's";
    EXPECT_EQ(templateMap.pixel(26, 9), colourOf(0)) << "the island is not reached without its rectangle";
    EXPECT_TRUE(zone(0)->containsPoint(QPointF(3, 3)));

    // With the flag false, only plainMap changes, and only where the template marks zone 0, so the
    // sea keeps its colour.
    zone(0)->changeColor(0x123456, false);
    EXPECT_EQ(plainMap.pixel(10, 10), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(plainMap.pixel(30, 10), colourOf(Powers::sea));
}

TEST_F(ZoneDrawing, AlternateRectanglesReachTheOtherParts) {
    // The rectangle spans x 22 to 29, covering the island; inside it only pixels of the seed's
    // starting colour are taken, so the sea at (23, 3) stays with zone 8.
    zone(0)->altRect[0] = KestRect(22, 0, 8, 20);
    buildTemplate();
    EXPECT_EQ(templateMap.pixel(26, 9), idColour(0)) << "starting colour inside the rectangle";
    EXPECT_EQ(templateMap.pixel(23, 3), idColour(8)) << "another zone's pixel inside it stays";
    // The template as painted, and kept with a table of its colours as the
    // map view keeps it.
    const QImage base = plainMap.copy(), painted = templateMap.copy();
    // Runs once with the RGB32 template and once with it converted to a colour table; recolouring
    // and containsPoint must agree both ways.
    for (const bool table : {false, true}) {
        plainMap = base.copy();
        templateMap = painted.copy();
        if (table) {
            ASSERT_TRUE(BrimholtGlobals::intoColourTable(painted, templateMap));
        }
        zone(0)->changeColor(0x123456, false);
        EXPECT_EQ(plainMap.pixel(26, 9), qRgb(0x12, 0x34, 0x56)) << table;
        EXPECT_EQ(plainMap.pixel(5, 5), qRgb(0x12, 0x34, 0x56)) << table;
        EXPECT_EQ(plainMap.pixel(23, 3), colourOf(Powers::sea)) << table;
        EXPECT_TRUE(zone(0)->containsPoint(QPointF(26, 9))) << table;
        EXPECT_FALSE(zone(0)->containsPoint(QPointF(23, 3))) << table;
    }
}

// The skip flag suppresses the base-point fill but not the rectangle; zone 52 at scale 3 fills its
// base despite the flag but not at scale 2; a rectangle of width 0 acts as a second seed at its
// corner (26, 9); one of height 0 recolours nothing.
TEST_F(ZoneDrawing, SkippingTheRegularFillAndTheRectangleKinds) {
    struct Case {
        const char* what;
        std::optional<KestRect> rect;
        bool skip;
        int id, scale;
        bool baseFilled, islandFilled;
    };
    const Case cases[] = {
        {"flag without rectangle", std::nullopt, true, 0, 0, true, false},
        {"flag with rectangle", KestRect(24, 7, 5, 5), true, 0, 0, false, true},
        {"zone 52 at scale 3 always fills", KestRect(24, 7, 5, 5), true, 52, 3, true, true},
        {"zone 52 at scale 2 does not", KestRect(24, 7, 5, 5), true, 52, 2, false, true},
        {"width 0 is a second seed", KestRect(26, 9, 0, 0), false, 0, 0, true, true},
        {"height 0 recolours nothing", KestRect(24, 7, 5, 0), true, 0, 0, false, false},
    };
    const QImage original = plainMap;
    MapZone& russia = *zone(0);
    for (const Case& c : cases) {
        BrimholtGlobals::mapSize = c.scale;
        russia.basePoint[c.scale] = QPointF(5, 5);
        russia.altRect = {};
        russia.altRect[c.scale] = c.rect;
        russia.skipRegularFloodFill = c.skip;
        // The ID is changed for the zone 52 cases and restored after the loop.
        russia.ID = c.id;
        plainMap = templateMap = original;
        russia.changeColor(0xAAAAAA, true);
        EXPECT_EQ(templateMap.pixel(5, 5) == idColour(c.id), c.baseFilled) << c.what;
        EXPECT_EQ(templateMap.pixel(26, 9) == idColour(c.id), c.islandFilled) << c.what;
    }
    // Restored so TearDown and later tests see zone 0 as usual.
    russia.ID = 0;
}

TEST_F(ZoneDrawing, WhatTheZonesPaintedPutsTheSameTemplateTogetherAgain) {
    struct Case {
        const char* what;
        std::optional<KestRect> russiaRect;
        QPointF balticBase, northSeaBase;
        QPoint spot;
        QRgb spotColour;
    };
    // A seed outside the 40 x 20 picture paints nothing, so zone 10 takes part only in the last
    // case.
    const QPointF off(100, 5); // off the picture: paints nothing
    const Case cases[] = {
        {"zones apart", std::nullopt, QPointF(30, 15), off, QPoint(26, 9), colourOf(0)},
        {"a later zone paints over all of an earlier one", std::nullopt, QPointF(5, 5), off, QPoint(5, 5), idColour(8)},
        {"a later zone paints over an earlier one's island", KestRect(22, 0, 8, 20), QPointF(26, 9), off,
         QPoint(26, 9), idColour(8)},
        {"a later zone paints over one around another's island", KestRect(22, 0, 8, 20), QPointF(30, 15),
         QPointF(30, 15), QPoint(24, 9), idColour(10)},
    };
    const QImage artwork = plainMap.copy();
    const QVector<std::shared_ptr<MapZone>> zones{zone(0), zone(8), zone(10)};
    // Zones 0, 8 and 10 are painted in that order, so later zones can overwrite earlier ones; the
    // result is the expected template for ZoneTemplate::paint.
    for (const Case& c : cases) {
        zone(0)->altRect[0] = c.russiaRect;
        zone(8)->basePoint[0] = c.balticBase;
        zone(10)->basePoint[0] = c.northSeaBase;
        templateMap = artwork.copy();
        for (const auto& z : zones) z->changeColor(0xAAAAAA, true);
        const QImage expected = templateMap;
        EXPECT_EQ(expected.pixel(c.spot), c.spotColour) << c.what;

        templateMap = artwork.copy();
        ZoneTemplate::Painted painted;
        ZoneTemplate::paint(templateMap, zones, &painted);
        EXPECT_TRUE(templateMap == expected) << c.what;
        // Painted holds one row per scan line of the artwork.
        ASSERT_EQ(painted.height(), artwork.height()) << c.what;
        QImage composed(artwork.size(), QImage::Format_RGB32);
        QImage paintedOver = artwork.copy();
        // composeRow writes artwork plus painted pixels into a separate buffer, while paintRow
        // lays painted pixels over an existing row in place; both must give the expected template.
        for (int y = 0; y < artwork.height(); ++y) {
            painted.composeRow(y, reinterpret_cast<const QRgb*>(artwork.constScanLine(y)),
                               reinterpret_cast<QRgb*>(composed.scanLine(y)), artwork.width());
            painted.paintRow(y, reinterpret_cast<QRgb*>(paintedOver.scanLine(y)));
        }
        EXPECT_TRUE(composed == expected) << c.what;
        EXPECT_TRUE(paintedOver == expected) << c.what;
    }
}

TEST_F(ZoneDrawing, NamesAreSplitJoinedAndShortened) {
    struct Case {
        const char* stored;
        int scale;
        QStringList lines;
    };
    // A plus sign becomes a space on the same line, a space breaks the line at scale 1, and two
    // spaces give an empty line; long names are shortened at smaller scales, AFGHANISTAN to AFGHAN
    // at 1 and SWITZERLAND to SWITZ at 2.
    const Case cases[] = {
        {"united+kingdom", 0, {"united kingdom"}},
        {"south+west africa", 1, {"south west", "africa"}},
        {"a  b", 1, {"a", "", "b"}},
        {"AFGHANISTAN", 1, {"AFGHAN"}},
        {"AFGHANISTAN", 2, {"AFGHANISTAN"}},
        {"SWITZERLAND", 2, {"SWITZ"}},
        {"SWITZERLAND", 3, {"SWITZERLAND"}},
    };
    for (const Case& c : cases) {
        BrimholtGlobals::mapSize = c.scale;
        zone(6)->myName = QString::fromUtf8(c.stored);
        EXPECT_EQ(zone(6)->nameLines(), c.lines) << c.stored << " at " << c.scale;
    }
}

TEST_F(ZoneDrawing, NamesStartBelowTheSymbolOrTheNeutralAnchor) {
    map = QImage(200, 200, QImage::Format_ARGB32);
    BrimholtGlobals::mapSize = 1;
    MapZone& swiss = *zone(7); // neutral, not a capital: size 12
    swiss.basePoint[1] = QPointF(50, 40.6);
    swiss.offset[1] = QPointF(0, 10);
    // The anchor y is 40.6 + 10 = 50.6, plus 8 truncated to 58; one line of 12 plus 3 spacing
    // makes 73, the y drawName returns.
    EXPECT_EQ(swiss.drawName(), int(50.6 + 8) + 12 + 3);
    MapZone& archangel = *zone(6); // Soviet, symbol 21 across
    archangel.basePoint[1] = QPointF(100, 40);
    archangel.offset[1] = QPointF(0, 10);
    archangel.myName = QStringLiteral("arch angel");
    // The two-line name starts from 50 + 11 - 3 below the 21-pixel symbol and adds two lines of 12
    // + 3, giving 88.
    EXPECT_EQ(archangel.drawName(), 50 + 11 - 3 + 2 * (12 + 3));
}

TEST_F(ZoneDrawing, SymbolsFollowTheDisplayStyle) {
    MapZone& capital = *zone(1);     // Germany
    MapZone& territory = *zone(11);  // Poland, German
    MapZone& neutral = *zone(7);
    struct Case {
        const char* what;
        MapZone* zone;
        int owner, style, power;
        bool stamped;
    };
    // By colour nothing is ever stamped; with symbols only the captured capital is stamped; the
    // hybrid style shows no symbol (-1) for a territory its original power holds.
    const Case cases[] = {
        {"colour: capital held by a captor", &capital, 0, MapStyles::byColor, 1, false},
        {"colour: territory taken", &territory, 0, MapStyles::byColor, 1, false},
        {"colour: neutral", &neutral, 5, MapStyles::byColor, -1, false},
        {"symbols: captured capital stamped", &capital, 0, MapStyles::withNationalSymbols, 1, true},
        {"symbols: territory shows its owner", &territory, 0, MapStyles::withNationalSymbols, 0, false},
        {"symbols: held territory", &territory, 1, MapStyles::withNationalSymbols, 1, false},
        {"hybrid: held territory shows none", &territory, 1, MapStyles::hybrid, -1, false},
        {"hybrid: taken territory", &territory, 2, MapStyles::hybrid, 2, false},
        {"hybrid: neutral taken", &neutral, 2, MapStyles::hybrid, 2, false},
    };
    for (const Case& c : cases) {
        c.zone->owner = c.owner;
        bool stamped = false;
        EXPECT_EQ(c.zone->symbolToShow(c.style, &stamped), c.power) << c.what;
        EXPECT_EQ(stamped, c.stamped) << c.what;
    }
}

TEST_F(ZoneDrawing, TheIpcCircleOnlyWhereTheZoneIsWorthSomething) {
    BrimholtGlobals::mapSize = 1;
    // The name is drawn first because its returned y places the circle; a pixel 6 left of centre
    // and 10 below that y must be dark only where IPCValue is above 0.
    for (int id : {5, 6}) { // karelia 3 I.P.C.s, archangel none
        MapZone& z = *zone(id);
        z.basePoint[1] = QPointF(100, 60);
        z.offset[1] = QPointF(0, 0);
        map = QImage(200, 200, QImage::Format_ARGB32);
        map.fill(Qt::white);
        z.myName = QStringLiteral("x");
        const int y = z.drawName();
        z.drawIdentifiers();
        // The circle's left part, clear of the white figure.
        const QRgb beside = map.pixel(100 - 6, y + 3 + 7);
        EXPECT_EQ(qRed(beside) < 60, z.IPCValue > 0) << id;
    }
}

// Every territory's base point must still belong to it after all zones are painted at each scale,
// so no zone may paint over another's seed.
TEST(ShippedMap, EveryZonePaintsItsOwnBasePointInTheTemplateAtEveryScale) {
    const QString folder = sourceResourcesFolder();
    if (!QFileInfo::exists(folder + "/MapData.txt") || !QFileInfo::exists(folder + "/FullSizeMapEast.png"))
        GTEST_SKIP() << "the shipped world is not there yet";
    BrimholtGlobals::setResourcesFolder(folder);
    BrimholtGlobals::resetDataFileReaders();
    BrimholtGlobals::buildWorld(BrimholtGlobals::MapData());
    const char* pictures[] = {"TwentyPercentMap.png", "FortyPercentMap.png", "SixtyPercentMap.png"};
    // Scales 0 to 2 load the reduced pictures; scale 3 joins the west and east halves side by
    // side.
    for (int scale = 0; scale < 4; ++scale) {
        QImage base;
        if (scale < 3) {
            base = QImage(folder + "/" + pictures[scale]);
        } else {
            const QImage west(folder + "/FullSizeMapWest.png"), east(folder + "/FullSizeMapEast.png");
            base = QImage(west.width() + east.width(), west.height(), QImage::Format_RGB32);
            QPainter g(&base);
            g.drawImage(0, 0, west);
            g.drawImage(west.width(), 0, east);
        }
        BrimholtGlobals::mapSize = scale;
        templateMap = base.convertToFormat(QImage::Format_RGB32);
        plainMap = templateMap;
        for (const auto& z : BrimholtGlobals::territories) z->changeColor(0xAAAAAA, true);
        for (const auto& z : BrimholtGlobals::territories)
            EXPECT_TRUE(z->containsPoint(z->basePoint[scale])) << qPrintable(z->myName) << " at scale " << scale;
        // Recolouring a land zone reaches its base point in the base map.
        const auto& land = BrimholtGlobals::territories.first();
        // A plain recolour must reach the first territory's own seed pixel in plainMap.
        land->changeColor(0x123456, false);
        const QPoint seed(int(land->basePoint[scale].x()), int(land->basePoint[scale].y()));
        EXPECT_EQ(plainMap.pixel(seed), qRgb(0x12, 0x34, 0x56)) << scale;
    }
    // Clears the globals and the resources folder so other tests do not load the shipped data.
    templateMap = plainMap = QImage();
    BrimholtGlobals::mapSize = 0;
    BrimholtGlobals::setResourcesFolder(QString());
    BrimholtGlobals::resetDataFileReaders();
}
