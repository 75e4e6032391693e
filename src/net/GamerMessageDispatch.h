#pragma once
// A chat message received: shown in the sender's chat window, opened for it
// when there is none. A body that is no chat text throws ReadError.
#include <QByteArray>
#include <memory>

class GamerProfile;

namespace GamerMessageDispatch {

void chat(const std::shared_ptr<GamerProfile>& sender, const QByteArray& body);

} // namespace GamerMessageDispatch
