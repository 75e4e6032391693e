#include "frontend/GameMenuRules.h"

namespace GameMenuRules {

Buttons evaluate(const State& s) {
    Buttons b;
    // In a network game only the host acts for the game, and not once it is over.
    const bool hostMayAct = !s.networked || (s.hosting && !s.over);
    b.restart = hostMayAct;
    b.save = (!s.networked || s.hosting) && s.changed && !s.over;
    b.revert = hostMayAct && s.hasFile && s.changed;
    b.load = !s.networked;
    b.exitCaption = s.networked ? QStringLiteral("Exit To Setup") : QStringLiteral("Exit To Main Menu");
    return b;
}

} // namespace GameMenuRules
