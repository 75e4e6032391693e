// What the desktop test reads of the running program. Linked only into the
// test copy of the program (brimholt_probed); when BRIMHOLT_PROBE_FILE names
// a file, the program writes there, five times a second, one fact a line:
//
//   front NAME                    the front-most window
//   bar NAME X Y W H              the window showing the menu bar and the
//                                 bar's place on the screen, or "bar none"
//   popups N                      menus open on the screen
//   blocked 0|1                   the input blocker is up
//   undo 0|1                      the last action can be undone
//   phase N                       the phase of the game on the main window
//   selected ID                   the selected piece, or "selected none"
//   unit ID ZONE X Y              a piece of the power on turn: its zone and
//                                 its middle on the screen, where a click
//                                 reaches it (pieces under others are left out)
//   move ID X Y                   a land piece and a screen point in a land
//                                 zone of its own power next to it
//   stack ID X Y                  a stack of two or more land units
//   phasebutton N X Y             the middle of a phase button
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "pieces/LandUnit.h"
#include "widgets/CustomButton.h"
#include "world/MapZone.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTimer>

namespace {

QString nameOf(const QWidget* w) {
    if (!w) return QStringLiteral("none");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString point(QPoint p) { return QStringLiteral("%1 %2").arg(p.x()).arg(p.y()); }

// Where a click on the map reaches the piece, on the screen; none when it is
// off the canvas or another piece lies over its middle.
std::optional<QPoint> reachable(mapWindow& w, const std::shared_ptr<Unit>& unit) {
    const QPointF canvas = w.convertToCanvCoords(unit->area.midPoint());
    if (!w.mapCanvas->rect().contains(canvas.toPoint()) || w.view.unitClicked(canvas, false) != unit)
        return std::nullopt;
    return w.mapCanvas->mapToGlobal(canvas.toPoint());
}

std::optional<QPoint> zonePoint(mapWindow& w, const MapZone& zone) {
    const QPointF canvas = w.convertToCanvCoords(zone.basePoint[BrimholtGlobals::mapSize]);
    if (!w.mapCanvas->rect().adjusted(20, 20, -20, -20).contains(canvas.toPoint())) return std::nullopt;
    return w.mapCanvas->mapToGlobal(canvas.toPoint());
}

void mapLines(QStringList& out) {
    mapWindow* w = mapWindow::existing();
    GameInstance* g = BrimholtGlobals::game.get();
    if (!w || !g || !w->isVisible()) return;
    out << QStringLiteral("phase %1").arg(int(g->turnPhase));
    out << (w->view.selectedUnit ? QStringLiteral("selected %1").arg(w->view.selectedUnit->ID)
                                 : QStringLiteral("selected none"));
    for (int i = 0; i < w->phaseButton.size(); ++i)
        out << QStringLiteral("phasebutton %1 ").arg(i) +
                   point(w->phaseButton[i]->mapToGlobal(w->phaseButton[i]->rect().center()));
    bool moveFound = false, stackFound = false;
    for (const auto& unit : g->allUnits) {
        if (unit->owner != g->whoseTurn) continue;
        const auto zone = unit->zone.lock();
        const auto at = reachable(*w, unit);
        if (!zone || !at) continue;
        out << QStringLiteral("unit %1 %2 ").arg(unit->ID).arg(zone->ID) + point(*at);
        const auto land = std::dynamic_pointer_cast<LandUnit>(unit);
        if (!land || land->isAboard() || zone->isSeaZone) continue;
        if (!stackFound && land->count >= 2) {
            out << QStringLiteral("stack %1 ").arg(unit->ID) + point(*at);
            stackFound = true;
        }
        if (moveFound || land->movesUsed >= land->range) continue;
        for (const auto& next : zone->adjacentZones()) {
            if (!next || next->isSeaZone || next->owner != g->whoseTurn || next == zone) continue;
            if (const auto to = zonePoint(*w, *next)) {
                out << QStringLiteral("move %1 ").arg(unit->ID) + point(*to);
                moveFound = true;
                break;
            }
        }
    }
}

void writeState(const QString& path) {
    QStringList out;
    out << QStringLiteral("front ") + nameOf(WindowList::instance().frontMost());
    QWidget* host = MenuBar1::instance().shownIn();
    if (host) {
        const QMenuBar* bar = MenuBar1::instance().barIn(host);
        out << QStringLiteral("bar %1 ").arg(nameOf(host)) + point(bar->mapToGlobal(QPoint(0, 0))) + ' ' +
                   QStringLiteral("%1 %2").arg(bar->width()).arg(bar->height());
    } else {
        out << QStringLiteral("bar none");
    }
    int popups = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w) && w->isVisible()) ++popups;
    out << QStringLiteral("popups %1").arg(popups);
    out << QStringLiteral("blocked %1").arg(cheapTrickWindow::isOpen() ? 1 : 0);
    out << QStringLiteral("undo %1").arg(BrimholtGlobals::game && BrimholtGlobals::lastActionUndoable() ? 1 : 0);
    mapLines(out);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write((out.join('\n') + '\n').toUtf8());
    file.commit();
}

void startProbe() {
    const QString path = qEnvironmentVariable("BRIMHOLT_PROBE_FILE");
    if (path.isEmpty()) return;
    auto* timer = new QTimer(qApp);
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, qApp, [path] { writeState(path); });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
