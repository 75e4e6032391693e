#pragma once
// Which unit a click on the battle board lands on, when hits wait to be
// taken as casualties.
//
// While the defender has hits to take, a click looks among the defenders;
// while the attacker has, among the attackers (its transports on the
// transport strip). Only a unit drawn on the canvas clicked counts, the one
// drawn on top where pictures overlap: never a defender already behind the
// casualty line. Whether that unit may be taken (who plays it, submarine
// hits and planes) is the battle's rule (Battle::chooseCasualty).
#include "battlewindows/geometry/BoardLayout.h"

#include <QPointF>
#include <memory>

namespace CasualtyClick {

struct Board {
    const BoardLayout::Units& attackers;
    const BoardLayout::Units& defenders;
    int attackHits = 0;  // the defender still takes these
    int defenseHits = 0; // the attacker still takes these
};

// The unit under the point, or none.
std::shared_ptr<Unit> unitAt(BoardLayout::Canvas canvas, const QPointF& point, const Board& board);

} // namespace CasualtyClick
