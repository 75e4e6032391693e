// The shipped world map: the four map pictures, the map data and label data
// files and the starting pieces, checked together as the game uses them.
#include "core/BrimholtGlobals.h"
#include "game/MapLabels.h"
#include "game/GameGlobals.h"
#include "core/FloodFill.h"
#include "game/GameInstance.h"
#include "pieces/Unit.h"
#include "pieces/IndustrialComplex.h"
#include "support/TestSupport.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "world/PowerInfo.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

constexpr int seamOffset[4] = {1, 2, 4, 6};
const char* const mapFiles[3] = {"TwentyPercentMap.png", "FortyPercentMap.png", "SixtyPercentMap.png"};

QRgb idColor(int id) { return qRgb(id, 255, 255); }
bool isZonePixel(QRgb c) { return qGreen(c) == 255 && qBlue(c) == 255; }

// The map pictures of one scale: the base map as shipped, and the zone
// template built from it the way the game builds it.
struct Scale {
    QImage plain;
    QImage templ;
};

// The pictures and the templates, made once per test program from the
// shipped world: the full-size pictures are large. The world itself is read
// again for every test (ShippedMapTest::SetUp), since other tests replace it.
struct ShippedMap {
    bool present = false;
    Scale scales[4];
    QSize westHalf, eastHalf;

    static ShippedMap& get() {
        static ShippedMap map;
        static bool made = false;
        if (!made) {
            made = true;
            map.make();
        }
        return map;
    }

private:
    void make() {
        for (int s = 0; s < 3; ++s) scales[s].plain = QImage(BrimholtGlobals::resourcePath(mapFiles[s]));
        const QImage west(BrimholtGlobals::resourcePath("FullSizeMapWest.png"));
        const QImage east(BrimholtGlobals::resourcePath("FullSizeMapEast.png"));
        westHalf = west.size();
        eastHalf = east.size();
        QImage full(west.width() * 2, west.height(), QImage::Format_RGB32);
        full.fill(Qt::black);
        for (int y = 0; y < west.height(); ++y)
            for (int x = 0; x < west.width(); ++x) {
                full.setPixel(x, y, west.pixel(x, y));
                if (y < east.height() && x < east.width()) full.setPixel(west.width() + x, y, east.pixel(x, y));
            }
        scales[3].plain = full;
        for (int s = 0; s < 4; ++s) {
            scales[s].plain = scales[s].plain.convertToFormat(QImage::Format_RGB32);
            scales[s].templ = buildTemplate(scales[s].plain, s);
        }
        present = true;
    }

    // Every zone in ID order marks itself: a fill from its base point over
    // its starting colour, then its alternate rectangle, exactly as the
    // template mode of the zone's recolouring does it.
    static QImage buildTemplate(const QImage& plain, int scale) {
        QImage t = plain.copy();
        for (const auto& z : BrimholtGlobals::territories) {
            const QRgb paint = idColor(z->ID);
            const QRgb match = powerInfoTable[z->isSeaZone ? 6 : z->startingOwner].mapColor;
            const auto& alt = z->altRect[scale];
            const QPoint seed(int(z->basePoint[scale].x()), int(z->basePoint[scale].y()));
            if (!(z->skipRegularFloodFill && alt) && t.rect().contains(seed))
                FloodFill::fill(t, seed, t.pixel(seed), paint);
            if (!alt) continue;
            if (alt->width <= 0) {
                const QPoint second(int(alt->left), int(alt->top));
                if (t.rect().contains(second)) FloodFill::fill(t, second, t.pixel(second), paint);
                continue;
            }
            for (int64_t i = 0; i <= alt->lastPointIndex(); ++i) {
                const QPoint p = alt->getPoint(i)->toPoint();
                if (t.rect().contains(p) && (t.pixel(p) & 0xFFFFFF) == match) t.setPixel(p, paint);
            }
        }
        return t;
    }
};

QVector<std::shared_ptr<MapZone>>& zones() { return BrimholtGlobals::territories; }

// Pairs of zones joined by hand in the territory file: straits and canals.
QSet<QPair<int, int>> straits() {
    QFile f(QStringLiteral(BRIMHOLT_SOURCE_DIR "/tools/territories.txt"));
    QSet<QPair<int, int>> out;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    static const QRegularExpression line(R"(^strait\s+(\d+)\s+(\d+))");
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n')) {
        const auto m = line.match(l.trimmed());
        if (!m.hasMatch()) continue;
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
        out.insert({std::min(a, b), std::max(a, b)});
    }
    return out;
}

class ShippedMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::resetDataFileReaders();
        if (BrimholtGlobals::MapData().isEmpty() || !BrimholtGlobals::initializeAppGlobals() ||
            !ShippedMap::get().present)
            GTEST_SKIP() << "no shipped map in resources/";
    }
    void TearDown() override {
        BrimholtGlobals::game.reset();
        BrimholtGlobals::setResourcesFolder(QString());
        BrimholtGlobals::resetDataFileReaders();
    }
    const Scale& scale(int s) { return ShippedMap::get().scales[s]; }
};

} // namespace

TEST_F(ShippedMapTest, PicturesAreTheFourScalesOfOneMap) {
    const ShippedMap& m = ShippedMap::get();
    EXPECT_EQ(m.westHalf, m.eastHalf) << "the two halves of the full-size map";
    const int fullWidth = scale(3).plain.width(), fullHeight = scale(3).plain.height();
    EXPECT_GE(fullWidth, 4400);
    EXPECT_LE(fullWidth, 5000);
    const double factor[3] = {0.2, 0.4, 0.6};
    for (int s = 0; s < 3; ++s) {
        EXPECT_NEAR(scale(s).plain.width(), fullWidth * factor[s], 1) << s;
        EXPECT_NEAR(scale(s).plain.height(), fullHeight * factor[s], 1) << s;
    }
}

TEST_F(ShippedMapTest, NoPixelOutsideAZoneLooksLikeOne) {
    for (int s = 0; s < 4; ++s) {
        const QImage& p = scale(s).plain;
        int stray = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) stray += isZonePixel(p.pixel(x, y));
        EXPECT_EQ(stray, 0) << "scale " << s;
    }
}

// The base point is the seed of the zone's fill and the centre of its symbol.
TEST_F(ShippedMapTest, EveryZoneFillsItsOwnAreaFromItsBasePoint) {
    for (int s = 0; s < 4; ++s) {
        const QImage& plain = scale(s).plain;
        const QImage& t = scale(s).templ;
        for (const auto& z : zones()) {
            const QPoint seed = z->basePoint[s].toPoint();
            ASSERT_TRUE(plain.rect().contains(seed)) << z->ID << " scale " << s;
            const QRgb own = powerInfoTable[z->isSeaZone ? 6 : z->startingOwner].mapColor;
            EXPECT_EQ(plain.pixel(seed) & 0xFFFFFF, own) << z->ID << " base point off its colour, scale " << s;
            // No earlier zone's fill reached it, and it filled itself.
            EXPECT_EQ(t.pixel(seed), idColor(z->ID)) << z->ID << " scale " << s;
            const auto& alt = z->altRect[s];
            if (alt && alt->width <= 0)
                EXPECT_EQ(t.pixel(int(alt->left), int(alt->top)), idColor(z->ID)) << z->ID << " second seed, scale " << s;
        }
    }
}

// Every pixel in a zone's colour belongs to some zone once the template is
// built (alternate rectangles reach the parts the fill cannot), and no zone
// reaches into another: two zones never touch without a border between.
TEST_F(ShippedMapTest, TemplateCoversEveryZoneAndNoFillLeaks) {
    QSet<QRgb> zoneColours;
    for (const PowerInfo& p : powerInfoTable) zoneColours.insert(p.mapColor);
    for (int s = 0; s < 4; ++s) {
        const QImage& t = scale(s).templ;
        int left = 0, touching = 0;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const QRgb c = t.pixel(x, y);
                if (zoneColours.contains(c & 0xFFFFFF)) ++left;
                if (!isZonePixel(c)) continue;
                if (x + 1 < t.width() && isZonePixel(t.pixel(x + 1, y)) && t.pixel(x + 1, y) != c) ++touching;
                if (y + 1 < t.height() && isZonePixel(t.pixel(x, y + 1)) && t.pixel(x, y + 1) != c) ++touching;
            }
        EXPECT_EQ(left, 0) << "pixels no zone took, scale " << s;
        EXPECT_EQ(touching, 0) << "zones meeting without a border, scale " << s;
    }
}

// Even the smallest island can be clicked on the smallest map.
TEST_F(ShippedMapTest, EveryZoneIsLargeEnoughToClick) {
    const int least[4] = {16, 36, 64, 150};
    for (int s = 0; s < 4; ++s) {
        const QImage& t = scale(s).templ;
        QVector<int> area(zones().size(), 0);
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const QRgb c = t.pixel(x, y);
                if (isZonePixel(c) && qRed(c) < area.size()) ++area[qRed(c)];
            }
        for (const auto& z : zones()) EXPECT_GE(area[z->ID], least[s]) << z->getName().toStdString() << " scale " << s;
    }
}

// Rows where the zone at the east edge differs from the zone at the west
// edge `shift` rows lower, and how many rows had zones at both edges.
std::pair<int, int> seamMismatch(const QImage& t, int shift) {
    int compared = 0, different = 0;
    for (int y = 0; y + shift < t.height(); ++y) {
        const QRgb east = t.pixel(t.width() - 1, y), west = t.pixel(0, y + shift);
        if (!isZonePixel(east) || !isZonePixel(west)) continue;
        ++compared;
        different += east != west;
    }
    return {different, compared};
}

TEST_F(ShippedMapTest, EastEdgeContinuesTheWestEdgeOneSeamLower) {
    for (int s = 0; s < 4; ++s) {
        const QImage& t = scale(s).templ;
        const auto [different, compared] = seamMismatch(t, seamOffset[s]);
        ASSERT_GT(compared, t.height() / 4) << s;
        EXPECT_LE(different, compared * 3 / 100) << "scale " << s;
        // No other shift fits better.
        for (int shift = 0; shift <= 2 * seamOffset[s] + 2; ++shift)
            EXPECT_LE(different, seamMismatch(t, shift).first) << "scale " << s << " shift " << shift;
    }
}

TEST_F(ShippedMapTest, NeighboursAreMutualAndReallyTouch) {
    // Zones within three pixels of each other at full size, across the wrap too.
    const QImage& t = scale(3).templ;
    const int w = t.width(), h = t.height(), seam = seamOffset[3];
    QSet<QPair<int, int>> touching;
    auto at = [&](int x, int y) -> int {
        if (x >= w) x -= w, y += seam;
        if (y < 0 || y >= h) return -1;
        const QRgb c = t.pixel(x, y);
        return isZonePixel(c) ? qRed(c) : -1;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = at(x, y);
            if (a < 0) continue;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = 1; dx <= 3; ++dx) {
                    const int b = at(x + dx, y + dy);
                    if (b >= 0 && b != a) touching.insert({std::min(a, b), std::max(a, b)});
                }
            for (int dy = 1; dy <= 3; ++dy) {
                const int b = at(x, y + dy);
                if (b >= 0 && b != a) touching.insert({std::min(a, b), std::max(a, b)});
            }
        }
    const auto byHand = straits();
    for (const auto& z : zones()) {
        EXPECT_FALSE(z->adjacents.isEmpty()) << z->ID;
        for (const auto& n : z->adjacentZones()) {
            EXPECT_TRUE(n->isAdjacentTo(*z)) << z->ID << " lists " << n->ID << " but not back";
            const QPair<int, int> pair{std::min(z->ID, n->ID), std::max(z->ID, n->ID)};
            EXPECT_TRUE(touching.contains(pair) || byHand.contains(pair))
                << z->ID << " and " << n->ID << " neither touch nor are a strait";
        }
    }
}

TEST_F(ShippedMapTest, FixedZonesCapitalsCanalsAndIncomes) {
    // Unlimited production: the zones that start with an industrial complex.
    const std::pair<int, int> complexes[] = {{0, 0}, {1, 0}, {8, 1}, {10, 1}, {16, 2}, {33, 3}, {45, 4}, {46, 4}};
    for (auto [id, owner] : complexes) {
        EXPECT_FALSE(zones()[id]->isSeaZone) << id;
        EXPECT_EQ(zones()[id]->startingOwner, owner) << id;
    }
    const int capitals[5] = {0, 8, 16, 33, 45};
    for (int p = 0; p < 5; ++p) {
        int count = 0;
        for (const auto& z : zones()) count += z->isCapital && z->startingOwner == p;
        EXPECT_EQ(count, 1) << "capitals of power " << p;
        EXPECT_TRUE(zones()[capitals[p]]->isCapital) << p;
    }
    // The canals: Suez joins 83 and 92 beside 22 and 28, Panama 89 and 103 beside 51.
    for (int id : {83, 89, 92, 103}) EXPECT_TRUE(zones()[id]->isSeaZone) << id;
    for (int id : {22, 28, 51}) EXPECT_FALSE(zones()[id]->isSeaZone) << id;
    EXPECT_TRUE(zones()[83]->isAdjacentTo(*zones()[92]));
    EXPECT_TRUE(zones()[89]->isAdjacentTo(*zones()[103]));
    for (auto [land, sea] : {std::pair{22, 83}, {22, 92}, {28, 83}, {28, 92}, {51, 89}, {51, 103}})
        EXPECT_TRUE(zones()[land]->isAdjacentTo(*zones()[sea])) << land << " " << sea;
    // The names the map shortens.
    for (const char* name : {"AFGHANISTAN", "SWITZERLAND"}) {
        bool found = false;
        for (const auto& z : zones()) found = found || (z->myName == name && z->startingOwner == 5);
        EXPECT_TRUE(found) << name;
    }
    // Starting incomes, and an Axis economic victory (above 83) in reach.
    int income[6] = {};
    int total = 0;
    for (const auto& z : zones())
        if (!z->isSeaZone) income[z->startingOwner] += z->IPCValue, total += z->IPCValue;
    const int expected[5] = {24, 32, 30, 25, 36};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(income[p], expected[p]) << p;
    EXPECT_LE(income[1] + income[3], 83);
    EXPECT_GT(total, 83);
    int land = 0, sea = 0;
    for (const auto& z : zones()) (z->isSeaZone ? sea : land)++;
    EXPECT_GE(land, 75);
    EXPECT_GE(sea, 40);
    EXPECT_LE(sea, 50);
    for (int i = 0; i < land; ++i) EXPECT_FALSE(zones()[i]->isSeaZone) << "land zones come first: " << i;
}

TEST_F(ShippedMapTest, EveryStartingPieceStandsInsideItsZone) {
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    GameInstance& game = *BrimholtGlobals::game;
    game.initialize();
    ASSERT_FALSE(game.allUnits.isEmpty());
    struct Spot {
        int zone;
        double fx, fy;
    };
    QVector<Spot> spots;
    for (const auto& u : game.allUnits) spots.append({u->zone.lock()->ID, u->percentX, u->percentY});
    int complexes = 0;
    for (const auto& z : zones())
        if (z->complex) spots.append({z->ID, z->complex->percentX, z->complex->percentY}), ++complexes;
    EXPECT_EQ(complexes, 8);
    for (int s = 0; s < 4; ++s) {
        const QImage& t = scale(s).templ;
        for (const Spot& p : spots) {
            const QPoint px(int(p.fx * t.width()), int(p.fy * t.height()));
            EXPECT_EQ(t.pixel(px), idColor(p.zone)) << "a piece of zone " << p.zone << " at scale " << s;
        }
    }
    game.terminate(true);
    BrimholtGlobals::game.reset();
}

TEST_F(ShippedMapTest, LabelsLieOnTheMapAtEveryScale) {
    const QStringList lines = BrimholtGlobals::LabelData().split(QChar(13));
    ASSERT_EQ(lines.size(), 35);
    for (int r = 0; r < 7; ++r) {
        EXPECT_FALSE(lines[5 * r].isEmpty()) << r;
        if (r >= 5) EXPECT_EQ(lines[5 * r].split(' ').size(), 2) << "a canal label is two words";
        for (int s = 0; s < 4; ++s) {
            const QStringList xy = lines[5 * r + 1 + s].split('~');
            ASSERT_EQ(xy.size(), 2) << r;
            EXPECT_TRUE(scale(s).plain.rect().contains(xy[0].toInt(), xy[1].toInt())) << r << " scale " << s;
        }
    }
}

TEST_F(ShippedMapTest, TheMapViewGetsEveryShippedLabelFromTheModel) {
    const QStringList lines = BrimholtGlobals::LabelData().split(QChar(13));
    const QVector<MapLabel>& labels = MapLabels::shipped();
    ASSERT_EQ(labels.size(), MapLabels::count);
    for (int r = 0; r < MapLabels::count; ++r) {
        EXPECT_EQ(labels[r].name, lines[5 * r]) << r;
        for (int s = 0; s < 4; ++s) {
            const QStringList xy = lines[5 * r + 1 + s].split('~');
            EXPECT_EQ(labels[r].at[s], QPoint(xy[0].toInt(), xy[1].toInt())) << r << " scale " << s;
        }
    }
}

namespace {

// The land zone nearest a pixel of the template, by straight distance.
int nearestLandZone(const QImage& t, QPoint at) {
    for (int r = 1; r < 120; ++r) {
        int best = -1;
        double bestD = 1e18;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r || !t.valid(at.x() + dx, at.y() + dy)) continue;
                const QRgb c = t.pixel(at.x() + dx, at.y() + dy);
                if (!isZonePixel(c) || zones()[qRed(c)]->isSeaZone) continue;
                const double d = dx * dx + dy * dy;
                if (d < bestD) bestD = d, best = qRed(c);
            }
        if (best >= 0) return best;
    }
    return -1;
}

// Whether a zone's own land lies within reach of a pixel of the template.
bool zoneWithin(const QImage& t, QPoint at, int zone, int reach) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (t.valid(at.x() + dx, at.y() + dy) && t.pixel(at.x() + dx, at.y() + dy) == idColor(zone)) return true;
    return false;
}

} // namespace

// Names read at a glance: from 40 % up (and at 20 % for the capitals) no
// zone's name lies over another zone's name, symbol or I.P.C. circle or
// under a starting piece, and each name stands in its zone or over the sea
// close beside it.
TEST_F(ShippedMapTest, NamesStandClearInTheirOwnZones) {
    const int scaleWas = BrimholtGlobals::mapSize;
    for (int s = 0; s < 4; ++s) {
        BrimholtGlobals::mapSize = s;
        const QImage& t = scale(s).templ;
        // The starting pieces as drawn at this scale.
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        QVector<QRect> pieces;
        // Where the game itself puts each piece on a picture of this size.
        const QImage mapWas = BrimholtGlobals::map;
        BrimholtGlobals::map = QImage(t.size(), QImage::Format_RGB32);
        auto add = [&](GamePiece& p) {
            p.setIcon(-1, false);
            p.calculateLocation();
            pieces.append(QRect(int(p.area.left), int(p.area.top), int(p.area.width), int(p.area.height)));
        };
        for (const auto& u : BrimholtGlobals::game->allUnits)
            if (!u->zone.expired()) add(*u);
        for (const auto& z : zones())
            if (z->complex) add(*z->complex);
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::map = mapWas;

        QHash<int, MapZone::IdentifierBoxes> shown;
        for (const auto& z : zones())
            if (!z->isSeaZone) shown[z->ID] = z->identifierBoxes();
        for (const auto& z : zones()) {
            if (z->isSeaZone || (s == 0 && !z->isCapital)) continue;
            for (const QRect& line : shown[z->ID].nameLines) {
                for (auto it = shown.begin(); it != shown.end(); ++it) {
                    if (it.key() == z->ID) continue;
                    QVector<QRect> other = it->nameLines;
                    other << it->symbol << it->circle;
                    for (const QRect& o : other)
                        EXPECT_FALSE(!o.isNull() && line.intersects(o))
                            << z->myName.toStdString() << " covers " << zones()[it.key()]->myName.toStdString() << " at scale " << s;
                }
                for (const QRect& p : pieces)
                    EXPECT_FALSE(line.intersects(p)) << z->myName.toStdString() << " is under a piece at scale " << s
                                                     << ", the piece at " << p.x() << "," << p.y();
                const QPoint c = line.center();
                ASSERT_TRUE(t.valid(c)) << z->myName.toStdString();
                const QRgb here = t.pixel(c);
                const bool own = here == idColor(z->ID);
                // Over the sea (or a line between sea zones), not on land.
                const bool sea = isZonePixel(here) ? zones()[qRed(here)]->isSeaZone : qBlue(here) > qRed(here);
                // Beside it: nearest to it, or (where other shores crowd
                // round) a few lines' height and its symbol's width from it.
                const int reach = 4 * line.height() + shown[z->ID].symbol.width();
                EXPECT_TRUE(own || (sea && (nearestLandZone(t, c) == z->ID || zoneWithin(t, c, z->ID, reach))))
                    << z->myName.toStdString() << "'s name stands away from it at scale " << s;
            }
        }
    }
    BrimholtGlobals::mapSize = scaleWas;
}

// The same on the board as drawn: the names alone and the starting pieces
// alone (their count badges, cargo and planes aboard included) drawn at each
// scale, and no name's ink under a piece's.
TEST_F(ShippedMapTest, NoNameIsHiddenByAPieceOnTheDrawnBoard) {
    const int scaleWas = BrimholtGlobals::mapSize;
    const QImage mapWas = BrimholtGlobals::map;
    const auto blank = [](const QSize& size) {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        return picture;
    };
    for (int s = 0; s < 4; ++s) {
        BrimholtGlobals::mapSize = s;
        const QSize size = scale(s).plain.size();
        BrimholtGlobals::map = blank(size);
        for (const auto& z : zones())
            if (!z->isSeaZone) z->drawName();
        const QImage names = BrimholtGlobals::map;

        BrimholtGlobals::map = blank(size);
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        BrimholtGlobals::game->initialize();
        for (const auto& u : BrimholtGlobals::game->allUnits) {
            u->setIcon(-1, false);
            u->calculateLocation();
        }
        for (const auto& z : zones())
            if (z->complex) {
                z->complex->setIcon(-1, false);
                z->complex->calculateLocation();
                z->complex->drawSelf();
            }
        for (const auto& u : BrimholtGlobals::game->allUnits) u->drawSelf();
        const QImage pieces = BrimholtGlobals::map;
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();

        for (const auto& z : zones()) {
            if (z->isSeaZone) continue;
            int hidden = 0;
            for (const QRect& line : z->identifierBoxes().nameLines) {
                const QRect box = line.intersected(names.rect());
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        if (qAlpha(names.pixel(x, y)) > 0 && qAlpha(pieces.pixel(x, y)) > 0) ++hidden;
            }
            EXPECT_EQ(hidden, 0) << z->myName.toStdString() << " has ink under a piece at scale " << s;
        }
    }
    BrimholtGlobals::map = mapWas;
    BrimholtGlobals::mapSize = scaleWas;
}

// Europe is drawn large enough to play on: at 40 % its median land zone
// covers at least three times the 2,452 pixels it had on the first map.
TEST_F(ShippedMapTest, EuropesZonesHaveRoomToPlay) {
    const QImage& t = scale(1).templ;
    // Karelia, Germany to Norway, the United Kingdom, Finland, Switzerland,
    // Spain, Sweden and Eire.
    const int europe[] = {2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 57, 64, 65, 67, 68};
    QHash<QRgb, int> pixels;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) ++pixels[t.pixel(x, y) & 0xFFFFFF];
    QVector<int> areas;
    for (int id : europe) areas.append(pixels.value(idColor(id) & 0xFFFFFF));
    std::sort(areas.begin(), areas.end());
    EXPECT_GE(areas[areas.size() / 2], 3 * 2452);
}
