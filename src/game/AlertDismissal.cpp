/*
 * Sends this copy's dismissal of a shared alert to the other players. When another copy sends a
 * dismissal, it checks that the body is empty and puts the local alert away.
 */
#include "game/AlertDismissal.h"

#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "game/GameInstance.h"
#include "wire/MessageFields.h"

namespace AlertDismissal {

bool dismiss(GameInstance& game) {
    return game.sendAction(GM::alertDismissed, QByteArray(), QStringLiteral("answer to the alert"));
}

void receive(GameInstance&, const std::shared_ptr<GamerProfile>&, const QByteArray& body) {
    MessageFields::empty(body, "An answer to the alert");
    BrimholtGlobals::ui().alertDismissedByPeer();
}

} // namespace AlertDismissal
