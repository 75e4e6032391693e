/*
 * Places a roll's dice in the tray group by group, trying one row per small group first and
 * falling back to columns of two for every group when the last die runs past the tray; scrollDice
 * then shifts them all sideways.
 */
#include "battlewindows/geometry/DiceLayout.h"

namespace DiceLayout {

int groupOf(const Die& die) { return die.myUnit ? die.myUnit->targetValue() : 0; }

namespace {
void layOut(const Dice& dice, bool twoRows) {
    int x = firstX;
    for (int v = 1; v <= 5; ++v) {
        Dice group;
        for (const auto& d : dice)
            if (groupOf(*d) == v) group.append(d);
        if (group.isEmpty()) continue;
        for (qsizetype k = 0; k < group.size(); ++k) {
            if (group.size() <= 3 && !twoRows)
                group[k]->p = QPointF(x + step * k, 36);
            else
                group[k]->p = QPointF(x + step * (k / 2), k % 2 == 0 ? 10 : 62);
        }
        // The next group starts 77 pixels past this group's last die: three dice of value 2 at x
        // 10, 62 and 114 put group 3 at x 191.
        x = int(group.last()->p.x()) + groupStep;
    }
}
} // namespace

int positionDice(const Dice& dice, int trayWidth) {
    if (dice.isEmpty()) return 0;
    layOut(dice, false);
    if (dice.last()->p.x() + step > trayWidth) layOut(dice, true);
    return int(dice.last()->p.x() + step - trayWidth);
}

void scrollDice(const Dice& dice, int dx) {
    for (const auto& d : dice) d->p.rx() += dx;
}

} // namespace DiceLayout
