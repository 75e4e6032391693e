/*
 * Builds and runs the network lobby window, a single instance reached through instance() and held
 * by a guarded pointer that empties once closeEvent's deleteLater takes effect. The constructor
 * lays out fixed-position widgets, wires their actions and ServerLink's signals, and opens every
 * control. After that the window reacts in three ways. ServerLink's signals redraw the status and
 * the two lists, the buttons hand their work to GameSetup, and setupOpened, setupChanged and
 * lockSetup redraw the set-up grid from the current game. The grid stores its checkboxes flat,
 * five per row, and always keeps at least one row of widgets.
 */
#include "net/networkWindow.h"

#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "core/Pictures.h"
#include "core/StandardGlobals.h"
#include "frontend/FrontEndKit.h"
#include "frontend/chooseRulesWindow.h"
#include "frontend/mainMenu.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GameSetup.h"
#include "game/NetworkingGlobals.h"
#include "game/SetupMessages.h"
#include "net/ServerLink.h"
#include "widgets/CustomButton.h"
#include "widgets/DottedLabel.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardListbox.h"
#include "widgets/StandardTextField.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WidgetKit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

using namespace FrontEndKit;

// The ServerLink handlers in the constructor choose among these: tryingText while connecting,
// connectedText on loggedIn, and notConnectedText at the start and on failed.
const QString networkWindow::notConnectedText = QStringLiteral("Not connected to server.");
const QString networkWindow::tryingText = QStringLiteral("Trying to connect to server\u2026");
const QString networkWindow::waitingText = QStringLiteral("Waiting for a turn to log in\u2026");
const QString networkWindow::waitingWhy =
    QStringLiteral("The games server lets only so many users log in from one internet address each minute.  It lets "
                   "this one in when its turn comes.");
const QString networkWindow::connectedText = QStringLiteral("Connected to server.");

namespace {

// Guarded pointer to the one lobby. It turns null by itself once the window is deleted, so
// instance() then builds a new one and existing() answers null.
QPointer<networkWindow> theWindow;

// The spinning busy indicator.
class BusyWheel : public QWidget {
public:
    // Each 80 ms tick advances step through 0 to 11 and repaints. The timer runs only while the
    // wheel is shown.
    explicit BusyWheel(QWidget* parent) : QWidget(parent) {
        timer.setInterval(80);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            step = (step + 1) % 12;
            update();
        });
    }
    void showEvent(QShowEvent*) override { timer.start(); }
    void hideEvent(QHideEvent*) override { timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        g.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            g.save();
            g.rotate(30.0 * i);
            // The spoke at index step gets the darkest grey, 60, and each later spoke is 15
            // lighter, up to 225 for the spoke just before it. With step 3, spoke 4 is 75. Adding
            // 12 keeps the left operand non-negative, so the remainder stays in 0 to 11.
            const int shade = 60 + 15 * ((i - step + 12) % 12);
            g.setPen(QPen(QColor(shade, shade, shade), 2, Qt::SolidLine, Qt::RoundCap));
            // Each spoke runs from 3.5 to 7 pixels out from the centre, turned 30 degrees per
            // index.
            g.drawLine(QPointF(0, -3.5), QPointF(0, -7));
            g.restore();
        }
    }
    QTimer timer;
    int step = 0;
};

// The status field's size of type, before a long text makes it smaller.
constexpr int statusPixelSize = 10;
// The vertical gap between set-up rows and the horizontal gap between power columns, used by
// addRow and by the symbols' painting.
constexpr int rowStep = 30;
constexpr int powerStep = 50;
// The powers' symbols over the set-up columns: their size, and the first
// one's top-left corner in the set-up panel.
constexpr int symbolSize = 35;
constexpr int symbolLeft = 150;
constexpr int symbolTop = 53;

} // namespace

// Builds the window on first use, and again after a closed one has been deleted.
networkWindow* networkWindow::instance() {
    if (!theWindow) theWindow = new networkWindow;
    return theWindow;
}

// Unlike instance(), this never creates the window, so callers must handle null.
networkWindow* networkWindow::existing() { return theWindow; }

ServerLink& networkWindow::link() const { return ServerLink::instance(); }

// A null result means no game, which setButtonStatus treats as free to host or join.
std::shared_ptr<GameInstance> networkWindow::game() const { return BrimholtGlobals::game; }

// False when no user exists, as well as when the user is not hosting.
bool networkWindow::hosting() const { return NetworkingGlobals::user && NetworkingGlobals::user->isHosting; }

networkWindow::networkWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("networkWindow"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFixedSize(windowWidth, windowHeight);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(placedOnScreen(size(), screen));
    MenuBar1::setMenuBarVisible(this, false);

    FrontEndKit::logoCanvas(this, QRect(70, 70, 160, 160));
    statusCanvas = panel(this, QRect(46, 245, 208, 48), 20);
    connectButton = button(this, QStringLiteral("Connect"), QRect(184, 259, 60, 20));
    connectButton->hide();
    // The field reaches to the busy wheel, over the Connect button, which
    // shows only while the field holds the short "not connected": the button
    // keeps its clicks.
    statusField = label(this, notConnectedText, QRect(56, 265, 150, 18), statusPixelSize, Qt::AlignLeft, false);
    statusField->setAttribute(Qt::WA_TransparentForMouseEvents);
    label(this, QStringLiteral("Internet Status:"), QRect(56, 255, 120, 14), 10, Qt::AlignLeft, false);
    // The wheel sits at the right end of the status field and shows from connect() until loggedIn
    // or failed hides it.
    busyWheel = new BusyWheel(this);
    busyWheel->setGeometry(211, 261, 16, 16);
    busyWheel->hide();

    panel(this, QRect(290, 70, 400, 223), 40);
    gameList = new StandardListbox(this);
    gameList->setGeometry(430, 99, 250, 154);
    gameList->setColumnCount(3);
    gameList->setHeaderLabels({QStringLiteral("Game"), QStringLiteral("Host"), QString()});
    gameList->setHasHeading(true);
    gameList->header()->setSectionResizeMode(QHeaderView::Fixed);
    // The 250-pixel list is split 65/35, giving 162 pixels for the title and 87 less 4, which is
    // 83, for the host. Column 2 is hidden and holds the host's serverID, which listJoinable and
    // joinButton_Action search by.
    gameList->setColumnWidth(0, 250 * 65 / 100);
    gameList->setColumnWidth(1, 250 * 35 / 100 - 4);
    gameList->setColumnHidden(2, true);
    gameList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gameList->sortColumn = [](int) { return false; };
    joinButton = button(this, QStringLiteral("Join Game"), QRect(515, 263, 80, 20));
    newButton = button(this, QStringLiteral("New Game"), QRect(300, 137, 120, 20));
    loadButton = button(this, QStringLiteral("Load Saved Game"), QRect(300, 195, 120, 20));
    label(this, QStringLiteral("Joinable Games"), QRect(430, 80, 250, 16), 12, Qt::AlignHCenter, false);

    panel(this, QRect(25, 308, 250, 238), 40);
    playerList = new StandardListbox(this);
    playerList->setGeometry(40, 337, 220, 169);
    playerList->setColumnCount(2);
    playerList->setHasHeading(false);
    // The hidden column 1 holds each user's serverID. listPlayer checks it for duplicates, and
    // updateLists and messageButton_Action look the profile up by it.
    playerList->setColumnHidden(1, true);
    playerList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageButton = button(this, QStringLiteral("Send Message"), QRect(100, 516, 100, 20));
    label(this, QStringLiteral("Players Online"), QRect(40, 318, 220, 16), 12, Qt::AlignHCenter, false);

    gameSetupCanv = panel(this, QRect(290, 308, 400, 293), 40);
    QObject::connect(gameSetupCanv, &SunkenCanvas::paint, this, [](QPainter& g) {
        // The five powers' symbols over their columns, in the panel's own
        // coordinates.
        for (int p = 0; p < Powers::playable; ++p) {
            // With symbolSize 35 and powerStep 50, power 2's symbol lands at x 250, y 53. A null
            // image leaves its column blank.
            const QImage symbol = BrimholtGlobals::nationalSymbol(p, symbolSize);
            if (!symbol.isNull()) g.drawImage(QPoint(symbolLeft + powerStep * p, symbolTop), symbol);
        }
    });
    exitButton = button(this, QStringLiteral("Exit Game"), QRect(305, 566, 100, 20));
    launchButton = button(this, QStringLiteral("Launch Game"), QRect(575, 566, 100, 20));
    launchButton->providePressableFeedback = true;
    gameField = label(this, QString(), QRect(305, 323, 370, 26), 18, Qt::AlignHCenter, false);
    gameField->useContent = true;
    gameField->setFont(); // the title reads in the content font on every copy
    eGameField = new StandardTextField(this);
    eGameField->setGeometry(305, 323, 370, 28);
    // The title is capped at SetupMessages::maxTitleChars characters as it is typed.
    eGameField->setMaxLength(SetupMessages::maxTitleChars);
    eGameField->setAlignment(Qt::AlignHCenter);
    eGameField->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #646464; background: white; color: black; }"));
    QFont titleFont = AppFonts::font(AppFonts::contentFont, 18);
    eGameField->setFont(titleFont);
    eGameField->hide();
    optionalRulesButton = button(this, QStringLiteral("Optional Rules"), QRect(440, 566, 100, 20));
    // The grid starts with one row, so playerNameField is never empty. clearSetupDisplay and the
    // row-removal loops rely on that.
    addRow();
    panel(this, QRect(100, 561, 100, 40), 20);
    backButton = button(this, QStringLiteral("Main Menu"), QRect(110, 572, 80, 20));
    // When a user exists at construction, the heading carries that user's name in brackets after
    // the fixed text.
    const QString own = NetworkingGlobals::user ? QStringLiteral(" (") + NetworkingGlobals::user->userName + QLatin1Char(')') : QString();
    titleField = label(this, QStringLiteral("Networked Game Setup") + own, QRect(25, 25, 665, 30), 24, Qt::AlignHCenter, false);

    QObject::connect(connectButton, &CustomButton::action, this, &networkWindow::connectButton_Action);
    QObject::connect(joinButton, &CustomButton::action, this, &networkWindow::joinButton_Action);
    QObject::connect(newButton, &CustomButton::action, this, &networkWindow::newButton_Action);
    // Resets the button's press state first, as every other action handler does, then hosts from a
    // saved game the player picks.
    QObject::connect(loadButton, &CustomButton::action, this, [this] {
        loadButton->status = CustomButton::idle;
        associateSavedGame(false);
    });
    QObject::connect(messageButton, &CustomButton::action, this, &networkWindow::messageButton_Action);
    QObject::connect(exitButton, &CustomButton::action, this, &networkWindow::exitButton_Action);
    QObject::connect(launchButton, &CustomButton::action, this, &networkWindow::launchButton_Action);
    QObject::connect(launchButton, &CustomButton::opened, this, [this] { launchButton->pressableColor = 0xAABEDC; });
    QObject::connect(optionalRulesButton, &CustomButton::action, this, &networkWindow::optionalRulesButton_Action);
    QObject::connect(backButton, &CustomButton::action, this, &networkWindow::backButton_Action);
    QObject::connect(gameList, &StandardListbox::change, this, &networkWindow::gameList_Change);
    QObject::connect(playerList, &StandardListbox::change, this, &networkWindow::playerList_Change);
    // A double click joins only when Join is enabled, and goes through the button so it shows the
    // press.
    QObject::connect(gameList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (joinButton->isEnabled()) joinButton->visiblyPress();
    });
    QObject::connect(playerList, &QTreeWidget::itemDoubleClicked, this, [this] { messageButton->visiblyPress(); });
    // These opened handlers are connected before open() runs below, so they take effect when the
    // controls open. This one bars commas from the title.
    QObject::connect(eGameField, &StandardTextField::opened, this, [this] { eGameField->disallowed.append(QStringLiteral(",")); });
    // Return is handled by eGameField_KeyDown. The filter installed next watches the field's focus
    // and clicks.
    eGameField->keyDown = [this](const QString& key) { return eGameField_KeyDown(key); };
    eGameField->installEventFilter(this);
    for (CustomButton* b : {connectButton, joinButton, newButton, loadButton, messageButton, exitButton, launchButton,
                            optionalRulesButton, backButton})
        b->open();
    gameList->open();
    playerList->open();
    eGameField->open();
    // These stay off until a link or a game exists. setButtonStatus, gameList_Change and
    // playerList_Change turn them on later.
    for (CustomButton* b : {joinButton, messageButton, exitButton, launchButton, optionalRulesButton}) b->setEnabled(false);

    ServerLink& l = link();
    // Each outcome of the link redraws the status. loggedIn and failed also stop the wheel, and
    // failed offers the Connect button again.
    QObject::connect(&l, &ServerLink::loggedIn, this, [this] {
        showStatus(connectedText);
        busyWheel->hide();
        setButtonStatus();
    });
    QObject::connect(&l, &ServerLink::waitingForLogIn, this, [this] { showStatus(waitingText, waitingWhy); });
    QObject::connect(&l, &ServerLink::failed, this, [this](int) {
        showStatus(notConnectedText);
        busyWheel->hide();
        connectButton->show();
        setButtonStatus();
    });
    QObject::connect(&l, &ServerLink::usersChanged, this, &networkWindow::updateLists);
}

// ---- Connecting.

void networkWindow::showStatus(const QString& text, const QString& why) {
    // The size goes back to the full 10 pixels before each text, so a shrink made for an earlier
    // long text is not carried over. fitToBox then shrinks it only if this text needs it. An empty
    // why, the default, clears the tip left by the waiting text.
    QFont font = statusField->font();
    font.setPixelSize(statusPixelSize);
    statusField->setFont(font);
    statusField->setText(text);
    // The field lets the mouse through: the panel under it shows the tip.
    statusCanvas->setToolTip(why);
    fitToBox(statusField);
}

void networkWindow::connect() {
    // Shows the attempt and spins the wheel. The result arrives later through ServerLink's
    // loggedIn, waitingForLogIn or failed signals.
    showStatus(tryingText);
    busyWheel->show();
    link().connectToServer();
}

void networkWindow::connectButton_Action() {
    // Setting the status to idle clears the button's pressed look. The button hides because the
    // status field shows the attempt in its place.
    connectButton->status = CustomButton::idle;
    connectButton->hide();
    connect();
}

// ---- The lists.

void networkWindow::listPlayer(const Profile& p) {
    // A user already listed, matched by serverID in the hidden column, is not added twice.
    if (playerList->findIndex(p->serverID, 1) >= 0) return;
    playerList->addRow({p->userName, p->serverID});
}

void networkWindow::listJoinable(const Profile& host) {
    // A host already listed keeps its row and has only its game title replaced, so a renamed game
    // updates in place. A new host gets a row at the end.
    int row = gameList->findIndex(host->serverID, 2);
    if (row < 0) {
        gameList->addRow({QString(), host->userName, host->serverID});
        row = gameList->rowCount() - 1;
    }
    gameList->topLevelItem(row)->setText(0, host->joinable);
}

void networkWindow::updateLists() {
    // Walks from the last row up, so deleting a row never shifts one not yet visited. Rows whose
    // serverID is empty or no longer names a profile are dropped.
    for (int row = playerList->rowCount() - 1; row >= 0; --row)
        if (!NetworkingGlobals::getProfile(playerList->cell(row, 1)) || playerList->cell(row, 1).isEmpty())
            delete playerList->takeTopLevelItem(row);
    for (int row = gameList->rowCount() - 1; row >= 0; --row) {
        const auto host = NetworkingGlobals::getProfile(gameList->cell(row, 2));
        // A game row goes when its host is gone, is the local user, or no longer offers a joinable
        // game.
        if (!host || host == NetworkingGlobals::user || host->joinable.isEmpty()) delete gameList->takeTopLevelItem(row);
    }
    for (const auto& p : NetworkingGlobals::profiles) {
        // Only users of this application are listed. listPlayer and listJoinable skip or update
        // rows that are already there.
        if (p->appID != Wire::applicationID) continue;
        listPlayer(p);
        if (!p->joinable.isEmpty()) listJoinable(p);
    }
    // The selection may have been deleted, so Join and Send Message are checked again.
    gameList_Change();
    playerList_Change();
}

void networkWindow::gameList_Change() {
    // Join needs a selected game, no game of the player's own, and a logged-in user.
    joinButton->setEnabled(gameList->listIndex() >= 0 && !game() && NetworkingGlobals::loggedIn());
}

void networkWindow::playerList_Change() { messageButton->setEnabled(playerList->listIndex() >= 0); }

void networkWindow::messageButton_Action() {
    messageButton->status = CustomButton::idle;
    const int row = playerList->listIndex();
    if (row < 0) return;
    // The profile is looked up by the hidden serverID. No message window opens for a user who is
    // gone from the profiles or for the user's own row.
    if (const auto p = NetworkingGlobals::getProfile(playerList->cell(row, 1)); p && p != NetworkingGlobals::user)
        p->showMessageWindow();
}

// ---- The set-up.

void networkWindow::setButtonStatus() {
    const auto g = game();
    // With no game, inSetUp is false, and the && keeps isLaunchable from being called on null.
    const bool inSetUp = g && g->status == GS::notStarted;
    newButton->setEnabled(!g);
    loadButton->setEnabled(!g);
    gameList->setEnabled(!g);
    exitButton->setEnabled(inSetUp);
    // Optional rules follow GameSetup's own rule, separate from the game checks here.
    optionalRulesButton->setEnabled(GameSetup::mayChooseRules());
    launchButton->setEnabled(inSetUp && g->isLaunchable());
    // A launch announced and then undone from elsewhere (the host gone, the
    // game ended on another copy) leaves no way out locked.
    backButton->enable();
    // Join depends on the game as well, so its state is redone along with the others.
    gameList_Change();
}

void networkWindow::addRow() {
    // The new row's number is the current row count, so row 0 sits at y 413 and row 2 at 473.
    const int n = int(playerNameField.size());
    auto* name = new DottedLabel(this);
    name->setGeometry(305, 413 + rowStep * n, 130, 16);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setFont(AppFonts::font(AppFonts::labelFont, 12));
    name->show();
    playerNameField.append(name);
    for (int p = 0; p < Powers::playable; ++p) {
        auto* box = new StandardCheckbox(this);
        // Box x steps by 50 from 448, so power 0 sits at 448 and power 4 at 648. Boxes stay hidden
        // until updateSetupDisplay shows the rows of actual players.
        box->setGeometry(448 + powerStep * p, 411 + rowStep * n, 20, 20);
        box->hide();
        // countryBox_Action decodes this flat index again. Row 2, power 3 gives 13.
        const int index = 5 * n + p;
        QObject::connect(box, &StandardCheckbox::action, this, [this, index] { countryBox_Action(index); });
        countryBox.append(box);
    }
}

void networkWindow::removeLastRow() {
    delete playerNameField.takeLast();
    // Removes Powers::playable boxes, the same count addRow appended, so names and boxes stay in
    // step.
    for (int p = 0; p < Powers::playable; ++p) delete countryBox.takeLast();
}

void networkWindow::updateSetupDisplay() {
    const auto g = game();
    // Nothing is shown or hidden without a game. clearSetupDisplay handles that case.
    if (!g) return;
    if (hosting()) {
        eGameField->show();
        // The text is set only when it differs, so a redraw with an unchanged title leaves the
        // field's cursor and selection alone.
        if (eGameField->text() != g->title) eGameField->setText(g->title);
        gameField->setText(QString());
    } else {
        eGameField->hide();
        gameField->setText(g->title);
    }
    // The grid grows or shrinks to one row per player, but never below one row. With no players
    // the first row stays, keeping its earlier contents.
    const int rows = int(g->players.size());
    while (playerNameField.size() < rows) addRow();
    while (playerNameField.size() > std::max(rows, 1)) removeLastRow();
    // fieldCount is the last row's index: three players give 2, and none gives 0.
    fieldCount = std::max(rows, 1) - 1;
    for (int n = 0; n < rows; ++n) {
        const auto& player = g->players[n];
        playerNameField[n]->setText(player->userName);
        for (int p = 0; p < Powers::playable; ++p) {
            // GameSetup::mayChoosePower decides which boxes the player may click, and
            // countryBox_Action checks the row again.
            StandardCheckbox* box = countryBox[5 * n + p];
            const bool ticked = player->countries.contains(p);
            box->setValue(ticked);
            box->show();
            box->setEnabled(GameSetup::mayChoosePower(*g, player, p));
        }
    }
}

void networkWindow::clearSetupDisplay() {
    while (playerNameField.size() > 1) removeLastRow();
    fieldCount = 0;
    playerNameField[0]->setText(QString());
    for (int p = 0; p < Powers::playable; ++p) {
        countryBox[p]->setValue(false);
        countryBox[p]->setEnabled(true);
        countryBox[p]->hide();
    }
    gameField->setText(QString());
    eGameField->setText(QString());
    eGameField->hide();
    setButtonStatus();
    // setButtonStatus may have enabled Launch from a game that is still present, so Launch is
    // switched off after it.
    launchButton->setEnabled(false);
    WindowList::instance().show(this);
}

void networkWindow::newButton_Action() {
    newButton->status = CustomButton::idle;
    // The window draws nothing here. The grid changes only through the set-up's later calls.
    GameSetup::hostNewGame();
}

void networkWindow::associateSavedGame(bool autoSave) { GameSetup::hostSavedGame(autoSave); }

void networkWindow::setupOpened() {
    updateSetupDisplay();
    // setupOpened redraws every button, while setupChanged below touches only Launch.
    setButtonStatus();
}

void networkWindow::setupChanged() {
    updateSetupDisplay();
    const auto g = game();
    // Launch needs the game still in set-up and launchable. The other buttons are left as they
    // are.
    launchButton->setEnabled(g && g->status == GS::notStarted && g->isLaunchable());
}

void networkWindow::lockSetup(bool locked) {
    // Locking disables Exit Game and Main Menu, then every box. Unlocking enables the two buttons
    // and lets updateSetupDisplay decide the boxes again.
    for (CustomButton* b : {exitButton, backButton}) locked ? b->disable() : b->enable();
    if (!locked) {
        // The grid's rules enable again the boxes the player may use.
        updateSetupDisplay();
        return;
    }
    for (StandardCheckbox* box : countryBox) box->setEnabled(false);
}

bool networkWindow::eGameField_KeyDown(const QString& key) {
    // Returns false for every other key so the field handles it itself. True means Return was
    // consumed.
    if (KeyCodes::codeOf(key) != KeyCodes::returnKey) return false;
    // An empty title is never committed: Return beeps and the editing goes on.
    if (eGameField->text().isEmpty()) WidgetKit::beep();
    else setFocus(Qt::OtherFocusReason); // the field's focus loss commits it
    return true;
}

void networkWindow::eGameField_LostFocus() {
    const auto g = game();
    // Only the host's changed title is committed. With no game, or for a guest, nothing happens.
    if (!g || !hosting() || eGameField->text() == g->title) return;
    // Left empty, the field takes the title back and nothing is sent.
    eGameField->setText(GameSetup::retitle(eGameField->text()));
}

bool networkWindow::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other object go to the default handling.
    if (watched != eGameField) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Until the next click: that click selects the whole title.
        titleSelectsOnClick = true;
        break;
    case QEvent::FocusOut: {
        // Another window coming to the front is no end of the editing; the
        // lobby's own activation ends it.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Any other reason commits the title, including the window taking the focus in
        // eGameField_KeyDown.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) eGameField_LostFocus();
        break;
    }
    case QEvent::MouseButtonPress:
        // The first press after the field took the focus selects the whole title and is swallowed,
        // so it does not place the cursor. Later presses go through.
        if (titleSelectsOnClick) {
            titleSelectsOnClick = false;
            eGameField->selectAll();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void networkWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Acts only when the lobby becomes active, not when it loses activation.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // No control keeps the keyboard when the lobby comes to the front; a
    // title being edited is committed.
    const bool editing = focusWidget() == eGameField;
    setFocus(Qt::OtherFocusReason);
    // The check is made before setFocus, because afterwards the focus widget is the window itself.
    if (editing) eGameField_LostFocus();
}

void networkWindow::joinButton_Action() {
    joinButton->status = CustomButton::idle;
    const int row = gameList->listIndex();
    // A click with no selection, or while already in a game, does nothing. The host's profile
    // comes from the hidden column 2.
    if (row < 0 || game()) return;
    GameSetup::askToJoin(NetworkingGlobals::getProfile(gameList->cell(row, 2)));
}

void networkWindow::countryBox_Action(int index) {
    const auto g = game();
    // Index 13 gives row 2 and power 3.
    const int row = index / 5, power = index % 5;
    // Only the local player's own row is ever enabled.
    if (!g || row >= g->players.size() || g->players[row] != NetworkingGlobals::user) return;
    // Sends the power together with the box's ticked state as it now stands.
    GameSetup::choosePower(power, countryBox[index]->isChecked());
}

void networkWindow::optionalRulesButton_Action() {
    optionalRulesButton->status = CustomButton::idle;
    // Checked again at click time. A false answer from the rules window leaves GameSetup untold.
    if (!GameSetup::mayChooseRules()) return;
    if (!chooseRulesWindow::instance()->setOptionalRules()) return;
    GameSetup::rulesChosen();
}

void networkWindow::exitButton_Action() {
    exitButton->status = CustomButton::idle;
    GameSetup::leave();
}

void networkWindow::launchButton_Action() {
    launchButton->status = CustomButton::idle;
    GameSetup::launch();
}

void networkWindow::backButton_Action() {
    backButton->status = CustomButton::idle;
    // close() leads to closeEvent, which does all the tearing down.
    close();
}

void networkWindow::closeEvent(QCloseEvent* event) {
    // Leaves any set-up and drops the link before the profiles are destroyed.
    GameSetup::leave();
    link().disconnectFromServer();
    // Open message windows are found by object name among all top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("messageWindow")) w->close();
    // Iterates over a copy, so the loop holds even if destroySelf changes the global list.
    const QVector<Profile> all = NetworkingGlobals::profiles;
    for (const auto& p : all) p->destroySelf();
    if (NetworkingGlobals::user) {
        NetworkingGlobals::user->destroySelf();
        NetworkingGlobals::user.reset();
    }
    event->accept();
    // Once deleteLater takes effect, theWindow reads null, so the next instance() builds a fresh
    // lobby.
    deleteLater();
    WindowList::instance().show(mainMenu::instance());
}

// ---- The File menu.

namespace {
// The File items this window claims while it is in front. handlesMenuItem checks names against
// this list.
const char* const lobbyMenuItems[] = {"FileNewGame", "FileLoadGame", "FileRestoreAutoSave", "FileExit"};
} // namespace

bool networkWindow::handlesMenuItem(const QString& name) const {
    for (const char* item : lobbyMenuItems)
        if (name == QLatin1String(item)) return true;
    return false;
}

bool networkWindow::menuAction(const QString& name, int) {
    // Items go through the buttons with a visible press, except Restore Auto Save, which has no
    // button and hosts from the automatic saves directly. False tells the caller the name is not
    // this window's.
    if (name == QLatin1String("FileNewGame")) newButton->visiblyPress();
    else if (name == QLatin1String("FileLoadGame")) loadButton->visiblyPress();
    else if (name == QLatin1String("FileRestoreAutoSave")) associateSavedGame(true);
    else if (name == QLatin1String("FileExit")) backButton->visiblyPress();
    else return false;
    return true;
}

void networkWindow::enableMenuItems() {
    MenuBar1& menus = MenuBar1::instance();
    // Texts are set on every call. New, load and restore need no game, restore also needs an
    // automatic save to exist, and exit is always enabled.
    const bool free = !game();
    if (QAction* a = menus.item(QStringLiteral("FileNewGame"))) {
        a->setText(QStringLiteral("New Game"));
        a->setEnabled(free);
    }
    if (QAction* a = menus.item(QStringLiteral("FileLoadGame"))) a->setEnabled(free);
    if (QAction* a = menus.item(QStringLiteral("FileRestoreAutoSave")))
        a->setEnabled(free && BrimholtGlobals::autoSaveFilesExist());
    if (QAction* a = menus.item(QStringLiteral("FileExit"))) {
        a->setText(QStringLiteral("Exit To Main Menu"));
        a->setEnabled(true);
    }
}

// ---- The window.

void networkWindow::paintEvent(QPaintEvent*) {
    QPainter g(this);
    // The whole window is painted as one card. WA_NoSystemBackground, set in the constructor,
    // leaves the background to this.
    paintCard(g, width(), height());
}

void networkWindow::keyPressEvent(QKeyEvent* event) {
    const char16_t code = KeyCodes::codeOf(KeyCodes::keyString(event));
    // Escape leaves the lobby even while a launch holds the set-up: Main
    // Menu is pressed whatever its state.
    if (code == KeyCodes::returnKey && launchButton->isEnabled()) launchButton->visiblyPress();
    else if (code == KeyCodes::escape) backButton->visiblyPress();
    else QWidget::keyPressEvent(event);
}

// Mouse tracking, turned on in the constructor, delivers moves with no button held, so the menu
// bar can follow the pointer.
void networkWindow::mouseMoveEvent(QMouseEvent* event) { menuBarFollowsPointer(this, event); }
