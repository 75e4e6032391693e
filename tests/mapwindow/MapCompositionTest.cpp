// The composed map: pieces drawn in their layers, a piece taken out for one
// composition, the pictures of each scale, the free labels, and the redraw
// of only what changed.
#include "mapwindow/MapView.h"
#include "core/KeptDiscs.h"
#include "core/MaskedPictures.h"
#include "core/PictureResources.h"
#include "core/ShapedText.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "support/ShippedWorldWindows.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"
#include "support/TestSupport.h"
#include "support/WorldFixture.h"

#include <QPainter>

using namespace WorldFixture;

namespace {

class Composition : public World {
protected:
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
        BrimholtGlobals::mapSize = 0;
    }
    void TearDown() override {
        BrimholtGlobals::map = QImage();
        BrimholtGlobals::plainMap = QImage();
        BrimholtGlobals::templateMap = QImage();
        BrimholtGlobals::setResourcesFolder(QString());
        World::TearDown();
    }
    // A unit with a plain square for a picture, at a map pixel.
    std::shared_ptr<Unit> square(QRgb colour, int x, int y) {
        const auto u = game().allUnits.last();
        u->icon = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
        u->icon.fill(colour);
        u->area = KestRect(x, y, 10, 10);
        return u;
    }
    MapView view;
};

// The pixels where two pictures of one size differ that lie outside a region.
int changedOutside(const QImage& before, const QImage& after, const QRegion& region) {
    int outside = 0;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x)
            if (a[x] != b[x] && !region.contains(QPoint(x, y))) ++outside;
    }
    return outside;
}

} // namespace

TEST_F(Composition, AnErasedPieceIsLeftOutOfExactlyOneComposition) {
    place({"0~0~5~0~0~0~0~False~~1"});
    const auto unit = square(qRgb(255, 0, 0), 100, 100);
    view.drawMap(false, false, MapStyles::byColor);
    ASSERT_FALSE(BrimholtGlobals::map.isNull());
    const QImage plain = BrimholtGlobals::plainMap;
    EXPECT_EQ(BrimholtGlobals::map.pixel(105, 105), qRgb(255, 0, 0));
    unit->dontDraw = true;
    view.drawMap(false, false, MapStyles::byColor);
    EXPECT_EQ(BrimholtGlobals::map.pixel(105, 105), plain.pixel(105, 105));
    EXPECT_FALSE(unit->dontDraw);
    view.drawMap(false, false, MapStyles::byColor);
    EXPECT_EQ(BrimholtGlobals::map.pixel(105, 105), qRgb(255, 0, 0));
}

TEST_F(Composition, TheOrdinaryRedrawKeepsThePlainMapAndTheMiniMap) {
    place({"0~0~5~0~0~0~0~False~~1", "1~0~5~0~0~0~0~False~~1"});
    game().allUnits[0]->icon = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    game().allUnits[0]->icon.fill(Qt::blue);
    game().allUnits[0]->area = KestRect(200, 100, 4, 4);
    const auto top = square(qRgb(0, 255, 0), 198, 98);
    auto first = view.drawMap(false, false, MapStyles::byColor);
    EXPECT_TRUE(first.rebuilt);
    EXPECT_TRUE(first.miniRedrawn);
    const uchar* plainBits = BrimholtGlobals::plainMap.constBits();
    const uchar* templateBits = BrimholtGlobals::templateMap.constBits();
    const uchar* mapBits = BrimholtGlobals::map.constBits();
    const auto again = view.drawMap(false, false, MapStyles::byColor);
    EXPECT_FALSE(again.rebuilt);
    EXPECT_FALSE(again.miniRedrawn);
    EXPECT_EQ(BrimholtGlobals::plainMap.constBits(), plainBits);
    EXPECT_EQ(BrimholtGlobals::templateMap.constBits(), templateBits);
    EXPECT_EQ(BrimholtGlobals::map.constBits(), mapBits) << "composed into the picture already there";
    EXPECT_EQ(BrimholtGlobals::map.pixel(201, 101), qRgb(0, 255, 0)) << "later units lie over earlier ones";
    EXPECT_EQ(top->area, KestRect(198, 98, 10, 10)) << "positions are kept";
    // A rebuild at the same scale reuses all three pictures too.
    EXPECT_TRUE(view.drawMap(false, true, MapStyles::byColor).rebuilt);
    EXPECT_EQ(BrimholtGlobals::plainMap.constBits(), plainBits);
    EXPECT_EQ(BrimholtGlobals::templateMap.constBits(), templateBits);
    EXPECT_EQ(BrimholtGlobals::map.constBits(), mapBits);
}

TEST_F(Composition, EachScaleHasItsSeamAndTheFullMapIsBothHalves) {
    const int seams[] = {1, 2, 4, 6};
    const QImage west(BrimholtGlobals::resourcePath("FullSizeMapWest.png"));
    ASSERT_FALSE(west.isNull());
    for (int scale = 0; scale < 4; ++scale) {
        BrimholtGlobals::mapSize = scale;
        ASSERT_TRUE(view.drawPlainMap()) << scale;
        EXPECT_EQ(view.viewport.seamOffset, seams[scale]) << scale;
        EXPECT_EQ(BrimholtGlobals::templateMap.size(), BrimholtGlobals::plainMap.size());
        EXPECT_EQ(BrimholtGlobals::plainMap.format(), QImage::Format_RGB32);
    }
    EXPECT_EQ(BrimholtGlobals::plainMap.width(), 2 * west.width());
    EXPECT_EQ(BrimholtGlobals::plainMap.height(), west.height());
    const QImage east(BrimholtGlobals::resourcePath("FullSizeMapEast.png"));
    EXPECT_EQ(BrimholtGlobals::plainMap.pixel(west.width() + 7, 9), east.convertToFormat(QImage::Format_RGB32).pixel(7, 9));
}

namespace {
// The pixels that hold dark ink on the grey ground.
QRect inkBounds(const QImage& picture, const QRect& within) {
    QRect found;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 80) found |= QRect(x, y, 1, 1);
    return found;
}

QImage labelsOn(const QVector<MapLabel>& labels, int scale) {
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(qRgb(128, 128, 128));
    QPainter g(&picture);
    MapView::drawMiscMapLabels(g, labels, scale, QStringLiteral("Liberation Serif"));
    return picture;
}

QVector<MapLabel> labelData(const QString& twoWords, const QPoint& position) {
    const QPoint away(-100, -100);
    const MapLabel none{QString(), {away, away, away, away}};
    QVector<MapLabel> labels(5, none);
    labels << MapLabel{twoWords, {QPoint(), position, QPoint(), QPoint()}} << none;
    return labels;
}
} // namespace

TEST_F(Composition, TwoWordLabelsAreCentredOneAboveTheOther) {
    const QImage picture = labelsOn(labelData("Mmm Mmm", QPoint(100, 50)), 1);
    const QRect first = inkBounds(picture, QRect(50, 30, 100, 21));
    const QRect second = inkBounds(picture, QRect(50, 51, 100, 9));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NEAR(first.center().x(), 100, 2);
    EXPECT_EQ(first.bottom(), 49) << "baseline at y 50";
    EXPECT_EQ(second.bottom(), 58) << "baseline 9 pixels lower";
    EXPECT_NEAR(second.center().x(), 100, 2);
    // A third word is not drawn; only the current scale's line is read.
    EXPECT_EQ(labelsOn(labelData("Mmm Mmm Mmm", QPoint(100, 50)), 1), picture);
    QVector<MapLabel> other = labelData("Mmm Mmm", QPoint(100, 50));
    other[5].at[2] = QPoint(300, 150);
    EXPECT_EQ(labelsOn(other, 1), picture);
    // No labels (the file could not be read) draw nothing and do not fail.
    EXPECT_EQ(labelsOn({}, 1), labelsOn({MapLabel{}}, 1));
}

TEST_F(Composition, ALabelOverTheSeamIsDrawnWholeOnBothSides) {
    // "Mmm Mmm" centred on x 395 at the 40 per cent scale (seam step 2) on a
    // map 400 wide: each word runs past the east edge and on at the west.
    const QImage seam = labelsOn(labelData("Mmm Mmm", QPoint(395, 50)), 1);
    const QRect east = inkBounds(seam, QRect(370, 30, 30, 21));
    const QRect west = inkBounds(seam, QRect(0, 30, 30, 23));
    ASSERT_FALSE(east.isEmpty());
    ASSERT_FALSE(west.isEmpty());
    EXPECT_EQ(east.right(), 399);
    EXPECT_EQ(west.left(), 0);
    EXPECT_EQ(west.bottom(), east.bottom() + 2) << "a seam step lower";
    // Together the two parts are the word drawn away from the seam.
    const QRect whole = inkBounds(labelsOn(labelData("Mmm Mmm", QPoint(200, 50)), 1), QRect(150, 30, 100, 21));
    EXPECT_EQ(east.width() + west.width(), whole.width());
}

// A part of the map redrawn leaves the labels out where it meets none of
// their boxes: every pixel of ink, also beyond the seam, lies in a box.
TEST_F(Composition, EveryLabelsInkLiesWithinTheBoxesGivenForIt) {
    const std::pair<const char*, QVector<MapLabel>> cases[] = {
        {"two words", labelData("Mmm Mmm", QPoint(100, 50))},
        {"two words over the seam", labelData("Mmm Mmm", QPoint(395, 50))},
        {"a name from its baseline", {MapLabel{"Wolfsschanze", {QPoint(30, 80), QPoint(30, 80), QPoint(30, 80), QPoint(30, 80)}}}},
        {"a name over the seam", {MapLabel{"Wolfsschanze", {QPoint(330, 150), QPoint(330, 150), QPoint(330, 150), QPoint(330, 150)}}}},
    };
    for (const auto& [what, labels] : cases)
        for (int scale : {0, 1, 3}) {
            const QImage picture = labelsOn(labels, scale);
            QRegion boxes;
            for (const QRect& box : MapView::labelBoxes(labels, scale, QStringLiteral("Liberation Serif"),
                                                        const_cast<QImage*>(&picture)))
                boxes += box;
            int outside = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixel(x, y) != qRgb(128, 128, 128) && !boxes.contains(QPoint(x, y))) ++outside;
            EXPECT_EQ(outside, 0) << what << " at scale " << scale;
            EXPECT_FALSE(boxes.isEmpty()) << what;
        }
}

TEST_F(Composition, TheLocatorBoxWrapsOnTheMiniMapAndIsOpenMidSide) {
    place({"0~0~5~0~0~0~0~False~~1"});
    square(qRgb(255, 0, 0), 10, 10);
    view.drawMap(false, false, MapStyles::byColor);
    MapViewport& v = view.viewport;
    v.mapW = BrimholtGlobals::map.width();
    v.mapH = BrimholtGlobals::map.height();
    v.canvasW = v.mapW / 2; // a box of 125 pixels
    v.canvasH = v.mapH / 2;
    view.drawLocaterBox();
    ASSERT_EQ(view.locater.size(), QSize(125, 70));
    const QRgb red = qRgb(200, 0, 0);
    EXPECT_EQ(view.locater.pixel(0, 5), red);
    EXPECT_EQ(qAlpha(view.locater.pixel(0, 35)), 0) << "the middle third of the left side is open";
    EXPECT_EQ(qAlpha(view.locater.pixel(62, 1)), 0) << "and of the top";
    EXPECT_EQ(qAlpha(view.locater.pixel(60, 35)), 0) << "the inside shows the map";

    v.midPercentX = 0.98;
    v.midPercentY = 0.5;
    QImage mini(250, 140, QImage::Format_RGB32);
    QPainter g(&mini);
    view.paintMiniMap(g, mini.size());
    g.end();
    EXPECT_EQ(mini.pixel(249, 40), view.miniBackdrop.pixel(249, 40)) << "past the right edge the box continues";
    EXPECT_EQ(mini.pixel(50, 36), red) << "its top edge goes on at the left";
    EXPECT_EQ(mini.pixel(183, 36), red);
}

namespace {

// The map as a whole composition draws it now, leaving the map picture the
// view under test composed (the very same picture) in place.
QImage wholeComposition() {
    QImage kept = BrimholtGlobals::map;
    BrimholtGlobals::map = QImage(kept.size(), kept.format());
    MapView fresh;
    fresh.drawMap(false, false, MapStyles::byColor);
    const QImage whole = BrimholtGlobals::map;
    BrimholtGlobals::map = kept;
    return whole;
}

bool shippedWorldThere() {
    const QString folder = sourceResourcesFolder();
    return QFileInfo::exists(folder + "/MapData.txt") && QFileInfo::exists(folder + "/FullSizeMapEast.png");
}

// A new game on the shipped world at a scale, its map not yet composed.
void startShippedGame(int scale) {
    BrimholtGlobals::mapSize = scale;
    BrimholtGlobals::map = QImage();
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->initialize();
}

// Leaves no picture of the shipped world behind for the next test.
void forgetShippedWorld() {
    BrimholtGlobals::map = QImage();
    BrimholtGlobals::plainMap = QImage();
    BrimholtGlobals::templateMap = QImage();
    BrimholtGlobals::setResourcesFolder(QString());
}

std::shared_ptr<LandUnit> firstLandUnitOf(int power, qsizetype after = 0) {
    const auto& units = BrimholtGlobals::game->allUnits;
    for (qsizetype i = after; i < units.size(); ++i)
        if (auto land = std::dynamic_pointer_cast<LandUnit>(units[i]); land && land->owner == power) return land;
    return nullptr;
}

} // namespace

// Moves, stacks, captures, placements, selections and pieces on the seam,
// each redrawn where it changed, leave the map exactly as a whole
// composition draws it.
TEST(IncrementalComposition, RedrawingWhatChangedLeavesTheMapAsAWholeCompositionDrawsIt) {
    if (!shippedWorldThere()) GTEST_SKIP() << "the shipped world is not there";
    ShippedWorld::UserFolder user;
    ShippedWorld::load();
    for (int scale : {3, 0}) {
        startShippedGame(scale);
        auto& units = BrimholtGlobals::game->allUnits;
        MapView view;
        view.drawMap(false, true, MapStyles::byColor);
        const auto zones = BrimholtGlobals::territories;

        // A one-shot change (a piece left out, a move number) lasts one
        // composition: it is made again for the whole one.
        struct Step {
            const char* what;
            std::function<void()> change;
            bool oneShot = false;
        };
        const Step steps[] = {
            {"nothing changed", [] {}},
            {"a piece moves to another zone",
             [&] {
                 const auto unit = firstLandUnitOf(Powers::soviet);
                 const auto to = zones[unit->zone.lock()->ID == 1 ? 2 : 1];
                 unit->placeOnMap(to->basePoint[scale] + QPointF(12, 25), to, nullptr);
             }},
            {"a piece joins a stack and leaves the list",
             [&] {
                 const auto stack = firstLandUnitOf(Powers::germany);
                 const auto joining = firstLandUnitOf(Powers::germany, units.indexOf(stack) + 1);
                 stack->count += 1;
                 units.removeOne(joining);
             }},
            {"a zone changes hands",
             [&] {
                 const auto zone = firstLandUnitOf(Powers::britain)->zone.lock();
                 zone->owner = Powers::japan;
                 zone->changeColor(BrimholtGlobals::country(Powers::japan)->mapColor, false);
             }},
            {"a bought piece is placed",
             [&] {
                 const auto zone = zones[1];
                 const QPointF at = zone->basePoint[scale] + QPointF(-20, 18);
                 BrimholtGlobals::game->createUnits(QStringLiteral("1~1~1~%1~%2~0~0~False~~1")
                                                        .arg(at.x() / BrimholtGlobals::map.width())
                                                        .arg(at.y() / BrimholtGlobals::map.height()));
                 units.last()->setIcon(-1, false);
                 units.last()->calculateLocation();
             }},
            {"a piece is selected", [&] { view.toggleSelectedStatus(units[units.size() / 2], false); }},
            {"a piece is left out for one composition", [&] { units[3]->dontDraw = true; }, true},
            {"and comes back", [] {}},
            {"a piece shows its move number", [&] { units[5]->drawMoveNum = true; }, true},
            {"and hides it again", [] {}},
            {"a piece hangs over the east edge",
             [&] {
                 const auto unit = firstLandUnitOf(Powers::usa);
                 unit->placeOnMap(QPointF(BrimholtGlobals::map.width() - 3, unit->area.midPoint().y()), nullptr, nullptr);
             }},
            {"the layers change", [&] { units.move(0, units.size() - 1); }},
        };
        for (const Step& step : steps) {
            const QImage before = BrimholtGlobals::map.copy();
            step.change();
            const MapView::Composition done = view.drawMap(false, false, MapStyles::byColor);
            const QImage incremental = BrimholtGlobals::map.copy();
            // The window repaints only what the composition says changed.
            EXPECT_EQ(changedOutside(before, incremental, done.changed), 0) << step.what << " at scale " << scale;
            if (step.oneShot) step.change();
            EXPECT_TRUE(incremental == wholeComposition()) << step.what << " at scale " << scale;
        }
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
    }
    forgetShippedWorld();
}

// Changes all over the map at once, as at the end of a turn when every
// stack of the power on turn joins the one beside it: the many areas redrawn
// side by side, some touching, leave the map as a whole composition draws it.
// So too when the part in view is composed and shown first: it is already
// as a whole composition draws it when it is shown, and what is composed
// after it counts alone as changed; a change over so much of the map that
// it is composed whole is composed whole before it is shown.
TEST(IncrementalComposition, ManyAreasRedrawnAtOnceLeaveTheMapAsAWholeCompositionDrawsIt) {
    if (!shippedWorldThere()) GTEST_SKIP() << "the shipped world is not there";
    ShippedWorld::UserFolder user;
    ShippedWorld::load();
    const struct {
        const char* what;
        bool viewFirst;
        int stepAsideEvery; // every so many pieces left step aside
        bool restAfter;     // part of the change is composed after the view is shown
    } cases[] = {
        {"all at once", false, 5, false},
        {"the part in view first", true, 5, true},
        {"the part in view first, every piece moved", true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool viewFirst = c.viewFirst;
        startShippedGame(3);
        auto& units = BrimholtGlobals::game->allUnits;
        MapView view;
        view.drawMap(false, true, MapStyles::byColor);
        // Every other land piece joins the one before it, in every zone, and
        // every fifth piece left steps a little aside.
        for (qsizetype i = 1; i < units.size(); ++i) {
            const auto stack = std::dynamic_pointer_cast<LandUnit>(units[i - 1]);
            const auto joining = std::dynamic_pointer_cast<LandUnit>(units[i]);
            if (stack && joining && stack->type == joining->type && stack->zone.lock() == joining->zone.lock()) {
                stack->count += joining->count;
                units.removeAt(i);
            }
        }
        for (qsizetype i = 0; i < units.size(); i += c.stepAsideEvery)
            units[i]->placeOnMap(units[i]->area.midPoint() + QPointF(9, 4), nullptr, nullptr);
        const QImage before = BrimholtGlobals::map.copy();
        // A view across the seam: the east edge and the west edge a row lower.
        view.viewport.mLeft = 400 - BrimholtGlobals::map.width();
        view.viewport.mTop = -300;
        const QSize canvas(1600, 700);
        const QRegion inView = view.inView(canvas);
        ASSERT_EQ(inView.boundingRect().left(), 0);
        ASSERT_EQ(inView.boundingRect().right(), BrimholtGlobals::map.width() - 1);
        QRegion shown;
        QImage whenShown;
        const MapView::Composition done =
            viewFirst ? view.drawMap(false, false, MapStyles::byColor, inView,
                                     [&](const QRegion& part) {
                                         shown = part;
                                         whenShown = BrimholtGlobals::map.copy();
                                     })
                      : view.drawMap(false, false, MapStyles::byColor);
        const QImage whole = wholeComposition();
        EXPECT_EQ(changedOutside(before, BrimholtGlobals::map, done.changed + shown), 0);
        EXPECT_TRUE(BrimholtGlobals::map.copy() == whole);
        if (viewFirst) {
            ASSERT_FALSE(whenShown.isNull()) << "the part in view is shown";
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_TRUE((shown - inView).isEmpty());
            EXPECT_FALSE(done.changed.intersects(shown));
            for (const QRect& r : inView)
                EXPECT_TRUE(whenShown.copy(r) == whole.copy(r)) << "in view when shown";
            EXPECT_EQ(whenShown != whole, c.restAfter) << "the rest is composed after";
        }
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
    }
    forgetShippedWorld();
}

namespace {

// The display style and the text family the zones' identifiers are drawn in.
struct StyleUi : GameUi {
    int style = MapStyles::byColor;
    QString family = QStringLiteral("Liberation Serif");
    int territoryControlDisplayPref() override { return style; }
    QString contentFontFamily() override { return family; }
};

// The map as a fresh view composes it whole in a style, leaving the map
// picture in place as wholeComposition does.
QImage composedWhole(int style) {
    const QImage kept = BrimholtGlobals::map;
    BrimholtGlobals::map = QImage(kept.size(), kept.format());
    MapView fresh;
    fresh.drawMap(false, false, style);
    const QImage whole = BrimholtGlobals::map;
    BrimholtGlobals::map = kept;
    return whole;
}

// The first pixel where two pictures differ, for the message.
QString firstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return QStringLiteral("first at (%1, %2)").arg(x).arg(y);
    return QStringLiteral("in size");
}

} // namespace

// The zones' names and I.P.C. values, the free labels and the stacks' badges
// drawn from their kept glyphs and discs, and the unit pictures put down
// from their opaque runs, are the very pixels Qt draws shaping each text,
// drawing each disc and each picture afresh: the whole map and a part of it
// redrawn, at every scale, in every style and in two text families.
TEST(ShippedBoard, KeptGlyphsAndDiscsDrawTheMapAsDrawingAfreshDoes) {
    if (!shippedWorldThere()) GTEST_SKIP() << "the shipped world is not there";
    ShippedWorld::UserFolder user;
    ShippedWorld::load();
    StyleUi ui;
    BrimholtGlobals::registerUi(&ui);
    for (int scale = 0; scale < 4; ++scale) {
        startShippedGame(scale);
        for (const char* family : {"Liberation Serif", "DejaVu Sans"}) {
            ui.family = QString::fromLatin1(family);
            for (int style : {MapStyles::byColor, MapStyles::withNationalSymbols, MapStyles::hybrid}) {
                ui.style = style;
                const QString where = QStringLiteral("scale %1, %2, style %3").arg(scale).arg(family).arg(style);
                MapView view;
                view.drawMap(true, false, style);
                const auto keep = [](bool kept) {
                    ShapedText::setKept(kept);
                    KeptDiscs::setKept(kept);
                    MaskedPictures::setKept(kept);
                    MapView::setBanded(kept);
                };
                keep(false);
                const QImage afresh = composedWhole(style);
                keep(true);
                const QImage kept = composedWhole(style);
                EXPECT_TRUE(kept == afresh) << qPrintable(where) << ", the whole map differs "
                                            << qPrintable(firstDifference(kept, afresh));

                // Zones changing hands are redrawn shaping afresh over a map
                // drawn from kept glyphs, then back again.
                const auto zones = BrimholtGlobals::territories;
                std::vector<std::pair<std::shared_ptr<MapZone>, int>> owners;
                for (qsizetype i = 3; i < zones.size() && owners.size() < 3; i += zones.size() / 4)
                    if (!zones[i]->isSeaZone) owners.emplace_back(zones[i], zones[i]->owner);
                const auto handOver = [&](bool back) {
                    for (const auto& [zone, owner] : owners) {
                        zone->owner = back ? owner : (owner + 1) % Powers::playable;
                        const int power = style == MapStyles::byColor ? zone->owner : zone->startingOwner;
                        zone->changeColor(BrimholtGlobals::country(power)->mapColor, false);
                    }
                };
                handOver(false);
                keep(false);
                const MapView::Composition done = view.drawMap(false, false, style);
                keep(true);
                // Past a quarter of the map the view composes it whole.
                qint64 redrawn = 0;
                for (const QRect& r : done.changed) redrawn += qint64(r.width()) * r.height();
                EXPECT_TRUE(redrawn > 0 && redrawn <= qint64(BrimholtGlobals::map.width()) * BrimholtGlobals::map.height() / 4)
                    << qPrintable(where) << ", " << redrawn << " pixels redrawn";
                const QImage part = BrimholtGlobals::map.copy();
                EXPECT_TRUE(part == composedWhole(style)) << qPrintable(where) << ", a part redrawn differs "
                                                          << qPrintable(firstDifference(part, composedWhole(style)));
                handOver(true);
                view.drawMap(false, false, style);
            }
        }
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
    }
    BrimholtGlobals::registerUi(nullptr);
    forgetShippedWorld();
}

// The whole map composed by bands of rows, each piece drawn with the band of
// its lowest row or later, each band copied by this thread or by a second
// one, is the map copied whole and drawn over in order:
// pieces heaped on each other in every order (the one drawn later standing
// higher or lower), over names and labels, on the seam and on the top and
// bottom edges, at the full size and the smallest.
TEST(ShippedBoard, PiecesHeapedOnEachOtherAreDrawnInTheirOrderByBands) {
    if (!shippedWorldThere()) GTEST_SKIP() << "the shipped world is not there";
    ShippedWorld::UserFolder user;
    ShippedWorld::load();
    for (int scale : {3, 0}) {
        startShippedGame(scale);
        MapView view;
        view.drawMap(false, true, MapStyles::byColor);
        const double w = BrimholtGlobals::map.width(), h = BrimholtGlobals::map.height();
        // Where the heaps lie, as fractions of the map.
        const QPointF heaps[] = {{0.5, 0.5}, {0.3, 0.25}, {0.004, 0.6}, {0.996, 0.4}, {0.7, 0.004}, {0.2, 0.996}};
        auto& units = BrimholtGlobals::game->allUnits;
        const double spread = scale == 3 ? 60 : 20;
        for (qsizetype i = 0; i < units.size(); ++i) {
            const QPointF heap = heaps[i % std::size(heaps)];
            // Steps that never repeat within a heap, up and down, left and right.
            const QPointF step(double((i * 37) % 121 - 60) / 60 * spread, double((i * 53) % 121 - 60) / 60 * spread);
            units[i]->placeOnMap(QPointF(heap.x() * w, heap.y() * h) + step, nullptr, nullptr);
        }
        MapView::setBanded(false);
        const QImage inOrder = composedWhole(MapStyles::byColor);
        MapView::setBanded(true);
        // The bands copied by this thread alone, and by a second one too.
        for (bool ahead : {false, true}) {
            MapView::setCopiedAhead(ahead);
            const QImage byBands = composedWhole(MapStyles::byColor);
            EXPECT_TRUE(byBands == inOrder) << "scale " << scale << (ahead ? ", copied on two threads" : "")
                                            << ", the map differs " << qPrintable(firstDifference(byBands, inOrder));
        }
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
    }
    forgetShippedWorld();
}

// The artwork of each scale, kept as runs, is the files' pixels exactly: the
// full-size map its west and east halves side by side.
TEST(ShippedBoard, TheArtworkIsTheFilesPixelForPixel) {
    if (!shippedWorldThere()) GTEST_SKIP() << "the shipped world is not there";
    BrimholtGlobals::setResourcesFolder(sourceResourcesFolder());
    const auto file = [](const char* name) {
        return QImage(BrimholtGlobals::resourcePath(QString::fromLatin1(name))).convertToFormat(QImage::Format_RGB32);
    };
    const QImage west = file("FullSizeMapWest.png");
    const QImage east = file("FullSizeMapEast.png");
    QImage full(west.width() + east.width(), west.height(), QImage::Format_RGB32);
    {
        QPainter g(&full);
        g.drawImage(0, 0, west);
        g.drawImage(west.width(), 0, east);
    }
    const QImage expected[4] = {file("TwentyPercentMap.png"), file("FortyPercentMap.png"), file("SixtyPercentMap.png"),
                                full};
    for (int scale = 0; scale < 4; ++scale) {
        QImage artwork;
        ASSERT_TRUE(MapView::artworkInto(scale, artwork)) << scale;
        EXPECT_TRUE(artwork == expected[scale]) << "at scale " << scale;
    }
    EXPECT_TRUE(TwentyPercentMap().convertToFormat(QImage::Format_RGB32) == expected[0]);
    BrimholtGlobals::setResourcesFolder(QString());
}

// The plain map and the zone template made again at a scale are the artwork
// and the template each zone's changeColor paints into it, zone after zone,
// also where a zone moved since the last time.
TEST(ShippedBoard, TheTemplateMadeAgainIsTheOneTheZonesPaint) {
    if (!shippedWorldThere()) GTEST_SKIP() << "the shipped world is not there";
    ShippedWorld::load();
    MapView view;
    const auto& zones = BrimholtGlobals::territories;
    for (int scale = 0; scale < 4; ++scale) {
        BrimholtGlobals::mapSize = scale;
        QImage artwork;
        ASSERT_TRUE(MapView::artworkInto(scale, artwork));
        auto paintedZoneAfterZone = [&] {
            BrimholtGlobals::templateMap = artwork.copy();
            for (const auto& zone : zones) zone->changeColor(0xAAAAAA, true);
            return BrimholtGlobals::templateMap;
        };
        const QImage expected = paintedZoneAfterZone();
        for (const char* time : {"the first time", "again"}) {
            ASSERT_TRUE(view.drawPlainMap());
            EXPECT_TRUE(BrimholtGlobals::plainMap == artwork) << time << " at scale " << scale;
            // Kept with a table of its colours, every colour as painted.
            EXPECT_EQ(BrimholtGlobals::templateMap.format(), QImage::Format_Indexed8);
            EXPECT_TRUE(BrimholtGlobals::templateMap.convertToFormat(QImage::Format_RGB32) == expected)
                << time << " at scale " << scale;
        }
        // Russia's base point in the Caucasus: Russia paints the Caucasus,
        // which the Caucasus then paints over.
        const QPointF russia = zones[0]->basePoint[scale];
        zones[0]->basePoint[scale] = zones[1]->basePoint[scale];
        const QImage moved = paintedZoneAfterZone();
        ASSERT_TRUE(view.drawPlainMap());
        EXPECT_FALSE(moved == expected) << scale;
        EXPECT_TRUE(BrimholtGlobals::templateMap.convertToFormat(QImage::Format_RGB32) == moved)
            << "a zone moved, at scale " << scale;
        zones[0]->basePoint[scale] = russia;
    }
    forgetShippedWorld();
}

// The map window's own composition of a freshly started game, at each
// scale: once with the names, symbols and labels alone and once with the
// starting pieces over them. No zone's name (from 40 % up; at 20 % the
// capitals') and no free label from 40 % up keeps ink that a piece draws
// over.
TEST(ShippedBoard, NoPieceOfANewGameIsDrawnOverANameOrLabel) {
    if (!shippedWorldThere()) GTEST_SKIP() << "the shipped world is not there";
    ShippedWorld::UserFolder user;
    ShippedWorld::load();
    for (int scale = 0; scale < 4; ++scale) {
        startShippedGame(scale);
        MapView view;
        view.drawMap(false, true, MapStyles::byColor);
        const QImage plain = BrimholtGlobals::plainMap.copy();

        QHash<MapZone*, std::shared_ptr<IndustrialComplex>> complexes;
        for (const auto& z : BrimholtGlobals::territories)
            if (z->complex) complexes.insert(z.get(), std::exchange(z->complex, nullptr));
        for (const auto& u : BrimholtGlobals::game->allUnits) u->dontDraw = true;
        view.drawMap(false, false, MapStyles::byColor);
        const QImage names = BrimholtGlobals::map.copy();
        for (auto it = complexes.begin(); it != complexes.end(); ++it) it.key()->complex = it.value();
        view.drawMap(false, false, MapStyles::byColor);
        const QImage board = BrimholtGlobals::map.copy();

        // The free labels' ink (from 40 % up): what the first composition
        // drew outside every zone's symbol, name and circle.
        QRegion identifiers;
        for (const auto& z : BrimholtGlobals::territories) {
            const MapZone::IdentifierBoxes boxes = z->identifierBoxes();
            for (const QRect& r : boxes.nameLines) identifiers += r.adjusted(-3, -3, 3, 3);
            if (!boxes.symbol.isNull()) identifiers += boxes.symbol.adjusted(-3, -3, 3, 3);
            if (!boxes.circle.isNull()) identifiers += boxes.circle.adjusted(-3, -3, 3, 3);
        }
        int labelsHidden = 0;
        QPoint labelAt;
        for (int y = 0; y < board.height() && scale > 0; ++y)
            for (int x = 0; x < board.width(); ++x)
                if (names.pixel(x, y) != plain.pixel(x, y) && board.pixel(x, y) != names.pixel(x, y) &&
                    !identifiers.contains(QPoint(x, y))) {
                    ++labelsHidden;
                    labelAt = QPoint(x, y);
                }
        EXPECT_EQ(labelsHidden, 0) << "a label is under a piece at scale " << scale << ", at " << labelAt.x() << ","
                                   << labelAt.y();

        for (const auto& z : BrimholtGlobals::territories) {
            if (z->isSeaZone || (scale == 0 && !z->isCapital)) continue;
            int hidden = 0;
            QPoint where;
            for (const QRect& line : z->identifierBoxes().nameLines) {
                const QRect box = line.intersected(board.rect());
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        if (names.pixel(x, y) != plain.pixel(x, y) && board.pixel(x, y) != names.pixel(x, y)) {
                            ++hidden;
                            where = QPoint(x, y);
                        }
            }
            EXPECT_EQ(hidden, 0) << z->myName.toStdString() << " is under a piece at scale " << scale << ", at "
                                 << where.x() << "," << where.y();
        }
        BrimholtGlobals::game->terminate(true);
        BrimholtGlobals::game.reset();
    }
    forgetShippedWorld();
}
