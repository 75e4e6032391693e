#include "battlewindows/geometry/BoardLayout.h"

#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "pieces/Unit.h"

#include <algorithm>
#include <cmath>

namespace BoardLayout {

namespace {

int64_t rightOf(const Unit& u) { return u.altRect.left + u.altRect.width; }

// Closes up the columns of one side so that the outermost unit ends inside
// [low, high]; the inner column keeps its place. Columns keep their order and
// stay distinct, so every unit shows at least a strip of itself.
void closeUp(const Units& units, bool growsLeft, int64_t low, int64_t high) {
    if (units.isEmpty()) return;
    if (growsLeft) {
        int64_t inner = units.first()->altRect.left, outer = inner;
        for (const auto& u : units) {
            inner = std::max(inner, u->altRect.left);
            outer = std::min(outer, u->altRect.left);
        }
        if (outer >= low) return;
        const double f = inner > outer ? double(inner - low) / double(inner - outer) : 0.0;
        for (const auto& u : units) {
            const auto moved = int64_t(std::floor(double(inner) - double(inner - u->altRect.left) * f));
            u->altRect.left = std::max(low, moved);
        }
    } else {
        int64_t inner = units.first()->altRect.left, outer = inner;
        const Unit* outerUnit = units.first().get();
        for (const auto& u : units) {
            inner = std::min(inner, u->altRect.left);
            if (u->altRect.left > outer) outer = u->altRect.left, outerUnit = u.get();
        }
        bool over = false;
        for (const auto& u : units) over = over || rightOf(*u) > high;
        if (!over) return;
        // First the whole side moves in as far as low allows, then the
        // columns close up.
        const int64_t wo = outerUnit->altRect.width;
        const int64_t newInner = std::max(low, std::min(inner, high - wo - (outer - inner)));
        const int64_t target = std::max(newInner, high - wo);
        const double f = outer > inner ? double(target - newInner) / double(outer - inner) : 0.0;
        for (const auto& u : units) {
            const auto moved = int64_t(std::ceil(double(newInner) + double(u->altRect.left - inner) * f));
            u->altRect.left = std::max(low, std::min(moved, high - u->altRect.width));
        }
    }
}

bool isTransport(const Unit& u) { return dynamic_cast<const Transport*>(&u) != nullptr; }

} // namespace

Band attackersBand() { return {attackerBarCentre + barHalfWidth - combatantsLeft, innerEdge(true)}; }
// Two columns of the widest land pictures just reach the defender's bar: the
// outer one may touch its outermost red pixel.
Band defendersBand() { return {innerEdge(false), defenderBarCentre - barHalfWidth - combatantsLeft + 1}; }
Band casualtyBand() { return {defenderBarCentre + barHalfWidth - casualtyLineLeft, casualtyCaptionLeft - casualtyLineLeft}; }
Band transportBand() { return {0, attackerBarCentre - barHalfWidth - transportsLeft}; }

double casualtyScale(const Unit& unit) {
    const double w = double(unit.altRect.width);
    return w > casualtyBand().width() ? casualtyBand().width() / w : 1.0;
}

QRectF drawnRect(const Unit& unit, Canvas canvas) {
    const KestRect& r = unit.altRect;
    const double s = canvas == Canvas::casualtyLine ? casualtyScale(unit) : 1.0;
    return QRectF(double(r.left), double(r.top), double(r.width) * s, double(r.height) * s);
}

int colHeight(int numCols) { return canvasHeight / std::max(1, numCols); }

int bandTop(int band, int colHeight) { return (band - 1) * (colHeight + 1); }

int innerEdge(bool attackers) { return attackers ? canvasWidth / 2 - 67 : canvasWidth / 2 + 67; }

Canvas canvasOf(const Unit& unit, bool attacking) {
    if (attacking) return isTransport(unit) ? Canvas::transports : Canvas::combatants;
    return unit.isCasualty ? Canvas::casualtyLine : Canvas::combatants;
}

void positionUnits(Units& units, int band, int colHeight, int whoseTurn) {
    if (units.isEmpty()) return;
    std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a->type < b->type; });
    const bool attackers = units.first()->owner == whoseTurn;
    const int top0 = bandTop(band, colHeight);
    int64_t x = innerEdge(attackers);
    int slot = 1, capacity = 0, span = 0;
    for (qsizetype k = 0; k < units.size(); ++k) {
        Unit& u = *units[k];
        const int64_t w = u.altRect.width, h = u.altRect.height;
        if (k == 0 || units[k - 1]->altRect.height < h) {
            // A taller unit starts a new height group: how many of its height
            // fit one above the other in the band.
            capacity = int(std::count_if(units.begin() + k, units.end(),
                                         [h](const auto& o) { return o->altRect.height == h; }));
            span = int(capacity * h + (capacity - 1) * unitGap);
            while (span > colHeight) {
                span -= int(h + unitGap);
                --capacity;
            }
        }
        u.altRect.left = attackers ? x - w : x;
        if (slot == 1)
            u.altRect.top = int64_t(top0 + (colHeight - span) / 2.0);
        else
            u.altRect.top = units[k - 1]->altRect.top + units[k - 1]->altRect.height + unitGap;
        if (++slot > capacity) {
            x = attackers ? u.altRect.left - 1 : x + w + 1;
            slot = 1;
        }
    }
    // Columns that run past the side's bar close up, the inner one staying
    // beside the badges.
    if (attackers)
        closeUp(units, true, attackersBand().left, attackersBand().right);
    else
        closeUp(units, false, defendersBand().left, defendersBand().right);
}

void layoutBoard(const Units& attackers, const Units& defenders, const Units& bombarders, int numCols,
                 int colHeight, int whoseTurn) {
    for (int v = 1; v <= numCols; ++v) {
        Units band;
        for (const auto& u : attackers)
            if (u->attack == v && !isTransport(*u)) band.append(u);
        if (v == 4) band += bombarders;
        positionUnits(band, v, colHeight, whoseTurn);
        band.clear();
        for (const auto& u : defenders)
            if (u->defense == v && !u->isCasualty) band.append(u);
        positionUnits(band, v, colHeight, whoseTurn);
    }
    positionAttackingTransports(attackers);
}

void layoutCasualtyBand(const Units& casualties, int defense, int colHeight) {
    Units band;
    for (const auto& u : casualties)
        if (u->defense == defense) band.append(u);
    if (band.isEmpty()) return;
    // One column down the middle of the line, in the order taken, centred in
    // the band while it fits and drawn closer, overlapping, once it does not.
    const Band line = casualtyBand();
    QVector<double> heights, offsets; // natural offsets from the column's top
    double offset = 0;
    for (const auto& u : band) {
        offsets.append(offset);
        heights.append(drawnRect(*u, Canvas::casualtyLine).height());
        offset += heights.last() + unitGap;
    }
    // Too long for the band: the offsets shrink alike, as far as the picture
    // that would run out of the band furthest needs.
    double squeeze = 1;
    for (qsizetype i = 1; i < band.size(); ++i)
        if (offsets[i] + heights[i] > colHeight) squeeze = std::min(squeeze, std::max(0.0, colHeight - heights[i]) / offsets[i]);
    double bottom = 0;
    for (qsizetype i = 0; i < band.size(); ++i) bottom = std::max(bottom, offsets[i] * squeeze + heights[i]);
    const double top = bandTop(defense, colHeight) + std::max(0.0, (colHeight - bottom) / 2);
    for (qsizetype i = 0; i < band.size(); ++i) {
        Unit& u = *band[i];
        const double w = drawnRect(u, Canvas::casualtyLine).width();
        u.altRect.setStartPoint(
            QPointF(std::floor(line.left + (line.width() - w) / 2), std::floor(top + offsets[i] * squeeze)));
    }
}

void putBehindLine(const std::shared_ptr<Unit>& unit, Units& casualties, int colHeight) {
    unit->isCasualty = true;
    casualties.append(unit);
    layoutCasualtyBand(casualties, unit->defense, colHeight);
}

bool adjustUnitPositions(const Units& attackers, const Units& defenders, int numCols, int colHeight,
                         bool attackersLost, int whoseTurn) {
    const Units& side = attackersLost ? attackers : defenders;
    for (int v = 1; v <= numCols; ++v) {
        Units band;
        for (const auto& u : side) {
            if (attackersLost ? (u->attack == v && !isTransport(*u)) : (u->defense == v && !u->isCasualty))
                band.append(u);
        }
        // A band whose columns had to close up to fit (so that units lie
        // over one another) gets the room its lost unit left.
        bool moved = false;
        for (qsizetype i = 0; i < band.size() && !moved; ++i)
            for (qsizetype j = i + 1; j < band.size() && !moved; ++j)
                moved = band[i]->altRect.overlaps(band[j]->altRect);
        if (moved) {
            positionUnits(band, v, colHeight, whoseTurn);
            return true;
        }
    }
    return false;
}

void positionAttackingTransports(const Units& attackers) {
    Units ts;
    for (const auto& u : attackers)
        if (isTransport(*u)) ts.append(u);
    if (ts.isEmpty()) return;
    // One column down the strip beside the attacker's bar; rows close up
    // when the strip cannot hold them all.
    const Band strip = transportBand();
    const int n = int(ts.size());
    const int64_t h = ts.first()->altRect.height;
    int64_t step = h + transportGap;
    int64_t block = n * h + (n - 1) * transportGap;
    if (block > canvasHeight && n > 1) {
        step = (canvasHeight - h) / (n - 1);
        block = (n - 1) * step + h;
    }
    const int64_t top0 = (canvasHeight - block) / 2;
    for (qsizetype i = 0; i < ts.size(); ++i) {
        KestRect& r = ts[i]->altRect;
        r.left = strip.left + std::max<int64_t>(0, (strip.width() - r.width) / 2);
        r.top = top0 + i * step;
    }
}

} // namespace BoardLayout
