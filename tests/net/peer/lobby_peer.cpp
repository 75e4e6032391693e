// A further copy of the program for the network tests, in a process of its
// own, played by a robot:
//   lobby_peer NAME POWER DATAFOLDER [MAPSCALE]
// It logs in as NAME, joins the first game it sees listed, takes POWER (its
// log tells the wall clock's milliseconds of each click and of the welcome:
// "join pressed at MS", "in the set-up at MS", "power ticked at MS"; and
// "granted P to NAME at MS" each time another player's power P shows in
// the set-up), and follows the game from then on, showing the
// map at MAPSCALE (0 to 3); special attacks run straight through. The host
// steers it by chat:
//   "save PATH"  writes its copy of the game to PATH (beside it, then renamed);
//   "play"       takes one step a player of this copy would: answers the alert
//                in front if it has OK, else flies a stranded fighter offered
//                to it to an island next to it, else in a battle rolls its
//                defence, waives its submarines' withdrawal or chooses a
//                casualty;
//   "take P", "release P"  ticks or unticks its box of power P in the set-up,
//                as a player can only while the box is enabled;
//   "quit"       leaves the game as its player would, with Exit To Setup;
//   "next"       presses the next phase button of its power's turn (Combat
//                with no battle passed by), if its power is on turn;
//   "report PATH" writes what this copy shows that no saved game holds, a
//                line each: "alert=" the alert in front, if any; "alerts="
//                every alert shown so far, joined by " | "; "game=" the
//                game's status, or "none"; "map=" "open" or "closed";
//                "lobby=" "shown" or "hidden";
//                "mainMenu=" "enabled" or "disabled"; "phase=" the last
//                phase entered here, as "POWER.PHASE@MS", MS the wall
//                clock's milliseconds when the press was applied; with a
//                game, "rules=" the two optional rules and "powers=" who
//                holds each power.
// Any other chat is answered with "heard: " and the text. The robot acts only
// when told, so the host knows every copy has what it answers.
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
#include "game/Phases.h"
#include "game/SetupMessages.h"
#include "net/NetworkShell.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "mapwindow/mapWindow.h"
#include "support/LagProbe.h"
#include "pieces/Fighter.h"
#include "pieces/Unit.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardListbox.h"
#include "world/MapZone.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// Every alert this copy has shown, oldest first.
QStringList alertsShown;
// The last phase entered here and when (see "phase=" above).
QByteArray lastPhase;

// The part of a battle that falls to this copy's side, one step.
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

// A stranded fighter of this copy's, offered by the player on turn, lands on
// the first island next to it that will take it. False when none is offered.
bool landOfferedFighter(GameInstance& g) {
    mapWindow* map = mapWindow::existing();
    const auto fighter = map ? std::dynamic_pointer_cast<Fighter>(map->view.selectedUnit) : nullptr;
    if (!fighter || !g.strandedFighterZone || fighter->zone.lock() != g.strandedFighterZone ||
        !g.locallyControlled(fighter->owner))
        return false;
    for (const auto& island : g.strandedFighterZone->adjacentZones())
        if (fighter->canEmergencyLandIn(island)) {
            map->centerMapOn(*island);
            const QPointF at = map->convertToCanvCoords(island->basePoint[BrimholtGlobals::mapSize]);
            map->updateMovePath(at);
            map->prepUnitMove(fighter, at);
            qInfo("landed fighter %d in zone %d", fighter->ID, island->ID);
            return true;
        }
    return false;
}

void play() {
    if (gameAlert* alert = gameAlert::current(); alert && alert->okButton->isVisible()) {
        qInfo("answered: %s", qPrintable(alert->messageField->text()));
        alertsShown << alert->messageField->text();
        alert->okButton->press();
        return;
    }
    const auto& g = BrimholtGlobals::game;
    if (!g || g->status != GS::inProgress || Unit::moveUnderWay() || landOfferedFighter(*g)) return;
    if (Battle* battle = Battle::current()) playBattle(*battle);
}

// This copy's box of the power in the set-up, ticked or unticked as the
// player clicks it: only while it is enabled.
void choosePower(int power, bool take) {
    const auto& g = BrimholtGlobals::game;
    networkWindow* lobby = networkWindow::instance();
    const int row = g ? int(g->players.indexOf(NetworkingGlobals::user)) : -1;
    if (row < 0 || power < 0 || power >= Powers::playable || row * 5 + power >= lobby->countryBox.size()) return;
    StandardCheckbox* box = lobby->countryBox[row * 5 + power];
    if (box->isEnabled() && box->isChecked() != take) box->setChecked(take);
}

QByteArray report() {
    const gameAlert* alert = gameAlert::current();
    QByteArray out = "alert=" + (alert ? alert->messageField->text().toUtf8() : QByteArray()) + '\n';
    out += "alerts=" + alertsShown.join(QStringLiteral(" | ")).toUtf8() + '\n';
    const auto& g = BrimholtGlobals::game;
    out += "game=" + (g ? QByteArray::number(g->status) : QByteArray("none")) + '\n';
    const networkWindow* lobby = networkWindow::existing();
    out += QByteArray("map=") + (mapWindow::existing() ? "open" : "closed") + '\n';
    out += QByteArray("lobby=") + (lobby && lobby->isVisible() ? "shown" : "hidden") + '\n';
    out += QByteArray("mainMenu=") + (lobby && lobby->backButton->isEnabled() ? "enabled" : "disabled") + '\n';
    out += "phase=" + lastPhase + '\n';
    if (g) {
        out += "rules=" + SetupMessages::encodeOptionalRules({g->dontLimitComplexes, g->noEconVictory}) + "\npowers=";
        for (int p = 0; p < Powers::playable; ++p) {
            if (p > 0) out += ',';
            if (const auto holder = g->controllerOf(p)) out += holder->userName.toUtf8();
        }
        out += '\n';
    }
    return out;
}

class PeerUi : public WindowUi {
public:
    void chatReceived(const std::shared_ptr<GamerProfile>& sender, const QString& text) override {
        const QByteArray body = text.toUtf8();
        if (body.startsWith("save ")) {
            const QString path = QString::fromUtf8(body.mid(5));
            if (BrimholtGlobals::game) GameFiles::writeWhole(path, BrimholtGlobals::game->savedGameBytes());
            return;
        }
        if (body == "play") {
            play();
            return;
        }
        if (body.startsWith("take ") || body.startsWith("release ")) {
            choosePower(body.mid(body.indexOf(' ') + 1).toInt(), body.startsWith("take "));
            return;
        }
        if (body.startsWith("report ")) {
            GameFiles::writeWhole(QString::fromUtf8(body.mid(7)), report());
            return;
        }
        if (body == "next") {
            // Pressed from the event loop, as the player's click would be.
            QTimer::singleShot(0, [] {
                const auto& g = BrimholtGlobals::game;
                if (!g || g->status != GS::inProgress || !g->turnIsLocal()) return;
                int next = g->turnPhase + 1;
                if (g->phaseButtonIgnored(next)) ++next;
                Phases::press(*g, next);
            });
            return;
        }
        if (body == "quit") {
            // Left from the event loop, as the player's click would be, not
            // from inside the message that asked.
            QTimer::singleShot(0, [] {
                if (mapWindow* map = mapWindow::existing()) map->menuAction(QStringLiteral("FileExit"), 0);
            });
            return;
        }
        WindowUi::chatReceived(sender, text);
        // Chat is answered, so the sender sees it arrived.
        if (!body.startsWith("heard: ")) ServerLink::instance().sendToGamer(sender, GM::chat, "heard: " + body);
    }
    void phaseChanging(int phase) override {
        if (const auto& g = BrimholtGlobals::game)
            lastPhase = QByteArray::number(g->whoseTurn) + '.' + QByteArray::number(phase) + '@' +
                        QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        WindowUi::phaseChanging(phase);
    }
    void setupChanged() override {
        if (const auto& g = BrimholtGlobals::game; g && g->status == GS::notStarted)
            for (int p = 0; p < Powers::playable; ++p) {
                const auto holder = g->controllerOf(p);
                const QString name = holder ? holder->userName : QString();
                if (holder && holder != NetworkingGlobals::user && name != heldBy[p])
                    qInfo("granted %d to %s at %lld", p, qPrintable(name), static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                heldBy[p] = name;
            }
        WindowUi::setupChanged();
    }
    // Special attacks run straight through: no one presses OK in their dialog.
    bool showSpecialAttack(const std::shared_ptr<SpecialAttack>&) override { return false; }
    // No one reads notices here.
    void gameAlertNotify(const QString& message, const QString&, int) override {
        qInfo("alert: %s", qPrintable(message));
        alertsShown << message;
    }

private:
    QString heldBy[Powers::playable];
};

} // namespace

#include <execinfo.h>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
void crashed(int sig) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    write(2, "CRASHED\n", 8);
    backtrace_symbols_fd(frames, n, 2);
    _exit(128 + sig);
}

int main(int argc, char** argv) {
    // Ends with the test that started it, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    static char altStack[1 << 16];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_handler = crashed;
    sa.sa_flags = SA_ONSTACK;
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGABRT, &sa, nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 5) return 2;
    const QString name = args[1];
    startLagProbe(qPrintable(name));
    const int power = args[2].toInt();
    BrimholtGlobals::setApplicationDataFolder(args[3]);
    BrimholtGlobals::setResourcesFolder(QStringLiteral(BRIMHOLT_SOURCE_DIR "/resources"));
    // The scale the player chose: the game's window opens at it.
    if (args.size() == 5) app.defaultMapSize = std::clamp(args[4].toInt(), 0, 3);
    BrimholtGlobals::mapSize = int(app.defaultMapSize);
    PeerUi windows;
    BrimholtGlobals::registerUi(&windows);
    NetworkShell::install();
    if (!BrimholtGlobals::initializeAppGlobals()) return 3;
    NetworkingGlobals::user = std::make_shared<GamerProfile>();
    NetworkingGlobals::user->appID = 2;
    NetworkingGlobals::user->userName = name;
    networkWindow* lobby = networkWindow::instance();
    lobby->connect();
    bool asked = false, took = false, hadGame = false;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        const auto& g = BrimholtGlobals::game;
        if (g && !hadGame) qInfo("in the set-up at %lld", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        // The game has ended here: the next one is joined afresh.
        if (g) hadGame = true;
        else if (hadGame) hadGame = asked = took = false;
        if (!g && !asked && lobby->gameList->rowCount() > 0) {
            lobby->gameList->setListIndex(0);
            lobby->gameList_Change();
            if (lobby->joinButton->isEnabled()) {
                asked = true;
                qInfo("join pressed at %lld", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                lobby->joinButton->press();
            }
        }
        if (g && !took && g->status == GS::notStarted) {
            const int row = int(g->players.indexOf(NetworkingGlobals::user));
            if (row >= 0 && row * 5 + power < lobby->countryBox.size()) {
                took = true;
                qInfo("power ticked at %lld", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                lobby->countryBox[row * 5 + power]->setChecked(true);
            }
        }
    });
    step.start(50);
    // Each time this copy's event loop was held a second or more (a window
    // drawn, a busy machine), a line in its log, which a failed test shows:
    // while held, this copy answers nothing.
    QElapsedTimer beat;
    beat.start();
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] {
        if (beat.elapsed() >= 1000) qInfo("held for %lld ms", static_cast<long long>(beat.elapsed()));
        beat.restart();
    });
    heart.start(100);
    return app.exec();
}
