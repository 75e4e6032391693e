/*
 * Works out the purchase panel's numbers from unit types and staged entries, with no widgets
 * involved. buyButtonPlace and buyButtonToolTip read only the type. layoutStrip places the staged
 * pieces left to right and derives each piece's minus box or divide box from its place, depending
 * on the phase.
 */
#include "mapwindow/PurchasePanel.h"

#include "core/BrimholtGlobals.h"

#include <QStringList>
#include <cmath>

namespace PurchasePanel {

namespace {
// The buttons' tool tips, by unit type.
const char* const toolTipLines[UnitTypes::count][4] = {
    {"Infantry", "Attack: 1", "Defend: 2", "Range: 1"},
    {"Tank", "Attack: 3", "Defend: 2", "Range: 2"},
    {"Fighter", "Attack: 3", "Defend: 4", "Range: 4"},
    {"Bomber", "Attack: 4", "Defend: 1", "Range: 6"},
    {"Submarine", "Attack: 2", "Defend: 2", "Range: 2"},
    {"Transport", "(No Attack)", "Defend: 1", "Range: 2"},
    {"Battleship", "Attack: 4", "Defend: 4", "Range: 2"},
    {"Aircraft Carrier", "Attack: 1", "Defend: 3", "Range: 2"},
    {"Anti-Aircraft Gun", nullptr, nullptr, nullptr},
    {"Industrial Complex", nullptr, nullptr, nullptr},
};
} // namespace

// The column is type / 2 and the row is type % 2. Type 3 is column 1, row 1, at (50, 55).
QPoint buyButtonPlace(int type) {
    const int column = type / 2, row = type % 2;
    return firstBuyButton + QPoint(40 * column, 49 * row);
}

// The type must index toolTipLines. Null entries are skipped, so the last two types show only
// their names.
QString buyButtonToolTip(int type) {
    QStringList lines;
    for (const char* line : toolTipLines[type])
        if (line) lines << QString::fromLatin1(line);
    return lines.join(QLatin1Char('\n'));
}

int minusBoxNudge(int type) {
    switch (type) {
    case UnitTypes::infantry: return 5;
    case UnitTypes::fighter: return 3;
    case UnitTypes::bomber: return 6;
    case UnitTypes::antiAircraft: return 1;
    case UnitTypes::industrialComplex: return 2;
    default: return 0;
    }
}

// The first entry starts at 10, and each later one 5 pixels past the previous entry's right edge.
// Each entry is centred in the 31-pixel band, rounded down, so a 20-pixel picture has its top at
// 107. Right edges only grow, so the last entry fails to fit exactly when any entry fails. A
// 30-pixel infantry at left 10 gets its minus box at floor(10 + 10.5 + 5) = 25.
StripLayout layoutStrip(const QVector<StripEntry>& entries, int phase, bool local, int fitLimit) {
    StripLayout out;
    if (!local) return out;
    int left = firstLeft;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const StripEntry& e = entries[i];
        if (i > 0) left = out.topLeft[i - 1].x() + entries[i - 1].size.width() + gap;
        const int top = bandTop + int(std::floor((bandHeight - e.size.height()) / 2.0));
        out.topLeft << QPoint(left, top);
        out.fits << (left + e.size.width() <= fitLimit);
        if (phase == Phases::purchaseUnits)
            out.minusLeft << int(std::floor(left + (e.size.width() - boxSide) / 2.0 + minusBoxNudge(e.type)));
        if (phase == Phases::placeNewUnits && e.divisible) {
            const int nudge = e.type == UnitTypes::infantry ? 5 : 0;
            const int boxLeft = int(std::floor(left + (e.size.width() - boxSide) / 2.0)) + nudge;
            out.divideBoxes.append({boxLeft, int(i), bool(out.fits.last())});
        }
    }
    out.moreShown = !out.fits.isEmpty() && !out.fits.last();
    return out;
}

// An income of 57 or more switches the scale to 2 pixels per I.P.C.
int chartPixelsPerIPC(int largestIncome) { return largestIncome >= 57 ? 2 : 3; }

} // namespace PurchasePanel
