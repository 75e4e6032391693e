// The one special action a selected piece offers in the Unit Action menu and
// the contextual menu, and the actions themselves: a carrier's intended move,
// a bomber's raid and a gun's rocket, made here (another player's are applied
// by the model, GameMessageApply).
#include "mapwindow/mapWindow.h"

#include "app/SplitStackMenuHeader.h"

#include "battle/Battle.h"
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/IntendedMoveRecord.h"
#include "game/SpecialAttack.h"
#include "game/SpecialAttacks.h"
#include "mapwindow/MapWindowCanvas.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Battleship.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "pieces/Infantry.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QAction>
#include <QKeySequence>
#include <QPainter>
#include <QStringList>

using namespace BrimholtGlobals;

namespace {

QAction* entry(const char* name) { return MenuBar1::instance().item(QString::fromLatin1(name)); }

void setShortcut(QAction* a, const char* shortcut) {
    a->setShortcut(*shortcut ? QKeySequence(qtShortcut(QString::fromLatin1(shortcut))) : QKeySequence());
}

} // namespace

// --- The one action of a piece.

QAction* mapWindow::validUnitAction(const std::shared_ptr<Unit>& unit) {
    GameInstance* g = game.get();
    if (!g || !unit || !g->turnIsLocal()) return nullptr;
    // Only the player on turn acts, and on his own pieces; a transport of an
    // ally may be chosen to unload his own cargo from it.
    if (unit->type != UnitTypes::transport && unit->owner != g->whoseTurn) return nullptr;
    switch (unit->type) {
    case UnitTypes::infantry:
    case UnitTypes::tank: {
        const auto stack = std::dynamic_pointer_cast<LandUnit>(unit);
        if (!stack || stack->count == 1) return nullptr;
        SplitStackMenuHeader::configure(MenuBar1::instance(), stack->count, stack->numSelected);
        return entry("SplitSelection");
    }
    case UnitTypes::bomber: return SpecialAttacks::mayRaid(*unit, *g) ? entry("StrategicBomb") : nullptr;
    case UnitTypes::transport: {
        const auto transport = std::dynamic_pointer_cast<Transport>(unit);
        if (!transport || !transport->unloadable() || view.disembarker) return nullptr;
        const auto pair = std::dynamic_pointer_cast<Infantry>(transport->cargo[0]);
        if (pair && pair->count == 2) {
            entry("UnloadTransport")->setVisible(false);
            entry("UnloadOneOrBoth")->setVisible(true);
            return entry("UnloadOneOrBoth");
        }
        return entry("UnloadTransport");
    }
    case UnitTypes::battleship: {
        const auto ship = std::dynamic_pointer_cast<Battleship>(unit);
        const Battle* battle = Battle::current();
        if (!ship || !battle || (!battle->isBombarder(*ship) && !battle->mayBombard(*ship))) return nullptr;
        QAction* a = entry("BombardOrNot");
        if (!battle->isBombarder(*ship)) {
            a->setText(QStringLiteral("Join Amphibious Assault (Navally Bombard)"));
            setShortcut(a, "Cmd+J");
        }
        return a;
    }
    case UnitTypes::carrier: {
        const auto carrier = std::dynamic_pointer_cast<Carrier>(unit);
        if (!carrier || g->turnPhase != Phases::combatMovement || carrier->movesUsed >= carrier->range ||
            view.promiseMode)
            return nullptr;
        auto ownFighter = [g](const std::shared_ptr<Fighter>& f) { return f && f->owner == g->whoseTurn; };
        if (!carrier->hasOpenSlot() && !ownFighter(carrier->cargo[0]) && !ownFighter(carrier->cargo[1]))
            return nullptr;
        QAction* a = entry("DeclareIntendedMove");
        if (carrier->promisedDest.expired()) return a;
        if (carrier->cantCancelPromise()) return nullptr;
        a->setText(QStringLiteral("Cancel Intended Move"));
        setShortcut(a, "Cmd+X");
        return a;
    }
    case UnitTypes::antiAircraft:
        return SpecialAttacks::mayLaunchRocket(*unit, nullptr, *g) ? entry("RocketAttack") : nullptr;
    default: return nullptr;
    }
}

// --- Carrier intended moves.

void mapWindow::declareIntendedMove() {
    const auto carrier = std::dynamic_pointer_cast<Carrier>(view.selectedUnit);
    if (!carrier) return;
    if (!carrier->promisedDest.expired()) {
        recordPromise(true);
        return;
    }
    view.promiseMode = true;
    carrier->path.clear();
    MenuBar1::instance().updateEnabling();
    mapCanvas->update();
    refreshMoveFeedback();
}

void mapWindow::recordPromise(bool cancel) {
    GameInstance* g = game.get();
    const auto carrier = std::dynamic_pointer_cast<Carrier>(view.selectedUnit);
    if (!g || !carrier || (carrier->path.isEmpty() && !cancel)) return;
    if (!IntendedMove::make(*g, cancel ? IntendedMove::cancel(carrier) : IntendedMove::fromPath(carrier))) return;
    if (cancel) {
        // The carrier stays selected; its lines go, and the entry reads
        // "Declare Intended Move" again.
        MenuBar1::instance().updateEnabling();
        mapCanvas->update();
    }
}

QVector<QPointF> mapWindow::promisedMoveLine() const {
    const auto carrier = std::dynamic_pointer_cast<Carrier>(view.selectedUnit);
    const auto dest = carrier ? carrier->promisedDest.lock() : nullptr;
    if (!dest) return {};
    QVector<QPointF> line{convertToCanvCoords(carrier->area.midPoint())};
    if (const auto via = carrier->thruZone.lock()) line.append(convertToCanvCoords(via->basePoint[mapSize]));
    line.append(convertToCanvCoords(dest->basePoint[mapSize]));
    return line;
}

void mapWindow::showPromisedMove(QPainter& g) {
    const QVector<QPointF> line = promisedMoveLine();
    if (line.isEmpty()) return;
    g.save();
    QPen pen = g.pen();
    pen.setWidth(MoveFeedback::penWidth);
    pen.setColor(QColor::fromRgb(MoveFeedback::promiseGreen));
    g.setPen(pen);
    for (qsizetype i = 1; i < line.size(); ++i) g.drawLine(line[i - 1], line[i]);
    g.restore();
}

// --- Raids and rockets: the model's (SpecialAttacks), which ends the
// selection and shows the attack; the window repaints through
// gameMessageApplied.

void mapWindow::bombComplex() {
    if (GameInstance* g = game.get()) SpecialAttacks::raid(*g, std::dynamic_pointer_cast<Bomber>(view.selectedUnit));
}

void mapWindow::launchRocketAttack(const std::shared_ptr<MapZone>& target) {
    // Anywhere else the aim stays on.
    if (GameInstance* g = game.get())
        SpecialAttacks::launchRocket(*g, std::dynamic_pointer_cast<AntiAircraft>(view.selectedUnit), target);
}

void mapWindow::gameMessageApplied(int kind) {
    switch (kind) {
    case GM::intendedMove: updateButtonStatuses(); return;
    case GM::bombComplex:
    case GM::rocketAttack: attackCommitted(); return;
    default: return;
    }
}

void mapWindow::attackCommitted() {
    // A raid may have ended the territory's battle; the phase buttons see it.
    updateButtonStatuses();
    MenuBar1::instance().updateEnabling();
    mapCanvas->update();
}
