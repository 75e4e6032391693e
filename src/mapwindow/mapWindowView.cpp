// The main game window's view of the map: scrolling, centring, following a
// moving piece, selection, the map canvas's painting and its input.
#include "mapwindow/mapWindow.h"

#include "app/App.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "mapwindow/MapWindowCanvas.h"
#include "pieces/GroundedUnit.h"
#include "pieces/Transport.h"
#include "pieces/Unit.h"
#include "widgets/CustomButton.h"
#include "widgets/IncrementalSlider.h"
#include "widgets/KeyCodes.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>

using namespace BrimholtGlobals;

namespace {
int scrollRate() { return App::instance() ? int(App::instance()->scrollRate) : 200; }
bool backwardsScrolling() { return App::instance() && App::instance()->backwardsScrolling; }
} // namespace

void mapWindow::scrollMap(int64_t dx, int64_t dy) {
    view.viewport.canvasW = mapCanvas->width();
    view.viewport.canvasH = mapCanvas->height();
    view.viewport.scrollMap(dx, dy);
    // The canvas repaints whole from the new position and the mini map's box
    // follows. The symbol and banner of a power whose turn begins with a
    // scroll to its capital repaint as its first phase is entered.
    mapCanvas->update();
    miniCanvas->update();
}

QPointF mapWindow::convertToMapCoords(const QPointF& canvasPoint) const {
    return view.viewport.convertToMapCoords(canvasPoint);
}

QPointF mapWindow::convertToCanvCoords(const QPointF& mapPoint) const {
    return view.viewport.convertToCanvCoords(mapPoint);
}

void mapWindow::centerMapOn(const MapZone& zone) {
    const QPoint d = view.viewport.centreScroll(zone.basePoint[mapSize]);
    scrollMap(d.x(), d.y());
}

void mapWindow::showMapNow() {
    // What changed on the map is composed, the part in view first; that part
    // goes to the screen at once, and the rest is composed behind it.
    bool shown = false;
    const auto repaintNow = [this, &shown] {
        shown = true;
        if (mapCanvas->isVisible()) mapCanvas->repaint();
    };
    drawMap(false, false, repaintNow);
    if (!shown) repaintNow();
}

void mapWindow::centerMapOn(const GamePiece& piece) {
    const QPoint d = view.viewport.centreScroll(piece.area.midPoint());
    scrollMap(d.x(), d.y());
}

void mapWindow::showBattleZone(const MapZone& zone) {
    // Until the battle windows stand beside it, the battle zone is centred.
    centerMapOn(zone);
}

void mapWindow::showBattleZone(const MapZone& zone, const QRect& board, int logLeft) {
    const QPointF aim = MapViewport::battleAim(geometry(), mapCanvas->pos(), board, logLeft);
    const QPoint d = view.viewport.aimScroll(zone.basePoint[mapSize], aim);
    scrollMap(d.x(), d.y());
}

void mapWindow::adjustScrollage(Unit& unit, const QPointF& dest, bool pieceOnCanvas, bool centreTarget) {
    bool inside = false;
    const QPoint d = view.viewport.followScroll(unit.area, dest, pieceOnCanvas, centreTarget, &inside);
    if (inside) return;
    // The piece's canvas place is stale once the view moves; the next tick
    // places it anew.
    if (pieceOnCanvas) view.mover.reset();
    if (d != QPoint()) scrollMap(d.x(), d.y());
}

void mapWindow::handleKeyDown(int key) {
    if (!haveMap() || fauxWinCanvas->isVisible()) return;
    int step = scrollRate();
    if (backwardsScrolling()) step = -step;
    switch (key) {
    case KeyCodes::escape:
        if (!view.selectedUnit) return;
        if (view.disembarker)
            clearDisembarker();
        else
            toggleSelectedStatus(view.selectedUnit, true);
        break;
    case KeyCodes::leftArrow: scrollMap(step, 0); break;
    case KeyCodes::rightArrow: scrollMap(-step, 0); break;
    case KeyCodes::upArrow:
        if (!view.viewport.disallowVerticalScrolling) scrollMap(0, step);
        break;
    case KeyCodes::downArrow:
        if (!view.viewport.disallowVerticalScrolling) scrollMap(0, -step);
        break;
    default: break;
    }
}

void mapWindow::toggleSelectedStatus(const std::shared_ptr<Unit>& given, bool redraw) {
    const std::shared_ptr<Unit> unit = given; // may be view.selectedUnit itself
    if (!unit) return;
    view.toggleSelectedStatus(unit, redraw);
    // A piece selected while the pointer is elsewhere (a stranded fighter
    // handed to its owner, a piece chosen from a menu) starts its path at
    // itself, not at wherever the pointer last crossed the map.
    if (view.selectedUnit == unit && !mapCanvas->underMouse())
        lastPointer = view.viewport.convertToCanvCoords(unit->area.midPoint());
    if (redraw) {
        view.updateUnitLayering(view.selectedUnit);
        drawMap(false, false);
    }
    // The Unit Action menu and the move's feedback follow the selection.
    MenuBar1::instance().updateEnabling();
    refreshMoveFeedback();
}

void mapWindow::setMover(const std::shared_ptr<Unit>& unit) { view.mover = unit; }

QRegion mapWindow::overlayArea() const {
    // Every frame and line is drawn with a pen no wider than this.
    const int pen = std::max(2, MoveFeedback::penWidth);
    const auto around = [pen](const QRectF& r) { return r.toAlignedRect().adjusted(-pen, -pen, pen, pen); };
    QRegion area = feedback.bounds();
    if (view.mover) {
        // On the move its rectangle holds canvas coordinates.
        const KestRect& a = view.mover->area;
        const int m = GamePiece::drawMargin;
        area += around(QRectF(a.left - m, a.top - m, a.width + 2 * m, a.height + 2 * m));
    }
    if (view.selectedUnit && game) {
        if (view.disembarker) {
            area += around(MovePlanner::markDisembarker(view).frame);
        } else {
            area += around(view.selectionBox());
            const QVector<QPointF> line = promisedMoveLine();
            if (!line.isEmpty()) {
                QPolygonF polygon(line);
                area += around(polygon.boundingRect());
            }
        }
    }
    return area;
}

void mapWindow::mapCanvas_Paint(QPainter& g) {
    overlayPainted = overlayArea();
    view.paintCanvas(g, mapCanvas->size(), mapCanvas->paintingPart());
    const auto selected = view.selectedUnit;
    if (!selected || !game) return;
    QPen pen = g.pen();
    pen.setWidth(2);
    g.setPen(pen);
    if (view.disembarker) {
        markDisembarker(g);
    } else {
        view.drawSelectionBox(g);
        showPromisedMove(g);
    }
    // The path, the special move or the rocket's aim, as last planned.
    paintMoveFeedback(g);
    pen.setWidth(1);
    g.setPen(pen);
}

void mapWindow::fauxWinCanvas_Paint(QPainter& g) {
    if (winCopy.isNull()) return;
    g.drawImage(0, 0, winCopy);
    if (dragUnit) dragUnit->drawSelf(g, false);
}

bool mapWindow::mapCanvas_MouseDown(QPoint at) {
    GameInstance* g = game.get();
    if (!haveMap() || !g) return false;
    const QPointF pt(at);
    const auto zone = view.zoneClicked(pt, false);
    const auto unit = view.unitClicked(pt, false);
    const auto selected = view.selectedUnit;
    if (!selected) {
        if (unit && !g->strandedFighterZone && g->status != GS::gameOver && unit->selectable()) {
            toggleSelectedStatus(unit, true);
            return false;
        }
        if (fauxWinCanvas->isVisible()) return false;
        dragScrollPoint = pt;
        return true;
    }
    if (unit == selected) {
        if (view.disembarker)
            clearDisembarker();
        else
            toggleSelectedStatus(unit, true);
        return false;
    }
    if (std::dynamic_pointer_cast<Transport>(selected) && selected->owner != g->whoseTurn && !view.disembarker) {
        toggleSelectedStatus(selected, true);
        return false;
    }
    if (!zone) return false;
    if (view.disembarker) {
        if (view.disembarker->path.size() == 2) prepUnitMove(view.disembarker, pt);
        return false;
    }
    if (view.rocketMode) {
        launchRocketAttack(zone);
        return false;
    }
    if (selected->path.isEmpty() || selected->path.last().lock() != zone) return false;
    if (!view.promiseMode)
        prepUnitMove(selected, pt);
    else if (zone != selected->zone.lock())
        recordPromise(false);
    return false;
}

void mapWindow::mapCanvas_MouseDrag(QPoint at) {
    const double x = std::clamp(at.x(), 0, mapCanvas->width());
    const double y = std::clamp(at.y(), 0, mapCanvas->height());
    const int64_t dx = int64_t(x - dragScrollPoint.x());
    int64_t dy = int64_t(y - dragScrollPoint.y());
    if (view.viewport.disallowVerticalScrolling) dy = 0;
    dragScrollPoint = QPointF(x, y);
    scrollMap(dx, dy);
}

void mapWindow::mapCanvas_MouseWheel(int deltaX, int deltaY) {
    if (!haveMap() || fauxWinCanvas->isVisible()) return;
    if (view.viewport.disallowVerticalScrolling) deltaY = 0;
    if (!backwardsScrolling()) {
        deltaX = -deltaX;
        deltaY = -deltaY;
    }
    scrollMap(int64_t(deltaX) * scrollRate(), int64_t(deltaY) * scrollRate());
}

bool mapWindow::mapCanvas_KeyDown(const QString& key) {
    handleKeyDown(KeyCodes::codeOf(key));
    return true;
}

bool mapWindow::mapCanvas_ConstructContextualMenu(QMenu& base, QPoint at) {
    GameInstance* g = game.get();
    if (!g || !g->turnIsLocal()) return false;
    const auto unit = view.unitClicked(QPointF(at), false);
    if (view.selectedUnit && unit == view.selectedUnit) {
        QAction* item = validUnitAction(unit);
        if (!item) return false;
        // A copy keeps the entry's name, so choosing it reaches the same handler.
        if (QMenu* sub = item->menu()) {
            QMenu popup;
            for (QAction* a : sub->actions())
                if (a->isVisible()) popup.addAction(a);
            popup.exec(QCursor::pos());
            return true;
        }
        base.addAction(item);
        item->setEnabled(true);
        return true;
    }
    if (g->turnPhase != Phases::nonCombatMovement || !turnTaker) return false;
    const auto& planes = turnTaker->airbornes;
    if (planes.isEmpty() || (planes.size() == 1 && planes.first().lock() == view.selectedUnit)) return false;
    QAction* next = MenuBar1::instance().item(QStringLiteral("NextPlane"));
    if (!next) return false;
    next->setEnabled(true);
    base.addAction(next);
    return true;
}

void mapWindow::pointerMoved() {
    // The path follows the pointer here, so the paint only draws it. The spot
    // is kept while nothing is selected too: the next piece selected with the
    // pointer on the map starts its path line from where the pointer is.
    const QPointF at = mapCanvas->mapFromGlobal(QCursor::pos());
    if (view.selectedUnit)
        updateMovePath(at);
    else
        lastPointer = at;
    MenuBar1::followPointer(this, QCursor::pos(), KeyCodes::optionHeld(QGuiApplication::queryKeyboardModifiers()));
}

void mapWindow::mouseMoveEvent(QMouseEvent* event) {
    pointerMoved();
    QWidget::mouseMoveEvent(event);
}

void mapWindow::mapZoomer_ValueChanged() {
    mapSize = mapZoomer->value();
    drawMap(BrimholtGlobals::ui().territoryControlDisplayPref() == MapStyles::byColor, true);
}
