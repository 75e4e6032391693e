// A second copy of the program for the network tests, in a process of its
// own and with no one at its controls:
//   lobby_peer NAME POWER DATAFOLDER
// It logs in as NAME, joins the first game it sees listed, takes POWER, and
// follows the game from then on. A chat message "save PATH" from the host
// writes its copy of the game to PATH (written beside it, then renamed).
#include "app/App.h"
#include "app/WindowUi.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "game/GameGlobals.h"
#include "game/GameFiles.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "net/NetworkShell.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardListbox.h"

#include <QDir>
#include <QTimer>

namespace {

class PeerUi : public WindowUi {
public:
    void applyLobbyMessage(const std::shared_ptr<GamerProfile>& sender, int kind, const QByteArray& body) override {
        if (kind == GM::chat && body.startsWith("save ")) {
            const QString path = QString::fromUtf8(body.mid(5));
            if (BrimholtGlobals::game) GameFiles::writeWhole(path, BrimholtGlobals::game->savedGameBytes());
            return;
        }
        WindowUi::applyLobbyMessage(sender, kind, body);
    }
    // No one answers questions here.
    void gameAlertNotify(const QString& message, const QString&, int) override { qInfo("alert: %s", qPrintable(message)); }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) return 2;
    const QString name = args[1];
    const int power = args[2].toInt();
    BrimholtGlobals::setApplicationDataFolder(args[3]);
    BrimholtGlobals::setResourcesFolder(QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources"));
    PeerUi windows;
    BrimholtGlobals::registerUi(&windows);
    NetworkShell::install();
    if (!BrimholtGlobals::initializeAppGlobals()) return 3;
    NetworkingGlobals::user = std::make_shared<GamerProfile>();
    NetworkingGlobals::user->appID = 2;
    NetworkingGlobals::user->userName = name;
    networkWindow* lobby = networkWindow::instance();
    lobby->connect();
    bool asked = false, took = false;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        const auto& g = BrimholtGlobals::game;
        if (!g && !asked && lobby->gameList->rowCount() > 0) {
            lobby->gameList->setListIndex(0);
            lobby->gameList_Change();
            if (lobby->joinButton->isEnabled()) {
                asked = true;
                lobby->joinButton->press();
            }
        }
        if (g && !took && g->status == GS::notStarted) {
            const int row = int(g->players.indexOf(NetworkingGlobals::user));
            if (row >= 0 && row * 5 + power < lobby->countryBox.size()) {
                took = true;
                lobby->countryBox[row * 5 + power]->setChecked(true);
            }
        }
    });
    step.start(50);
    return app.exec();
}
