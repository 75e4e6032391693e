// The main game window: its life cycle, its controls and their places, and
// the showing of a game.
#include "mapwindow/mapWindow.h"

#include "battlewindows/BattleWindows.h"
#include "battle/Battle.h"

#include "app/App.h"
#include "app/WindowList.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "frontend/gameMenu.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/MapWindowLayout.h"
#include "mapwindow/PhaseRules.h"
#include "prefs/prefsWindow.h"
#include "pieces/Unit.h"
#include "widgets/CustomButton.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/PlusOrMinusBox.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

using namespace BrimholtGlobals;

namespace {

QPointer<mapWindow> openWindow;

// Once a game has been on the screen this long, its first undo snapshot is
// prepared (see prepareUndoSnapshots).
constexpr int snapshotAheadDelay = 1000; // ms

} // namespace

mapWindow& mapWindow::instance() {
    if (!openWindow) {
        // A game that opens the window starts at the player's default scale;
        // one that takes the place of another in the open window keeps the
        // scale in force. The map is drawn first once the window is up.
        if (const App* app = App::instance()) mapSize = static_cast<int>(app->defaultMapSize);
        openWindow = new mapWindow;
        // Shown in front with the keyboard, so the shortcuts act at once.
        WindowList::instance().show(openWindow);
        openWindow->delayTimer.start();
        openWindow->buildAheadAsked = true;
    }
    return *openWindow;
}

mapWindow* mapWindow::existing() { return openWindow.data(); }

void mapWindow::closeWindow() {
    if (!openWindow) return;
    mapWindow* w = openWindow;
    openWindow.clear();
    w->close();
    w->deleteLater();
}

mapWindow::mapWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QString());
    setAttribute(Qt::WA_NoSystemBackground); // the paint event draws the whole face
    setMouseTracking(true);
    setMinimumSize(MapWindowLayout::narrowestWidth, MapWindowLayout::lowestHeight);
    buildControls();
    resize(designWidth, designHeight);
    delayTimer.setSingleShot(true);
    delayTimer.setInterval(delayMs);
    connect(&delayTimer, &QTimer::timeout, this, [this] { delayTimer_Action(); });
}

mapWindow::~mapWindow() = default;

void mapWindow::buildControls() {
    // Where each control stands is MapWindowLayout's: placeControls puts
    // them at the design size here, and layoutToSize at the window's size.
    // The three rounded panels along the bottom, hidden until a game is shown.
    auto panel = [this](int arc) {
        auto* p = new SunkenCanvas(this);
        p->rounded = true;
        p->arcWidthHeight = arc;
        p->hide();
        return p;
    };

    buttonCanvas = panel(20);
    menuButton = new CustomButton(QStringLiteral("Game Menu"), buttonCanvas);
    menuButton->setGeometry(QRect(QPoint(7, 7), QSize(138, 20)));
    prefsButton = new CustomButton(QStringLiteral("Preferences"), buttonCanvas);
    prefsButton->setGeometry(QRect(QPoint(7, 32), QSize(138, 20)));
    connect(menuButton, &CustomButton::action, this, [] { gameMenu::instance()->showMenu(); });
    connect(prefsButton, &CustomButton::action, this, [this] {
        // The button stays the current choice while the window is open; the
        // window makes it pressable again when it closes, however it closes.
        prefsButton->setAsCurrent();
        prefsWindow::instance();
    });

    mapCanvas = new MapWindowCanvas(this);
    mapCanvas->setFocusPolicy(Qt::StrongFocus);
    mapCanvas->setAttribute(Qt::WA_OpaquePaintEvent);
    // Grey while the window waits to show its game, whatever is built.
    mapCanvas->onPaint = [this](QPainter& g) {
        if (waitingToShowGame())
            g.fillRect(mapCanvas->rect(), QColor(MapView::canvasGrey));
        else
            mapCanvas_Paint(g);
    };
    mapCanvas->onMouseDown = [this](QPoint at) { return mapCanvas_MouseDown(at); };
    mapCanvas->onMouseDrag = [this](QPoint at) { mapCanvas_MouseDrag(at); };
    mapCanvas->onMouseWheel = [this](QPoint, int dx, int dy) { mapCanvas_MouseWheel(dx, dy); };
    mapCanvas->onKeyDown = [this](const QString& key) { return mapCanvas_KeyDown(key); };
    mapCanvas->onContextualMenu = [this](QMenu& base, QPoint at) { return mapCanvas_ConstructContextualMenu(base, at); };

    miniCanvas = new MapWindowCanvas(this);
    // Grey or the backdrop, which is as large as the canvas: the window's
    // face beneath is never seen.
    miniCanvas->setAttribute(Qt::WA_OpaquePaintEvent);
    miniCanvas->onPaint = [this](QPainter& g) {
        if (waitingToShowGame())
            g.fillRect(miniCanvas->rect(), QColor(MapView::canvasGrey));
        else
            view.paintMiniMap(g, miniCanvas->size());
    };
    // A click centres the view on the point clicked, and a drag follows it.
    miniCanvas->onMouseDown = [this](QPoint at) {
        if (BrimholtGlobals::map.isNull()) return false;
        const QPoint d = view.viewport.miniMapScroll(at.x(), at.y());
        scrollMap(d.x(), d.y());
        return true;
    };
    miniCanvas->onMouseDrag = [this](QPoint at) {
        const QPoint d = view.viewport.miniMapScroll(at.x(), at.y());
        scrollMap(d.x(), d.y());
    };

    symbolCanv = new MapWindowCanvas(this);
    symbolCanv->setAttribute(Qt::WA_OpaquePaintEvent); // filled with the power's colour
    symbolCanv->hide();
    symbolCanv->onPaint = [this](QPainter& g) { symbolCanv_Paint(g); };

    // The purchase panel: laid out at its sizes; buying and placing fill it.
    moneySpendCanvas = panel(40);
    buildPurchasePanel();

    turnPhaseCanvas = panel(20);
    for (int i = 0; i < Phases::count; ++i) {
        auto* b = new CustomButton(turnPhaseCanvas);
        b->setGeometry(QRect(QPoint(7, 7 + PhaseRules::pitch * i), QSize(138, 20)));
        b->setEnabled(false);
        b->caption = QString::fromLatin1(PhaseRules::captions[i]);
        connect(b, &CustomButton::opened, this, [b] {
            b->pressableColor = PhaseRules::pressableColor;
            b->currentColor = PhaseRules::currentColor;
            b->providePressableFeedback = false;
        });
        b->mayPress = [this] { return turnChangeGuard.allowsPress(); };
        connect(b, &CustomButton::action, this, [this, i] { phaseButton_Action(i); });
        connect(b, &CustomButton::statusUpdate, this, [this, i](bool) { phaseButton_StatusUpdate(i); });
        b->open();
        phaseButton.append(b);
    }
    gameOverField = new StandardLabel(QStringLiteral("Game\nOver"), turnPhaseCanvas);
    gameOverField->setGeometry(QRect(QPoint(5, 14), QSize(140, 115)));
    gameOverField->setAlignment(Qt::AlignCenter);
    gameOverField->setAutoFillBackground(true);
    gameOverField->setStyleSheet(QStringLiteral("color: black; background: #c8c8c8;"));
    connect(gameOverField, &StandardLabel::opened, this, [this] {
        QFont f = gameOverField->font();
        f.setPixelSize(48);
        gameOverField->setFont(f);
    });
    gameOverField->hide();

    productionChart = new MapWindowCanvas(this);
    productionChart->setAttribute(Qt::WA_OpaquePaintEvent); // filled with the chart's ground
    productionChart->hide();
    productionChart->onPaint = [this](QPainter& g) { productionChart_Paint(g); };

    mapZoomer = new IncrementalSlider(this);
    mapZoomer->hide();
    connect(mapZoomer, &IncrementalSlider::opened, this, [this] {
        mapZoomer->setMaximum(3);
        // The default map scale, which the window's opening put in force.
        mapZoomer->setValue(mapSize, false);
    });
    connect(mapZoomer, &IncrementalSlider::valueChanged, this, [this] { mapZoomer_ValueChanged(); });

    turnCanv = new MapWindowCanvas(this);
    turnCanv->setAttribute(Qt::WA_OpaquePaintEvent); // filled with the power's colour
    turnCanv->hide();
    turnCanv->onPaint = [this](QPainter& g) { turnCanv_Paint(g); };

    fauxWinCanvas = new MapWindowCanvas(this);
    fauxWinCanvas->setGeometry(QRect(-109, 173, 100, 100));
    fauxWinCanvas->hide();
    fauxWinCanvas->onPaint = [this](QPainter& g) { fauxWinCanvas_Paint(g); };

    // Every pointer movement over the window reaches its mouse-move handler.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    placeControls(MapWindowLayout::forSize(QSize(designWidth, designHeight)));
}

bool mapWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) pointerMoved();
    return QWidget::eventFilter(watched, event);
}

void mapWindow::placeControls(const MapWindowLayout& l) {
    const std::pair<QWidget*, QRect> places[] = {
        {mapCanvas, l.mapCanvas},         {miniCanvas, l.miniCanvas},
        {symbolCanv, l.symbolCanv},       {turnCanv, l.turnCanv},
        {turnPhaseCanvas, l.turnPhaseCanvas}, {moneySpendCanvas, l.moneySpendCanvas},
        {productionChart, l.productionChart}, {mapZoomer, l.mapZoomer},
        {buttonCanvas, l.buttonCanvas},
    };
    for (const auto& [control, r] : places) control->setGeometry(r);
    // Over the map when the strip has no room for them.
    if (l.miniOverMap) miniCanvas->raise();
    if (l.chartOverMap) productionChart->raise();
}

void mapWindow::layoutToSize() {
    placeControls(MapWindowLayout::forSize(size()));
    if (!BrimholtGlobals::map.isNull()) {
        configureMapDisplay();
        view.drawLocaterBox();
    }
    update();
}

void mapWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutToSize();
}

void mapWindow::eventOpen() {
    cheapTrickWindow::instance();
    MenuBar1& menus = MenuBar1::instance();
    for (const char* name : {"Game_Menu", "ActionMenu"})
        if (QMenu* m = menus.menu(QString::fromLatin1(name))) m->menuAction()->setVisible(true);
    MenuBar1::setMenuBarVisible(this, false);
    // The window fills the screen it is on, whatever its size: the panels lay
    // out for the width they have.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080));
}

void mapWindow::closeEvent(QCloseEvent* event) {
    // Closed from the desktop, the game would vanish with nothing to go back
    // to: that close is Quit, with its save question.
    if (MenuBar1::quitInsteadOfDesktopClose(event)) return;
    MenuBar1& menus = MenuBar1::instance();
    for (const char* name : {"Game_Menu", "ActionMenu"})
        if (QMenu* m = menus.menu(QString::fromLatin1(name))) m->menuAction()->setVisible(false);
    QWidget::closeEvent(event);
}

void mapWindow::delayTimer_Action() { displayGame(false); }

void mapWindow::buildPicturesAhead() {
    GameInstance* g = game.get();
    // A map already drawn (another game's, or this one's redrawn for a
    // message) is brought up to date when the game is shown.
    if (!g || !waitingToShowGame() || haveMap()) return;
    const int style = BrimholtGlobals::ui().territoryControlDisplayPref();
    if (view.drawMap(style == MapStyles::byColor && g->stuffHasChangedHands, false, style).rebuilt) fitToNewMap();
    builtAhead = {g->iteration, style};
}

bool mapWindow::haveMap() const { return !BrimholtGlobals::map.isNull(); }

void mapWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (opened) return;
    opened = true;
    eventOpen();
}

void mapWindow::displayGame(bool keepView) {
    delayTimer.stop();
    GameInstance* g = game.get();
    if (!g) {
        cheapTrickWindow::closeBlocker();
        return;
    }
    const int style = BrimholtGlobals::ui().territoryControlDisplayPref();
    // Pictures built ahead for this game have its colours, and the changes
    // of hands since then recoloured their zones as they came; what else
    // changed is composed again here.
    const bool ahead = haveMap() && builtAhead.iteration == g->iteration && builtAhead.style == style;
    builtAhead = {};
    const bool recolour = style == MapStyles::byColor && !ahead && (haveMap() || g->stuffHasChangedHands);
    drawMap(recolour, false);
    // They showed grey until now.
    if (ahead) {
        mapCanvas->update();
        miniCanvas->update();
    }
    showControls();
    // The keyboard is the window's (the shortcuts act at once) and the map's
    // in it (the arrows and Escape).
    if (isVisible()) activateWindow();
    mapCanvas->setFocus();
    const auto battleZone = Battle::current() ? Battle::current()->zone : nullptr;
    if (g->combatStatus != CS::noBattle && battleZone) {
        showBattleZone(*battleZone);
    } else if (keepView) {
        update();
    } else if (turnTaker) {
        if (const auto capital = turnTaker->capital.lock()) centerMapOn(*capital);
    }
    if (g->turnPhase >= 0 && g->turnPhase < Phases::count) phaseButton[g->turnPhase]->press();
    // The blocker closes before any modal window opens, or it would sit over it.
    cheapTrickWindow::closeBlocker();
    if (turnTaker && (turnTaker->devDice > 0 || turnTaker->unselecteds > 0) && g->turnIsLocal())
        weapDevButton->visiblyPress();
    if (game.get() != g) return;
    // Launched, or back after a revert or a restart; the games server hears
    // of a launch (setStatus).
    g->setStatus(GS::inProgress);
    QTimer::singleShot(snapshotAheadDelay, this, [] { BrimholtGlobals::prepareUndoSnapshots(); });
    // A battle under way comes back with the game: board, palette, log.
    if (g->combatStatus != CS::noBattle && Battle::current()) BattleWindows::showWindows();
}

void mapWindow::showControls() {
    layoutToSize();
    symbolCanv->show();
    turnCanv->show();
    if (phaseButton[0]->isHidden())
        for (CustomButton* b : phaseButton) b->show();
    gameOverField->hide();
    for (QWidget* w : {static_cast<QWidget*>(turnPhaseCanvas), static_cast<QWidget*>(moneySpendCanvas),
                       static_cast<QWidget*>(productionChart), static_cast<QWidget*>(mapZoomer),
                       static_cast<QWidget*>(buttonCanvas)})
        w->show();
}

void mapWindow::paintEvent(QPaintEvent*) {
    if (buildAheadAsked) {
        // After this frame is on its way: the wait shows the window at once.
        buildAheadAsked = false;
        QTimer::singleShot(0, this, [this] { buildPicturesAhead(); });
    }
    QPainter g(this);
    g.fillRect(rect(), QColor(windowFace));
    QPen pen;
    pen.setWidth(2);
    for (const QWidget* c : {static_cast<const QWidget*>(mapCanvas), static_cast<const QWidget*>(miniCanvas)}) {
        const int l = c->x(), t = c->y(), r = l + c->width(), b = t + c->height();
        pen.setColor(QColor(0x64, 0x64, 0x64));
        g.setPen(pen);
        g.drawLine(l - 3, t - 4, r + 1, t - 4);
        g.drawLine(l - 4, t - 3, l - 4, b + 1);
        pen.setColor(Qt::white);
        g.setPen(pen);
        g.drawLine(l - 2, t - 2, r, t - 2);
        g.drawLine(l - 2, t - 2, l - 2, b);
        g.drawLine(l - 2, b, r, b);
        g.drawLine(r, t - 2, r, b);
    }
}

void mapWindow::configureMapDisplay() {
    MapViewport& v = view.viewport;
    v.mapW = BrimholtGlobals::map.width();
    v.mapH = BrimholtGlobals::map.height();
    // A map shorter than the space for it gets a canvas of its own height,
    // in the middle of that space.
    const QRect space = MapWindowLayout::forSize(size()).mapCanvas;
    v.canvasH = MapViewport::canvasHeightFor(space.height(), v.mapH, v.seamOffset);
    const auto place = v.configureMapDisplay(width());
    mapCanvas->setGeometry(place.left, space.top() + (space.height() - v.canvasH) / 2, place.width, v.canvasH);
}

void mapWindow::fitToNewMap() {
    configureMapDisplay();
    view.drawLocaterBox();
    update();
    // The window's own repaint leaves out the canvas, which is opaque.
    mapCanvas->update();
}

void mapWindow::drawMap(bool redrawZones, bool reloadBaseMap) { drawMap(redrawZones, reloadBaseMap, {}); }

void mapWindow::drawMap(bool redrawZones, bool reloadBaseMap, const std::function<void()>& showFirst) {
    const auto show = [&](const QRegion& shown) {
        mapCanvas->update(view.onCanvas(shown, mapCanvas->size()));
        showFirst();
    };
    const auto done = view.drawMap(redrawZones, reloadBaseMap, BrimholtGlobals::ui().territoryControlDisplayPref(),
                                   showFirst ? view.inView(mapCanvas->size()) : QRegion(),
                                   showFirst ? std::function<void(const QRegion&)>(show) : nullptr);
    if (done.miniRedrawn) miniCanvas->update();
    if (done.rebuilt) {
        fitToNewMap();
        return;
    }
    // Only what changed on the map, and what is painted over it as it was
    // and as it is now; parts scattered all over paint quicker as one.
    QRegion dirty = view.onCanvas(done.changed, mapCanvas->size()) + overlayPainted + overlayArea();
    if (dirty.rectCount() > 16) dirty = dirty.boundingRect();
    mapCanvas->update(dirty);
}

void mapWindow::drawMiniMap() {
    view.drawMiniMap();
    miniCanvas->update();
}

void mapWindow::hidePhaseButtons() {
    for (CustomButton* b : phaseButton) b->hide();
}

void mapWindow::showGameOverField() { gameOverField->show(); }
