/*
 * Shows a received chat body in its sender's message window, creating that window when the sender
 * has none; a missing sender throws ReadError before anything is decoded.
 */
#include "net/GamerMessageDispatch.h"

#include "core/BrimholtError.h"
#include "game/ChatText.h"
#include "game/GamerProfile.h"
#include "net/messageWindow.h"

namespace GamerMessageDispatch {

void chat(const std::shared_ptr<GamerProfile>& sender, const QByteArray& body) {
    if (!sender) throw ReadError("a chat message from no one");
    const QString text = ChatText::decode(body);
    if (!sender->msgWin) new messageWindow(sender);
    if (auto* window = dynamic_cast<messageWindow*>(sender->msgWin)) window->showMessage(text);
}

} // namespace GamerMessageDispatch
