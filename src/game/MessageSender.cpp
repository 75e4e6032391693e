#include "game/MessageSender.h"

#include "core/GameMessages.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"

namespace MessageSender {

std::shared_ptr<GamerProfile> hostOf(const GameInstance& game) {
    return game.players.isEmpty() ? nullptr : game.players.first();
}

bool entitled(int kind, const std::shared_ptr<GamerProfile>& sender, const GameInstance* game) {
    const MessageKind* row = messageKind(kind);
    if (!row || !sender) return false;
    if (row->mayAct == MayAct::Anyone) return true;
    if (!game || !game->players.contains(sender)) return false;
    switch (row->mayAct) {
    case MayAct::Host:
        return hostOf(*game) == sender;
    case MayAct::TurnPlayer:
        return game->controllerOf(game->whoseTurn) == sender;
    case MayAct::Player:
    case MayAct::Self:
    // Decided with the body (the side hit, the fighter's owner, the roller).
    case MayAct::HitSide:
    case MayAct::SubDefender:
    case MayAct::FighterOwner:
    case MayAct::Roller:
        return true;
    case MayAct::Anyone:
        return true;
    }
    return false;
}

} // namespace MessageSender
