#pragma once
// The move of the selected piece as the pointer plans it, without widgets:
// the path that grows and shrinks zone by zone behind the pointer, and the
// lines, move numbers and circle drawn over the map for it.
//
// The window asks for a plan at every pointer move (and when the view
// scrolls); the paint only draws the last plan, so a click acts on exactly
// the path last drawn. A plan asks the unit's movement rule only when the
// zone under the pointer has changed since the last plan.
//
// Colours: a legal leg green (pale green while a carrier's intended move is
// being declared), the band to the pointer grey where a click would act and
// red where it would not; rocket aiming rings its target in red.
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <QtGui/qrgb.h>
#include <memory>
#include <optional>

class MapView;
class MapZone;
class QPainter;
class Unit;

struct MoveFeedback {
    struct Line {
        QPointF from, to;
        QRgb colour;
    };
    struct Label {
        QPointF baselineLeft;
        QString text;
        QRgb colour;
        int pointSize;
    };
    QVector<Line> lines;
    QVector<Label> labels;
    std::optional<QRectF> circle; // the bounding square of the rocket's target ring
    // The piece the move would join where the band ends, if any.
    std::shared_ptr<Unit> target;

    static constexpr QRgb legGreen = 0x00C800;
    static constexpr QRgb promiseGreen = 0x96C896;
    static constexpr QRgb bandGrey = 0x646464;
    static constexpr QRgb red = 0xC80000;
    // The pen's width: lines are two pixels wide.
    static constexpr int penWidth = 2;

    bool isEmpty() const { return lines.isEmpty() && labels.isEmpty() && !circle; }
    // The canvas pixels the drawing covers, the pen and the labels included.
    QRect bounds() const;
    void paint(QPainter& g) const;
};

// The frame round the cargo chosen to leave the selected transport, and the
// spot its unloading line starts from.
struct DisembarkerMark {
    QRect frame;
    QPointF spot;
};

class MovePlanner {
public:
    explicit MovePlanner(MapView& view) : view(view) {}

    // The plan for the pointer at a canvas point: rocket aiming while rocket
    // mode is on; the special move while cargo is chosen to land, the
    // selected piece is another power's (a fighter landing in distress) or a
    // submarine may withdraw (none for a transport with no cargo chosen);
    // else the ordinary path. Nothing with no piece selected.
    MoveFeedback plan(const QPointF& pointer);
    // Forgets the zone of the last plan, so the next one asks the rules
    // again: the selection, the path or the game changed behind its back.
    void forget();

    // The ordinary path of the selected piece.
    MoveFeedback drawMoveValidationFeedback(const QPointF& pointer);
    // A one-leg special move: unloading cargo from the spot on the
    // transport, a fighter's emergency landing, a submarine's withdrawal.
    MoveFeedback drawSpecialMoveValidationFeedback(const QPointF& pointer, const std::optional<QPointF>& spot);
    // The line from the gun to the pointer, or to the complex it can strike.
    MoveFeedback drawRocketModeFeedback(const QPointF& pointer) const;

    // The cargo frame on the selected transport, in canvas pixels.
    static DisembarkerMark markDisembarker(const MapView& view);

private:
    MapView& view;
    // What the last plan of the ordinary path saw.
    const Unit* lastUnit = nullptr;
    std::weak_ptr<MapZone> lastZone;
    qsizetype lastPathSize = -1;
    bool lastHadZone = false;
};
