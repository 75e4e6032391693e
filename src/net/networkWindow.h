#pragma once
// The lobby: the one window through which the player takes part in network
// games. It shows the link to the games server, the games that can be
// joined and the users online, and the set-up of the game being formed (its
// title, one row per player with a box for each power, the optional rules and
// the launch). Its buttons call the set-up's operations (GameSetup), which
// apply the set-up's rules and report back through GameUi; the window only
// shows what they left. It stays, hidden, while a network game is played.
#include "app/MenuBar1.h"
#include "game/GamerProfile.h"

#include <QVector>
#include <QWidget>
#include <memory>

class CustomButton;
class DottedLabel;
class GameInstance;
class ServerLink;
class StandardCheckbox;
class StandardLabel;
class StandardListbox;
class StandardTextField;
class SunkenCanvas;

class networkWindow : public QWidget, public MenuHandler {
    Q_OBJECT
public:
    using Profile = std::shared_ptr<GamerProfile>;

    static networkWindow* instance();
    static networkWindow* existing();

    static constexpr int windowWidth = 715;
    static constexpr int windowHeight = 626;

    // --- Connecting (the link does the work; the window shows it).
    void connect();
    void connectButton_Action();

    // --- The lists.
    void updateLists();
    void gameList_Change();
    void playerList_Change();
    void messageButton_Action();

    // --- Hosting, joining and the set-up.
    void newButton_Action();
    void joinButton_Action();
    void exitButton_Action();
    void launchButton_Action();
    void optionalRulesButton_Action();
    void countryBox_Action(int index);
    void backButton_Action();
    // The title, which the host edits: Return or the field's focus loss
    // commits it.
    bool eGameField_KeyDown(const QString& key);
    void eGameField_LostFocus();
    void setButtonStatus();
    void updateSetupDisplay();
    void clearSetupDisplay();
    // Hosts a saved game the player picks (from the automatic saves when asked).
    void associateSavedGame(bool autoSave);

    // --- What the set-up reports (GameUi).
    // A game in set-up is here now: the grid and the buttons show it.
    void setupOpened();
    // The players or their powers changed.
    void setupChanged();
    // The host announced the launch: Exit Game, Main Menu and every box are
    // locked until it is called off.
    void lockSetup(bool locked);

    // --- The File menu while the lobby is in front.
    bool handlesMenuItem(const QString& name) const override;
    bool menuAction(const QString& name, int index) override;
    void enableMenuItems() override;

    SunkenCanvas* statusCanvas = nullptr;
    CustomButton* connectButton = nullptr;
    StandardLabel* statusField = nullptr;
    QWidget* busyWheel = nullptr;
    StandardListbox* gameList = nullptr;
    CustomButton* joinButton = nullptr;
    CustomButton* newButton = nullptr;
    CustomButton* loadButton = nullptr;
    StandardListbox* playerList = nullptr;
    CustomButton* messageButton = nullptr;
    SunkenCanvas* gameSetupCanv = nullptr;
    CustomButton* exitButton = nullptr;
    CustomButton* launchButton = nullptr;
    StandardLabel* gameField = nullptr;
    StandardTextField* eGameField = nullptr;
    CustomButton* optionalRulesButton = nullptr;
    QVector<DottedLabel*> playerNameField;
    QVector<StandardCheckbox*> countryBox; // 5 per row: index 5 * row + power
    CustomButton* backButton = nullptr;
    StandardLabel* titleField = nullptr;
    int fieldCount = 0;

    static const QString notConnectedText;
    static const QString tryingText;
    // The log-in waits past the usual moment: the server lets the log-ins of
    // one address in by turns. The second text is the status panel's tip.
    static const QString waitingText;
    static const QString waitingWhy;
    static const QString connectedText;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    networkWindow();
    ServerLink& link() const;
    std::shared_ptr<GameInstance> game() const;
    bool hosting() const;
    // The connection's state in the status panel, with the panel's tip; a
    // text too wide for the field takes a smaller size, never clipped.
    void showStatus(const QString& text, const QString& why = QString());
    void addRow();
    void removeLastRow();
    void listPlayer(const Profile& p);
    void listJoinable(const Profile& host);

    bool titleSelectsOnClick = false; // no click in the title since it took the focus
};
