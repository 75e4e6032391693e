/*
 * judge runs its tests in a fixed order and returns the verdict of the first that fails; reason
 * turns a verdict into the text logDropped writes.
 */
#include "game/MessageFreshness.h"

#include "core/GameMessages.h"
#include "game/DropLog.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/MessageSender.h"
#include "wire/PlainText.h"
#include "wire/RelayEnvelope.h"

#include <QDebug>

namespace MessageFreshness {

Verdict judge(const GameInstance* game, const std::shared_ptr<GamerProfile>& sender, int kind,
              std::optional<uint16_t> iteration, Moment when) {
    const MessageKind* row = messageKind(kind);
    // Kinds that are unknown or not game-specific are fresh before any test of the game.
    if (!row || !row->gameSpecific) return Verdict::fresh;
    if (!game) return Verdict::noGame;
    if (sender && !MessageSender::isPlayer(sender, game)) return Verdict::notAPlayer;
    // While the game is aborting, only a quit judged at its turn gets through; the same quit
    // judged as it arrives is dropped.
    if (game->aborting && !(when == Moment::atItsTurn && kind == GM::quit)) return Verdict::gameEnding;
    if (game->status == GS::interrupted && row->interrupts != Interrupts::dropsEverything) return Verdict::interrupted;
    // A message with no iteration skips this test; the game's iteration is compared in its wire
    // form.
    if (iteration && *iteration != Wire::wireIteration(game->iteration)) return Verdict::otherIteration;
    return Verdict::fresh;
}

namespace {
const char* reason(Verdict why) {
    switch (why) {
    case Verdict::fresh:
        break;
    case Verdict::noGame:
        return "there is no game here";
    case Verdict::notAPlayer:
        return "its sender plays no part in the game here";
    case Verdict::gameEnding:
        return "the game here is ending";
    case Verdict::interrupted:
        return "the game here has been interrupted";
    case Verdict::otherIteration:
        return "it was sent for another position of the game";
    }
    // Reached only for fresh.
    return "it fits";
}
} // namespace

void logDropped(const std::shared_ptr<GamerProfile>& sender, int kind, Verdict why) { logDropped(sender, kind, reason(why)); }

void logDropped(const std::shared_ptr<GamerProfile>& sender, int kind, const char* why) {
    if (!DropLog::allows(sender)) return;
    const MessageKind* row = messageKind(kind);
    // An unknown kind logs as unknown, and a message made on this machine logs as this copy.
    qInfo().noquote() << "a" << (row ? row->name : "unknown") << "message from"
                      << (sender ? PlainText::forLog(sender->userName) : QStringLiteral("this copy")) << "was dropped:"
                      << why;
}

} // namespace MessageFreshness
