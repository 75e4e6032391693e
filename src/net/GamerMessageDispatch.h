#pragma once
// Applies a received game message: one case for each kind, after the
// transport has checked the envelope, the sender and the game.
#include <QByteArray>
#include <memory>

class GamerProfile;

namespace GamerMessageDispatch {

void dispatchGamerMsg(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body);

} // namespace GamerMessageDispatch
