#include "net/GamerMessageDispatch.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/ChatText.h"
#include "game/GamerProfile.h"
#include "net/messageWindow.h"

#include <QDebug>

namespace GamerMessageDispatch {

namespace {

void chat(const std::shared_ptr<GamerProfile>& sender, const QByteArray& body) {
    if (!sender) return;
    const QString text = ChatText::decode(body);
    if (!sender->msgWin) new messageWindow(sender);
    if (auto* window = dynamic_cast<messageWindow*>(sender->msgWin)) window->showMessage(text);
}

} // namespace

void dispatchGamerMsg(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body) {
    try {
        switch (kind) {
        case GM::chat:
            chat(sender, body);
            return;
        default:
            return;
        }
    } catch (const ReadError& e) {
        qWarning().noquote() << "a" << messageKind(kind)->name << "message was refused:" << e.what();
    }
}

} // namespace GamerMessageDispatch
