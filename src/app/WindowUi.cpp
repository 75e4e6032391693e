/*
 * Answers the game's requests to its windows, being the interface that start-up registers with the
 * globals. Alerts go to gameAlert, saved-game file choices to Qt file dialogs, map and phase work
 * to the map window, setup and chat to the lobby and message windows, and sends to the server
 * link. Nearly every map-window request first asks for the existing map window and does nothing,
 * or returns a neutral value, while there is none. The only state kept here is the folder last
 * used for each kind of file, shared by the save and open dialogs for the rest of the run.
 */
#include "app/WindowUi.h"

#include "core/PictureResources.h"
#include "core/Pictures.h"

#include "battlewindows/BattleWindows.h"
#include "battlewindows/battleBoard.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/cheapTrickWindow.h"
#include "app/gameAlert.h"
#include "attacks/unitActionDlog.h"
#include "core/BrimholtGlobals.h"
#include "core/FileTypes.h"
#include "core/GameMessages.h"
#include "game/EventMgmtTimer.h"
#include "game/MessageSender.h"
#include "game/NetworkingGlobals.h"
#include "frontend/mainMenu.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "research/weapDevWindow.h"
#include "screens/victoryWindow.h"
#include "game/GamerProfile.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "net/messageWindow.h"
#include "pieces/Fighter.h"
#include "pieces/Unit.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "world/MapZone.h"

#include <QAction>
#include "widgets/FontChanger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QScreen>
#include <QTimer>

void WindowUi::notify(const QString& message) { gameAlert::notify(message, QString(), -1); }

void WindowUi::gameAlertNotify(const QString& message, const QString& explanation, int icon) {
    gameAlert::notify(message, explanation, icon);
}

// Without an event manager the alert is shown at once instead of being queued.
void WindowUi::eventManagerNotify(const QString& message, const QString& explanation, int icon) {
    // Alerts from background paths (a failed automatic save, a breakthrough)
    // wait in the event queue until nothing stands in their way.
    if (NetworkingGlobals::eventManager) NetworkingGlobals::eventManager->notify(message, explanation, icon);
    else gameAlert::notify(message, explanation, icon);
}

bool WindowUi::gameAlertConfirm(const QString& message, const QString& explanation) {
    return gameAlert::confirm(message, explanation);
}

int WindowUi::gameAlertAskToSave(const QString& message, const QString& explanation) {
    return gameAlert::askToSave(message, explanation);
}

// The alert is placed on the screen's centre unless a map window exists; then the map is first
// centred on the fighter, so the point computed below is on screen.
void WindowUi::gameAlertAnnounceLostFighter(const QString& message, const QString& explanation, Unit& fighter) {
    QPointF onScreen = QGuiApplication::primaryScreen()->geometry().center();
    if (mapWindow* w = mapWindow::existing()) {
        w->centerMapOn(fighter);
        if (auto* plane = dynamic_cast<Fighter*>(&fighter)) plane->turnRed();
        // The fighter's centre on the screen.
        onScreen = w->convertToCanvCoords(fighter.area.midPoint()) + QPointF(w->pos() + w->mapCanvas->pos());
    }
    // The screen point is the canvas point plus the window's position plus the canvas's place in
    // it: a fighter drawn at canvas (100, 50), window at (200, 100) and canvas at (10, 40) gives
    // (310, 190).
    gameAlert::announceLostFighterAt(message, explanation, fighter.owner, onScreen);
}

namespace {

// extension carries its leading dot, which chooseFileToSave strips with mid(1) for the default
// suffix, so "(*" plus it makes a pattern such as "(*.ext)".
QString savedGameFilter() {
    return QStringLiteral("Brimholt saved games (*") + FileTypes::SavedGameFile().extension + QLatin1Char(')');
}

// The folder last used for each kind of file, for this run.
QString lastFolder[2];

// Wide enough for the automatic saves' long names to be told apart, and no
// wider than the screen.
void sizeForLongNames(QFileDialog& dialog) {
    // Without a primary screen the room is taken as 1024 by 768; the dialog is at most 900 by 560.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    dialog.resize(std::min(900, room.width()), std::min(560, room.height()));
    // The detail view gives the file list its columns; when no tree view is found the column step
    // is skipped and the dialog keeps its own sizing.
    dialog.setViewMode(QFileDialog::Detail);
    // The names column takes the width of the longest name, rather than
    // cutting the middle out of names that differ only there.
    if (auto* list = dialog.findChild<QTreeView*>())
        list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

} // namespace

// Falls back when nothing was remembered this run or that folder has since gone, and to the home
// folder when the caller gave no fallback either.
QString WindowUi::dialogFolder(FileKind kind, const QString& fallback) {
    const QString& last = lastFolder[int(kind)];
    if (!last.isEmpty() && QDir(last).exists()) return last;
    return fallback.isEmpty() ? QDir::homePath() : fallback;
}

// A cancelled dialog passes an empty name and leaves the remembered folder as it was.
void WindowUi::rememberFolder(FileKind kind, const QString& chosenFile) {
    if (!chosenFile.isEmpty()) lastFolder[int(kind)] = QFileInfo(chosenFile).absolutePath();
}

// Loops until it has a path that ends in the saved-game extension and may be written; each pass
// that is refused reopens the dialog at the refused name.
QString WindowUi::chooseFileToSave(const QString& suggestedName) {
    const QString extension = FileTypes::SavedGameFile().extension;
    QString start = QDir(dialogFolder(FileKind::savedGame, QDir::homePath())).filePath(suggestedName);
    for (;;) {
        QFileDialog dialog(nullptr, QStringLiteral("Save Game"), start, savedGameFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without the extension gets it in the dialog, so the
        // dialog asks about replacing the file that is really written.
        dialog.setDefaultSuffix(extension.mid(1));
        // Cancelling, or accepting with nothing chosen, returns an empty string, which callers
        // take as no save.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        QString path = dialog.selectedFiles().first();
        // The folder is remembered even when the replacement asked below is refused.
        rememberFolder(FileKind::savedGame, path);
        if (FileTypes::SavedGameFile().matches(path)) return path;
        // A name with another extension ("War.v2") is kept whole and given
        // ours; the dialog asked about a file that is not the one written.
        path += extension;
        // The question is asked only when the name with the extension added already exists;
        // refusing it starts the next pass at that name, e.g. "War.v2" becomes "War.v2" plus the
        // extension.
        if (!QFileInfo::exists(path) ||
            gameAlert::confirm(QStringLiteral("\"") + QFileInfo(path).fileName() +
                                   QStringLiteral("\" already exists.  Do you want to replace it?"),
                               QStringLiteral("Replacing it overwrites the game it holds.")))
            return path;
        start = path;
    }
}

// Unlike the save dialog, this one runs once, accepts only an existing file and returns an empty
// string on cancel.
QString WindowUi::chooseFileToOpen(const QString& startFolder) {
    // The automatic saves are asked for with their own folder; every other
    // open starts where the last saved game was opened or saved.
    const bool autoSaves = !startFolder.isEmpty() && startFolder == BrimholtGlobals::autoSaveFolder();
    // The two kinds keep separate remembered folders, so browsing the automatic saves does not
    // move where ordinary saved games are looked for.
    const FileKind kind = autoSaves ? FileKind::autoSave : FileKind::savedGame;
    QFileDialog dialog(nullptr, QStringLiteral("Load Saved Game"), dialogFolder(kind, startFolder),
                       savedGameFilter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Only the open dialog is widened; the save dialog keeps Qt's size.
    sizeForLongNames(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString path = dialog.selectedFiles().first();
    rememberFolder(kind, path);
    return path;
}

// Going through the window list puts the main menu at the front of its level and activates it, not
// just shows it.
void WindowUi::showMainMenu() { WindowList::instance().show(mainMenu::instance()); }

void WindowUi::quitApplication() {
    // After the current event, also when asked before the event loop runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// The preferences are enums on the application object, passed on as plain ints.
int WindowUi::territoryControlDisplayPref() { return static_cast<int>(App::instance()->territoryControlDisplayPref); }

int WindowUi::autoStackPref() { return static_cast<int>(App::instance()->autoStackPref); }

void WindowUi::announceVictory(int kind) { victoryWindow::instance()->announceVictory(kind); }

int WindowUi::animationRate() { return static_cast<int>(App::instance()->animationRate); }

QString WindowUi::contentFontFamily() { return AppFonts::familyFor(AppFonts::contentFont); }

void WindowUi::openMapWindow() {
    // Start-up checked the picture files and left them decoding; one that
    // would not decode is told before play, and the program ends.
    if (const QString damaged = PictureResources::firstUndecodable(); !damaged.isEmpty()) {
        BrimholtGlobals::showMissingResourcesAlert(damaged);
        return;
    }
    // Reached only when every picture decodes.
    mapWindow::instance();
}

void WindowUi::displayGame(bool keepView) {
    if (mapWindow* w = mapWindow::existing()) w->displayGame(keepView);
}

void WindowUi::closeMapWindow() { mapWindow::closeWindow(); }

// The floating windows are collected before any is closed: closing one can activate another and
// reorder the list that is being walked.
void WindowUi::closeFloatingWindows() {
    const WindowList& list = WindowList::instance();
    QList<QWidget*> floating;
    for (int i = 0; i < list.count(); ++i)
        // The input blocker and the chat windows outlive a game.
        if (QWidget* w = list.at(i); w && WindowList::kind(w) == WindowKind::floating &&
                                     !qobject_cast<cheapTrickWindow*>(w) &&
                                     w->objectName() != QLatin1String("messageWindow"))
            floating.append(w);
    // The windows closed are floating kinds other than the input blocker and the chat window named
    // "messageWindow".
    for (QWidget* w : floating) w->close();
    // The battle windows stand over the main window; they go with the game.
    battleBoard::closeGroup();
}

// This and the forwarders below do nothing while no map window exists.
void WindowUi::drawMap(bool redrawZones, bool reloadBaseMap) {
    if (mapWindow* w = mapWindow::existing()) w->drawMap(redrawZones, reloadBaseMap);
}

void WindowUi::drawMiniMap() {
    if (mapWindow* w = mapWindow::existing()) w->drawMiniMap();
}

void WindowUi::centerMapOn(const MapZone& zone) {
    if (mapWindow* w = mapWindow::existing()) w->centerMapOn(zone);
}

void WindowUi::showMapNow() {
    if (mapWindow* w = mapWindow::existing()) w->showMapNow();
}

// A phase with no button, or a negative one, is ignored rather than indexed.
void WindowUi::pressPhaseButton(int phase) {
    mapWindow* w = mapWindow::existing();
    if (w && phase >= 0 && phase < w->phaseButton.size()) w->phaseButton[phase]->press();
}

void WindowUi::phaseChanging(int phase) {
    if (mapWindow* w = mapWindow::existing()) w->phaseChanging(phase);
}

void WindowUi::phaseEntered() {
    if (mapWindow* w = mapWindow::existing()) w->phaseEntered();
}

void WindowUi::gameMessageApplied(int kind) {
    if (mapWindow* w = mapWindow::existing()) w->gameMessageApplied(kind);
}

void WindowUi::newUnitPlaced(const std::shared_ptr<GamePiece>& piece) {
    if (mapWindow* w = mapWindow::existing()) w->newUnitPlaced(piece);
}

void WindowUi::receivedMoveStarting(Unit& unit, const QPointF& destination) {
    if (mapWindow* w = mapWindow::existing()) w->receivedMoveStarting(unit, destination);
}

void WindowUi::hidePhaseButtons() {
    if (mapWindow* w = mapWindow::existing()) w->hidePhaseButtons();
}

void WindowUi::showGameOverField() {
    if (mapWindow* w = mapWindow::existing()) w->showGameOverField();
}

// The count of advances is not used; the money panel, buy buttons and research badges are
// refreshed whatever it is.
void WindowUi::advancesGained(int) {
    if (mapWindow* w = mapWindow::existing()) {
        w->moneySpendCanvas->update();
        w->setBuyButtonStatuses();
    }
    if (weapDevWindow* research = weapDevWindow::existing()) research->refreshBadges();
}

void WindowUi::updateStagingArea() {
    if (mapWindow* w = mapWindow::existing()) w->updateStagingArea();
}

void WindowUi::refreshMoneyCanv() {
    if (mapWindow* w = mapWindow::existing()) w->moneyCanv->update();
}

void WindowUi::refreshProductionChart() {
    if (mapWindow* w = mapWindow::existing()) w->productionChart->update();
}

// shared_from_this needs the unit to be owned by a shared_ptr already; the map window receives it
// as a shared Unit pointer.
void WindowUi::toggleSelectedStatus(Unit& unit, bool redraw) {
    if (mapWindow* w = mapWindow::existing())
        w->toggleSelectedStatus(std::static_pointer_cast<Unit>(unit.shared_from_this()), redraw);
}

// Changes the caption of the Skip To Battle entry in the one menu bar, which every window's bar
// shows.
void WindowUi::setSkipToBattleText(const QString& text) {
    if (QAction* item = MenuBar1::instance().item(QStringLiteral("SkipToBattle"))) item->setText(text);
}

// The entry's data holds the zone's ID for its handler, or is cleared when no zone is given.
void WindowUi::setSkipToBattleTag(const std::shared_ptr<MapZone>& zone) {
    if (QAction* item = MenuBar1::instance().item(QStringLiteral("SkipToBattle")))
        item->setData(zone ? QVariant(zone->ID) : QVariant());
}

// Without a map window the offset is 0.
int WindowUi::seamOffset() {
    mapWindow* w = mapWindow::existing();
    return w ? w->view.viewport.seamOffset : 0;
}

void WindowUi::setMover(const std::shared_ptr<Unit>& unit) {
    if (mapWindow* w = mapWindow::existing()) w->setMover(unit);
}

// Without a map window the map point is returned unchanged.
QPointF WindowUi::convertToCanvCoords(const QPointF& mapPoint) {
    mapWindow* w = mapWindow::existing();
    return w ? w->convertToCanvCoords(mapPoint) : mapPoint;
}

void WindowUi::refreshMapCanvas(const QRect& rect) {
    if (mapWindow* w = mapWindow::existing()) w->mapCanvas->update(rect);
}

void WindowUi::adjustScrollage(Unit& unit, const QPointF& target, bool duringTick, bool keepStart) {
    if (mapWindow* w = mapWindow::existing()) w->adjustScrollage(unit, target, duringTick, keepStart);
}

void WindowUi::cleanupFromUnitMove(Unit& unit) {
    if (mapWindow* w = mapWindow::existing()) w->cleanupFromUnitMove(unit);
}

// Always reports the attack as shown.
bool WindowUi::showSpecialAttack(const std::shared_ptr<SpecialAttack>& attack) {
    unitActionDlog::showAttack(attack);
    return true;
}

void WindowUi::closeSpecialAttack() { unitActionDlog::closeDropped(); }

// ---- The event queue and the network side.

bool WindowUi::frontWindowIsMovableModal() {
    QWidget* front = WindowList::instance().frontMost();
    return front && WindowList::kind(front) == WindowKind::movableModal;
}

void WindowUi::prepForPotshot(const std::shared_ptr<AirUnit>& plane) {
    if (EventMgmtTimer* queue = NetworkingGlobals::eventManager) queue->prepForPotshot(plane);
}

bool WindowUi::inputBlockerInFront() { return cheapTrickWindow::inFront(); }

void WindowUi::hideFrontWindow() {
    // A modal dialog hidden ends its wait as if it had been closed.
    if (QWidget* front = WindowList::instance().frontMost()) front->hide();
}

// Whether the message went is the server link's answer, passed straight back.
bool WindowUi::sendToGamer(const std::shared_ptr<GamerProfile>& recipient, int kind, const QByteArray& body) {
    return ServerLink::instance().sendToGamer(recipient, kind, body);
}

bool WindowUi::sendToGamers(const QVector<std::shared_ptr<GamerProfile>>& recipients, int kind, const QByteArray& body) {
    return ServerLink::instance().sendToGamers(recipients, kind, body);
}

void WindowUi::alertDismissedByPeer() { gameAlert::dismissedByPeer(); }

// Whether the sender is a stranger decides both how a new chat window is opened and which way the
// text is shown.
void WindowUi::chatReceived(const std::shared_ptr<GamerProfile>& sender, const QString& text) {
    const bool stranger = MessageSender::isStranger(sender, BrimholtGlobals::game.get());
    if (!sender->msgWin)
        new messageWindow(sender, stranger ? messageWindow::Opened::byStranger : messageWindow::Opened::byPartner);
    // The new window is found through the sender's msgWin; if that is not a messageWindow the text
    // is dropped.
    auto* window = dynamic_cast<messageWindow*>(sender->msgWin);
    if (!window) return;
    if (stranger) window->showStrangersMessage(text);
    else window->showMessage(text);
}

void WindowUi::setupOpened() {
    if (networkWindow* lobby = networkWindow::existing()) lobby->setupOpened();
}

void WindowUi::setupChanged() {
    if (networkWindow* lobby = networkWindow::existing()) lobby->setupChanged();
}

void WindowUi::setupTitleChanged(const QString& title) {
    if (networkWindow* lobby = networkWindow::existing()) lobby->gameField->setText(title);
}

void WindowUi::setupLocked(bool locked) {
    if (networkWindow* lobby = networkWindow::existing()) lobby->lockSetup(locked);
}

// With no lobby nothing happens; showing goes through the window list so the lobby comes to the
// front.
void WindowUi::lobbyShown(bool shown) {
    networkWindow* lobby = networkWindow::existing();
    if (!lobby) return;
    if (shown) WindowList::instance().show(lobby);
    else lobby->hide();
}

void WindowUi::networkWindowClearSetupDisplay() {
    if (networkWindow* lobby = networkWindow::existing()) lobby->clearSetupDisplay();
}

void WindowUi::announceGameStatus() { ServerLink::instance().updateGameStatus(); }

// atOnce sends the player list now; otherwise the link is only told that it changed.
void WindowUi::gamePlayersChanged(bool atOnce) {
    if (atOnce) ServerLink::instance().updateGamePlayers();
    else ServerLink::instance().gamePlayersChanged();
}

// A lost connection is handled as the link's own failure of that kind.
void WindowUi::connectionLost() { ServerLink::instance().handleConnectionFailure(ServerLink::lost); }

void WindowUi::openMessageWindow(const std::shared_ptr<GamerProfile>& partner) { new messageWindow(partner); }

void WindowUi::logWindowCheckButtons() { BattleWindows::checkButtons(); }
