#pragma once
// The lobby: the one window through which the player takes part in network
// games. It shows the link to the games server, the games that can be
// joined and the users online, and the set-up of the game being formed (its
// title, one row per player with a box for each power, the optional rules and
// the launch). It stays, hidden, while a network game is played; the
// messages of the game under way are applied by the model (GameMessageApply).
#include "app/MenuBar1.h"
#include "game/GamerProfile.h"

#include <QVector>
#include <optional>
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
    void updateGameStatus();
    void handleMissingPlayers(const QVector<Profile>& lost);
    // The notice that ends a game under way when players are lost: its
    // message and explanation, by whether this copy is still logged in.
    static std::pair<QString, QString> lostPlayersNotice(const QVector<Profile>& lost, bool loggedIn);
    // Hosts a saved game the player picks (from the automatic saves when asked).
    void associateSavedGame(bool autoSave);
    // The bytes of a saved game to host, read and checked whole; none, with
    // the player told, when it cannot be read.
    std::optional<QByteArray> readHostedGame(const QString& path);

    // --- The File menu while the lobby is in front.
    bool handlesMenuItem(const QString& name) const override;
    bool menuAction(const QString& name, int index) override;
    void enableMenuItems() override;

    // --- Game messages.
    bool sendToGamer(const Profile& recipient, int kind, const QByteArray& body);
    // Applies a received set-up message, after the sender's rule of its kind
    // (GameMessageApply::receive). A body its codec refuses, or one that
    // cannot be applied to the set-up, throws ReadError.
    void applySetupMessage(const Profile& sender, int kind, const QByteArray& body);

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
    void addRow();
    void removeLastRow();
    void listPlayer(const Profile& p);
    void listJoinable(const Profile& host);
    void alert(const QString& message, const QString& explanation);

    // The set-up messages, each after its body's codec and the sender's rule.
    void handleJoinRequest(const Profile& joiner, const QByteArray& body);
    void joinGame(const Profile& host, const QByteArray& body);
    void addPlayerToGame(const QByteArray& body);
    void assignCountry(const Profile& sender, const QByteArray& body);
    void losePlayerBeforeLaunch(const Profile& player, bool unexpected);
    void prepareToLaunch(bool unlock);
    void launchGame(const QByteArray& body);

    Profile askedToJoin; // the host last asked to join, until it answers
    bool titleSelectsOnClick = false; // no click in the title since it took the focus
};
