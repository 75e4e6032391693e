#pragma once
// One leg of an animated move: slides a unit's picture from where it stands to
// a point of the map picture, a fixed number of pixels per tick along the
// longer axis, pauses where the leg ends in a zone, and then hands the move
// back to the unit (Unit::executeMove with no arguments).
//
// The unit owns the timer of its current leg; the timer holds the unit until
// it is retired. Ticks come from a QTimer (20 ms, 500 ms for the pause after a
// zone is reached); tests call Event_Action themselves.
#include <QPointF>
#include <QTimer>
#include <memory>
#include <optional>

class Unit;

class AnimationTimer {
public:
    static constexpr int tickPeriod = 20;    // ms
    static constexpr int pausePeriod = 500;  // ms, with the move number shown
    // Half the side of the square of canvas refreshed around the piece.
    static constexpr int refreshMargin = 41;

    // An east-west distance on a map of this width taken across the edge
    // when that is the shorter way, as a move goes.
    static double shorterWayAcross(double dx, double mapWidth);

    // Sets up the leg from the unit's midpoint to dest (map-picture pixels)
    // and starts the ticks. The piece turns to the given facing, or else
    // toward the leg as this map draws it.
    AnimationTimer(const std::shared_ptr<Unit>& piece, const QPointF& dest, std::optional<int> facing = std::nullopt);
    AnimationTimer(const AnimationTimer&) = delete;
    AnimationTimer& operator=(const AnimationTimer&) = delete;

    // One tick: move, land, or close the leg.
    void Event_Action();
    // The displacement of the coming tick.
    QPointF calcAnimationMove() const;

    // Whether the ticks are running, and how often.
    bool isRunning() const { return timer.isActive(); }
    int period() const { return timer.interval(); }

    // A finished leg's timer may still be on the call stack (its closing tick
    // starts the next leg), so it is kept until the next one retires.
    static void retire(std::shared_ptr<AnimationTimer> finished);

    QPointF delta;   // target minus start, x the short way around the map
    int numFrames = 0;
    int bigger = 0;  // the longer of |delta.x| and |delta.y|, whole pixels
    QPointF p;       // where the piece is now, map-picture pixels
    int frame = 0;
    std::shared_ptr<Unit> piece;
    QPointF dest;

private:
    void tick();
    void draw();

    QTimer timer;
};
