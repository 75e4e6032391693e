#include "battlewindows/geometry/CasualtyClick.h"

#include "pieces/Unit.h"

namespace CasualtyClick {

std::shared_ptr<Unit> unitAt(BoardLayout::Canvas canvas, const QPointF& point, const Board& board) {
    bool defender;
    if (canvas == BoardLayout::Canvas::combatants) {
        if (board.attackHits <= 0 && board.defenseHits <= 0) return nullptr;
        defender = board.attackHits > 0;
    } else if (canvas == BoardLayout::Canvas::transports) {
        if (board.defenseHits <= 0) return nullptr;
        defender = false;
    } else {
        return nullptr; // the casualty line has taken its hits already
    }
    const BoardLayout::Units& side = defender ? board.defenders : board.attackers;
    // Later units are drawn over earlier ones: the one on top is the one seen.
    for (qsizetype i = side.size() - 1; i >= 0; --i) {
        const auto& u = side[i];
        if (BoardLayout::canvasOf(*u, !defender) == canvas && u->altRect.contains(point)) return u;
    }
    return nullptr;
}

} // namespace CasualtyClick
