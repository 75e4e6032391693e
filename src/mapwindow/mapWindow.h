#pragma once
// The main game window: the scrolling world map with its pieces, the mini
// map, the national symbol and turn banner of the power on turn, the six
// phase buttons that drive a turn, the purchase panel, the production chart,
// the zoom slider and the Game Menu and Preferences buttons; and the File,
// Game and Unit Action menus while it is in front.
//
// One window at a time, reached through instance(); a game started or loaded
// while none is open creates it, and it shows the game half a second later.
// The drawing and the arithmetic of the map live in its MapView.
#include "app/MenuBar1.h"
#include "mapwindow/MapView.h"
#include "mapwindow/MapWindowLayout.h"
#include "mapwindow/MovePlanner.h"
#include "mapwindow/PurchasePanel.h"
#include "mapwindow/TurnChangeGuard.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CustomButton;
class QAction;
class QMenu;
class QPainter;
class GamePiece;
class IncrementalSlider;
class MapWindowCanvas;
class MapZone;
class PlusOrMinusBox;
class StandardLabel;
class SunkenCanvas;
class Unit;

class mapWindow : public QWidget, public MenuHandler {
    Q_OBJECT
public:
    // The open window, created, shown and timed when none is open.
    static mapWindow& instance();
    // The open window, or none.
    static mapWindow* existing();
    // Closes the open window, if any; it is deleted later.
    static void closeWindow();

    // The size the window was designed at.
    static constexpr int designWidth = MapWindowLayout::designWidth;
    static constexpr int designHeight = MapWindowLayout::designHeight;
    static constexpr int delayMs = 500;
    // The window's own face, around and between its panels.
    static constexpr QRgb windowFace = 0xAAAAAA;

    // --- Showing a game.
    void displayGame(bool keepView);
    // Recomposes the map picture (see MapView::drawMap) and repaints.
    void drawMap(bool redrawZones, bool reloadBaseMap);
    // The same, calling showFirst once the part in view is composed and
    // marked for repainting, before the rest is composed.
    void drawMap(bool redrawZones, bool reloadBaseMap, const std::function<void()>& showFirst);
    void drawMiniMap();

    // --- The view.
    void scrollMap(int64_t dx, int64_t dy);
    QPointF convertToMapCoords(const QPointF& canvasPoint) const;
    QPointF convertToCanvCoords(const QPointF& mapPoint) const;
    void centerMapOn(const MapZone& zone);
    void centerMapOn(const GamePiece& piece);
    // The map canvas painted and shown at once, with what else is waiting.
    void showMapNow();
    void showBattleZone(const MapZone& zone);
    // The battle windows call this one with their screen places: the board's
    // rectangle and the battle log's left edge.
    void showBattleZone(const MapZone& zone, const QRect& board, int logLeft);
    void adjustScrollage(Unit& unit, const QPointF& dest, bool pieceOnCanvas, bool centreTarget);
    // Escape and the arrows; the key handlers of the floating game windows
    // pass on what they do not use.
    void handleKeyDown(int key);

    // --- Selection.
    void toggleSelectedStatus(const std::shared_ptr<Unit>& unit, bool redraw);
    void setMover(const std::shared_ptr<Unit>& unit);
    // The end of a move: deselected, re-layered, redrawn, marked changed.
    void cleanupFromUnitMove(Unit& unit);

    // --- Unit movement (mapWindowMovement.cpp, mapWindowActions.cpp).
    // Plans the selected piece's move for the pointer at a canvas point and
    // repaints what the feedback covered and covers; the paint draws it.
    void updateMovePath(const QPointF& canvasPoint);
    // Plans again for the last pointer point (the selection, a mode or the
    // view changed).
    void refreshMoveFeedback();
    const MoveFeedback& moveFeedback() const { return feedback; }
    // The one road of every move made here: the selected piece, or the cargo
    // chosen to land, dropped at the canvas point clicked in its path's last
    // zone. An undo point, the anti-aircraft dice, the message to the other
    // players (no move when it cannot be sent), then the animated move.
    void prepUnitMove(const std::shared_ptr<Unit>& unit, const QPointF& point);
    // Another player's move, applied by the model, is about to start: the
    // map follows the piece and the input blocker stands until it ends.
    void receivedMoveStarting(Unit& unit, const QPointF& destination);
    // Lets the chosen cargo stay aboard, a split pair joined again.
    void clearDisembarker();
    // The entry of the Unit Action menu the piece offers now, fitted to it,
    // or none.
    QAction* validUnitAction(const std::shared_ptr<Unit>& unit);
    // Declares the selected carrier's intended move from its path, or cancels it.
    void recordPromise(bool cancel);
    // The selected bomber's raid on the complex where it stands.
    void bombComplex();
    // The selected gun's rocket at the zone's complex; nothing at a zone it
    // cannot strike.
    void launchRocketAttack(const std::shared_ptr<MapZone>& target);

    // --- Phases.
    // A phase button's press here (phaseButton_Action): the message goes out
    // first when the turn is played here, then the game takes the phase
    // (GameInstance::pressPhase), which calls the two steps below.
    void phaseChanging(int phase);
    void phaseEntered();
    // What another player's action changed, repainted.
    void gameMessageApplied(int kind);
    void newUnitPlaced(const std::shared_ptr<GamePiece>& piece);
    void updateButtonStatuses();
    void hidePhaseButtons();
    void showGameOverField();
    // --- Purchase and placement (mapWindowPurchase.cpp).
    // The buy buttons and the weapons-development button, for the phase,
    // the turn and the cash.
    void setBuyButtonStatuses();
    // Lays the strip of pieces bought this turn out again, with its boxes.
    void updateStagingArea();

    // --- Menus (MenuHandler).
    bool handlesMenuItem(const QString& name) const override;
    bool menuAction(const QString& name, int index) override;
    void enableMenuItems() override;

    MapView view;
    // Refuses the player's phase presses just after one has passed the turn.
    TurnChangeGuard turnChangeGuard;

    // Controls, in the order they are made; hidden ones wait for a game.
    SunkenCanvas* buttonCanvas = nullptr;
    CustomButton* menuButton = nullptr;
    CustomButton* prefsButton = nullptr;
    MapWindowCanvas* mapCanvas = nullptr;
    MapWindowCanvas* miniCanvas = nullptr;
    MapWindowCanvas* symbolCanv = nullptr;
    SunkenCanvas* moneySpendCanvas = nullptr;
    QVector<CustomButton*> buyButton;
    CustomButton* weapDevButton = nullptr;
    CustomButton* moreButton = nullptr;
    QVector<PlusOrMinusBox*> minusBox;
    MapWindowCanvas* moneyCanv = nullptr;
    QVector<CustomButton*> divBox;
    SunkenCanvas* turnPhaseCanvas = nullptr;
    QVector<CustomButton*> phaseButton;
    StandardLabel* gameOverField = nullptr;
    MapWindowCanvas* productionChart = nullptr;
    IncrementalSlider* mapZoomer = nullptr;
    QTimer delayTimer;
    MapWindowCanvas* turnCanv = nullptr;
    MapWindowCanvas* fauxWinCanvas = nullptr;

    QPointF dragScrollPoint;
    // Set by the purchase panel while a bought piece is dragged over the
    // frozen picture of the window.
    QImage winCopy;
    std::shared_ptr<GamePiece> dragUnit;
    QPointF dragOffset;

    // The handlers, public so tests drive them as the controls do.
    void phaseButton_Action(int index);
    void phaseButton_StatusUpdate(int index);
    bool mapCanvas_MouseDown(QPoint at);
    void mapCanvas_MouseDrag(QPoint at);
    void mapCanvas_MouseWheel(int deltaX, int deltaY);
    bool mapCanvas_KeyDown(const QString& key);
    bool mapCanvas_ConstructContextualMenu(QMenu& base, QPoint at);
    void mapZoomer_ValueChanged();
    void turnCanv_Paint(QPainter& g);
    void symbolCanv_Paint(QPainter& g);
    void mapCanvas_Paint(QPainter& g);
    void fauxWinCanvas_Paint(QPainter& g);
    void delayTimer_Action();
    bool undoGameAction();
    // The purchase panel's handlers.
    void buyButton_Paint(int type, QPainter& g);
    void buyButton_Action(int type);
    void buyButton_StatusUpdate(int type);
    void minusBox_Action(int index);
    void moneySpendCanvas_Paint(QPainter& g);
    bool moneySpendCanvas_MouseDown(QPoint at);
    void moneySpendCanvas_MouseDrag(QPoint at);
    void moneySpendCanvas_MouseUp(QPoint at);
    void moreButton_Action();
    void divBox_Paint(CustomButton& box, QPainter& g);
    void divBox_Action(int slot);
    void moneyCanv_Paint(QPainter& g);
    void productionChart_Paint(QPainter& g);
    void weapDevButton_Paint(QPainter& g);
    void weapDevButton_Action();
    // The strip as last laid out.
    const PurchasePanel::StripLayout& stagingLayout() const { return stripLayout; }
    // The zone ringed while a bought piece is dragged, or none.
    std::shared_ptr<MapZone> ringedZone() const { return ringZone; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    mapWindow();
    ~mapWindow() override;
    void buildControls();
    void eventOpen();
    void showControls();
    // Puts the controls where the layout says.
    void placeControls(const MapWindowLayout& layout);
    void layoutToSize();
    void configureMapDisplay();
    void pointerMoved();
    void nextPlane();
    // Unit movement's own steps.
    void clearFeedbackForMove();
    void startMoveOnMap(const std::shared_ptr<Unit>& unit, const QPointF& dest, const std::shared_ptr<Unit>& target);
    QVector<int64_t> feedbackViewKey() const;
    void paintMoveFeedback(QPainter& g);
    QPointF markDisembarker(QPainter& g);
    void showPromisedMove(QPainter& g);
    // The carrier's promised move as the line it is drawn along; none when
    // no carrier with a promise is selected.
    QVector<QPointF> promisedMoveLine() const;
    // What the canvas paints over the map picture now: the piece on the
    // move, the selection's frame, the promised move and the path.
    QRegion overlayArea() const;
    void declareIntendedMove();
    // The map and its controls after a raid or rocket has been committed.
    void attackCommitted();
    void splitOption(int index);
    // The unload entries: the cargo piece the next click lands.
    void chooseDisembarker(const QString& name);
    // The File menu's entries: restart, revert, load, save, leave.
    void fileMenuAction(const QString& name);
    bool hostsGame() const;
    bool haveMap() const;
    // The purchase panel's own steps.
    void buildPurchasePanel();
    CustomButton* addDivBox();
    bool stripEntryDrawn(int index) const;
    std::shared_ptr<MapZone> zoneUnderStripPointer(QPoint at, std::shared_ptr<MapZone>& producing) const;
    void drawPlacementRing(const MapZone& zone, bool draw);

    bool opened = false;
    // The map's pictures are built in the wait before the game is shown,
    // once the window's first frame is out: for the game of this iteration,
    // in this style of territory display (-1 when none were).
    bool buildAheadAsked = false;
    struct BuiltAhead {
        int iteration = -1;
        int style = -1;
    } builtAhead;
    void buildPicturesAhead();
    // A map picture made anew: the canvas fitted to it, the locator box
    // drawn for it and the window repainted whole.
    void fitToNewMap();
    bool waitingToShowGame() const { return delayTimer.isActive(); }
    MovePlanner planner{view};
    MoveFeedback feedback;
    QVector<int64_t> feedbackView; // where the view stood when it was planned
    QPointF lastPointer;
    QRegion overlayPainted; // overlayArea() at the canvas's last paint
    PurchasePanel::StripLayout stripLayout;
    // What the purchase panel draws of its own beside its controls: the
    // prices under the buy buttons and whether the strip shows any piece.
    struct PanelFace {
        QVector<int> prices;
        bool stripDrawn = false;
        bool operator==(const PanelFace&) const = default;
    };
    PanelFace panelFace() const;
    PanelFace paintedPanelFace; // at the panel's last paint
    bool stripDragging = false;
    std::shared_ptr<MapZone> ringZone;
};
