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

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>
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

    // The design size of the window, and the narrowest screen shown full.
    static constexpr int designWidth = 1241;
    static constexpr int designHeight = 500;
    static constexpr int delayMs = 500;

    // --- Showing a game.
    void displayGame(bool keepView);
    // Recomposes the map picture (see MapView::drawMap) and repaints.
    void drawMap(bool redrawZones, bool reloadBaseMap);
    void drawMiniMap();

    // --- The view.
    void scrollMap(int64_t dx, int64_t dy);
    QPointF convertToMapCoords(const QPointF& canvasPoint) const;
    QPointF convertToCanvCoords(const QPointF& mapPoint) const;
    void centerMapOn(const MapZone& zone);
    void centerMapOn(const GamePiece& piece);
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

    // --- Phases.
    void updateButtonStatuses();
    void hidePhaseButtons();
    void showGameOverField();
    // Purchase and placement fill these in; the phases call them.
    void setBuyButtonStatuses();
    void updateStagingArea();

    // --- Menus (MenuHandler).
    bool handlesMenuItem(const QString& name) const override;
    bool menuAction(const QString& name, int index) override;
    void enableMenuItems() override;

    MapView view;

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
    void layoutToSize();
    void configureMapDisplay();
    void pointerMoved();
    void nextPlane();
    // --- Unit movement fills these in (mapWindowMovement.cpp): the one road
    // of every move, the chosen disembarker, the path that follows the
    // pointer, the feedback drawn over the map, the one action a unit offers.
    void prepUnitMove(const std::shared_ptr<Unit>& unit, const QPointF& point);
    void clearDisembarker();
    void updateMovePath(const QPointF& canvasPoint);
    QPointF markDisembarker(QPainter& g);
    void drawMoveValidationFeedback(QPainter& g);
    void drawSpecialMoveValidationFeedback(QPainter& g, const std::optional<QPointF>& from);
    void drawRocketModeFeedback(QPainter& g);
    QAction* validUnitAction(const std::shared_ptr<Unit>& unit);
    void splitOption(int index);
    // The unload entries: the cargo piece the next click lands.
    void chooseDisembarker(const QString& name);
    // The File menu's entries: restart, revert, load, save, leave.
    void fileMenuAction(const QString& name);
    bool hostsGame() const;
    bool haveMap() const;

    bool opened = false;
    // Where each top-level control stands at the design size, and which
    // window edges it follows.
    struct Placement {
        QWidget* control;
        QRect design;
        int follows;
    };
    QVector<Placement> placements;
};
