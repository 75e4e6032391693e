// Moving pieces on the shipped world in the main game window: the path that
// follows the pointer and its feedback, the click that commits a move, the
// cargo that leaves a transport, the one action each piece offers, intended
// carrier moves, raids and rockets, and the replay of another player's moves.
#include "mapwindow/mapWindow.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowUi.h"
#include "app/cheapTrickWindow.h"
#include "attacks/unitActionDlog.h"
#include "battlewindows/DieRollTimer.h"
#include "battlewindows/RollSurface.h"
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "game/PieceMoveRecord.h"
#include "mapwindow/MapWindowCanvas.h"
#include "pieces/AnimationTimer.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "pieces/Transport.h"
#include "support/TestSupport.h"
#include "widgets/CustomButton.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/KeyCodes.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QMenu>
#include <QMouseEvent>

#include <QAction>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace BrimholtGlobals;

namespace {

// Zones of the shipped map.
enum : int {
    // These values index the global territories list through zone(); the tests rely on the shipped
    // map's neighbours, such as karelia to archangel to urals being two legs for a tank and
    // germany lying within three zones of karelia for a rocket.
    russia = 0, karelia = 2, archangel = 3, urals = 4, germany = 8, easternEurope = 12, ukraine = 13,
    barents = 88, siberianSea = 132, northAtlantic = 93, labradorSea = 96, hudsonBay = 97
};

// The window side, with the alerts written down instead of shown.
struct QuietWindows : WindowUi {
    // Every alert and notice lands here instead of on screen, so a test can count them: one after
    // a move that could not be sent, none after a raid whose dialog told it all.
    QStringList alerts;
    // Message and explanation are joined with " / " into one entry; the third argument is ignored.
    void gameAlertNotify(const QString& message, const QString& explanation, int) override {
        alerts << message + QStringLiteral(" / ") + explanation;
    }
    void notify(const QString& message) override { alerts << message; }
};

// A hot-seat game whose messages go nowhere, or fail.
struct NetGame : GameInstance {
    NetGame() : GameInstance(true) {}
    // Every player counts as local, so the tests may move any power's pieces from this copy.
    bool locallyControlled(int) const override { return true; }
    // Each message is recorded even when failure is reported, so a test can see that a move was
    // attempted; the returned delivers flag is what the sender takes as success or failure.
    bool sendToAllPlayers(int kind, const QByteArray& body) override {
        sent.append({kind, body});
        return delivers;
    }
    bool delivers = true;
    QList<std::pair<int, QByteArray>> sent;
};

class Movement : public ::testing::Test {
protected:
    // Runs once before the suite: resources come from the source tree and the data readers are
    // reset before the app globals are built from them.
    static void SetUpTestSuite() {
        setResourcesFolder(sourceResourcesFolder());
        resetDataFileReaders();
        initializeAppGlobals();
    }
    // Each test gets a fresh data folder, this ui as its alert sink, an empty undo queue and map
    // scale 1, which is the index into each zone's basePoint array, before a new game opens its
    // window.
    void SetUp() override {
        setApplicationDataFolder(dataFolder.path());
        registerUi(&ui);
        clearUndoQueue();
        mapSize = 1;
        startGame(std::make_shared<GameInstance>(false));
    }
    // Swapping games closes the old window and flushes deferred deletes first, so the old window
    // is really gone before initialize builds the new one; the ASSERT returns only from this
    // helper, and the test goes on to fail at its next use of w().
    void startGame(std::shared_ptr<GameInstance> g) {
        if (game) game->terminate(true);
        mapWindow::closeWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        game = std::move(g);
        game->initialize();
        ASSERT_NE(mapWindow::existing(), nullptr);
        // The delay timer's action is run by hand, and the size is fixed so hit tests and pointIn
        // search the same canvas in every run.
        w().delayTimer_Action();
        w().resize(1400, 800);
    }
    // Moves under way are abandoned before the game ends so no animation tick reaches its pieces;
    // the ui is unregistered only after the window and blocker are closed and deleted.
    void TearDown() override {
        Unit::abandonMoves();
        if (game) game->terminate(true);
        game.reset();
        mapWindow::closeWindow();
        cheapTrickWindow::closeBlocker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearUndoQueue();
        registerUi(nullptr);
        setApplicationDataFolder(QString());
    }
    // Dereferences the open window, so it is valid only between startGame and TearDown.
    static mapWindow& w() { return *mapWindow::existing(); }
    static GameInstance& g() { return *game; }
    static std::shared_ptr<MapZone> zone(int id) { return territories[id]; }

    // A new piece at a zone's symbol, listed and drawn.
    template <class T> std::shared_ptr<T> put(int type, int owner, int zoneID, int count = 1) {
        auto u = instantiateUnit(type, owner, 0, 0, 1, 0, false,
                                 count > 1 ? std::optional(QString::number(count)) : std::nullopt);
        u->setIcon(-1, false);
        u->placeOnMap(zone(zoneID)->basePoint[mapSize] + QPointF(0, 30), zone(zoneID), nullptr);
        g().allUnits.append(u);
        w().drawMap(false, false);
        return std::dynamic_pointer_cast<T>(u);
    }
    // A canvas point inside the zone and off every piece, near its symbol;
    // a zone out of sight is brought into view first.
    QPointF pointIn(int zoneID) {
        // The search walks rings of growing half-width r in steps of 2, checking only each ring's
        // top and bottom rows; for r = 2 that is dx of -2, 0 and 2 at dy of -2 and 2, six points.
        // A point counts only if its zone is this one and no piece covers it.
        const QPointF base = zone(zoneID)->basePoint[mapSize];
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (int r = 0; r < 80; r += 2)
                for (int dx = -r; dx <= r; dx += 2)
                    for (int dy : {-r, r}) {
                        const QPointF canvas = w().convertToCanvCoords(base + QPointF(dx, dy));
                        if (w().view.zoneClicked(canvas, false) == zone(zoneID) && !w().view.unitClicked(canvas, false))
                            return canvas;
                    }
            // After a failed pass the zone is centred and the search runs once more; a second
            // failure marks the test failed and returns the origin.
            w().centerMapOn(*zone(zoneID));
        }
        ADD_FAILURE() << "no free point in zone " << zoneID;
        return {};
    }
    // The path as zone IDs.
    static QVector<int> pathOf(const Unit& u) {
        QVector<int> ids;
        // Path entries are weak; one whose zone is gone shows as -1, so it stands out in a failed
        // comparison.
        for (const auto& z : u.path) ids << (z.lock() ? z.lock()->ID : -1);
        return ids;
    }
    // Line colours in the order the feedback holds them, the band last when there is one.
    static QVector<QRgb> colours(const MoveFeedback& fb) {
        QVector<QRgb> c;
        for (const auto& l : fb.lines) c << l.colour;
        return c;
    }
    static QStringList labels(const MoveFeedback& fb) {
        QStringList t;
        for (const auto& l : fb.labels) t << l.text;
        return t;
    }
    // The map is centred on the piece first so it is in view; the ASSERT checks that the toggle
    // selected it rather than cleared it.
    void select(const std::shared_ptr<Unit>& u) {
        w().centerMapOn(*u);
        w().toggleSelectedStatus(u, true);
        ASSERT_EQ(w().view.selectedUnit, u);
    }
    // Calls the phase button's handler directly with the phase wanted.
    void enterPhase(int phase) { w().phaseButton_Action(phase); }
    // Runs every tick of the move under way, as its timer would.
    static void drive() {
        // Each pass ticks the animation of the last piece in allUnits that has one; the loop ends
        // when no move is under way, no piece has an animation, or after 100000 ticks as a guard.
        for (int guard = 0; guard < 100000 && Unit::moveUnderWay(); ++guard) {
            std::shared_ptr<AnimationTimer> leg;
            for (const auto& u : game->allUnits)
                if (u->animationManager) leg = u->animationManager;
            if (!leg) break;
            leg->Event_Action();
        }
        // Posted events are delivered afterwards, so that follow-up work queued by the finished
        // move runs.
        QCoreApplication::sendPostedEvents();
    }
    // Looks up a menu action by its object name; the result may be null.
    static QAction* item(const char* name) { return MenuBar1::instance().item(QString::fromLatin1(name)); }
    // Brings the menus up to date as a menu update does, with the window in front.
    static void updateMenus() {
        MenuBar1::instance().updateEnabling();
        w().enableMenuItems();
    }
    // A choice from the Unit Action menu, by the menu or its shortcut: only
    // an enabled entry acts. False when it was not enabled.
    static bool choose(const char* name) {
        // The menus are brought up to date first, so the enabled state reflects the current
        // selection and phase.
        updateMenus();
        QAction* a = item(name);
        if (!a || !a->isEnabled()) return false;
        w().menuAction(QString::fromLatin1(name), 0);
        return true;
    }

    // Registered as the window side in SetUp for each test.
    QuietWindows ui;
    // A fresh temporary data folder per test, removed with the fixture.
    QTemporaryDir dataFolder;
};

} // namespace

TEST_F(Movement, APathGrowsLegByLegIsRefusedPastItsRangeAndCutsBack) {
    enterPhase(Phases::combatMovement);
    // A tank has two moves, so it can take at most two legs from karelia.
    auto tank = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    select(tank);

    // Still in the start zone: no leg, a grey band from the piece.
    w().updateMovePath(pointIn(karelia));
    // The path always holds the start zone first, so an empty move is a one-entry path.
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia}));
    EXPECT_EQ(colours(w().moveFeedback()), (QVector<QRgb>{MoveFeedback::bandGrey}));

    w().updateMovePath(pointIn(archangel));
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia, archangel}));
    EXPECT_EQ(colours(w().moveFeedback()), (QVector<QRgb>{MoveFeedback::legGreen, MoveFeedback::bandGrey}));
    EXPECT_EQ(labels(w().moveFeedback()), QStringList{QStringLiteral("1")});
    // The leg ends at the zone's symbol, its number above it.
    const QPointF symbol = w().convertToCanvCoords(zone(archangel)->basePoint[mapSize]);
    // Compared exactly in canvas coordinates, so the leg ends on the symbol and not at the
    // pointer.
    EXPECT_EQ(w().moveFeedback().lines[0].to, symbol);
    EXPECT_LT(w().moveFeedback().labels[0].baselineLeft.y(), symbol.y());
    EXPECT_EQ(w().moveFeedback().labels[0].pointSize, 12);

    w().updateMovePath(pointIn(urals));
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia, archangel, urals}));
    EXPECT_EQ(labels(w().moveFeedback()), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // A third leg is beyond a tank's two moves: refused, the band red.
    w().updateMovePath(pointIn(5));
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia, archangel, urals}));
    // The refused leg leaves the path as it was; only the band's colour changes.
    EXPECT_EQ(colours(w().moveFeedback()).last(), MoveFeedback::red);

    // Back into a zone on the path cuts it there; into the start, no leg.
    w().updateMovePath(pointIn(archangel));
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia, archangel}));
    w().updateMovePath(pointIn(karelia));
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia}));

    // Over the piece itself nothing is drawn and the path stays.
    w().updateMovePath(pointIn(archangel));
    // A point at the middle of the tank's own rectangle, converted to canvas coordinates.
    w().updateMovePath(w().convertToCanvCoords(tank->area.midPoint()));
    EXPECT_TRUE(w().moveFeedback().isEmpty());
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia, archangel}));
}

TEST_F(Movement, APieceSelectedWhileThePointerIsOffTheMapDrawsNoLineToWhereItLastWas) {
    enterPhase(Phases::combatMovement);
    auto tank = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    auto other = put<Tank>(UnitTypes::tank, Powers::soviet, urals);
    select(tank);
    w().updateMovePath(pointIn(archangel));
    ASSERT_FALSE(w().moveFeedback().isEmpty());
    // Toggling the selected piece deselects it.
    w().toggleSelectedStatus(tank, true);
    // Selected by the game (a stranded fighter handed to its owner) while the
    // pointer is over another window: its path starts at the piece.
    ASSERT_FALSE(w().mapCanvas->underMouse());
    select(other);
    EXPECT_TRUE(w().moveFeedback().isEmpty());
}

TEST_F(Movement, APieceSelectedWithThePointerOnTheMapStartsItsLineWhereThePointerIsNow) {
    enterPhase(Phases::combatMovement);
    auto tank = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    select(tank);
    w().updateMovePath(pointIn(archangel));
    w().toggleSelectedStatus(tank, true);
    // Nothing selected (after a move, or an undo), the pointer crosses the
    // map to another spot; then a click there selects the piece again.
    const QPoint now = pointIn(urals).toPoint();
    // The cursor and a mouse-move event both place the pointer over urals, so the window learns
    // the new spot before the selection.
    QCursor::setPos(w().mapCanvas->mapToGlobal(now));
    QMouseEvent moved(QEvent::MouseMove, QPointF(now), w().mapCanvas->mapToGlobal(QPointF(now)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w().mapCanvas, &moved);
    // Marked as under the mouse only around the selection so the window takes the pointer's
    // current spot, then cleared so nothing after it sees a hovered canvas.
    w().mapCanvas->setAttribute(Qt::WA_UnderMouse, true);
    select(tank);
    w().mapCanvas->setAttribute(Qt::WA_UnderMouse, false);
    const auto& lines = w().moveFeedback().lines;
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().to.toPoint(), now) << "the band ends at the pointer, not where it was before";
}

TEST_F(Movement, MoveNumbersCountTheMovesUsedAndNoLegGrowsOutsideTheMovementPhases) {
    enterPhase(Phases::combatMovement);
    auto tank = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    // With one of two moves already used, the first leg is numbered 2 and no second leg fits.
    tank->movesUsed = 1;
    select(tank);
    w().updateMovePath(pointIn(archangel));
    EXPECT_EQ(labels(w().moveFeedback()), QStringList{QStringLiteral("2")});
    w().updateMovePath(pointIn(urals));
    EXPECT_EQ(pathOf(*tank), (QVector<int>{karelia, archangel})) << "one move was left";

    // In promise mode a carrier's legs are pale green.
    auto carrier = put<Carrier>(UnitTypes::carrier, Powers::soviet, barents);
    select(carrier);
    // Promise mode is set straight on the view here; the menu route to it is exercised further
    // down.
    w().view.promiseMode = true;
    w().updateMovePath(pointIn(siberianSea));
    EXPECT_EQ(colours(w().moveFeedback()), (QVector<QRgb>{MoveFeedback::promiseGreen, MoveFeedback::bandGrey}));
    w().view.promiseMode = false;

    enterPhase(Phases::nonCombatMovement);
    // Moving on to placing new units leaves no movement phase, so the leg is refused and the only
    // line is a red band.
    enterPhase(Phases::placeNewUnits);
    auto other = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    select(other);
    w().updateMovePath(pointIn(archangel));
    EXPECT_EQ(pathOf(*other), (QVector<int>{karelia}));
    EXPECT_EQ(colours(w().moveFeedback()), (QVector<QRgb>{MoveFeedback::red}));
}

TEST_F(Movement, AClickInThePathsLastZoneMovesThePieceAndUndoTakesItBack) {
    enterPhase(Phases::combatMovement);
    auto tank = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    const int id = tank->ID;
    select(tank);
    w().updateMovePath(pointIn(archangel));
    // No undo point exists before the click, so the one checked below comes from the move.
    ASSERT_FALSE(lastActionUndoable());
    // A click elsewhere than the path's end does nothing.
    w().mapCanvas_MouseDown(pointIn(urals).toPoint());
    EXPECT_EQ(tank->zone.lock(), zone(karelia));
    w().mapCanvas_MouseDown(pointIn(archangel).toPoint());
    // The move animates, so its ticks are driven to the end before checking where the tank rests.
    drive();
    EXPECT_EQ(tank->zone.lock(), zone(archangel));
    EXPECT_EQ(tank->movesUsed, 1);
    EXPECT_EQ(w().view.selectedUnit, nullptr);
    EXPECT_FALSE(cheapTrickWindow::isOpen() && cheapTrickWindow::instance()->isVisible());
    EXPECT_TRUE(g().changed);
    ASSERT_TRUE(lastActionUndoable()) << "one snapshot, before the move";

    // Undo rebuilds the pieces, so the tank is fetched again by the ID kept before the move.
    ASSERT_TRUE(w().undoGameAction());
    const auto back = game->getUnit(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->zone.lock(), zone(karelia));
    EXPECT_EQ(back->movesUsed, 0);
}

TEST_F(Movement, AMoveThatCannotBeSentIsNotMade) {
    auto net = std::make_shared<NetGame>();
    startGame(net);
    enterPhase(Phases::combatMovement);
    auto tank = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    select(tank);
    w().updateMovePath(pointIn(archangel));
    // Messages sent while starting the game and entering the phase are dropped, so only the move's
    // own message is counted.
    net->sent.clear();
    net->delivers = false;
    ui.alerts.clear();
    // The move is prepared directly for the path's last zone, as a click there would.
    w().prepUnitMove(tank, pointIn(archangel));
    drive();
    // Exactly one pieceMove message was tried; its failure keeps the tank home, writes no undo
    // point and raises one alert.
    ASSERT_EQ(net->sent.size(), 1);
    EXPECT_EQ(net->sent[0].first, GM::pieceMove);
    EXPECT_EQ(tank->zone.lock(), zone(karelia)) << "the other copies never saw it";
    EXPECT_FALSE(lastActionUndoable());
    EXPECT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(w().view.selectedUnit, tank) << "the player may try again";

    // Sent, it moves, and the record names the move made.
    net->delivers = true;
    // With delivery on, the same call sends the move and the tank goes.
    w().prepUnitMove(tank, pointIn(archangel));
    drive();
    EXPECT_EQ(tank->zone.lock(), zone(archangel));
    // The last message decodes back into a record naming the tank and its whole path, start zone
    // first.
    const PieceMoveRecord r = PieceMoveRecord::read(net->sent.last().second, g());
    EXPECT_EQ(r.unitID, tank->ID);
    EXPECT_EQ(r.path, (QVector<int>{karelia, archangel}));
}

TEST_F(Movement, AReceivedMoveIsReplayedAfterTheMoveUnderWayAndABadOneMovesNothing) {
    enterPhase(Phases::combatMovement);
    auto first = put<Tank>(UnitTypes::tank, Powers::soviet, karelia);
    auto second = put<Tank>(UnitTypes::tank, Powers::soviet, russia);
    // Builds an encoded move record for one piece: a single unit selected, the drop point as
    // fractions of the map, and the path of zone IDs.
    auto record = [](const Unit& u, QVector<int> path) {
        PieceMoveRecord r;
        r.unitID = u.ID;
        r.selectedCount = 1;
        r.xFraction = 0.5;
        r.yFraction = 0.2;
        r.path = path;
        return r.encode();
    };
    const int before = g().lastUnitID;
    // A record whose path the tank cannot take throws ReadError before anything changes: the tank
    // stays and no unit ID is used.
    EXPECT_THROW(GameMessageApply::apply(g(), nullptr, GM::pieceMove, record(*first, {karelia, germany})), ReadError);
    EXPECT_EQ(first->zone.lock(), zone(karelia));
    EXPECT_EQ(g().lastUnitID, before);

    GameMessageApply::apply(g(), nullptr, GM::pieceMove, record(*first, {karelia, archangel}));
    // The first replay starts an animated move, which holds back the next one.
    ASSERT_TRUE(Unit::moveUnderWay());
    GameMessageApply::apply(g(), nullptr, GM::pieceMove, record(*second, {russia, urals}));
    EXPECT_EQ(second->zone.lock(), zone(russia)) << "it waits for the first to end";
    drive();
    EXPECT_EQ(first->zone.lock(), zone(archangel));
    // After the first move ends, events are processed so the queued second move starts, then it is
    // driven to its end.
    QCoreApplication::processEvents();
    drive();
    EXPECT_EQ(second->zone.lock(), zone(urals));
    EXPECT_FALSE(lastActionUndoable()) << "a replayed move writes no undo point";
    // It rests where the sender dropped it, on this copy's map.
    EXPECT_NEAR(second->area.midPoint().x(), 0.5 * map.width(), 1);
}

TEST_F(Movement, EachPieceOffersItsOneActionOnItsOwnersTurn) {
    enterPhase(Phases::combatMovement);
    auto one = put<Infantry>(UnitTypes::infantry, Powers::soviet, karelia);
    auto three = put<Infantry>(UnitTypes::infantry, Powers::soviet, karelia, 3);
    auto raider = put<Bomber>(UnitTypes::bomber, Powers::soviet, germany);
    auto homeBomber = put<Bomber>(UnitTypes::bomber, Powers::soviet, russia);
    auto fighter = put<Fighter>(UnitTypes::fighter, Powers::soviet, russia);
    auto gun = put<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, karelia);
    auto carrier = put<Carrier>(UnitTypes::carrier, Powers::soviet, barents);
    auto enemyTank = put<Tank>(UnitTypes::tank, Powers::germany, germany, 2);

    // Each piece with the one action expected for it, or null where none is offered.
    const std::pair<std::shared_ptr<Unit>, QAction*> cases[] = {
        {one, nullptr},
        {three, item("SplitSelection")},
        {raider, item("StrategicBomb")},
        {homeBomber, nullptr},
        {fighter, nullptr},
        {gun, nullptr}, // no Rockets yet
        {carrier, item("DeclareIntendedMove")},
        {enemyTank, nullptr},
    };
    // The streamed type and owner identify the failing case.
    for (const auto& [unit, want] : cases)
        EXPECT_EQ(w().validUnitAction(unit), want) << unit->type << " of " << unit->owner;

    // The split submenu: one entry a unit, the number selected checked.
    three->numSelected = 2;
    w().validUnitAction(three);
    for (int i = 0; i < 3; ++i) {
        QAction* a = MenuBar1::instance().item(QStringLiteral("SplitOption"), i);
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->text(), QStringLiteral("Select %1").arg(i + 1));
        EXPECT_EQ(a->isChecked(), i == 1);
    }

    // Adding the rockets advance to the player whose turn it is makes the gun's rocket attack
    // available.
    turnTaker->advances.append(Weaps::rockets);
    EXPECT_EQ(w().validUnitAction(gun), item("RocketAttack")) << "Germany lies within three zones";
    turnTaker->launchedRocketAttack = true;
    EXPECT_EQ(w().validUnitAction(gun), nullptr) << "one rocket a turn";

    // Once a destination is promised, the same action cancels it, and its text changes to match.
    carrier->promisedDest = zone(siberianSea);
    EXPECT_EQ(w().validUnitAction(carrier), item("DeclareIntendedMove"));
    EXPECT_EQ(item("DeclareIntendedMove")->text(), QStringLiteral("Cancel Intended Move"));
    EXPECT_EQ(item("DeclareIntendedMove")->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));

    // Another phase: no raid, no intended move.
    enterPhase(Phases::nonCombatMovement);
    // Outside combat movement the raid and the intended move are withdrawn, while splitting a
    // stack stays.
    EXPECT_EQ(w().validUnitAction(raider), nullptr);
    EXPECT_EQ(w().validUnitAction(carrier), nullptr);
    EXPECT_EQ(w().validUnitAction(three), item("SplitSelection"));
}

TEST_F(Movement, TheMenuFollowsTheSelectionSoItsShortcutsWork) {
    enterPhase(Phases::combatMovement);
    auto carrier = put<Carrier>(UnitTypes::carrier, Powers::soviet, barents);
    select(carrier);
    // Enabling follows what validUnitAction offers for the selected carrier, so unrelated entries
    // and the unload and split submenus stay disabled.
    updateMenus();
    EXPECT_TRUE(item("DeclareIntendedMove")->isEnabled());
    EXPECT_FALSE(item("StrategicBomb")->isEnabled());
    EXPECT_FALSE(item("UnloadOne")->isEnabled()) << "its submenu is not offered";
    EXPECT_FALSE(item("SplitOption")->isEnabled());
    // A shortcut for an action the piece does not offer does nothing.
    EXPECT_FALSE(choose("StrategicBomb"));
    EXPECT_FALSE(choose("UnloadOne"));
    EXPECT_TRUE(choose("DeclareIntendedMove"));
    // Choosing the action puts the view in promise mode for the selected carrier.
    EXPECT_TRUE(w().view.promiseMode);
    w().toggleSelectedStatus(carrier, true);
    EXPECT_FALSE(w().view.promiseMode) << "deselecting ends the declaration";
}

TEST_F(Movement, UnloadingOneOfAPairAndEscapeGiveTheSplitsIDBack) {
    enterPhase(Phases::combatMovement);
    auto transport = put<Transport>(UnitTypes::transport, Powers::soviet, barents);
    // A stack of two infantry built off the map, put straight into the transport's first cargo
    // slot.
    auto pair = std::dynamic_pointer_cast<Infantry>(
        instantiateUnit(UnitTypes::infantry, Powers::soviet, 0, 0, 1, 0, false, QStringLiteral("2")));
    transport->cargo[0] = pair;
    pair->myTransport = transport;
    // All its moves spent and the transport's capacity set to match the two aboard.
    pair->movesUsed = pair->range;
    transport->capacityUsed = 2;
    select(transport);
    // A pair aboard offers unloading one or both, and the whole-load entry is hidden.
    ASSERT_EQ(w().validUnitAction(transport), item("UnloadOneOrBoth"));
    EXPECT_FALSE(item("UnloadTransport")->isVisible());

    const int lastID = g().lastUnitID;
    // Unloading one splits the pair: the disembarker takes a new unit ID, one past the last.
    ASSERT_TRUE(choose("UnloadOne"));
    ASSERT_EQ(w().view.disembarker, pair);
    EXPECT_EQ(g().lastUnitID, lastID + 1);
    EXPECT_EQ(w().validUnitAction(transport), nullptr) << "one unloading at a time";
    // Escape merges the split back: the count returns to 2, the second slot empties and the ID is
    // handed back, while the transport stays selected.
    w().handleKeyDown(KeyCodes::escape);
    EXPECT_EQ(w().view.disembarker, nullptr);
    EXPECT_EQ(pair->count, 2);
    EXPECT_EQ(transport->cargo[1], nullptr);
    EXPECT_EQ(g().lastUnitID, lastID);
    EXPECT_EQ(w().view.selectedUnit, transport) << "Escape lets the cargo go, not the transport";

    // Split again and land the one: the other stays aboard under the next ID.
    ASSERT_TRUE(choose("UnloadOne"));
    w().updateMovePath(pointIn(karelia));
    EXPECT_EQ(pathOf(*pair), (QVector<int>{barents, karelia}));
    EXPECT_EQ(colours(w().moveFeedback()), (QVector<QRgb>{MoveFeedback::legGreen, MoveFeedback::bandGrey}));
    w().mapCanvas_MouseDown(pointIn(karelia).toPoint());
    EXPECT_EQ(pair->zone.lock(), zone(karelia)) << "landing is at once, without animation";
    EXPECT_EQ(pair->count, 1);
    ASSERT_TRUE(transport->cargo[0]);
    EXPECT_EQ(transport->cargo[0]->ID, lastID + 1);
    EXPECT_EQ(w().view.disembarker, nullptr);
    EXPECT_FALSE(Unit::moveUnderWay());
}

TEST_F(Movement, ABrokenSplitIsReportedAndChangesNothing) {
    enterPhase(Phases::combatMovement);
    auto transport = put<Transport>(UnitTypes::transport, Powers::soviet, barents);
    auto a = std::dynamic_pointer_cast<Infantry>(instantiateUnit(UnitTypes::infantry, Powers::soviet));
    auto b = std::dynamic_pointer_cast<Infantry>(instantiateUnit(UnitTypes::infantry, Powers::soviet));
    // Two separate pieces rather than a split stack, so clearing the disembarker has no pair to
    // merge.
    transport->cargo = {a, b};
    a->myTransport = b->myTransport = transport;
    put<Tank>(UnitTypes::tank, Powers::soviet, karelia); // the half is no longer the newest unit
    select(transport);
    w().view.disembarker = a;
    // The failure is thrown as a BrimholtError and leaves the disembarker and the cargo as they
    // were.
    EXPECT_THROW(w().clearDisembarker(), BrimholtError);
    EXPECT_EQ(w().view.disembarker, a);
    EXPECT_EQ(transport->cargo[1], b);
}

TEST_F(Movement, ACarrierPromisesTheEndOfItsPathAndCancelsIt) {
    enterPhase(Phases::combatMovement);
    auto carrier = put<Carrier>(UnitTypes::carrier, Powers::soviet, northAtlantic);
    select(carrier);
    // The intended move is declared through the menu, as a player would.
    ASSERT_TRUE(choose("DeclareIntendedMove"));
    ASSERT_TRUE(w().view.promiseMode);
    w().updateMovePath(pointIn(labradorSea));
    w().updateMovePath(pointIn(hudsonBay));
    ASSERT_EQ(pathOf(*carrier), (QVector<int>{northAtlantic, labradorSea, hudsonBay}));
    // Clicking the path's end records the last zone as the promise and the zone before it as
    // thruZone, without moving the carrier.
    w().mapCanvas_MouseDown(pointIn(hudsonBay).toPoint());
    EXPECT_EQ(carrier->promisedDest.lock(), zone(hudsonBay));
    EXPECT_EQ(carrier->thruZone.lock(), zone(labradorSea));
    EXPECT_EQ(carrier->zone.lock(), zone(northAtlantic)) << "a promise moves nothing";
    EXPECT_EQ(w().view.selectedUnit, nullptr);
    EXPECT_FALSE(w().view.promiseMode);
    // The promise writes an undo point.
    EXPECT_TRUE(lastActionUndoable());

    select(carrier);
    // Choosing the action again on a carrier with a promise cancels it instead of declaring a new
    // one.
    ASSERT_TRUE(choose("DeclareIntendedMove"));
    EXPECT_EQ(carrier->promisedDest.lock(), nullptr);
    EXPECT_EQ(w().view.selectedUnit, carrier) << "a cancelled promise leaves the carrier selected";
    updateMenus();
    EXPECT_EQ(item("DeclareIntendedMove")->text(), QStringLiteral("Declare Intended Move"));
    // Undo restores the promise; the carrier is fetched again by ID, as undo rebuilds the pieces.
    ASSERT_TRUE(w().undoGameAction());
    const auto back = std::dynamic_pointer_cast<Carrier>(game->getUnit(carrier->ID));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->promisedDest.lock(), zone(hudsonBay)) << "undo brings the promise back";
}

TEST_F(Movement, TheSelectedPiecesMenuOpensWhereverItsPictureIsClicked) {
    // A bomber over an enemy's complex, drawn over the pieces there, at every
    // map scale: a contextual click on any spot of its picture offers the raid.
    enterPhase(Phases::combatMovement);
    // Scales 0 to 3; setting the zoomer changes mapSize, which the ASSERT confirms.
    for (int scale = 0; scale < 4; ++scale) {
        w().mapZoomer->setValue(scale, true);
        ASSERT_EQ(mapSize, scale);
        const auto bomber = put<Bomber>(UnitTypes::bomber, Powers::soviet, germany);
        select(bomber);
        const KestRect& r = bomber->area;
        // The four corner spots are inset from the rectangle's edges, 1 at the left and top and 2
        // at the right and bottom.
        const double left = r.left + 1, right = r.left + r.width - 2, top = r.top + 1, bottom = r.top + r.height - 2;
        for (const QPointF spot : {r.midPoint(), QPointF(left, top), QPointF(right, top), QPointF(left, bottom),
                                   QPointF(right, bottom)}) {
            // The menu is filled by the canvas; exactly one entry, the raid, is expected.
            QMenu base;
            const QPoint at = w().convertToCanvCoords(spot).toPoint();
            ASSERT_EQ(w().view.unitClicked(QPointF(at), false), bomber) << scale << " the piece on top there";
            EXPECT_TRUE(w().mapCanvas_ConstructContextualMenu(base, at)) << "scale " << scale;
            ASSERT_EQ(base.actions().size(), 1);
            EXPECT_EQ(base.actions().first()->objectName(), QStringLiteral("StrategicBomb"));
        }
        // Deselected before the next scale, so each pass starts with nothing selected.
        w().toggleSelectedStatus(bomber, true);
    }
}

TEST_F(Movement, ARaidAndARocketEmptyTheUndoQueue) {
    enterPhase(Phases::combatMovement);
    auto bomber = put<Bomber>(UnitTypes::bomber, Powers::soviet, germany);
    // An undo point is made first, so the test can see that the raid clears the queue.
    ASSERT_TRUE(makeUndoable());
    const int cash = country(Powers::germany)->cashOnHand;
    select(bomber);
    ui.alerts.clear();
    ASSERT_TRUE(choose("StrategicBomb"));
    EXPECT_TRUE(bomber->bombedAComplex);
    EXPECT_FALSE(lastActionUndoable());
    EXPECT_EQ(w().view.selectedUnit, nullptr);
    // The dice dialog beside the bomber and its complex; the I.P.C.s go once
    // the dice are shown.
    unitActionDlog* raid = unitActionDlog::existing();
    ASSERT_NE(raid, nullptr);
    EXPECT_EQ(country(Powers::germany)->cashOnHand, cash);
    const QPointF bomberOnScreen = w().mapCanvas->mapToGlobal(w().convertToCanvCoords(bomber->area.midPoint()));
    // The dialog's centre is within 60 of the bomber's height on screen and the whole dialog lies
    // to one side of it.
    EXPECT_NEAR(raid->geometry().center().y(), bomberOnScreen.y(), 60);
    EXPECT_TRUE(raid->geometry().right() < bomberOnScreen.x() || raid->x() > bomberOnScreen.x());
    // The pause timer is fired by hand and the roll timer ticked until the dice stop, as their
    // timers would.
    raid->pauseTimer_Action();
    while (raid->rollArea->isRolling()) raid->rollArea->rollTimer()->Event_Action();
    EXPECT_LT(country(Powers::germany)->cashOnHand, cash);
    raid->okButton->press();
    EXPECT_EQ(unitActionDlog::existing(), nullptr);
    EXPECT_TRUE(ui.alerts.isEmpty()) << "the dialog told it all";

    // The rocket: aimed at Germany from Karelia, a ring round the complex.
    auto gun = put<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, karelia);
    turnTaker->advances.append(Weaps::rockets);
    // A fresh undo point, so the test can see the rocket empty the queue as well.
    ASSERT_TRUE(makeUndoable());
    select(gun);
    ASSERT_TRUE(choose("RocketAttack"));
    ASSERT_TRUE(w().view.rocketMode);
    // Over a zone the rocket cannot strike the feedback is a lone red line, with no ring.
    w().updateMovePath(pointIn(urals));
    EXPECT_FALSE(w().moveFeedback().circle);
    EXPECT_EQ(colours(w().moveFeedback()), (QVector<QRgb>{MoveFeedback::red}));
    // A click there launches nothing and rocket mode stays on.
    w().mapCanvas_MouseDown(pointIn(urals).toPoint());
    EXPECT_TRUE(w().view.rocketMode) << "a zone it cannot strike launches nothing";
    w().updateMovePath(pointIn(germany));
    ASSERT_TRUE(w().moveFeedback().circle);
    EXPECT_EQ(colours(w().moveFeedback()), (QVector<QRgb>{MoveFeedback::legGreen}));
    // Over Germany the line is green and ends at the middle of the zone's industrial complex.
    EXPECT_EQ(w().moveFeedback().lines[0].to, w().convertToCanvCoords(zone(germany)->complex->area.midPoint()));
    w().mapCanvas_MouseDown(pointIn(germany).toPoint());
    // The launch marks the player's one rocket for the turn, spends the gun's moves, leaves rocket
    // mode, empties the undo queue and opens the dice dialog for a rocket attack.
    EXPECT_TRUE(turnTaker->launchedRocketAttack);
    EXPECT_EQ(gun->movesUsed, gun->range);
    EXPECT_FALSE(w().view.rocketMode);
    EXPECT_FALSE(lastActionUndoable());
    ASSERT_NE(unitActionDlog::existing(), nullptr);
    EXPECT_EQ(unitActionDlog::existing()->purpose, SpecialAttackKind::rocketAttack);
}
