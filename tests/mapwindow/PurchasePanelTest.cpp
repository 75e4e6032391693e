// The purchase panel on the shipped world: buying and giving back with the
// panel's buttons, the strip's layout, dragging a bought piece onto the map,
// the Units Purchased window, and the arithmetic of the strip and the chart.
#include "mapwindow/PurchasePanel.h"

#include "app/App.h"
#include "app/WindowUi.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "core/GameMessages.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/allNewUnitsWindow.h"
#include "mapwindow/mapWindow.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "research/weapDevWindow.h"
#include "support/ShippedWorldWindows.h"
#include "support/TestSupport.h"
#include "widgets/CustomButton.h"
#include "widgets/PlusOrMinusBox.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WidgetKit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PurchasePanel;

// --- The arithmetic, without a window.

TEST(PurchasePanelLayout, ButtonsStandInColumnsOfTwoWithFixedToolTips) {
    EXPECT_EQ(buyButtonPlace(UnitTypes::infantry), QPoint(10, 6));
    EXPECT_EQ(buyButtonPlace(UnitTypes::tank), QPoint(10, 55));
    EXPECT_EQ(buyButtonPlace(UnitTypes::fighter), QPoint(50, 6));
    EXPECT_EQ(buyButtonPlace(UnitTypes::industrialComplex), QPoint(170, 55));
    EXPECT_EQ(buyButtonToolTip(UnitTypes::transport), "Transport\n(No Attack)\nDefend: 1\nRange: 2");
    EXPECT_EQ(buyButtonToolTip(UnitTypes::antiAircraft), "Anti-Aircraft Gun");
}

TEST(PurchasePanelLayout, TheStripFillsFromTenAndStopsAtTheFitLimit) {
    // The third value of each entry marks a stack that can be divided, as the divide-box test
    // below shows. Pieces go in from x 10 with a 5-pixel gap: 10 + 20 + 5 gives 35 for the tank,
    // and 35 + 30 + 5 gives 70 for the bomber.
    const QVector<StripEntry> entries{
        {UnitTypes::infantry, QSize(20, 20), true}, // 10..30
        {UnitTypes::tank, QSize(30, 31), false},    // 35..65
        {UnitTypes::bomber, QSize(40, 33), false},  // 70..110
    };
    // The limit 277 is the last x a piece may reach. The tops put each piece's middle near y 117:
    // the 20-high infantry gets 107, and 107 + 10 = 117.
    const StripLayout l = layoutStrip(entries, Phases::purchaseUnits, true, 277);
    EXPECT_EQ(l.topLeft, (QVector<QPoint>{{10, 107}, {35, 102}, {70, 101}}));
    // Minus boxes belong to the purchase phase; the combat-movement layouts in the loop below
    // expect minusLeft to be empty.
    EXPECT_EQ(l.minusLeft, (QVector<int>{20, 45, 91}));
    EXPECT_FALSE(l.moreShown);
    EXPECT_TRUE(l.divideBoxes.isEmpty()) << "only in the placement phase";
    // A piece ending exactly at the limit fits; one pixel further does not.
    for (auto [width, fits] : {std::pair{162, true}, std::pair{163, false}}) {
        // The fighter starts at 70 + 40 + 5 = 115. A width of 162 ends it at 277, the limit, so it
        // fits; 163 ends it at 278, so it is marked as not fitting and the more button is called
        // for instead.
        QVector<StripEntry> more = entries;
        more.append({UnitTypes::fighter, QSize(width, 20), false}); // from 115 to 277 or 278
        const StripLayout m = layoutStrip(more, Phases::combatMovement, true, 277);
        EXPECT_EQ(m.fits.last(), fits) << width;
        EXPECT_EQ(m.moreShown, !fits) << width;
        EXPECT_TRUE(m.minusLeft.isEmpty());
    }
    // The fourth argument is false here, so the layout is for a turn that isn't the local player's
    // and holds no places at all.
    EXPECT_TRUE(layoutStrip(entries, Phases::purchaseUnits, false, 277).topLeft.isEmpty())
        << "another player's turn lays nothing out";
}

TEST(PurchasePanelLayout, DivideBoxesGoUnderEachDivisibleStackWithItsIndex) {
    const QVector<StripEntry> entries{
        {UnitTypes::infantry, QSize(20, 20), true},
        {UnitTypes::infantry, QSize(20, 20), false},
        {UnitTypes::tank, QSize(30, 20), true},
        {UnitTypes::fighter, QSize(30, 20), false},
    };
    // Only entries flagged divisible get a box, and each box records the index of its entry, so
    // boxes skip the undivisible entries 1 and 3. The tank's 60 is 10 + 20 + 5 + 20 + 5.
    const StripLayout l = layoutStrip(entries, Phases::placeNewUnits, true, 277);
    ASSERT_EQ(l.divideBoxes.size(), 2);
    EXPECT_EQ(l.divideBoxes[0].entry, 0);
    EXPECT_EQ(l.divideBoxes[0].left, 10 + 5 + 5) << "infantry sits 5 right of centre";
    EXPECT_EQ(l.divideBoxes[1].entry, 2);
    EXPECT_EQ(l.divideBoxes[1].left, 60 + 10);
}

TEST(PurchasePanelLayout, TheChartNarrowsItsBarsFromFiftySeven) {
    // The scale is picked from the largest income alone: 3 pixels per IPC up to 56, then 2 from
    // 57.
    EXPECT_EQ(chartPixelsPerIPC(36), 3);
    EXPECT_EQ(chartPixelsPerIPC(56), 3);
    EXPECT_EQ(chartPixelsPerIPC(57), 2);
    // At 3 pixels an IPC, 56 IPCs fill 168 pixels and end at 195 from chartTrackLeft; 57 would
    // take 171, which is where the scale drops to 2.
    EXPECT_EQ(chartTrackLeft + 3 * 56, 195) << "the longest bar stays inside its 169-pixel track";
}

// --- The panel of the main game window.

namespace {
// The helpers read the globals on every call instead of keeping copies, so each call sees the
// current map window, game and turn taker.
class PurchasePanelTest : public ShippedWorld::GameOnTheMap {
protected:
    // The hook is cleared after the base teardown so that a lambda set by one test, which captures
    // that test's locals by reference, is never called by a later test.
    void TearDown() override {
        GameOnTheMap::TearDown();
        weapDevWindow::modalHook = nullptr;
    }
    static mapWindow& w() { return *mapWindow::existing(); }
    static GameInstance& game() { return *BrimholtGlobals::game; }
    static CountryObj& us() { return *BrimholtGlobals::turnTaker; }
    // Each press is checked first, so a purchase that the cash or the phase forbids fails right
    // there instead of pressing a disabled button. Being an ASSERT in a void helper, it only
    // leaves the helper; the caller goes on.
    static void buy(int type, int times = 1) {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(w().buyButton[type]->isEnabled()) << type;
            w().buyButton[type]->press();
        }
    }
    // The three phase buttons are pressed in order, and each must be enabled when its turn comes;
    // the test stops at the first one that is not.
    static void enterPlacement() {
        for (int phase : {Phases::combatMovement, Phases::nonCombatMovement, Phases::placeNewUnits}) {
            ASSERT_TRUE(w().phaseButton[phase]->isEnabled()) << phase;
            w().phaseButton[phase]->press();
        }
    }
    // A point of the map, centred on the canvas, in the panel's coordinates.
    static QPoint panelPointOf(const MapZone& zone, QPointF offset = QPointF()) {
        // The zone is centred first so that its base point lands on the visible canvas before it
        // is converted.
        w().centerMapOn(zone);
        const QPointF canvas = w().convertToCanvCoords(zone.basePoint[BrimholtGlobals::mapSize] + offset);
        // The point is moved from map-canvas coordinates into money-spend-canvas coordinates by
        // the offset between the two widgets, because the moneySpendCanvas mouse handlers take
        // points in the panel's own frame.
        return (canvas + QPointF(w().mapCanvas->pos() - w().moneySpendCanvas->pos())).toPoint();
    }
    static QPoint stripPoint(int index) {
        // A staged entry's area is kept in panel coordinates; the drop test below checks that its
        // top-left equals the layout's place for it.
        const KestRect& a = us().newUnits[index]->area;
        return a.midPoint().toPoint();
    }
};
} // namespace

TEST_F(PurchasePanelTest, BuyButtonsFollowThePhaseAndTheCash) {
    // With 5 IPCs, each buy button's enabled state must match whether that type's current price is
    // at most 5.
    us().cashOnHand = 5;
    w().setBuyButtonStatuses();
    for (int type = 0; type < UnitTypes::count; ++type)
        EXPECT_EQ(w().buyButton[type]->isEnabled(), us().currentPrice(type) <= 5) << type;
    EXPECT_TRUE(w().weapDevButton->isEnabled());
    // Buying the tank takes all 5 IPCs, so afterwards nothing is affordable and every buy button
    // is off.
    buy(UnitTypes::tank);
    EXPECT_EQ(us().cashOnHand, 0);
    for (int type = 0; type < UnitTypes::count; ++type) EXPECT_FALSE(w().buyButton[type]->isEnabled()) << type;
    EXPECT_FALSE(w().weapDevButton->isEnabled()) << "not once something is staged";
    // Something is staged, so the placement phase is open and ending the turn is closed; returning
    // the piece flips both back.
    EXPECT_TRUE(w().phaseButton[Phases::placeNewUnits]->isEnabled());
    EXPECT_FALSE(w().phaseButton[Phases::endTurn]->isEnabled());
    // Minus box 0 gives back entry 0, the tank.
    w().minusBox[0]->press();
    EXPECT_EQ(us().cashOnHand, 5) << "the return refunds what was paid";
    EXPECT_TRUE(us().newUnits.isEmpty());
    EXPECT_TRUE(w().weapDevButton->isEnabled());
    EXPECT_FALSE(w().phaseButton[Phases::placeNewUnits]->isEnabled());
    EXPECT_TRUE(w().phaseButton[Phases::endTurn]->isEnabled());
    // Leaving the purchase phase turns off buying and research whatever the cash.
    w().phaseButton[Phases::combatMovement]->press();
    for (int type = 0; type < UnitTypes::count; ++type) EXPECT_FALSE(w().buyButton[type]->isEnabled()) << type;
    EXPECT_FALSE(w().weapDevButton->isEnabled());
}

TEST_F(PurchasePanelTest, TheWeaponsButtonOpensResearchAndSetsTheButtonsAfter) {
    int opened = 0;
    // The hook takes the place of running the research window modally. Inside it the test hides
    // the window and drops the cash to 2; because setBuyButtonStatuses is called while the window
    // is still open, the weapons button stays enabled and marked fired.
    weapDevWindow::modalHook = [&](weapDevWindow& window) {
        ++opened;
        window.hide();
        // While the window is open the button shows fired and keeps its state.
        EXPECT_EQ(w().weapDevButton->status, CustomButton::fired);
        us().cashOnHand = 2;
        w().setBuyButtonStatuses();
        EXPECT_TRUE(w().weapDevButton->isEnabled());
    };
    w().weapDevButton->status = CustomButton::fired; // as a click leaves it
    w().weapDevButton->press();
    EXPECT_EQ(opened, 1);
    // Once the window returns, the button goes back to idle and the statuses are worked out again
    // with the 2 IPCs set inside the hook.
    EXPECT_EQ(w().weapDevButton->status, CustomButton::idle);
    EXPECT_FALSE(w().weapDevButton->isEnabled()) << "2 I.P.C.s buy no research die";
    EXPECT_FALSE(w().buyButton[UnitTypes::infantry]->isEnabled()) << "nor an infantry";
}

TEST_F(PurchasePanelTest, TheStripShowsWhatFitsAndTheMoreButtonTheRest) {
    us().cashOnHand = 500;
    // Three infantry bought one after another make a single strip entry.
    buy(UnitTypes::infantry, 3);
    const PurchasePanel::StripLayout& l = w().stagingLayout();
    ASSERT_EQ(l.topLeft.size(), 1);
    EXPECT_EQ(l.topLeft[0].x(), 10);
    EXPECT_FALSE(w().moreButton->isVisibleTo(w().moneySpendCanvas));
    // The eleven battleships make eleven more entries, 12 in all, which is more than the strip can
    // show.
    for (int i = 0; i < 11; ++i) buy(UnitTypes::battleship);
    const int entries = int(us().newUnits.size());
    EXPECT_EQ(entries, 12);
    EXPECT_TRUE(w().moreButton->isVisibleTo(w().moneySpendCanvas));
    // The strip keeps a minus box for every entry and shows only the boxes whose entry fits.
    ASSERT_GE(w().minusBox.size(), entries) << "a minus box for every entry, shown or not";
    int shown = 0;
    for (int i = 0; i < entries; ++i) {
        const bool fits = w().stagingLayout().fits[i];
        EXPECT_EQ(w().minusBox[i]->isVisibleTo(w().moneySpendCanvas), fits) << i;
        shown += fits;
    }
    EXPECT_LT(shown, entries);
    // A piece that is not drawn cannot be picked up.
    enterPlacement();
    // The press lands on the middle of the last entry's area, which is not drawn, so the
    // mouse-down is refused and no drag starts.
    EXPECT_FALSE(w().moneySpendCanvas_MouseDown(stripPoint(entries - 1)));
    EXPECT_EQ(w().dragUnit, nullptr);
}

TEST_F(PurchasePanelTest, APieceDraggedToAComplexIsPlacedAndUndoTakesItBack) {
    us().cashOnHand = 100;
    buy(UnitTypes::infantry, 2);
    buy(UnitTypes::fighter);
    enterPlacement();
    // territories[0] is taken as Russia, and its occupant count is recorded so the undo can be
    // checked against it.
    const auto russia = BrimholtGlobals::territories[0];
    const int infantryBefore = int(russia->occupants.size());
    const auto piece = us().newUnits[0];
    // Entry 0 is the stack of two infantry. Pressing on it starts a drag of that entry and shows
    // fauxWinCanvas.
    ASSERT_TRUE(w().moneySpendCanvas_MouseDown(stripPoint(0)));
    EXPECT_EQ(w().dragUnit, piece);
    EXPECT_TRUE(w().fauxWinCanvas->isVisible());
    const QPoint over = panelPointOf(*russia, QPointF(0, 30));
    // While the drag is over a zone that can take the piece, the producing zone is ringed.
    w().moneySpendCanvas_MouseDrag(over);
    EXPECT_EQ(w().ringedZone(), russia) << "the producing zone is ringed";
    // Off the map canvas the ring goes.
    w().moneySpendCanvas_MouseDrag(QPoint(5, 5));
    // Point (5, 5) is on the panel, off the map canvas, so no zone is ringed.
    EXPECT_EQ(w().ringedZone(), nullptr);
    w().moneySpendCanvas_MouseDrag(over);
    // Dropping on Russia takes entry 0 out of the strip and puts the piece into allUnits and the
    // zone; only the fighter's entry is left.
    w().moneySpendCanvas_MouseUp(over);
    EXPECT_FALSE(w().fauxWinCanvas->isVisible());
    EXPECT_EQ(w().dragUnit, nullptr);
    ASSERT_EQ(us().newUnits.size(), 1);
    EXPECT_TRUE(game().allUnits.contains(std::dynamic_pointer_cast<Unit>(piece)));
    EXPECT_EQ(std::dynamic_pointer_cast<Unit>(piece)->zone.lock(), russia);
    EXPECT_LE(int(russia->occupants.size()), infantryBefore + 1);

    // Undo puts the placed entry back in the strip, giving two entries again, and returns Russia's
    // occupant count to the count taken before.
    ASSERT_TRUE(w().undoGameAction());
    EXPECT_EQ(BrimholtGlobals::turnTaker->newUnits.size(), 2) << "the piece is back in the strip";
    EXPECT_EQ(BrimholtGlobals::territories[0]->occupants.size(), infantryBefore);
}

TEST_F(PurchasePanelTest, ADropOffTheMapPutsThePieceBack) {
    us().cashOnHand = 100;
    buy(UnitTypes::tank);
    enterPlacement();
    ASSERT_TRUE(w().moneySpendCanvas_MouseDown(stripPoint(0)));
    // A drop on the panel itself places nothing; the entry stays, and its area goes back to its
    // laid-out place.
    w().moneySpendCanvas_MouseUp(QPoint(20, 20)); // on the panel
    EXPECT_EQ(us().newUnits.size(), 1);
    EXPECT_EQ(w().stagingLayout().topLeft[0], QPoint(int(us().newUnits[0]->area.left), int(us().newUnits[0]->area.top)));
    // A zone that refuses it: the sea for a tank.
    const auto sea = BrimholtGlobals::territories[BrimholtGlobals::territories.size() - 1];
    // The last territory is asserted to be a sea zone, where a tank may not go.
    ASSERT_TRUE(sea->isSeaZone);
    ASSERT_TRUE(w().moneySpendCanvas_MouseDown(stripPoint(0)));
    const QPoint there = panelPointOf(*sea);
    w().moneySpendCanvas_MouseDrag(there);
    // No ring is shown over a zone that refuses the piece, and dropping there leaves the entry in
    // the strip.
    EXPECT_EQ(w().ringedZone(), nullptr);
    w().moneySpendCanvas_MouseUp(there);
    EXPECT_EQ(us().newUnits.size(), 1);
}

TEST_F(PurchasePanelTest, TheDivideBoxSplitsOneOffAndUndoJoinsItAgain) {
    us().cashOnHand = 100;
    buy(UnitTypes::infantry, 3);
    buy(UnitTypes::tank, 2);
    enterPlacement();
    // Each divide box's dataValue holds the index of the entry it divides; the indexes are
    // renumbered as splits add entries.
    ASSERT_TRUE(w().divBox[0]->isVisibleTo(w().moneySpendCanvas));
    EXPECT_EQ(w().divBox[0]->dataValue.toInt(), 0);
    EXPECT_EQ(w().divBox[1]->dataValue.toInt(), 1);
    // The first split adds one entry, so the tanks' entry moves down one place and its box now
    // reads 2.
    w().divBox[0]->press();
    ASSERT_EQ(us().newUnits.size(), 3);
    EXPECT_EQ(w().divBox[1]->dataValue.toInt(), 2) << "the tanks moved up";
    w().divBox[0]->press();
    w().divBox[0]->press();
    EXPECT_EQ(us().newUnits.size(), 5);
    EXPECT_FALSE(w().divBox[1]->isVisibleTo(w().moneySpendCanvas));
    EXPECT_EQ(w().divBox[0]->dataValue.toInt(), 3) << "only the tanks are left to divide";
    // Undo rejoins the most recent split, taking the strip from 5 entries to 4.
    ASSERT_TRUE(w().undoGameAction());
    EXPECT_EQ(BrimholtGlobals::turnTaker->newUnits.size(), 4);
}

TEST_F(PurchasePanelTest, TheUnitsPurchasedWindowListsAndReturnsEverything) {
    us().cashOnHand = 500;
    // Twelve battleships are twelve entries, too many for the strip, so the more button shows.
    for (int i = 0; i < 12; ++i) buy(UnitTypes::battleship);
    ASSERT_TRUE(w().moreButton->isVisibleTo(w().moneySpendCanvas));
    w().moreButton->press();
    // While the Units Purchased window is open, the more button is marked current.
    EXPECT_TRUE(w().moreButton->isCurrentButton);
    allNewUnitsWindow* list = allNewUnitsWindow::existing();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->height(), allNewUnitsWindow::windowHeight);
    // The height is recorded so the test can check that returning an entry leaves it unchanged.
    const int heightBefore = list->height();
    // Box 11 returns entry 11, though the strip's box 11 is hidden.
    ASSERT_FALSE(w().minusBox[11]->isVisibleTo(w().moneySpendCanvas));
    // The list's boxes are numbered like the strip's entries.
    list->minusBox[11]->press();
    EXPECT_EQ(us().newUnits.size(), 11);
    EXPECT_EQ(list->height(), heightBefore) << "the window never gets lower while open";
    // With entry 11 gone, the list hides its box 11 and keeps its height.
    EXPECT_FALSE(list->minusBox[11]->isVisibleTo(list));
    // Any phase button closes it and gives the more button back.
    w().phaseButton[Phases::combatMovement]->press();
    // The closed window is only gone once the posted deferred deletions have run, so existing() is
    // checked after sendPostedEvents.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(allNewUnitsWindow::existing(), nullptr);
    EXPECT_FALSE(w().moreButton->isCurrentButton);
    EXPECT_TRUE(w().moreButton->isEnabled());
}

TEST_F(PurchasePanelTest, AnotherPlayersPurchaseSplitAndPlacementReplayHere) {
    us().cashOnHand = 30;
    // Each message names type 0 at price 3 for the local turn taker, so two of them take 30 down
    // to 24. A message naming price 2 doesn't match the game's price: it throws ReadError and the
    // cash stays.
    GameMessageApply::apply(game(), nullptr, GM::buyUnit, "0,3,True");
    GameMessageApply::apply(game(), nullptr, GM::buyUnit, "0,3,True");
    EXPECT_EQ(us().cashOnHand, 24);
    EXPECT_THROW(GameMessageApply::apply(game(), nullptr, GM::buyUnit, "0,2,True"), ReadError) << "not this game's price";
    EXPECT_EQ(us().cashOnHand, 24);
    enterPlacement();
    // Splitting entry 0 of the two-piece stack gives two entries; entry 1 is the single piece that
    // gets placed.
    GameMessageApply::apply(game(), nullptr, GM::splitNewStack, "0");
    ASSERT_EQ(us().newUnits.size(), 2);
    const auto single = std::dynamic_pointer_cast<Unit>(us().newUnits[1]);
    const auto russia = BrimholtGlobals::territories[0];
    const QPointF at = russia->basePoint[BrimholtGlobals::mapSize] + QPointF(0, 30);
    const QSizeF size = BrimholtGlobals::map.size();
    // The place is sent as fractions of the map size, written with 17 significant digits so that
    // the double comes back exactly when the message is read.
    GameMessageApply::apply(game(), nullptr, GM::placeNewUnit, QStringLiteral("1,0,0,%1,%2").arg(at.x() / size.width(), 0, 'g', 17).arg(at.y() / size.height(), 0, 'g', 17).toLatin1());
    EXPECT_EQ(single->zone.lock(), russia);
    EXPECT_TRUE(game().allUnits.contains(single));
    EXPECT_EQ(us().newUnits.size(), 1);
    // Only one entry is left, so entry 5 is out of range: the message throws ReadError and the
    // strip is unchanged.
    EXPECT_THROW(GameMessageApply::apply(game(), nullptr, GM::placeNewUnit, "5,0,0,0.5,0.5"), ReadError);
    EXPECT_EQ(us().newUnits.size(), 1);
}

TEST_F(PurchasePanelTest, PicturesForALook) {
    const QString folder = qEnvironmentVariable("BRIMHOLT_PURCHASE_PICTURES");
    // The pictures are only written when the variable names a folder; otherwise the test is
    // skipped.
    if (folder.isEmpty()) GTEST_SKIP() << "set BRIMHOLT_PURCHASE_PICTURES to write the pictures";
    us().cashOnHand = 500;
    buy(UnitTypes::infantry, 4);
    // Types 1 to 9 and then repeats of 5, 6 and 2 fill the strip past what it can show, so the
    // more button and the list have something to show.
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 2}) buy(type);
    w().moneySpendCanvas->grab().save(folder + QStringLiteral("/strip-full.png"));
    w().moreButton->press();
    allNewUnitsWindow::existing()->grab().save(folder + QStringLiteral("/units-purchased.png"));
    allNewUnitsWindow::existing()->close();
    enterPlacement();
    w().moneySpendCanvas->grab().save(folder + QStringLiteral("/strip-placing.png"));
    w().productionChart->grab().save(folder + QStringLiteral("/chart.png"));
}

TEST_F(PurchasePanelTest, TheChartDrawsThreePixelsAnIPCUntilTheLargestReachesFiftySeven) {
    // barEnd samples one row inside the power's bar and keeps the last x, from the track's left,
    // whose colour matches the power's map colour with alpha masked off. If no pixel matches, end
    // stays -1 and the result is -chartTrackLeft.
    auto barEnd = [&](int power) {
        const QImage chart = w().productionChart->grab().toImage();
        const int y = 28 + chartRowPitch * power + 3;
        const QRgb colour = BrimholtGlobals::country(power)->mapColor & 0xFFFFFF;
        int end = -1;
        for (int x = chartTrackLeft; x < chart.width(); ++x)
            if ((chart.pixel(x, y) & 0xFFFFFF) == colour) end = x;
        return end + 1 - chartTrackLeft; // the bar's width
    };
    int largest = 0;
    for (int p = 0; p < Powers::playable; ++p) largest = std::max(largest, BrimholtGlobals::country(p)->getIncome());
    // Every playable income is below 57, so the chart is drawn at 3 pixels per IPC.
    ASSERT_LT(largest, 57);
    const int soviet = BrimholtGlobals::country(0)->getIncome();
    EXPECT_EQ(barEnd(0), 3 * soviet);
    // The United States takes enough land for 57: every bar narrows.
    for (const auto& zone : BrimholtGlobals::territories)
        if (!zone->isSeaZone && zone->owner == Powers::britain && BrimholtGlobals::country(4)->getIncome() < 57)
            zone->owner = Powers::usa;
    // The loop above hands British land to the United States one zone at a time and stops giving
    // once country 4's income reaches 57.
    ASSERT_GE(BrimholtGlobals::country(4)->getIncome(), 57);
    // The largest income is now at least 57, so the Soviet bar shrinks to 2 pixels per IPC at the
    // same income.
    EXPECT_EQ(barEnd(0), 2 * soviet);
}

TEST_F(PurchasePanelTest, TheUnitsPurchasedWindowIsDraggedByItsBandAndGoesWithEscapeOrTheGame) {
    us().cashOnHand = 500;
    for (int i = 0; i < 12; ++i) buy(UnitTypes::transport);
    w().moreButton->press();
    allNewUnitsWindow* list = allNewUnitsWindow::existing();
    ASSERT_NE(list, nullptr);
    const int wide = list->width(), high = list->height();
    // The band is 16 pixels deep on the left, right and bottom edges: a press 16 pixels in may
    // start a drag, and 17 pixels in may not.
    const QPoint inBand[] = {{16, 100}, {wide - 16, 100}, {100, high - 16}};
    const QPoint inside[] = {{17, 100}, {wide - 17, 100}, {100, high - 17}};
    for (QPoint at : inBand) {
        QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        EXPECT_TRUE(list->dragging.press(&press)) << at.x() << "," << at.y();
        // Each drag is released before the next press so that every press starts fresh.
        list->dragging.release();
    }
    for (QPoint at : inside) {
        QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        EXPECT_FALSE(list->dragging.press(&press)) << at.x() << "," << at.y();
    }
    // The wait hook is made a no-op for the Escape key, then cleared, so no later test inherits
    // it.
    WidgetKit::waitHook = [](int) {};
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &escape);
    WidgetKit::waitHook = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(allNewUnitsWindow::existing(), nullptr);
    EXPECT_TRUE(w().moreButton->isEnabled());
    // Opened again, it goes when the game is undone.
    w().moreButton->press();
    ASSERT_NE(allNewUnitsWindow::existing(), nullptr);
    // closeFloatingWindows is the path an undone game takes. It closes the list and takes the
    // current mark off the more button.
    BrimholtGlobals::ui().closeFloatingWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(allNewUnitsWindow::existing(), nullptr);
    EXPECT_FALSE(w().moreButton->isCurrentButton);
}
