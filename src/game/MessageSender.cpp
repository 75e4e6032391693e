#include "game/MessageSender.h"

#include "core/GameMessages.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"

namespace MessageSender {

std::shared_ptr<GamerProfile> hostOf(const GameInstance& game) {
    return game.players.isEmpty() ? nullptr : game.players.first();
}

bool isPlayer(const std::shared_ptr<GamerProfile>& user, const GameInstance* game) {
    return user && game && game->players.contains(user);
}

bool isStranger(const std::shared_ptr<GamerProfile>& user, const GameInstance* game) {
    return user && game && game->status != GS::notStarted && !isPlayer(user, game);
}

bool entitled(int kind, const std::shared_ptr<GamerProfile>& sender, const GameInstance* game) {
    const MessageKind* row = messageKind(kind);
    if (!row || !sender) return false;
    if (row->mayAct == MayAct::Anyone) return true;
    if (!isPlayer(sender, game)) return false;
    switch (row->mayAct) {
    case MayAct::Host:
        return hostOf(*game) == sender;
    case MayAct::TurnPlayer:
        return game->controllerOf(game->whoseTurn) == sender;
    default:
        // Any player; the rest is decided with the body (the side hit, the
        // fighter's owner, the roller, a power chosen for oneself).
        return true;
    }
}

} // namespace MessageSender
