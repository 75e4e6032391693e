// What the desktop test reads of the running program. Linked only into the
// test copy of the program (brimholt_probed); when BRIMHOLT_PROBE_FILE names
// a file, the program writes there, five times a second, one fact a line:
//
//   front NAME                    the front-most window
//   keyboard NAME                 the window that has the keyboard, or
//                                 "keyboard none"
//   name TEXT                     what the start window's name field holds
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
//   phaselow N X Y                the middle of a phase button's lowest row
//   turn POWER COUNT              whose turn it is, and the turn's number
//   modal NAME X Y W H SHOWN      the modal window in front (a file chooser,
//                                 an alert), its inside on the screen, and how
//                                 much of it, in percent, the screen shows as
//                                 the window draws itself; or "modal none"
//   corner NAME SHOWN             the front-most window that is not floating,
//                                 the backdrop left out, and how much of its
//                                 top-left corner (40 x 40 pixels), in percent,
//                                 the screen shows as the window draws itself
//   middle NAME SHOWN             the same of the middle of that window
//   menu TITLE X Y                a menu of the bar on the screen, where a
//                                 click opens it
//   item TEXT X Y                 an enabled entry of an open menu, where a
//                                 click chooses it
//   dockbox X Y                   the preferences' box for the Alt key, where
//                                 a click ticks it
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtGlobals.h"
#include "frontend/mainMenu.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "pieces/LandUnit.h"
#include "prefs/prefsWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardTextField.h"
#include "world/MapZone.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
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
    out << QStringLiteral("turn %1 %2").arg(g->whoseTurn).arg(g->turnCount);
    for (int i = 0; i < w->phaseButton.size(); ++i) {
        const CustomButton* b = w->phaseButton[i];
        out << QStringLiteral("phasebutton %1 ").arg(i) + point(b->mapToGlobal(b->rect().center()));
        out << QStringLiteral("phaselow %1 ").arg(i) + point(b->mapToGlobal(QPoint(b->width() / 2, b->height() - 1)));
    }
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

// How much of a window, in percent, the screen shows as the window draws
// itself. The screen is read as the display holds it, with one read of the
// whole screen's pixels: reads of single windows (which some screenshot
// tools piece their pictures from) give black where other windows cover
// them, and would show a dialog over the map as black though it is not.
int shownPercent(QWidget* w, QRect part = QRect()) {
    QScreen* screen = w->screen();
    if (part.isNull()) part = w->rect();
    part &= w->rect();
    if (!screen || part.isEmpty()) return 0;
    const QPoint at = w->mapToGlobal(part.topLeft()) - screen->geometry().topLeft();
    const QImage onScreen =
        screen->grabWindow(0, at.x(), at.y(), part.width(), part.height()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = w->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    if (onScreen.size() != own.size()) return 0;
    const auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 8 && qAbs(qGreen(a) - qGreen(b)) <= 8 && qAbs(qBlue(a) - qBlue(b)) <= 8;
    };
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(onScreen.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(own.constScanLine(y));
        for (int x = 0; x < own.width(); ++x) same += near(a[x], b[x]) ? 1 : 0;
    }
    return int(same * 100 / (qint64(own.width()) * own.height()));
}

// How much of a part of the screen, in percent, is black.
int blackPercent(QScreen* screen, QRect part) {
    if (!screen) return 0;
    const QImage shot = screen->grabWindow(0, part.x(), part.y(), part.width(), part.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) return 0;
    qint64 black = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) black += (row[x] & 0xffffff) == 0 ? 1 : 0;
    }
    return int(black * 100 / (qint64(shot.width()) * shot.height()));
}

void writeState(const QString& path) {
    QStringList out;
    out << QStringLiteral("front ") + nameOf(WindowList::instance().frontMost());
    out << QStringLiteral("keyboard ") + nameOf(QApplication::activeWindow());
    if (mainMenu* start = mainMenu::existing(); start && start->nameField)
        out << QStringLiteral("name ") + start->nameField->text();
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
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        out << QStringLiteral("modal %1 ").arg(nameOf(modal)) + point(modal->mapToGlobal(QPoint(0, 0))) +
                   QStringLiteral(" %1 %2 %3").arg(modal->width()).arg(modal->height()).arg(shownPercent(modal));
    else
        out << QStringLiteral("modal none");
    const WindowList& list = WindowList::instance();
    for (int i = 0; i < list.count(); ++i) {
        QWidget* w = list.at(i);
        if (!w || !w->isVisible() || WindowList::kind(w) == WindowKind::floating ||
            w->objectName() == QLatin1String("blackBackground"))
            continue;
        out << QStringLiteral("corner %1 %2").arg(nameOf(w)).arg(shownPercent(w, QRect(0, 0, 40, 40)));
        const QRect middle(w->rect().center() - QPoint(20, 20), QSize(40, 40));
        out << QStringLiteral("middle %1 %2").arg(nameOf(w)).arg(shownPercent(w, middle));
        break;
    }
    // The backdrop: how much of the screen's top band, where its menu bar
    // shows, is black, and how wide a buffer it keeps to paint in.
    if (blackBackground::exists()) {
        QWidget* backdrop = blackBackground::instance();
        const QBackingStore* store = backdrop->backingStore();
        out << QStringLiteral("backdrop %1 %2").arg(blackPercent(backdrop->screen(), QRect(0, 0, 400, 30)))
                   .arg(store ? store->size().width() : 0);
    }
    if (host) {
        const QMenuBar* bar = MenuBar1::instance().barIn(host);
        for (QAction* a : bar->actions())
            if (a->isVisible() && !a->text().isEmpty())
                out << QStringLiteral("menu %1 ").arg(QString(a->text()).remove(QLatin1Char('&'))) +
                           point(bar->mapToGlobal(bar->actionGeometry(a).center()));
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
            for (QAction* a : menu->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator())
                    out << QStringLiteral("item %1 ").arg(QString(a->text()).remove(QLatin1Char('&'))) +
                               point(menu->mapToGlobal(menu->actionGeometry(a).center()));
        if (auto* prefs = qobject_cast<prefsWindow*>(w); prefs && prefs->isVisible() && prefs->dockBox)
            out << QStringLiteral("dockbox ") + point(prefs->dockBox->mapToGlobal(QPoint(8, prefs->dockBox->height() / 2)));
    }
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
