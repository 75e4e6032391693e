/*
 * Turns the pointer's place over the map into the selected piece's planned move and the drawing
 * for it. plan picks one of three builders: rocket aiming, the one-leg special move, or the
 * ordinary path. Each builder returns a MoveFeedback of lines, move-number labels, an optional
 * ring and the piece at the band's end, which bounds and paint then cover and draw. The ordinary
 * and special builders edit the moving unit's path in place, so a click finds the path last drawn.
 * The planner remembers the last unit, zone and path length so canMoveTo runs once per zone
 * entered, and forget clears that memory.
 */
#include "mapwindow/MovePlanner.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapView.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Fighter.h"
#include "pieces/GroundedUnit.h"
#include "pieces/Infantry.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Submarine.h"
#include "pieces/Transport.h"
#include "world/MapZone.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace BrimholtGlobals;

namespace {

// Both bounds and paint build label fonts here, so the measured text matches the drawn text.
QFont labelFont(int pointSize) {
    QFont f;
    f.setPointSize(pointSize);
    return f;
}

// Compares each path entry, once locked, with the zone; -1 when no entry matches.
qsizetype indexOnPath(const Unit& unit, const std::shared_ptr<MapZone>& zone) {
    for (qsizetype i = 0; i < unit.path.size(); ++i)
        if (unit.path[i].lock() == zone) return i;
    return -1;
}

// Null for an empty path or for a last entry that has expired.
std::shared_ptr<MapZone> lastOf(const Unit& unit) { return unit.path.isEmpty() ? nullptr : unit.path.last().lock(); }

} // namespace

// --- What is drawn.

QRect MoveFeedback::bounds() const {
    // The first box added becomes r, and each later box widens it, so a feedback with nothing in
    // it stays null.
    QRectF r;
    auto add = [&r](const QRectF& box) { r = r.isNull() ? box : r.united(box); };
    // Normalised because a line may run leftwards or upwards, which would give a box of negative
    // size.
    for (const Line& l : lines) add(QRectF(l.from, l.to).normalized());
    for (const Label& l : labels) {
        // The label's box starts an ascent above its baseline and is as wide as the text's advance
        // and as tall as the font.
        const QFontMetricsF metrics(labelFont(l.pointSize));
        add(QRectF(l.baselineLeft.x(), l.baselineLeft.y() - metrics.ascent(), metrics.horizontalAdvance(l.text),
                   metrics.height()));
    }
    if (circle) add(*circle);
    if (r.isNull()) return QRect();
    // The pen reaches a pixel beyond each end, and anti-aliased text a little more.
    const int margin = penWidth + 2;
    // With a pen width of 2 the margin is 4 pixels on every side.
    return r.toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

// The ring is drawn first, always in red, then the lines and then the labels, each in its own
// colour. NoBrush leaves the ring unfilled, and save and restore give the caller's painter back
// unchanged.
void MoveFeedback::paint(QPainter& g) const {
    if (isEmpty()) return;
    g.save();
    QPen pen = g.pen();
    pen.setWidth(penWidth);
    g.setBrush(Qt::NoBrush);
    if (circle) {
        pen.setColor(QColor::fromRgb(red));
        g.setPen(pen);
        g.drawEllipse(*circle);
    }
    for (const Line& l : lines) {
        pen.setColor(QColor::fromRgb(l.colour));
        g.setPen(pen);
        g.drawLine(l.from, l.to);
    }
    for (const Label& l : labels) {
        pen.setColor(QColor::fromRgb(l.colour));
        g.setPen(pen);
        g.setFont(labelFont(l.pointSize));
        g.drawText(l.baselineLeft, l.text);
    }
    g.restore();
}

// --- Planning.

void MovePlanner::forget() {
    // -1 never equals a real path length, so the next plan cannot count as known.
    lastUnit = nullptr;
    lastZone.reset();
    lastPathSize = -1;
    lastHadZone = false;
}

MoveFeedback MovePlanner::plan(const QPointF& pointer) {
    const auto selected = view.selectedUnit;
    if (!selected || !game) return {};
    // Rocket mode is checked before the special moves and takes precedence over them.
    if (view.rocketMode) return drawRocketModeFeedback(pointer);
    if (view.disembarker || selected->owner != game->whoseTurn || selected->withdrawable()) {
        // Another power's transport, selected so that the player's own cargo
        // may land, shows nothing until that cargo is chosen.
        if (!view.disembarker && std::dynamic_pointer_cast<Transport>(selected)) return {};
        std::optional<QPointF> spot;
        // The unloading line starts from the chosen cargo's spot on the transport, and only when
        // cargo is chosen.
        if (view.disembarker) spot = markDisembarker(view).spot;
        return drawSpecialMoveValidationFeedback(pointer, spot);
    }
    return drawMoveValidationFeedback(pointer);
}

MoveFeedback MovePlanner::drawMoveValidationFeedback(const QPointF& pointer) {
    MoveFeedback fb;
    Unit& unit = *view.selectedUnit;
    // Over the piece itself: nothing is drawn and the path stays.
    if (view.unitClicked(pointer, false).get() == &unit) return fb;
    const auto home = unit.zone.lock();
    if (!home) return fb;
    // The path always begins with the piece's own zone, so index 0 is home.
    if (unit.path.isEmpty()) unit.path.append(home);
    const bool grounded = dynamic_cast<GroundedUnit*>(&unit) != nullptr;
    // A boarding leg lives for one plan only; it is made again below while
    // the pointer still rests on the transport.
    if (grounded && unit.path.size() == 2) {
        const auto second = unit.path[1].lock();
        if (second && second->isSeaZone) unit.path.resize(1);
    }

    QPointF p = pointer;
    const auto zone = view.zoneClicked(p, false);
    if (zone) {
        const qsizetype k = indexOnPath(unit, zone);
        if (k >= 0) {
            // Going back over a zone already on the path cuts the path after it. For [home, A, B,
            // C] with the pointer over A, k is 1 and the path becomes [home, A].
            unit.path.resize(k + 1);
        } else {
            // The rule is asked once per zone the pointer enters: over the
            // same zone, with the path as the last plan left it, its answer
            // is known.
            const bool known = lastUnit == &unit && lastHadZone && lastZone.lock() == zone &&
                               lastPathSize == unit.path.size();
            if (!known && unit.canMoveTo(zone)) unit.path.append(zone);
        }
    }
    // This is recorded after any append, so lastPathSize is the length the next plan will compare
    // against.
    lastUnit = &unit;
    lastZone = zone;
    lastHadZone = zone != nullptr;
    lastPathSize = unit.path.size();

    // The piece at the destination is looked up when the path ends at the pointer's zone, or when
    // a grounded piece with no legs points at a sea zone. A transport found there gets the sea
    // zone appended as the boarding leg, which the next plan removes again.
    if (zone && (lastOf(unit) == zone || (grounded && unit.path.size() == 1 && zone->isSeaZone))) {
        fb.target = view.relevantPieceAtDestination(p);
        if (std::dynamic_pointer_cast<Transport>(fb.target)) unit.path.append(zone);
    }

    const QPointF start = view.viewport.convertToCanvCoords(unit.area.midPoint());
    const QRgb legColour = view.promiseMode ? MoveFeedback::promiseGreen : MoveFeedback::legGreen;
    // When boarding, one straight line runs from the piece to the pointer, with no move numbers.
    if (std::dynamic_pointer_cast<Transport>(fb.target)) {
        fb.lines.append({start, p, legColour});
        return fb;
    }
    const int pointSize = mapSize == 0 ? 9 : 12;
    const QFontMetricsF metrics(labelFont(pointSize));
    QPointF a = start;
    // Each leg i runs from the previous point to the zone's base point and is labelled movesUsed +
    // i. With movesUsed 1, the second leg reads "3". The label is centred on the point, with its
    // baseline 3 pixels above the zone symbol's top, and an expired zone ends the drawing.
    for (qsizetype i = 1; i < unit.path.size(); ++i) {
        const auto leg = unit.path[i].lock();
        if (!leg) break;
        const QPointF q = view.viewport.convertToCanvCoords(leg->basePoint[mapSize]);
        fb.lines.append({a, q, legColour});
        const QString label = QString::number(unit.movesUsed + i);
        fb.labels.append({QPointF(q.x() - metrics.horizontalAdvance(label) / 2.0,
                                  q.y() - leg->symbolDiameter() / 2.0 - 3),
                          label, legColour, pointSize});
        a = q;
    }
    // The band to the pointer is grey only when the pointer's zone ends the path; with no zone, or
    // a refused one, it is red.
    const bool acts = zone && lastOf(unit) == zone;
    fb.lines.append({a, p, acts ? MoveFeedback::bandGrey : MoveFeedback::red});
    return fb;
}

MoveFeedback MovePlanner::drawSpecialMoveValidationFeedback(const QPointF& pointer, const std::optional<QPointF>& spot) {
    MoveFeedback fb;
    Unit& unit = *view.selectedUnit;
    if (view.unitClicked(pointer, false).get() == &unit) return fb;
    const auto home = unit.zone.lock();
    if (!home) return fb;
    // The path that changes belongs to the chosen cargo when there is some, and otherwise to the
    // selected piece. The cargo's path starts from the transport's zone.
    Unit& mover = view.disembarker ? static_cast<Unit&>(*view.disembarker) : unit;
    QPointF s = view.disembarker && spot ? *spot : view.viewport.convertToCanvCoords(unit.area.midPoint());
    if (mover.path.isEmpty()) mover.path.append(home);

    QPointF p = pointer;
    const auto zone = view.zoneClicked(p, false);
    bool valid = false;
    if (zone) {
        // The three tests run in turn, and a later matching test overwrites the answer of an
        // earlier one.
        if (auto fighter = dynamic_cast<Fighter*>(&unit)) valid = fighter->canEmergencyLandIn(zone);
        if (auto submarine = dynamic_cast<Submarine*>(&unit)) valid = submarine->canWithdrawTo(zone);
        if (view.disembarker)
            if (auto transport = dynamic_cast<Transport*>(&unit))
                valid = transport->canUnloadTo(zone, *view.disembarker);
    }
    // The path is cut back to home on every plan, so a special move never holds more than one leg.
    mover.path.resize(1);
    if (valid) {
        mover.path.append(zone);
        const QPointF q = view.viewport.convertToCanvCoords(zone->basePoint[mapSize]);
        fb.lines.append({s, q, MoveFeedback::legGreen});
        s = q;
    }
    QRgb band = MoveFeedback::red;
    // Pointing back at its own zone also turns the band grey for the piece itself, but not for
    // cargo.
    if (valid || (zone == home && &mover == &unit)) {
        band = MoveFeedback::bandGrey;
        fb.target = view.relevantPieceAtDestination(p);
    }
    fb.lines.append({s, p, band});
    return fb;
}

// Only an anti-aircraft gun aims, and any other piece gets an empty plan. The line goes to the
// complex's middle in green when the strike is allowed, and otherwise to the pointer in red.
MoveFeedback MovePlanner::drawRocketModeFeedback(const QPointF& pointer) const {
    MoveFeedback fb;
    const auto gun = std::dynamic_pointer_cast<AntiAircraft>(view.selectedUnit);
    if (!gun) return fb;
    const auto zone = view.zoneClicked(pointer, false);
    QPointF end = pointer;
    QRgb colour = MoveFeedback::red;
    if (zone && zone->complex && gun->canLaunchRocketAttack(zone)) {
        const KestRect& r = zone->complex->area;
        const QPointF corner = view.viewport.convertToCanvCoords(r.startPoint());
        // The ring starts at the complex's corner and is 10 pixels wider than
        // it, so it sits a little right of and below the complex's middle.
        fb.circle = QRectF(corner, QSizeF(r.width + 10, r.width + 10));
        end = view.viewport.convertToCanvCoords(r.midPoint());
        colour = MoveFeedback::legGreen;
    }
    fb.lines.append({view.viewport.convertToCanvCoords(gun->area.midPoint()), end, colour});
    return fb;
}

DisembarkerMark MovePlanner::markDisembarker(const MapView& view) {
    DisembarkerMark mark;
    const auto transport = std::dynamic_pointer_cast<Transport>(view.selectedUnit);
    if (!transport || !view.disembarker) return mark;
    QPointF spots[2];
    for (int slot = 0; slot < 2; ++slot)
        spots[slot] = view.viewport.convertToCanvCoords(transport->getCargoSpot(slot, false)) + QPointF(5, 5);
    const auto pair = std::dynamic_pointer_cast<Infantry>(view.disembarker);
    if (pair && pair->count == 2) {
        // The whole pair leaves: one frame round both places.
        const int left = int(std::min(spots[0].x(), spots[1].x()) - 8);
        const int top = int(std::min(spots[0].y(), spots[1].y()) - 8);
        const int width = int(std::max(spots[0].x(), spots[1].x()) + 8 - left);
        const int height = int(std::max(spots[0].y(), spots[1].y()) + 8 - top);
        mark.frame = QRect(left, top, width, height);
        mark.spot = (spots[0] + spots[1]) / 2;
        return mark;
    }
    // A single piece is framed 16 by 16 round its slot: slot 1 when it is cargo[1], and slot 0
    // otherwise.
    const QPointF at = transport->cargo[1] == view.disembarker ? spots[1] : spots[0];
    mark.frame = QRect(int(at.x() - 8), int(at.y() - 8), 16, 16);
    mark.spot = at;
    return mark;
}
