/*
 * Sends the local preference as an autoStackPref action and returns sendAction's result; a
 * received preference is decoded by AutoStackMessage and stored in the sender's profile, and a
 * message with no sender throws ReadError.
 */
#include "game/StackingChoice.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/AutoStackMessage.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"

namespace StackingChoice {

bool tell(GameInstance& game, int autoStackPref) {
    return game.sendAction(GM::autoStackPref, AutoStackMessage::encode(autoStackPref), QStringLiteral("stacking choice"));
}

void receive(GameInstance&, const std::shared_ptr<GamerProfile>& sender, const QByteArray& body) {
    if (!sender) throw ReadError("a stacking choice from no player");
    sender->autoStackPref = AutoStackMessage::decode(body);
}

} // namespace StackingChoice
