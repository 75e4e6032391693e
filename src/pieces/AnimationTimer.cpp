#include "pieces/AnimationTimer.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "pieces/Unit.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace {
std::shared_ptr<AnimationTimer> lastRetired;

double mapWidth() {
    brimholtCheck(!BrimholtGlobals::map.isNull(), "a move was animated with no map picture");
    return BrimholtGlobals::map.width();
}
} // namespace

double AnimationTimer::shorterWayAcross(double dx, double mapWidth) {
    if (mapWidth > 0 && std::abs(dx) > mapWidth / 2) dx += dx > 0 ? -mapWidth : mapWidth;
    return dx;
}

AnimationTimer::AnimationTimer(const std::shared_ptr<Unit>& unit, const QPointF& target, std::optional<int> facing)
    : piece(unit), dest(target) {
    brimholtCheck(piece != nullptr, "a move was animated for no unit");
    GameUi& ui = BrimholtGlobals::ui();
    p = piece->area.midPoint();
    delta = dest - p;
    delta.setX(shorterWayAcross(delta.x(), mapWidth()));
    bigger = int(std::max(std::abs(delta.x()), std::abs(delta.y())));
    const int rate = std::max(1, ui.animationRate());
    numFrames = (bigger + rate - 1) / rate;

    if (piece->isSelectedUnit) ui.toggleSelectedStatus(*piece, false);
    if (facing)
        piece->turnTo(*facing);
    else
        piece->chooseFacingForAnimation(delta);
    ui.adjustScrollage(*piece, dest, false, false);
    // Out of the map picture; until the leg ends the canvas paints it as the mover.
    piece->erase();

    timer.setInterval(tickPeriod);
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { Event_Action(); });
    timer.start();
}

void AnimationTimer::Event_Action() {
    if (!piece) return; // retired: a tick that was already on its way
    try {
        tick();
    } catch (...) {
        // A fault reported once, not again every 20 ms; later moves may run.
        timer.stop();
        Unit::abandonMoves();
        throw;
    }
}

void AnimationTimer::tick() {
    ++frame;
    if (frame < numFrames) {
        p += calcAnimationMove();
        draw();
        return;
    }
    if (frame == numFrames) {
        p = dest; // the landing tick takes up whatever is left
        const bool endsOnZone = piece->legIndex <= piece->path.size() - 1;
        if (endsOnZone && BrimholtGlobals::game && BrimholtGlobals::game->turnPhase != Phases::combat) {
            piece->drawMoveNum = true;
            timer.setInterval(pausePeriod);
        }
        draw();
        return;
    }
    BrimholtGlobals::ui().setMover(nullptr);
    timer.stop();
    // The next leg retires this timer, which lets go of piece.
    const auto unit = piece;
    unit->executeMove(std::nullopt, nullptr);
}

QPointF AnimationTimer::calcAnimationMove() const {
    const double w = mapWidth();
    const bool yMajor = bigger > std::abs(delta.x());
    double gap = yMajor ? std::abs(dest.x() - p.x()) : std::abs(dest.y() - p.y());
    if (yMajor && gap > w / 2) gap = w - gap;
    const int remaining = int(gap);
    const int framesLeft = numFrames - (frame - 1);
    int step = framesLeft > 0 ? remaining / framesLeft : remaining;
    const int r = framesLeft > 0 ? remaining % framesLeft : 0;
    // Spread the odd pixels evenly, starting with the first tick.
    if (r > 0 && (frame - 1) % (framesLeft / r) == 0) ++step;
    const int rate = std::max(1, BrimholtGlobals::ui().animationRate());
    double dx = yMajor ? step : rate;
    double dy = yMajor ? rate : step;
    if (delta.x() < 0) dx = -dx;
    if (delta.y() < 0) dy = -dy;
    return QPointF(dx, dy);
}

void AnimationTimer::draw() {
    GameUi& ui = BrimholtGlobals::ui();
    const QPointF s = ui.convertToCanvCoords(p);
    // During a leg the rectangle holds canvas coordinates: the canvas paints
    // the mover there, over the map picture.
    piece->placeOnMap(s, nullptr, nullptr);
    ui.setMover(piece);
    ui.refreshMapCanvas(QRect(int(s.x() - refreshMargin), int(s.y() - refreshMargin), 2 * refreshMargin,
                              2 * refreshMargin));
    ui.adjustScrollage(*piece, dest, true, false);
}

void AnimationTimer::retire(std::shared_ptr<AnimationTimer> finished) {
    if (!finished) return;
    finished->timer.stop();
    finished->piece.reset();
    // The one retired before is off the call stack by now.
    lastRetired = std::move(finished);
}
