#pragma once
// The window side of the model's interface: alerts go to gameAlert, a quit
// to the application, preferences come from the application object.
#include "core/GameUi.h"

class WindowUi : public GameUi {
public:
    void notify(const QString& message) override;
    void gameAlertNotify(const QString& message, const QString& explanation, int icon) override;
    void eventManagerNotify(const QString& message, const QString& explanation, int icon) override;
    bool gameAlertConfirm(const QString& message, const QString& explanation) override;
    int gameAlertAskToSave(const QString& message, const QString& explanation) override;
    void quitApplication() override;
    void gameAlertAnnounceLostFighter(const QString& message, const QString& explanation, Unit& fighter) override;
    // The file dialogs open in the folder last used for that kind of file.
    QString chooseFileToSave(const QString& suggestedName) override;
    QString chooseFileToOpen(const QString& startFolder) override;
    enum class FileKind { savedGame = 0, autoSave = 1 };
    // Where a dialog for this kind opens: the folder last used, while it
    // exists, else the fallback (else the home folder).
    static QString dialogFolder(FileKind kind, const QString& fallback);
    static void rememberFolder(FileKind kind, const QString& chosenFile);
    void showMainMenu() override;
    int territoryControlDisplayPref() override;
    int autoStackPref() override;
    int animationRate() override;
    void announceVictory(int kind) override;
    QString contentFontFamily() override;

    // The main game window (src/mapwindow); each does nothing while no
    // window is open, except openMapWindow, which opens one.
    void openMapWindow() override;
    void displayGame(bool keepView) override;
    void closeMapWindow() override;
    // Every floating window but the chat windows.
    void closeFloatingWindows() override;
    void drawMap(bool redrawZones, bool reloadBaseMap) override;
    void drawMiniMap() override;
    void centerMapOn(const MapZone& zone) override;
    void showMapNow() override;
    void pressPhaseButton(int phase) override;
    void phaseChanging(int phase) override;
    void phaseEntered() override;
    void gameMessageApplied(int kind) override;
    void newUnitPlaced(const std::shared_ptr<GamePiece>& piece) override;
    void receivedMoveStarting(Unit& unit, const QPointF& destination) override;
    void hidePhaseButtons() override;
    void showGameOverField() override;
    void updateStagingArea() override;
    // The purchase panel's prices and buy buttons, and the research window's badges.
    void advancesGained(int power) override;
    void refreshMoneyCanv() override;
    void refreshProductionChart() override;
    void toggleSelectedStatus(Unit& unit, bool redraw) override;
    void setSkipToBattleText(const QString& text) override;
    void setSkipToBattleTag(const std::shared_ptr<MapZone>& zone) override;
    int seamOffset() override;
    void setMover(const std::shared_ptr<Unit>& unit) override;
    QPointF convertToCanvCoords(const QPointF& mapPoint) override;
    void refreshMapCanvas(const QRect& rect) override;
    void adjustScrollage(Unit& unit, const QPointF& target, bool duringTick, bool keepStart) override;
    void cleanupFromUnitMove(Unit& unit) override;
    // The special-attacks dialog (src/attacks).
    bool showSpecialAttack(const std::shared_ptr<SpecialAttack>& attack) override;
    void closeSpecialAttack() override;

    // The event queue and the network side (src/net).
    bool frontWindowIsMovableModal() override;
    void prepForPotshot(const std::shared_ptr<AirUnit>& plane) override;
    bool inputBlockerInFront() override;
    void hideFrontWindow() override;
    bool sendToGamer(const std::shared_ptr<GamerProfile>& recipient, int kind, const QByteArray& body) override;
    bool sendToGamers(const QVector<std::shared_ptr<GamerProfile>>& recipients, int kind, const QByteArray& body) override;
    void alertDismissedByPeer() override;
    // Chat reaches the chat windows with or without the lobby.
    void chatReceived(const std::shared_ptr<GamerProfile>& sender, const QString& text) override;
    void openMessageWindow(const std::shared_ptr<GamerProfile>& partner) override;
    // The set-up, shown by the lobby while it is open; the games server hears
    // of the hosted game and of a broken link through the link itself.
    void setupOpened() override;
    void setupChanged() override;
    void setupTitleChanged(const QString& title) override;
    void setupLocked(bool locked) override;
    void lobbyShown(bool shown) override;
    void networkWindowClearSetupDisplay() override;
    void announceGameStatus() override;
    void gamePlayersChanged(bool atOnce) override;
    void connectionLost() override;
    // A battle was added while the battle log shows: its buttons follow.
    void logWindowCheckButtons() override;
};
