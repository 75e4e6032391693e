/*
 * Lays out the battle board's pieces as pixel rectangles (altRect). Each attack or defence value
 * gets a horizontal band of the canvas: attackers stack in columns that grow leftward from a line
 * left of the centre, and defenders in columns that grow rightward from a line right of it.
 * positionUnits fills one band, then shifts and closes up its columns so they stay on the canvas.
 * layoutBoard runs positionUnits over every band and then puts attacking transports two per row on
 * their own strip. Casualties go onto a narrow strip of their own, and adjustUnitPositions re-lays
 * the first band of a losing side that had been squeezed inward.
 */
#include "battle/BoardLayout.h"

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
        // The scale maps the inner column to itself and the outermost to low. E.g. inner 100,
        // outer -50, low 0 gives f = 2/3, so a column at -50 goes to 0 and one at 25 goes to 50.
        // With a single column f is 0, and the max below pulls that column to low.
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
        // newInner slides the inner column left just far enough for the outermost unit to end at
        // high, but never past low. E.g. inner 400, outer 700, width 50, high 600, low 350:
        // min(400, 250) is raised to 350 and target is 550, so f = 200/300. The column at 700
        // lands at 550 and one at 550 lands at 450.
        const int64_t newInner = std::max(low, std::min(inner, high - wo - (outer - inner)));
        const int64_t target = std::max(newInner, high - wo);
        const double f = outer > inner ? double(target - newInner) / double(outer - inner) : 0.0;
        for (const auto& u : units) {
            const auto moved = int64_t(std::ceil(double(newInner) + double(u->altRect.left - inner) * f));
            // Rounding up and then clamping keeps each unit's own right edge within high and its
            // left edge at or past low.
            u->altRect.left = std::max(low, std::min(moved, high - u->altRect.width));
        }
    }
}

bool isTransport(const Unit& u) { return dynamic_cast<const Transport*>(&u) != nullptr; }

} // namespace

// A column count of zero or less counts as one, so the division never divides by zero.
int colHeight(int numCols) { return canvasHeight / std::max(1, numCols); }

// Bands are numbered from 1 and stand one pixel apart: with colHeight 100, band 3 starts at 202.
int bandTop(int band, int colHeight) { return (band - 1) * (colHeight + 1); }

// adjustUnitPositions tests against these same two edges to tell whether a band was pushed inward.
int innerEdge(bool attackers) { return attackers ? canvasWidth / 2 - 67 : canvasWidth / 2 + 67; }

// Attacking transports go to their own strip and defending casualties to the casualty line; every
// other unit is drawn on the combatants canvas.
Canvas canvasOf(const Unit& unit, bool attacking) {
    if (attacking) return isTransport(unit) ? Canvas::transports : Canvas::combatants;
    return unit.isCasualty ? Canvas::casualtyLine : Canvas::combatants;
}

void positionUnits(Units& units, int band, int colHeight, int whoseTurn) {
    if (units.isEmpty()) return;
    // The stable sort groups units by type and keeps their order within a type. The side is read
    // off the first unit's owner, so a band holds one side only.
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
            // E.g. colHeight 100, five units 30 high, unitGap 5: span goes 170, 135, 100, so three
            // units stack per column.
            span = int(capacity * h + (capacity - 1) * unitGap);
            while (span > colHeight) {
                span -= int(h + unitGap);
                --capacity;
            }
        }
        // An attacker's right edge sits on x and a defender's left edge does. A column's first
        // slot is centred vertically in the band, and later slots hang under the unit before them.
        u.altRect.left = attackers ? x - w : x;
        if (slot == 1)
            u.altRect.top = int64_t(top0 + (colHeight - span) / 2.0);
        else
            u.altRect.top = units[k - 1]->altRect.top + units[k - 1]->altRect.height + unitGap;
        // Once a column is full, the next column starts one pixel further out, past this unit's
        // width.
        if (++slot > capacity) {
            x = attackers ? u.altRect.left - 1 : x + w + 1;
            slot = 1;
        }
    }
    // Only the last unit's outer edge is tested: it stands in the outermost
    // column.
    const Unit& last = *units.last();
    const int64_t e = attackers ? last.altRect.left : rightOf(last);
    const int64_t c = attackers ? 0 : canvasWidth;
    // A band that runs off the canvas shifts back toward the centre by its overhang, at most
    // maxShift. E.g. an attacker's last left edge at -40 moves every unit of the band 40 to the
    // right, if maxShift allows that much.
    if (e < 0 || e > canvasWidth) {
        const int64_t d = std::min<int64_t>(std::abs(c - e), maxShift);
        for (const auto& u : units) u->altRect.left += attackers ? d : -d;
    }
    // Defenders keep their inner column where the move put it.
    int64_t innerLeft = units.first()->altRect.left;
    for (const auto& u : units) innerLeft = std::min(innerLeft, u->altRect.left);
    // Attackers may use the whole width from 0. Defenders pass their inner column as low, so
    // closeUp only compresses the columns outside it.
    closeUp(units, attackers, attackers ? 0 : innerLeft, canvasWidth);
}

void layoutBoard(const Units& attackers, const Units& defenders, const Units& bombarders, int numCols,
                 int colHeight, int whoseTurn) {
    // Band v holds the attackers whose attack is v and the defenders whose defence is v;
    // transports and casualties stay out of the bands. Bombarders join band 4, so they are placed
    // only when numCols reaches 4.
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
    const Unit* latest = nullptr;
    for (const auto& u : band) {
        double x = 0;
        // Each casualty starts at its band's top; bands 2 and 3 start 17 px in. A land unit starts
        // low enough to centre two units of its area height with a gap between them.
        double y = bandTop(defense, colHeight);
        if (defense == 2 || defense == 3) x += 17;
        if (dynamic_cast<const LandUnit*>(u.get()))
            y += (colHeight - 2.0 * double(u->area.height) - unitGap) / 2.0;
        if (latest) {
            const KestRect& r = latest->altRect;
            // A unit goes under the previous one while it still ends within colHeight of y;
            // otherwise it starts a new column one pixel right of the previous unit, at y.
            if (r.top + r.height + unitGap + u->altRect.height <= y + colHeight) {
                x = double(r.left);
                y = double(r.top + r.height + unitGap);
            } else {
                x = double(r.left + r.width + 1);
            }
        }
        u->altRect.setStartPoint(QPointF(x, y));
        latest = u.get();
    }
    // The strip is then squeezed so that every column ends within stripWidth.
    closeUp(band, false, 0, stripWidth);
}

void putBehindLine(const std::shared_ptr<Unit>& unit, Units& casualties, int colHeight) {
    // The unit is flagged first so layoutBoard leaves it out of the defenders' bands, and appended
    // before the relayout so its own band includes it.
    unit->isCasualty = true;
    casualties.append(unit);
    layoutCasualtyBand(casualties, unit->defense, colHeight);
}

bool adjustUnitPositions(const Units& attackers, const Units& defenders, int numCols, int colHeight,
                         bool attackersLost, int whoseTurn) {
    // Only the losing side is checked, band by band, with the same filters as layoutBoard;
    // bombarders are not included.
    const Units& side = attackersLost ? attackers : defenders;
    const int64_t inner = innerEdge(attackersLost);
    for (int v = 1; v <= numCols; ++v) {
        Units band;
        for (const auto& u : side) {
            if (attackersLost ? (u->attack == v && !isTransport(*u)) : (u->defense == v && !u->isCasualty))
                band.append(u);
        }
        // A band that had to move or close up to fit gets the room its lost
        // unit left.
        const bool moved = std::any_of(band.begin(), band.end(), [&](const auto& u) {
            return attackersLost ? rightOf(*u) > inner : u->altRect.left < inner;
        });
        // Only the first squeezed band is re-laid per call. false means no band had been pushed
        // inward.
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
    // Two transports share a row, so n transports need ceil(n/2) rows. Every row is sized by the
    // first transport's height.
    const int rows = int((ts.size() + 1) / 2);
    const int64_t h = ts.first()->altRect.height;
    int64_t step = h + transportGap;
    int64_t block = rows * h + (rows - 1) * transportGap;
    if (block > canvasHeight && rows > 1) {
        // Too many rows for the strip: they overlap, every row still shows.
        step = (canvasHeight - h) / (rows - 1);
        block = (rows - 1) * step + h;
    }
    const int64_t top0 = (canvasHeight - block) / 2;
    for (qsizetype i = 0; i < ts.size(); ++i) {
        KestRect& r = ts[i]->altRect;
        // Even indices open a row at the left edge, one step below the row before. Odd indices sit
        // beside them, with their left edge at their own width, which lines up when both
        // transports share a width.
        if (i % 2 == 0) {
            r.left = 0;
            r.top = i == 0 ? top0 : ts[i - 1]->altRect.top + step;
        } else {
            r.left = r.width;
            r.top = ts[i - 1]->altRect.top;
        }
    }
}

} // namespace BoardLayout
