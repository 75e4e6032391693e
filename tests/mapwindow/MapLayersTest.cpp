// The drawing layers of the unit list, and selecting a unit lifts it on top.
#include "mapwindow/MapLayers.h"
#include "mapwindow/MapView.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "support/WorldFixture.h"

#include <QMap>
#include <QPainter>

using namespace WorldFixture;

namespace {

// Fixture over World with helpers that read game().allUnits, the list that sortUnits and the
// view's layering reorder in place.
class Layers : public World {
protected:
    // Names the units of the list in order by the given labels.
    QStringList order(const QMap<const Unit*, QString>& names) {
        QStringList out;
        // A unit with no label reads "?", so an unexpected unit still shows up in a failed
        // comparison instead of being dropped.
        for (const auto& u : game().allUnits) out << names.value(u.get(), QStringLiteral("?"));
        return out;
    }
    // Indexes the list as it stands now; after a sort the same index can give another unit, so
    // tests keep pointers taken before sorting.
    std::shared_ptr<Unit> unit(int i) { return game().allUnits[i]; }
};

} // namespace

TEST_F(Layers, ShipsOverGroundAndAircraftOnTopInTheirOldOrder) {
    // Transport T1, infantry I1, bomber B1, transport T2, infantry I2.
    place({"5~0~10~0~0~0~0~False", "0~0~5~0~0~0~0~False~~1", "3~0~5~0~0~0~0~False", "5~0~8~0~0~0~0~False",
           "0~0~6~0~0~0~0~False~~1"});
    const QMap<const Unit*, QString> names{{unit(0).get(), "T1"}, {unit(1).get(), "I1"}, {unit(2).get(), "B1"},
                                           {unit(3).get(), "T2"}, {unit(4).get(), "I2"}};
    // sortUnits reorders the list it is given and returns where each layer ends, counted from the
    // front.
    const auto b = MapLayers::sortUnits(game().allUnits);
    EXPECT_EQ(order(names), QStringList({"I1", "I2", "T1", "T2", "B1"}));
    // Worked: the two infantry end the ground layer at 2 and the two transports end the ship layer
    // at 4; with no carriers both carrier ends stay at 4, and the bomber follows.
    EXPECT_EQ(b.groundEnd, 2);
    EXPECT_EQ(b.shipEnd, 4);
    EXPECT_EQ(b.emptyCarrierEnd, 4);
    EXPECT_EQ(b.loadedCarrierEnd, 4);
}

TEST_F(Layers, EmptyOrAircraftOnlyListsKeepTheirOrder) {
    // On an empty list every layer end is 0.
    auto b = MapLayers::sortUnits(game().allUnits);
    EXPECT_EQ(b.loadedCarrierEnd, 0);
    place({"3~0~5~0~0~0~0~False", "2~0~6~0~0~0~0~False"});
    const auto first = unit(0);
    b = MapLayers::sortUnits(game().allUnits);
    EXPECT_EQ(unit(0), first);
    // With aircraft alone all four ends are 0 and the first unit stays first.
    EXPECT_EQ(b.groundEnd + b.shipEnd + b.emptyCarrierEnd + b.loadedCarrierEnd, 0);
}

TEST_F(Layers, FightersRideOnTopOfTheirCarrierAndRiseWithIt) {
    // Loaded carrier C1 with F1 aboard, bomber B, then F1 listed, empty C2.
    place({"7~0~10~0~0~0~0~False", "2~0~10~0~0~0~0~False~~0", "3~0~5~0~0~0~0~False", "7~0~8~0~0~0~0~False"});
    auto c1 = std::dynamic_pointer_cast<Carrier>(unit(0));
    auto f1 = std::dynamic_pointer_cast<Fighter>(unit(1));
    // Guards the rest of the test against null pointers if the placed units are not these types.
    ASSERT_TRUE(c1 && f1 && c1->hasPlanes());
    const auto bomber = unit(2);
    const auto c2 = unit(3);
    // Lists the fighter after the bomber, so the sort has to move it next to its carrier.
    game().allUnits = {c1, bomber, f1, c2};
    const QMap<const Unit*, QString> names{{c1.get(), "C1"}, {f1.get(), "F1"}, {bomber.get(), "B"}, {c2.get(), "C2"}};
    const auto b = MapLayers::sortUnits(game().allUnits);
    EXPECT_EQ(order(names), QStringList({"C2", "C1", "F1", "B"}));
    EXPECT_EQ(b.groundEnd, 0);
    EXPECT_EQ(b.shipEnd, 0);
    // Empty C2 ends its layer at 1; C1 and F1 together end the loaded-carrier layer at 3.
    EXPECT_EQ(b.emptyCarrierEnd, 1);
    EXPECT_EQ(b.loadedCarrierEnd, 3);

    MapView view;
    // Selecting the fighter lifts its carrier with it: the pair moves to the end, after the
    // bomber.
    view.toggleSelectedStatus(f1, false);
    view.updateUnitLayering(f1);
    EXPECT_EQ(order(names), QStringList({"C2", "B", "C1", "F1"}));
}

TEST_F(Layers, DeselectingPutsAUnitBackOnTopOfItsLayer) {
    place({"1~0~5~0~0~0~0~False~~1", "0~0~5~0~0~0~0~False~~1", "5~0~10~0~0~0~0~False"});
    const auto tank = unit(0);
    MapView view;
    view.toggleSelectedStatus(tank, false);
    view.updateUnitLayering(tank);
    EXPECT_EQ(game().allUnits.last(), tank);
    view.toggleSelectedStatus(tank, false);
    // A null argument still returns the deselected tank to the end of the ground layer, index 1,
    // without adding or dropping a unit.
    view.updateUnitLayering(nullptr);
    EXPECT_EQ(unit(1), tank) << "the last ground unit";
    EXPECT_EQ(game().allUnits.size(), 3);
}

TEST_F(Layers, SelectingAnotherUnitClearsTheOldMark) {
    place({"1~0~5~0~0~0~0~False~~1", "0~0~5~0~0~0~0~False~~1"});
    MapView view;
    // Set here so the test can show that deselecting clears it.
    view.promiseMode = true;
    view.toggleSelectedStatus(unit(0), false);
    // Selecting a second unit clears the first unit's mark with no deselecting call in between.
    view.toggleSelectedStatus(unit(1), false);
    EXPECT_FALSE(unit(0)->isSelectedUnit);
    EXPECT_TRUE(unit(1)->isSelectedUnit);
    view.toggleSelectedStatus(unit(1), false);
    EXPECT_EQ(view.selectedUnit, nullptr);
    EXPECT_FALSE(view.promiseMode);
    EXPECT_FALSE(view.rocketMode);
}

TEST_F(Layers, TheSelectionFrameStandsAMarginOutsideThePiece) {
    place({"1~0~5~0~0~0~0~False~~1"});
    const auto tank = unit(0);
    tank->area = KestRect(100, 50, 20, 20);
    MapView view;
    view.viewport.mapW = 1000;
    view.viewport.mapH = 500;
    view.viewport.canvasW = 400;
    view.viewport.canvasH = 200;
    view.toggleSelectedStatus(tank, false);
    // At scale 0 and scale 2 the frame stands 9 and 11 pixels outside the 20 by 20 area.
    for (int scale : {0, 2}) {
        BrimholtGlobals::mapSize = scale;
        const int m = scale == 0 ? 9 : 11;
        QImage canvas(400, 200, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter g(&canvas);
        QPen pen;
        pen.setWidth(2);
        g.setPen(pen);
        view.drawSelectionBox(g);
        g.end();
        const QRgb red = qRgb(200, 0, 0);
        // Worked: at scale 0 the frame's left side is at x 91, its right side ends at 129 and its
        // top is at y 41.
        const int left = 100 - m, right = 120 + m, top = 50 - m;
        EXPECT_EQ(canvas.pixel(left, 60), red) << scale;
        EXPECT_EQ(canvas.pixel(right - 1, 60), red) << scale;
        EXPECT_EQ(canvas.pixel(110, top), red) << scale;
        // Pixels three away on either side of the left line stay white, so the 2-pixel pen draws a
        // line, not a filled box.
        EXPECT_EQ(canvas.pixel(left - 3, 60), qRgb(255, 255, 255)) << scale;
        EXPECT_EQ(canvas.pixel(left + 3, 60), qRgb(255, 255, 255)) << scale;
    }
    // Resets the global scale so that later tests start at scale 0.
    BrimholtGlobals::mapSize = 0;
}
