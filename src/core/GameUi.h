#pragma once
// How the model reaches the windows.
//
// The rules and the game state never include a widget header. Where they must
// show something (redraw the map, show an alert, announce a victory), they
// call this interface. The window side subclasses it and registers its object
// at start-up; the model's tests keep the default, which does
// nothing, so the model runs with no window at all.
//
// Methods keep the names the windows give them; each default is the quiet
// answer a headless run needs.
#include "core/StandardGlobals.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <memory>

class AirUnit;
class AntiAircraft;
class GamePiece;
class GamerProfile;
class MapZone;
class NiceMemoryBlock;
class SpecialAttack;
class Submarine;
class Unit;

class GameUi {
public:
    virtual ~GameUi() = default;

    // A plain notice to the player (the program's own alert).
    virtual void notify(const QString& message) { (void)message; }

    // --- The program's alerts.
    // gameAlert.notify: a modal alert with an explanation and an icon
    // (-1 the logo, 0 to 4 a power's national symbol).
    virtual void gameAlertNotify(const QString& message, const QString& explanation, int icon) {}
    // gameAlert.confirm: OK and Cancel; true for OK. Headless: Cancel.
    virtual bool gameAlertConfirm(const QString& message, const QString& explanation) { return false; }
    // gameAlert.askToSave: Save, Don't Save and, for the standard question
    // (an empty message), Cancel; answers a DlgButton. Headless: Don't Save.
    virtual int gameAlertAskToSave(const QString& message, const QString& explanation) { return 1; }
    // Asks the application to quit once the current event is done.
    virtual void quitApplication() {}
    // EventMgmtTimer.notify: an alert queued until no game message waits.
    virtual void eventManagerNotify(const QString& message, const QString& explanation, int icon) {}
    // gameAlert.announceLostFighter: centres the map on the fighter, paints it
    // red and shows the alert beside it until it is dismissed.
    virtual void gameAlertAnnounceLostFighter(const QString& message, const QString& explanation, Unit& fighter) {}

    // --- The platform's file dialogs, filtered to saved games.
    // The save dialog with a suggested file name: the chosen path, or empty
    // when cancelled.
    virtual QString chooseFileToSave(const QString& suggestedName) { return QString(); }
    // The open dialog, starting in a folder (empty: the platform's default):
    // the chosen path, or empty when cancelled.
    virtual QString chooseFileToOpen(const QString& startFolder) { return QString(); }

    // --- Leaving a game.
    // mainMenu: the start window, in front again after a local game.
    virtual void showMainMenu() {}
    // networkWindow.clearSetupDisplay: the lobby in front with an empty
    // set-up, after a network game or a set-up that ended.
    virtual void networkWindowClearSetupDisplay() {}

    // --- Network play.
    // networkWindow.sendToGamer: one game message to one user. True when it
    // was delivered: acknowledged, for a kind that is; written, for the
    // others. Headless: nothing is sent.
    virtual bool sendToGamer(const std::shared_ptr<GamerProfile>& recipient, int kind, const QByteArray& body) {
        return false;
    }
    // One game message to each of the users, in the order given. The link
    // writes it to all of them before it awaits any acknowledgement, so that
    // one recipient's answer never overtakes the message at another. True
    // when every one has it. Here: sendToGamer to each in turn.
    virtual bool sendToGamers(const QVector<std::shared_ptr<GamerProfile>>& recipients, int kind, const QByteArray& body) {
        bool all = true;
        for (const auto& recipient : recipients)
            if (!sendToGamer(recipient, kind, body)) all = false;
        return all;
    }
    // The program's alert was dismissed on another player's machine.
    virtual void alertDismissedByPeer() {}
    // A chat message received: shown in the sender's chat window, opened for
    // it when there is none.
    virtual void chatReceived(const std::shared_ptr<GamerProfile>& sender, const QString& text) {}

    // --- The set-up of a network game (GameSetup); the lobby shows it.
    // A game in set-up is here now, hosted or joined, or took a player on
    // the host: the set-up grid shows it and the lobby's buttons follow.
    virtual void setupOpened() {}
    // The players or the powers they hold changed: the grid shows them, and
    // "Launch Game" follows whether the game can be launched.
    virtual void setupChanged() {}
    // The host renamed the game: its title as the other players see it.
    virtual void setupTitleChanged(const QString& title) {}
    // The host announced the launch (a player's set-up is locked) or called
    // it off (unlocked).
    virtual void setupLocked(bool locked) {}
    // The game set up is launched here (the lobby hides) or could not start
    // after all (the lobby is back).
    virtual void lobbyShown(bool shown) {}
    // networkWindow.updateGameStatus: the games server hears again whether
    // the hosted game can take a player, and under which title.
    virtual void announceGameStatus() {}
    // The players of the network game here may have changed: one joined or
    // left its set-up, it was launched or ended (GameInstance::setStatus).
    // The games server hears who plays here (GameInstance::namedPlayers), when
    // that changed: at once when asked (a host names a joiner before its
    // welcome goes), else once the program is back in its event loop.
    virtual void gamePlayersChanged(bool atOnce) {}
    // The link to the games server is taken as broken: another copy named a
    // user the server has not listed here.
    virtual void connectionLost() {}
    // Opens the chat window with a user who has none.
    virtual void openMessageWindow(const std::shared_ptr<GamerProfile>& partner) {}
    // The input blocker is the front window (dice roll, pieces move).
    virtual bool inputBlockerInFront() { return false; }
    // Hides the front window; a hidden modal dialog ends its wait as if closed.
    virtual void hideFrontWindow() {}

    // --- The main game window.
    // Opens the window; once open it shows the game (displayGame).
    virtual void openMapWindow() {}
    // Shows BrimholtGlobals::game: redraws, presses the current phase button
    // and sets the game's status to in progress.
    virtual void displayGame(bool keepView) {}
    virtual void closeMapWindow() {}
    // Closes every floating window but the chat windows; closing the battle
    // board ends the battle on it.
    virtual void closeFloatingWindows() {}
    virtual void drawMap(bool redrawZones, bool reloadBaseMap) {}
    virtual void drawMiniMap() {}
    virtual void centerMapOn(const MapZone& zone) {}
    // Recomposes the map as drawMap(false, false) does and puts it on the
    // screen at once, the part in view composed first, ahead of the window's
    // other changes, which follow in the next frame: a new turn shows its
    // power's map first.
    virtual void showMapNow() { drawMap(false, false); }
    // Presses a phase button, which enters the phase.
    virtual void pressPhaseButton(int phase) {}
    // A phase button's press, here or on the acting machine, before the game
    // enters the phase: the button shows as current, the purchase panel and
    // the selection make ready. Then, once it is entered, the banner and the
    // buttons show it.
    virtual void phaseChanging(int phase) {}
    virtual void phaseEntered() {}
    // Another player's action of this kind has been applied to the game: the
    // windows repaint what it changed.
    virtual void gameMessageApplied(int kind) {}
    // Another player's purchased piece stands on the map.
    virtual void newUnitPlaced(const std::shared_ptr<GamePiece>& piece) {}
    virtual void hidePhaseButtons() {}
    // The label that reads "Game" above "Over".
    virtual void showGameOverField() {}
    // The cash box and the national production chart.
    virtual void refreshMoneyCanv() {}
    virtual void refreshProductionChart() {}
    // Lays out the strip of units bought this turn again.
    virtual void updateStagingArea() {}
    // A power has gained advances: the prices of the purchase panel and the
    // badges of the research window show them at once.
    virtual void advancesGained(int power) {}
    // Selects the unit, or deselects it when it is the selected one.
    virtual void toggleSelectedStatus(Unit& unit, bool redraw) {}
    // The menu item "Skip To Battle…": its text and the zone it goes to
    // (none: ask the player).
    virtual void setSkipToBattleText(const QString& text) {}
    virtual void setSkipToBattleTag(const std::shared_ptr<MapZone>& zone) {}

    // --- Moving pieces on the map.
    // mapWindow.seamOffset: how far the map's east edge sits below its west
    // edge where the map wraps, in pixels of the current scale.
    virtual int seamOffset() { return 0; }
    // mapWindow.mover: the unit being animated, painted over the map picture
    // at its rectangle (canvas coordinates during a leg); none clears it.
    virtual void setMover(const std::shared_ptr<Unit>& unit) {}
    // mapWindow.convertToCanvCoords: a point of the map picture on the canvas,
    // on the wrapped copy nearest to the view.
    virtual QPointF convertToCanvCoords(const QPointF& mapPoint) { return mapPoint; }
    // mapWindow.mapCanvas: repaints a rectangle of the canvas, background too.
    virtual void refreshMapCanvas(const QRect& rect) {}
    // mapWindow.adjustScrollage: scrolls to keep a moving unit and its target
    // in view; duringTick: only when the unit has left the canvas.
    virtual void adjustScrollage(Unit& unit, const QPointF& target, bool duringTick, bool keepStart) {}
    // Another player's move is about to start: the map follows the piece and
    // input waits until it has ended.
    virtual void receivedMoveStarting(Unit& unit, const QPointF& destination) {}
    // mapWindow.cleanupFromUnitMove: ends a move (deselects, re-layers,
    // redraws, closes the input blocker, marks the game changed).
    virtual void cleanupFromUnitMove(Unit& unit) {}
    // logWindow.checkButtons: a battle was added while the battle log is open.
    virtual void logWindowCheckButtons() {}

    // --- Planes and ships.
    // unitActionDlog: shows a special attack that has been set up and drives
    // its stages (next, then finish once it has closed). False when no
    // dialog shows it: the attack then runs through at once.
    virtual bool showSpecialAttack(const std::shared_ptr<SpecialAttack>& attack) { return false; }
    // Closes the dialog of an attack dropped with its game, finishing nothing.
    virtual void closeSpecialAttack() {}
    // Whether a movable modal dialog is in front, which a shot must not
    // cover; then EventMgmtTimer.prepForPotshot hides it and resumes the
    // plane's move (executeMove with no arguments) on the queue's next tick.
    virtual bool frontWindowIsMovableModal() { return false; }
    virtual void prepForPotshot(const std::shared_ptr<AirUnit>& plane) {}

    // --- The victory screen.
    virtual void announceVictory(int kind) {}

    // --- This machine's preferences.
    // How control of territories is shown (MapStyles); by colour by default.
    virtual int territoryControlDisplayPref() { return 0; }
    // Automatic stacking of land units (AutoStack). Without windows pieces
    // have no pictures to overlap, so a headless run never stacks.
    virtual int autoStackPref() { return 0; }
    // Pixels a moving piece advances per tick along its major axis: 2, 4 or 6.
    virtual int animationRate() { return 4; }
    // The face of the label font, for the count badges of stacks.
    virtual QString labelFontFamily() { return QStringLiteral("Liberation Sans"); }
    // The face of the content font ("Times"), for the zones' names on the map.
    virtual QString contentFontFamily() { return QStringLiteral("Liberation Serif"); }
};

namespace BrimholtGlobals {
// The registered window side, or the do-nothing default.
GameUi& ui();
// Registers the window side; nullptr puts the default back. Not owned.
void registerUi(GameUi* windows);
} // namespace BrimholtGlobals
