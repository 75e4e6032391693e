#pragma once
// Where the dice of a battle roll stand in the combat palette's tray, how far
// the tray scrolls, and the captions under each group of dice.
//
// Dice stand in groups by their units' target value, 1 to 5, left to right:
// a group of up to three in one row, a larger group (or every group, when one
// row each is too wide) in columns of two. The defender's dice are aligned
// to the right edge, or scrolled to their right end.
#include <QString>
#include <QVector>
#include <memory>

class Die;

namespace DiceLayout {

inline constexpr int firstX = 10;
inline constexpr int step = 52;      // a 42-pixel face and a 10-pixel gap
inline constexpr int groupStep = 77; // from a group's last die to the next group
inline constexpr int faceWidth = 42;

using Dice = QVector<std::shared_ptr<Die>>;

// Sets every die's place for a tray of the given width; returns how far the
// dice run past its right edge (0 or less: they fit).
int positionDice(const Dice& dice, int trayWidth);
// Moves every die sideways.
void scrollDice(const Dice& dice, int dx);

// One caption: its text lines (one, or two under a single die) and where
// they stand, centred under their group.
struct Caption {
    QString line1, line2;
    int x1 = 0, x2 = 0; // left edges, from the widths the caller measures
    int baseline1 = 0, baseline2 = 0;
};
// The captions of the dice as they stand; widthOf measures a text as drawn.
template <class Measure> QVector<Caption> captions(const Dice& dice, bool defenderFire, Measure widthOf);

// The target value that groups a die.
int groupOf(const Die& die);

} // namespace DiceLayout

#include "battle/Die.h"
#include "pieces/Unit.h"

template <class Measure>
QVector<DiceLayout::Caption> DiceLayout::captions(const Dice& dice, bool defenderFire, Measure widthOf) {
    QVector<Caption> out;
    const QString lead = defenderFire ? QStringLiteral("(defending") : QStringLiteral("(attacking");
    for (qsizetype a = 0; a < dice.size();) {
        const int n = groupOf(*dice[a]);
        qsizetype b = a;
        while (b + 1 < dice.size() && groupOf(*dice[b + 1]) == n) ++b;
        const double left = dice[a]->p.x();
        const int span = int(dice[b]->p.x() + faceWidth - left);
        Caption c;
        if (b > a) {
            c.line1 = lead + " at " + QString::number(n) + ")";
            c.x1 = int((span - widthOf(c.line1)) / 2.0 + left);
            c.baseline1 = 125;
        } else {
            c.line1 = lead;
            c.line2 = "at " + QString::number(n) + ")";
            c.x1 = int((span - widthOf(c.line1)) / 2.0 + left);
            c.x2 = int((span - widthOf(c.line2)) / 2.0 + left);
            c.baseline1 = 116;
            c.baseline2 = 128;
        }
        out.append(c);
        a = b + 1;
    }
    return out;
}
