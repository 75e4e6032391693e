// The main game window's unit movement: the path that follows the pointer and
// its feedback, the one road every move is committed along (here, and replayed
// from another player's record), and the cargo chosen to leave a transport.
#include "mapwindow/mapWindow.h"

#include "app/cheapTrickWindow.h"
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/MoveRules.h"
#include "mapwindow/MapWindowCanvas.h"
#include "pieces/AirUnit.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "pieces/Unit.h"

#include <QPainter>
#include <QTimer>

using namespace BrimholtGlobals;

// --- The path and its feedback.

void mapWindow::updateMovePath(const QPointF& canvasPoint) {
    lastPointer = canvasPoint;
    const QRect before = feedback.bounds();
    feedback = planner.plan(canvasPoint);
    feedbackView = feedbackViewKey();
    // Only what the old and the new feedback cover is painted again.
    const QRect dirty = before.united(feedback.bounds());
    if (!dirty.isEmpty()) mapCanvas->update(dirty);
}

void mapWindow::refreshMoveFeedback() {
    planner.forget();
    if (!view.selectedUnit) {
        const QRect before = feedback.bounds();
        feedback = MoveFeedback();
        if (!before.isEmpty()) mapCanvas->update(before);
        return;
    }
    updateMovePath(lastPointer);
}

QVector<int64_t> mapWindow::feedbackViewKey() const {
    return {int64_t(view.viewport.mLeft), view.viewport.mTop, mapSize, mapCanvas->width(), mapCanvas->height()};
}

void mapWindow::paintMoveFeedback(QPainter& g) {
    // The view moved since the plan (a scroll, a new scale): plan again for
    // the same pointer, so the lines stay on the zones they join.
    if (feedbackView != feedbackViewKey()) {
        planner.forget();
        feedback = planner.plan(lastPointer);
        feedbackView = feedbackViewKey();
    }
    feedback.paint(g);
}

QPointF mapWindow::markDisembarker(QPainter& g) {
    const DisembarkerMark mark = MovePlanner::markDisembarker(view);
    g.save();
    QPen pen = g.pen();
    pen.setWidth(MoveFeedback::penWidth);
    pen.setColor(QColor::fromRgb(MoveFeedback::red));
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(mark.frame);
    g.restore();
    return mark.spot;
}

// --- Committing a move.

void mapWindow::prepUnitMove(const std::shared_ptr<Unit>& unit, const QPointF& point) {
    GameInstance* g = game.get();
    if (!g || !unit || map.isNull()) return;
    const bool disembarking = unit == view.disembarker;
    // The piece the mover joins where it is dropped, and the spot it takes there.
    QPointF dest = point;
    const std::shared_ptr<Unit> target = view.relevantPieceAtDestination(dest);
    dest = convertToMapCoords(dest);
    const std::optional<QPointF> go =
        MoveRules::commitMove(*unit, disembarking, dest, target.get(), *g, QSizeF(map.size()));
    // Not sent: the move is not made, and the player has been told.
    if (!go) return;
    dest = *go;
    startMoveOnMap(unit, dest, target);
}

void mapWindow::clearFeedbackForMove() {
    const QRect before = feedback.bounds();
    feedback = MoveFeedback();
    planner.forget();
    if (!before.isEmpty()) mapCanvas->update(before);
    cheapTrickWindow::instance();
}

void mapWindow::startMoveOnMap(const std::shared_ptr<Unit>& unit, const QPointF& dest,
                               const std::shared_ptr<Unit>& target) {
    clearFeedbackForMove();
    unit->startMove(dest, target);
}

void mapWindow::receivedMoveStarting(Unit& unit, const QPointF& destination) {
    if (!haveMap()) return;
    adjustScrollage(unit, destination, false, true);
    clearFeedbackForMove();
}

void mapWindow::cleanupFromUnitMove(Unit& unit) {
    if (view.selectedUnit) toggleSelectedStatus(view.selectedUnit, false);
    view.disembarker.reset();
    std::shared_ptr<Unit> moved;
    if (game)
        for (const auto& u : game->allUnits)
            if (u.get() == &unit) moved = u;
    if (moved) view.updateUnitLayering(moved);
    drawMap(false, false);
    if (cheapTrickWindow::isOpen()) cheapTrickWindow::closeBlocker();
    updateButtonStatuses();
    if (game) game->changed = true;
    planner.forget();
}

// --- The cargo chosen to leave the selected transport.

void mapWindow::clearDisembarker() {
    const auto transport = std::dynamic_pointer_cast<Transport>(view.selectedUnit);
    if (transport) {
        auto& slots = transport->cargo;
        if (slots[0] && slots[1] && slots[0]->owner == slots[1]->owner) {
            // A pair split so that one could leave: put it back together, and
            // hand the split-off unit's ID out again, as the other copies of
            // the game never made it. Anything else is a fault, reported
            // before anything has changed.
            const auto pair = std::dynamic_pointer_cast<LandUnit>(slots[0]);
            brimholtCheck(pair != nullptr && game && slots[1]->ID == game->lastUnitID,
                          "the half of a split pair is not the newest unit");
            pair->count = 2;
            slots[1].reset();
            --game->lastUnitID;
        }
    }
    view.disembarker.reset();
    if (view.selectedUnit) view.selectedUnit->path.clear();
    MenuBar1::instance().updateEnabling();
    mapCanvas->update();
    refreshMoveFeedback();
}

void mapWindow::chooseDisembarker(const QString& name) {
    const auto transport = std::dynamic_pointer_cast<Transport>(view.selectedUnit);
    if (!transport || !transport->cargo[0] || !game) return;
    const auto first = transport->cargo[0];
    if (name == QLatin1String("UnloadTransport")) {
        // The player's own piece: another power's may ride in the first slot.
        view.disembarker = first->owner == game->whoseTurn || !transport->cargo[1] ? first : transport->cargo[1];
    } else if (name == QLatin1String("UnloadBoth")) {
        view.disembarker = first;
    } else if (name == QLatin1String("UnloadOne")) {
        const auto pair = std::dynamic_pointer_cast<LandUnit>(first);
        if (!pair || pair->count < 2 || transport->cargo[1]) return;
        const auto one = pair->splitStack(1); // aboard, it stands in no zone
        transport->cargo[1] = one;
        one->myTransport = transport;
        view.disembarker = first;
    } else {
        return;
    }
    view.disembarker->path.clear();
    MenuBar1::instance().updateEnabling();
    mapCanvas->update();
    refreshMoveFeedback();
}
