/*
 * Enters phases on this copy for both a local press and a received one, and both skip a phase the
 * game ignores. A local press is sent first only when the other copies must see it.
 */
#include "game/Phases.h"

#include "core/GameMessages.h"
#include "game/GameInstance.h"
#include "game/PhaseButtonMessage.h"

namespace Phases {

bool press(GameInstance& game, int phase) {
    if (phase < 0 || phase >= count || game.phaseButtonIgnored(phase)) return false;
    // Purchase Units is never sent because every copy enters it by itself; a failed send returns
    // before the phase changes here.
    if (game.turnIsLocal() && game.status == GS::inProgress && phase != purchaseUnits &&
        !game.sendAction(GM::phaseButton, PhaseButtonMessage::encode(phase), QStringLiteral("phase change")))
        return false;
    game.pressPhase(phase);
    return true;
}

void receive(GameInstance& game, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    const int phase = PhaseButtonMessage::decode(body);
    if (!game.phaseButtonIgnored(phase)) game.pressPhase(phase);
}

} // namespace Phases
