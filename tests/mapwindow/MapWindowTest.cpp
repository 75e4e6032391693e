// The main game window on the shipped world: showing a new game, driving
// turns with the phase buttons, selecting pieces, scrolling, and undoing.
#include "mapwindow/mapWindow.h"

#include "app/App.h"
#include "app/WindowUi.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"
#include "mapwindow/MapWindowCanvas.h"
#include "pieces/AnimationTimer.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "pieces/Unit.h"
#include "research/weapDevWindow.h"
#include "screens/victoryWindow.h"
#include "support/ShippedWorldWindows.h"
#include "support/TestSupport.h"
#include "widgets/CustomButton.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WidgetKit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QTest>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include "mapwindow/MapWindowLayout.h"

#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <chrono>

namespace {

// The input blocker stands over the screen (a closed one waits to be deleted).
bool blockerUp() { return cheapTrickWindow::isOpen() && cheapTrickWindow::instance()->isVisible(); }

// The pixels of the map's area where the screen differs from what the canvas
// paints now, counted where no other control of the window stands over it.
int mapShownDiffers(mapWindow& w) {
    const QRect area(w.mapCanvas->mapTo(&w, QPoint(0, 0)), w.mapCanvas->size());
    QRegion open(area);
    for (const QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c != w.mapCanvas && c->isVisible()) open -= c->geometry();
    const QImage shown = w.screen()
                             ->grabWindow(w.winId(), area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage whole = w.mapCanvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != whole.size()) return area.width() * area.height();
    int differ = 0;
    for (const QRect& r : open.translated(-area.topLeft()))
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) differ += shown.pixel(x, y) != whole.pixel(x, y);
    return differ;
}

class MapWindowTest : public ShippedWorld::GameOnTheMap {
protected:
    void SetUp() override {
        App::instance()->scrollRate = 200;
        App::instance()->backwardsScrolling = false;
        GameOnTheMap::SetUp();
    }
    static mapWindow& window() { return *mapWindow::existing(); }
    static GameInstance& game() { return *BrimholtGlobals::game; }
    // A Soviet infantry, its zone and a Soviet neighbour it may move to.
    struct OneStep {
        std::shared_ptr<Unit> mover;
        std::shared_ptr<MapZone> from, to;
    };
    static OneStep sovietInfantryWithANeighbour() {
        for (const auto& u : game().allUnits) {
            if (u->owner != Powers::soviet || u->type != UnitTypes::infantry) continue;
            const auto here = u->zone.lock();
            for (const auto& next : here->adjacentZones()) {
                if (next->isSeaZone || next->owner != Powers::soviet) continue;
                u->path = {here};
                if (u->canMoveTo(next)) return {u, here, next};
            }
        }
        return {};
    }
    // Presses a phase button as a click does: only an enabled one.
    static bool click(int phase) {
        CustomButton* b = window().phaseButton[phase];
        if (!b->isEnabled()) return false;
        b->press();
        return true;
    }
};

} // namespace

TEST_F(MapWindowTest, ANewGameIsShownAtTheCapitalWithItsControls) {
    ASSERT_FALSE(BrimholtGlobals::map.isNull());
    EXPECT_EQ(game().status, GS::inProgress);
    EXPECT_FALSE(blockerUp());
    EXPECT_TRUE(window().phaseButton[0]->isCurrentButton);
    EXPECT_TRUE(window().symbolCanv->isVisible());
    EXPECT_TRUE(window().turnPhaseCanvas->isVisible());
    EXPECT_FALSE(window().gameOverField->isVisible());
    EXPECT_FALSE(game().changed) << "showing a game is no action";
    // The capital of the power on turn is in the middle of the canvas.
    const auto capital = BrimholtGlobals::turnTaker->capital.lock();
    const QPointF at = window().convertToCanvCoords(capital->basePoint[BrimholtGlobals::mapSize]);
    EXPECT_NEAR(at.x(), window().mapCanvas->width() / 2.0, 1);
    EXPECT_LE(window().mapCanvas->width(), BrimholtGlobals::map.width());
}

TEST_F(MapWindowTest, TheButtonsDriveEveryPowerThroughItsTurn) {
    for (int power = 0; power < Powers::playable; ++power) {
        ASSERT_EQ(game().whoseTurn, power);
        EXPECT_FALSE(window().phaseButton[0]->isEnabled()) << "never pressable";
        ASSERT_TRUE(click(1)) << power;
        EXPECT_EQ(game().turnPhase, 1);
        EXPECT_FALSE(click(2)) << "no battle pending";
        ASSERT_TRUE(click(3)) << power;
        ASSERT_TRUE(click(5)) << power;
        EXPECT_EQ(game().turnPhase, 0) << "the next power purchases";
        EXPECT_TRUE(window().phaseButton[0]->isCurrentButton);
        EXPECT_TRUE(game().changed);
    }
    EXPECT_EQ(game().whoseTurn, 0);
    EXPECT_EQ(game().turnCount, 2);
}

TEST_F(MapWindowTest, StrayPhasePressesDoNothing) {
    ASSERT_TRUE(game().conflictZones.isEmpty());
    window().phaseButton_Action(Phases::combat);
    EXPECT_EQ(game().turnPhase, 0) << "no battle pending";
    window().phaseButton_Action(6);
    window().phaseButton_Action(-1);
    EXPECT_EQ(game().turnPhase, 0);
    BrimholtGlobals::ui().pressPhaseButton(9);
    EXPECT_EQ(game().turnPhase, 0);
}

TEST_F(MapWindowTest, AClickSelectsAPieceAndAnotherClickDeselectsIt) {
    mapWindow& w = window();
    std::shared_ptr<Unit> own;
    for (const auto& u : game().allUnits)
        if (u->owner == game().whoseTurn && !u->isSelectedUnit) own = u;
    ASSERT_TRUE(own);
    w.centerMapOn(*own);
    const QPoint at = w.convertToCanvCoords(own->area.midPoint()).toPoint();
    const auto hit = w.view.unitClicked(at, false);
    ASSERT_TRUE(hit);
    ASSERT_TRUE(hit->selectable());
    EXPECT_FALSE(w.mapCanvas_MouseDown(at));
    EXPECT_EQ(w.view.selectedUnit, hit);
    EXPECT_EQ(game().allUnits.last(), hit) << "the selected unit is drawn on top";
    EXPECT_FALSE(w.mapCanvas_MouseDown(at));
    EXPECT_EQ(w.view.selectedUnit, nullptr);
    // An empty spot starts a drag-scroll.
    EXPECT_TRUE(w.mapCanvas_MouseDown(QPoint(0, 0)) || w.view.unitClicked(QPointF(0, 0), false));
}

TEST_F(MapWindowTest, ArrowsAndWholeWheelNotchesScrollOneStep) {
    mapWindow& w = window();
    const int64_t left = w.view.viewport.mLeft;
    w.handleKeyDown(KeyCodes::leftArrow);
    EXPECT_EQ(w.view.viewport.mLeft, left + 200 > 0 ? left + 200 - BrimholtGlobals::map.width() : left + 200);
    w.handleKeyDown(KeyCodes::rightArrow);
    EXPECT_EQ(w.view.viewport.mLeft, left);
    // One notch of 120 to the right shows more of the east: one step.
    QWheelEvent notch(QPointF(5, 5), w.mapCanvas->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(-120, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.mapCanvas, &notch);
    EXPECT_EQ(w.view.viewport.mLeft, left - 200 <= -BrimholtGlobals::map.width() ? left - 200 + BrimholtGlobals::map.width() : left - 200);
    // Half notches add up to one.
    QWheelEvent half(QPointF(5, 5), w.mapCanvas->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(60, 0), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.mapCanvas, &half);
    EXPECT_NE(w.view.viewport.mLeft, left);
    QCoreApplication::sendEvent(w.mapCanvas, &half);
    EXPECT_EQ(w.view.viewport.mLeft, left);
}

TEST_F(MapWindowTest, ScrollingEastGoesRoundTheWorld) {
    mapWindow& w = window();
    const int width = BrimholtGlobals::map.width();
    const int64_t top = w.view.viewport.mTop;
    for (int step = 0; step * 200 < width; ++step) {
        w.handleKeyDown(KeyCodes::rightArrow);
        EXPECT_GT(w.view.viewport.mLeft, -width);
        EXPECT_LE(w.view.viewport.mLeft, 0);
    }
    // Once round: one seam step higher or the limit, never lost.
    EXPECT_LE(std::abs(w.view.viewport.mTop - top), w.view.viewport.seamOffset + 15);
}

TEST_F(MapWindowTest, TheInputBlockerIsClosedBeforeAModalWindowOpens) {
    bool blockerOpen = true;
    QObject::connect(window().weapDevButton, &CustomButton::action, window().weapDevButton,
                     [&] { blockerOpen = blockerUp(); });
    BrimholtGlobals::turnTaker->devDice = 1;
    cheapTrickWindow::instance();
    WidgetKit::waitHook = [](int) {};
    // The research window the button opens is closed at once.
    weapDevWindow::modalHook = [](weapDevWindow& research) { research.hide(); };
    window().displayGame(true);
    weapDevWindow::modalHook = nullptr;
    WidgetKit::waitHook = nullptr;
    EXPECT_FALSE(blockerOpen);
    EXPECT_EQ(game().status, GS::inProgress);
}


TEST_F(MapWindowTest, NextPlaneWalksTheAirbornePlanesRound) {
    mapWindow& w = window();
    QVector<std::shared_ptr<Unit>> planes;
    for (const auto& u : game().allUnits)
        if (u->owner == game().whoseTurn && planes.size() < 3) planes << u;
    ASSERT_EQ(planes.size(), 3);
    for (const auto& p : planes) BrimholtGlobals::turnTaker->airbornes << p;
    w.toggleSelectedStatus(planes[1], false);
    const int want[] = {2, 0, 1};
    for (int i : want) {
        w.menuAction(QStringLiteral("NextPlane"), 0);
        EXPECT_EQ(w.view.selectedUnit, planes[i]);
        for (const auto& p : planes) EXPECT_EQ(p->isSelectedUnit, p == planes[i]) << "one selected mark";
    }
    BrimholtGlobals::turnTaker->airbornes.clear();
}

TEST_F(MapWindowTest, UnloadingChoosesThePlayersOwnCargo) {
    mapWindow& w = window();
    std::shared_ptr<Transport> transport;
    for (const auto& u : game().allUnits)
        if (auto t = std::dynamic_pointer_cast<Transport>(u); t && !t->cargo[0]) transport = t;
    ASSERT_TRUE(transport);
    const auto ally = std::dynamic_pointer_cast<GroundedUnit>(BrimholtGlobals::instantiateUnit(UnitTypes::infantry, 2));
    const auto tank = std::dynamic_pointer_cast<GroundedUnit>(BrimholtGlobals::instantiateUnit(UnitTypes::tank, 0));
    transport->cargo = {ally, tank};
    w.toggleSelectedStatus(transport, false);
    w.menuAction(QStringLiteral("UnloadTransport"), 0);
    EXPECT_EQ(w.view.disembarker, tank);

    const auto pair = std::dynamic_pointer_cast<LandUnit>(BrimholtGlobals::instantiateUnit(UnitTypes::infantry, 0));
    pair->count = 2;
    transport->cargo = {pair, nullptr};
    w.menuAction(QStringLiteral("UnloadOne"), 0);
    ASSERT_TRUE(transport->cargo[1]);
    EXPECT_EQ(pair->count, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<LandUnit>(transport->cargo[1])->count, 1);
    EXPECT_EQ(w.view.disembarker, pair);
    transport->cargo = {nullptr, nullptr};
}

TEST_F(MapWindowTest, CombatMovementKeepsTheSelectionAndOtherPhasesDropIt) {
    mapWindow& w = window();
    const auto unit = game().allUnits.first();
    w.toggleSelectedStatus(unit, true);
    ASSERT_TRUE(click(1));
    EXPECT_EQ(w.view.selectedUnit, unit);
    ASSERT_TRUE(click(3));
    EXPECT_EQ(w.view.selectedUnit, nullptr);
    EXPECT_FALSE(unit->isSelectedUnit);
    w.toggleSelectedStatus(unit, true);
    w.handleKeyDown(KeyCodes::escape);
    EXPECT_EQ(w.view.selectedUnit, nullptr);
}

TEST_F(MapWindowTest, UndoTakesBackThreeActionsOneByOne) {
    const auto unit = game().allUnits.first();
    const int id = unit->ID;
    QVector<double> places;
    for (int step = 0; step < 3; ++step) {
        places << game().getUnit(id)->percentX;
        ASSERT_TRUE(BrimholtGlobals::makeUndoable());
        game().getUnit(id)->percentX += 0.01;
    }
    EXPECT_TRUE(BrimholtGlobals::lastActionUndoable());
    for (int step = 2; step >= 0; --step) {
        ASSERT_TRUE(BrimholtGlobals::lastActionUndoable()) << step;
        EXPECT_TRUE(window().menuAction(QStringLiteral("UndoGameAction"), 0));
        const auto back = game().getUnit(id);
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(back->percentX, places[step]) << step;
        EXPECT_TRUE(game().changed);
        EXPECT_EQ(game().status, GS::inProgress);
    }
    EXPECT_FALSE(BrimholtGlobals::lastActionUndoable()) << "the menu entry is disabled now";
}

TEST_F(MapWindowTest, TheWindowFitsItsScreenAndLaysItsControlsOutOnEveryResize) {
    mapWindow& w = window();
    EXPECT_EQ(w.geometry(), w.screen()->availableGeometry()) << "the window fits the screen it is on";
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080), QSize(1241, 500), QSize(1024, 768)}) {
        w.resize(size);
        const MapWindowLayout l = MapWindowLayout::forSize(size);
        EXPECT_EQ(w.miniCanvas->geometry(), l.miniCanvas) << size.width();
        EXPECT_EQ(w.moneySpendCanvas->geometry(), l.moneySpendCanvas) << size.width();
        EXPECT_EQ(w.productionChart->geometry(), l.productionChart) << size.width();
        EXPECT_EQ(w.mapZoomer->geometry(), l.mapZoomer) << size.width();
        EXPECT_EQ(w.buttonCanvas->geometry(), l.buttonCanvas) << size.width();
        for (QWidget* c : {static_cast<QWidget*>(w.buttonCanvas), static_cast<QWidget*>(w.mapZoomer),
                           static_cast<QWidget*>(w.miniCanvas), static_cast<QWidget*>(w.turnPhaseCanvas)}) {
            EXPECT_TRUE(c->isVisible()) << size.width() << " a control vanished on the resize";
            EXPECT_TRUE(w.rect().contains(c->geometry())) << size.width();
        }
        EXPECT_LE(w.mapCanvas->geometry().right(), size.width() - 10);
        // As tall as its space, or as the map shows without baring a row.
        const auto& v = w.view.viewport;
        EXPECT_EQ(w.mapCanvas->height(), MapViewport::canvasHeightFor(l.mapCanvas.height(), v.mapH, v.seamOffset));
        EXPECT_GE(w.mapCanvas->y(), l.mapCanvas.top());
        EXPECT_LE(w.mapCanvas->geometry().bottom(), l.mapCanvas.bottom());
    }
    // Showing the next game puts them in the same places.
    const QRect chart = w.productionChart->geometry();
    w.displayGame(true);
    EXPECT_EQ(w.productionChart->geometry(), chart);
}

TEST_F(MapWindowTest, TheZoomSliderShowsAndChangesTheScaleInForce) {
    mapWindow& w = window();
    EXPECT_EQ(w.mapZoomer->value(), BrimholtGlobals::mapSize);
    const double midX = w.view.viewport.midPercentX;
    w.mapZoomer->setValue(2, true);
    EXPECT_EQ(BrimholtGlobals::mapSize, 2);
    EXPECT_EQ(BrimholtGlobals::map.size(), BrimholtGlobals::plainMap.size());
    EXPECT_EQ(w.view.viewport.seamOffset, 4);
    EXPECT_NEAR(w.view.viewport.midPercentX, midX, 0.001) << "the same part of the world in view";
}

TEST_F(MapWindowTest, AGameThatOpensTheWindowStartsAtTheDefaultScaleOneThatReplacesAnotherKeepsIt) {
    App& app = *App::instance();
    struct Kept {
        int64_t& setting;
        int64_t was;
        ~Kept() { setting = was; }
    } kept{app.defaultMapSize, app.defaultMapSize};
    app.defaultMapSize = 0;
    window().mapZoomer->setValue(2, true);
    // A game that takes the place of this one while the window stays open,
    // as a restart, a revert or a game loaded from the Game Menu does.
    mapWindow* const same = &window();
    BrimholtGlobals::game->terminate(false);
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->initialize();
    ASSERT_EQ(mapWindow::existing(), same);
    EXPECT_EQ(BrimholtGlobals::mapSize, 2);
    EXPECT_EQ(window().mapZoomer->value(), 2);
    // A game that opens the window anew, as a new game or a saved game from
    // the start window, or a launched network game, does.
    BrimholtGlobals::game->terminate(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BrimholtGlobals::game = std::make_shared<GameInstance>(false);
    BrimholtGlobals::game->initialize();
    window().delayTimer_Action();
    EXPECT_EQ(BrimholtGlobals::mapSize, 0);
    EXPECT_EQ(window().mapZoomer->value(), 0);
    EXPECT_EQ(BrimholtGlobals::map.size(), BrimholtGlobals::plainMap.size());
    // Its pieces stand where their fractions put them on this map.
    const auto& unit = *BrimholtGlobals::game->allUnits.first();
    EXPECT_NEAR(unit.area.midPoint().x(), unit.percentX * BrimholtGlobals::map.width(), 1.0);
    EXPECT_NEAR(unit.area.midPoint().y(), unit.percentY * BrimholtGlobals::map.height(), 1.0);
}

TEST_F(MapWindowTest, AClickOnTheMiniMapCentresThatPartOfTheWorld) {
    mapWindow& w = window();
    ASSERT_TRUE(w.miniCanvas->onMouseDown(QPoint(50, 70)));
    EXPECT_NEAR(w.view.viewport.midPercentX, 50 / 250.0, 0.01) << "a click alone, no drag";
}

TEST_F(MapWindowTest, DraggingOnTheMiniMapCentresThatPartOfTheWorld) {
    mapWindow& w = window();
    ASSERT_TRUE(w.miniCanvas->onMouseDown(QPoint(10, 10)));
    w.miniCanvas->onMouseDrag(QPoint(125, 70));
    EXPECT_NEAR(w.view.viewport.midPercentX, 0.5, 0.01);
    w.miniCanvas->onMouseDrag(QPoint(400, 70));
    EXPECT_NEAR(w.view.viewport.midPercentX, 249 / 250.0, 0.01) << "beyond the right edge acts as its last column";
}

TEST_F(MapWindowTest, AContextualClickOnlyOffersAMenu) {
    mapWindow& w = window();
    const auto unit = game().allUnits.last();
    w.centerMapOn(*unit);
    const QPoint at = w.convertToCanvCoords(unit->area.midPoint()).toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w.mapCanvas->mapToGlobal(QPointF(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.mapCanvas, &press);
    EXPECT_EQ(w.view.selectedUnit, nullptr);

    QMenu base;
    EXPECT_FALSE(w.mapCanvas_ConstructContextualMenu(base, at)) << "nothing to offer outside Non-Combat Movement";
    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_FALSE(w.mapCanvas_ConstructContextualMenu(base, at)) << "no plane in the air";
    BrimholtGlobals::turnTaker->airbornes = {game().allUnits[0], game().allUnits[1]};
    EXPECT_TRUE(w.mapCanvas_ConstructContextualMenu(base, at));
    ASSERT_EQ(base.actions().size(), 1);
    EXPECT_EQ(base.actions().first()->objectName(), QStringLiteral("NextPlane"));
    QMenu none;
    BrimholtGlobals::turnTaker->airbornes = {unit};
    w.toggleSelectedStatus(unit, false);
    EXPECT_FALSE(w.mapCanvas_ConstructContextualMenu(none, QPoint(0, 0))) << "the one plane aloft is selected";
    BrimholtGlobals::turnTaker->airbornes.clear();
}

TEST_F(MapWindowTest, AnAnimatedMoveIsFollowedOnTheCanvasAndEndsDeselected) {
    mapWindow& w = window();
    game().turnPhase = Phases::combatMovement;
    const auto [mover, from, to] = sovietInfantryWithANeighbour();
    ASSERT_TRUE(mover) << "a Soviet infantry with a Soviet neighbour";
    w.toggleSelectedStatus(mover, true);
    mover->path = {from, to};
    mover->startMove(to->basePoint[BrimholtGlobals::mapSize], nullptr);
    for (int tick = 0; tick < 5000 && mover->animationManager; ++tick) {
        mover->animationManager->Event_Action();
        if (tick == 2) {
            EXPECT_EQ(w.view.mover, mover) << "painted over the map while it moves";
        }
    }
    EXPECT_FALSE(Unit::moveUnderWay());
    EXPECT_EQ(mover->zone.lock(), to);
    EXPECT_EQ(w.view.selectedUnit, nullptr);
    EXPECT_EQ(w.view.mover, nullptr);
    EXPECT_TRUE(game().changed);
}

// The canvas repaints only what changed and what is drawn over the map: what
// the screen then shows is what a whole repaint draws, through a selection,
// a path followed by the pointer, an animated move and the end of it.
TEST_F(MapWindowTest, RepaintingOnlyWhatChangedShowsWhatAWholeRepaintDraws) {
    mapWindow& w = window();
    game().turnPhase = Phases::combatMovement;
    // Compared where no other control of the window stands over the canvas.
    const auto shownMatchesWhole = [&w](const char* what) {
        // The repaints asked for, and no timer: a tick of the move's own
        // timer between the paint and the grab would move the piece.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(mapShownDiffers(w), 0) << what;
    };
    const auto [mover, from, to] = sovietInfantryWithANeighbour();
    ASSERT_TRUE(mover) << "a Soviet infantry with a Soviet neighbour";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.centerMapOn(*mover);
    shownMatchesWhole("the map as it opened");
    ASSERT_FALSE(w.mapCanvas_MouseDown(w.convertToCanvCoords(mover->area.midPoint()).toPoint()));
    ASSERT_EQ(w.view.selectedUnit, mover);
    shownMatchesWhole("a piece selected");
    w.updateMovePath(w.convertToCanvCoords(to->basePoint[BrimholtGlobals::mapSize]));
    shownMatchesWhole("its path to a neighbour");
    mover->path = {from, to};
    mover->startMove(to->basePoint[BrimholtGlobals::mapSize], nullptr);
    shownMatchesWhole("the move begun");
    for (int tick = 0; tick < 5000 && mover->animationManager; ++tick) {
        mover->animationManager->Event_Action();
        if (tick == 3) shownMatchesWhole("the piece on its way");
    }
    shownMatchesWhole("the move ended");
    const auto other = game().allUnits.first();
    other->placeOnMap(other->area.midPoint() + QPointF(7, 3), nullptr, nullptr);
    w.drawMap(false, false);
    shownMatchesWhole("another piece moved aside");
    // A step of the scale slider makes a new picture: the canvas shows it.
    ASSERT_GT(w.mapZoomer->value(), w.mapZoomer->minimum());
    w.mapZoomer->setValue(w.mapZoomer->value() - 1, true);
    shownMatchesWhole("a step of the scale slider");
}

// At End Turn the panels repaint only what changes: what the screen then shows
// around the map is what a whole repaint draws, the next power's symbol,
// banner, phase buttons and prices included.
TEST_F(MapWindowTest, AfterEndTurnThePanelsShowWhatAWholeRepaintDraws) {
    mapWindow& w = window();
    // Cheaper units for Germany alone, so the prices change with the turn.
    BrimholtGlobals::country(Powers::germany)->advances.append(Weaps::industrialTechnology);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto shownMatchesWhole = [&w](const char* what) {
        QCoreApplication::sendPostedEvents();
        const QImage shown =
            w.screen()->grabWindow(w.winId(), 0, 0, w.width(), w.height()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size()) << what;
        int differ = 0;
        for (const QRect& r : QRegion(w.rect()) - w.mapCanvas->geometry())
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) differ += shown.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differ, 0) << what;
    };
    ASSERT_TRUE(click(1));
    ASSERT_TRUE(click(3));
    shownMatchesWhole("the Soviet non-combat movement");
    ASSERT_TRUE(click(5));
    ASSERT_EQ(game().whoseTurn, Powers::germany);
    shownMatchesWhole("Germany's purchase, from a movement phase");
    ASSERT_TRUE(click(5));
    ASSERT_EQ(game().whoseTurn, Powers::britain);
    shownMatchesWhole("the next power's purchase, from a purchase");
}

// A new turn is seen on its map first: the map, centred on the next power's
// capital, goes out in a frame of its own, before the frame in which the
// panels change for that power (its symbol, its purchase panel); the screen
// then shows the map whole. So from a movement phase, and from a purchase
// phase, whose buy buttons End Turn leaves as they are for the next power.
TEST_F(MapWindowTest, ANewTurnShowsItsMapBeforeThePanelsChange) {
    mapWindow& w = window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(click(1));
    ASSERT_TRUE(click(3));
    QCoreApplication::sendPostedEvents();
    // Frames are counted by the window's requests to repaint what is dirty.
    struct Frames : QObject {
        mapWindow& w;
        int frame = 0, mapFrame = -1, symbolFrame = -1, purchaseFrame = -1, turn = -1;
        QPoint view;
        explicit Frames(mapWindow& w) : w(w) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::UpdateRequest) ++frame;
            if (e->type() != QEvent::Paint) return false;
            if (o == w.mapCanvas && mapFrame < 0) {
                mapFrame = frame;
                turn = BrimholtGlobals::game->whoseTurn;
                view = QPoint(int(w.view.viewport.mLeft), int(w.view.viewport.mTop));
            }
            if (o == w.symbolCanv && symbolFrame < 0) symbolFrame = frame;
            if (o != w.mapCanvas && o != w.symbolCanv && purchaseFrame < 0) purchaseFrame = frame;
            return false;
        }
    };
    const auto watched = [&w] {
        QVector<QObject*> all{&w, w.mapCanvas, w.symbolCanv, w.moneyCanv};
        for (CustomButton* b : w.buyButton) all.append(b);
        return all;
    }();
    for (const int next : {Powers::germany, Powers::britain}) {
        SCOPED_TRACE(next == Powers::germany ? "from a movement phase" : "from a purchase phase");
        Frames seen(w);
        for (QObject* o : watched) o->installEventFilter(&seen);
        const QPoint before(int(w.view.viewport.mLeft), int(w.view.viewport.mTop));
        ASSERT_TRUE(click(5));
        QCoreApplication::sendPostedEvents();
        for (QObject* o : watched) o->removeEventFilter(&seen);
        const QPoint after(int(w.view.viewport.mLeft), int(w.view.viewport.mTop));
        ASSERT_EQ(game().whoseTurn, next);
        ASSERT_NE(after, before) << "End Turn moves the view to the next capital";
        ASSERT_GT(seen.mapFrame, 0) << "the map repaints";
        EXPECT_EQ(seen.turn, next);
        EXPECT_EQ(seen.view, after) << "the map shows the next power's capital";
        EXPECT_GT(seen.symbolFrame, seen.mapFrame) << "the symbol changes in a later frame";
        EXPECT_GT(seen.purchaseFrame, seen.mapFrame) << "the purchase panel changes in a later frame";
        EXPECT_EQ(mapShownDiffers(w), 0) << "the screen shows the map whole";
        for (CustomButton* b : w.buyButton) EXPECT_TRUE(b->isEnabled()) << "the next power may buy";
    }
}

// A turn that wins the game does not pass: End Turn from a purchase phase
// still leaves the buy buttons shut, the game over, where it stands.
TEST_F(MapWindowTest, AWinningEndTurnShutsThePurchasePanel) {
    mapWindow& w = window();
    ASSERT_TRUE(click(1));
    ASSERT_TRUE(click(3));
    ASSERT_TRUE(click(5));
    ASSERT_EQ(game().whoseTurn, Powers::germany);
    ASSERT_TRUE(std::any_of(w.buyButton.begin(), w.buyButton.end(), [](CustomButton* b) { return b->isEnabled(); }));
    for (int power : {Powers::soviet, Powers::britain})
        BrimholtGlobals::country(power)->capital.lock()->owner = Powers::germany;
    ASSERT_TRUE(click(5));
    EXPECT_EQ(game().status, GS::gameOver);
    EXPECT_EQ(game().whoseTurn, Powers::germany);
    EXPECT_TRUE(w.gameOverField->isVisibleTo(&w));
    for (CustomButton* b : w.buyButton) EXPECT_FALSE(b->isEnabled());
    if (auto* v = victoryWindow::existing()) v->close();
}

// A window opened for a game builds the map's pictures in its wait before
// the game is shown, once its first frame is out, and keeps its canvases
// grey until then; the game then looks as it would have had they been built
// only at the wait's end, whatever changed hands before or meanwhile.
TEST_F(MapWindowTest, PicturesBuiltInTheOpeningWaitShowTheSameGame) {
    App& app = *App::instance();
    struct Kept {
        int64_t& setting;
        int64_t was;
        ~Kept() { setting = was; }
    } kept{app.territoryControlDisplayPref, app.territoryControlDisplayPref};
    // A German land zone taken by the power on turn, as a battle takes it.
    const auto takeZone = [] {
        for (const auto& zone : BrimholtGlobals::territories)
            if (!zone->isSeaZone && !zone->isCapital && zone->owner == Powers::germany) {
                zone->changeHands();
                game().stuffHasChangedHands = true;
                return;
            }
        FAIL() << "no German land zone";
    };
    struct Case {
        const char* what;
        int style;
        bool takenBefore;
        bool takenMeanwhile;
    };
    const Case cases[] = {
        {"a new game", MapStyles::byColor, false, false},
        {"a zone taken before the window opened", MapStyles::byColor, true, false},
        {"a zone taken while the window waited", MapStyles::byColor, false, true},
        {"by symbols, a zone taken while the window waited", MapStyles::withNationalSymbols, false, true},
    };
    // The map and the mini map once the wait is over.
    const auto shown = [&](const Case& c, bool waited) {
        app.territoryControlDisplayPref = c.style;
        game().terminate(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BrimholtGlobals::game = std::make_shared<GameInstance>(false);
        game().setUpStartingPosition();
        if (c.takenBefore) takeZone();
        game().beginPlay();
        mapWindow& w = window();
        if (waited) {
            // The wait is held for as long as the build takes: on a busy
            // machine the build can outlast the wait a player sees, and the
            // pictures would then be built at its end, not in it.
            w.delayTimer.start(std::chrono::minutes(1));
            QDeadlineTimer deadline(10000);
            while (BrimholtGlobals::map.isNull() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_FALSE(BrimholtGlobals::map.isNull()) << c.what << ": built in the wait";
            EXPECT_TRUE(w.delayTimer.isActive()) << c.what;
            for (QWidget* canvas : {static_cast<QWidget*>(w.mapCanvas), static_cast<QWidget*>(w.miniCanvas)}) {
                const QImage seen = canvas->grab().toImage();
                EXPECT_EQ(seen.pixel(seen.width() / 2, seen.height() / 2) & 0xFFFFFF, MapView::canvasGrey)
                    << c.what << ": nothing of the game before the wait is over";
            }
        }
        if (c.takenMeanwhile) takeZone();
        w.delayTimer_Action();
        w.delayTimer.setInterval(mapWindow::delayMs);
        QCoreApplication::processEvents();
        // The screen shows the canvases as they now paint, where no other
        // control stands over them.
        for (QWidget* canvas : {static_cast<QWidget*>(w.mapCanvas), static_cast<QWidget*>(w.miniCanvas)}) {
            const QRect area(canvas->mapTo(&w, QPoint(0, 0)), canvas->size());
            QRegion open(area);
            for (const QWidget* other : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (other != canvas && other->isVisible() && other->geometry().intersects(area) &&
                    (canvas == w.mapCanvas || other != w.mapCanvas))
                    open -= other->geometry();
            const QImage onScreen = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage painted = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int differ = 0;
            for (const QRect& r : open)
                for (int y = r.top(); y <= r.bottom(); y += 5)
                    for (int x = r.left(); x <= r.right(); x += 5)
                        differ += onScreen.pixel(x, y) != painted.pixel(x - area.left(), y - area.top());
            EXPECT_EQ(differ, 0) << c.what << (waited ? ", built in the wait" : "");
        }
        return std::pair{BrimholtGlobals::map.copy(), w.miniCanvas->grab().toImage()};
    };
    for (const Case& c : cases) {
        const auto [atTheEnd, miniAtTheEnd] = shown(c, false);
        const auto [inTheWait, miniInTheWait] = shown(c, true);
        EXPECT_FALSE(atTheEnd.isNull()) << c.what;
        EXPECT_TRUE(inTheWait == atTheEnd) << c.what;
        EXPECT_TRUE(miniInTheWait == miniAtTheEnd) << c.what;
    }
}
