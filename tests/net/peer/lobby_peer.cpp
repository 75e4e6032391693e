// A further copy of the program for the network tests, in a process of its
// own, played by a robot:
//   lobby_peer NAME POWER DATAFOLDER [MAPSCALE]
// It logs in as NAME, joins the first game it sees listed, takes POWER, and
// follows the game from then on, showing the map at MAPSCALE (0 to 3). In a
// battle it does what the side it plays must: it rolls its defence, chooses
// its casualties and waives its submarines' withdrawal; and it answers every
// alert that has an OK button. A chat message "save PATH" from the host
// writes its copy of the game to PATH (written beside it, then renamed).
#include "app/App.h"
#include "app/WindowUi.h"
#include "app/gameAlert.h"
#include "battle/Battle.h"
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
#include "pieces/Unit.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardListbox.h"

#include <QDir>
#include <QScopeGuard>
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
    // No one reads notices here.
    void gameAlertNotify(const QString& message, const QString&, int) override { qInfo("alert: %s", qPrintable(message)); }
};

// The part of a battle that falls to this copy's side, one step at a time.
void playBattle(Battle& battle) {
    if (battle.rolling()) return;
    if (battle.roll(CS::defenderFire)) return;
    if (battle.canWaiveSubWithdrawal()) {
        battle.waiveSubWithdrawal();
        return;
    }
    for (const auto& unit : battle.defenders)
        if (battle.canChooseCasualty(*unit)) {
            battle.chooseCasualty(unit);
            return;
        }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 5) return 2;
    const QString name = args[1];
    const int power = args[2].toInt();
    BrimholtGlobals::setApplicationDataFolder(args[3]);
    BrimholtGlobals::setResourcesFolder(QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources"));
    if (args.size() == 5) BrimholtGlobals::mapSize = std::clamp(args[4].toInt(), 0, 3);
    PeerUi windows;
    BrimholtGlobals::registerUi(&windows);
    NetworkShell::install();
    if (!BrimholtGlobals::initializeAppGlobals()) return 3;
    NetworkingGlobals::user = std::make_shared<GamerProfile>();
    NetworkingGlobals::user->appID = 2;
    NetworkingGlobals::user->userName = name;
    networkWindow* lobby = networkWindow::instance();
    lobby->connect();
    bool asked = false, took = false, hadGame = false, busy = false;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        // An alert is answered even while a step waits inside it.
        if (gameAlert* alert = gameAlert::current(); alert && alert->okButton->isVisible()) {
            qInfo("answered: %s", qPrintable(alert->messageField->text()));
            alert->okButton->press();
            return;
        }
        // A step never runs inside another (waiting for an acknowledgement).
        if (busy) return;
        busy = true;
        const auto done = qScopeGuard([&] { busy = false; });
        const auto& g = BrimholtGlobals::game;
        // The game has ended here: the next one is joined afresh.
        if (g) hadGame = true;
        else if (hadGame) hadGame = asked = took = false;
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
        if (g && g->status == GS::inProgress && !Unit::moveUnderWay())
            if (Battle* battle = Battle::current()) playBattle(*battle);
    });
    step.start(50);
    return app.exec();
}
