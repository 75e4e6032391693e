#include "net/networkWindow.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "core/NiceMemoryBlock.h"
#include "core/GameUi.h"
#include "core/Pictures.h"
#include "core/StandardGlobals.h"
#include "frontend/FrontEndKit.h"
#include "frontend/chooseRulesWindow.h"
#include "frontend/mainMenu.h"
#include "game/AutoStackMessage.h"
#include "game/EventMgmtTimer.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/MessageSender.h"
#include "game/NetworkingGlobals.h"
#include "game/SetupMessages.h"
#include "game/GameFiles.h"
#include "game/SavedGameFormat.h"
#include "net/ServerLink.h"
#include "net/messageWindow.h"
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
#include <QCloseEvent>
#include <QFocusEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

using namespace FrontEndKit;

const QString networkWindow::notConnectedText = QStringLiteral("Not connected to server.");
const QString networkWindow::tryingText = QStringLiteral("Trying to connect to server\u2026");
const QString networkWindow::connectedText = QStringLiteral("Connected to server.");

namespace {

QPointer<networkWindow> theWindow;

// The spinning busy indicator.
class BusyWheel : public QWidget {
public:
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
            const int shade = 60 + 15 * ((i - step + 12) % 12);
            g.setPen(QPen(QColor(shade, shade, shade), 2, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(QPointF(0, -3.5), QPointF(0, -7));
            g.restore();
        }
    }
    QTimer timer;
    int step = 0;
};

constexpr int rowStep = 30;
constexpr int powerStep = 50;
// The powers' symbols over the set-up columns: their size, and the first
// one's top-left corner in the set-up panel.
constexpr int symbolSize = 35;
constexpr int symbolLeft = 150;
constexpr int symbolTop = 53;

} // namespace

networkWindow* networkWindow::instance() {
    if (!theWindow) theWindow = new networkWindow;
    return theWindow;
}

networkWindow* networkWindow::existing() { return theWindow; }

ServerLink& networkWindow::link() const { return ServerLink::instance(); }

std::shared_ptr<GameInstance> networkWindow::game() const { return BrimholtGlobals::game; }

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
    statusField = label(this, notConnectedText, QRect(56, 265, 140, 18), 10, Qt::AlignLeft, false);
    label(this, QStringLiteral("Internet Status:"), QRect(56, 255, 120, 14), 10, Qt::AlignLeft, false);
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
    playerList->setColumnHidden(1, true);
    playerList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageButton = button(this, QStringLiteral("Send Message"), QRect(100, 516, 100, 20));
    label(this, QStringLiteral("Players Online"), QRect(40, 318, 220, 16), 12, Qt::AlignHCenter, false);

    gameSetupCanv = panel(this, QRect(290, 308, 400, 293), 40);
    QObject::connect(gameSetupCanv, &SunkenCanvas::paint, this, [this](QPainter& g) {
        // The five powers' symbols over their columns, in the panel's own
        // coordinates.
        for (int p = 0; p < Powers::playable; ++p) {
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
    eGameField->setMaxLength(SetupMessages::maxTitleChars);
    eGameField->setAlignment(Qt::AlignHCenter);
    eGameField->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #646464; background: white; color: black; }"));
    QFont titleFont = AppFonts::font(AppFonts::contentFont, 18);
    eGameField->setFont(titleFont);
    eGameField->hide();
    optionalRulesButton = button(this, QStringLiteral("Optional Rules"), QRect(440, 566, 100, 20));
    addRow();
    panel(this, QRect(100, 561, 100, 40), 20);
    backButton = button(this, QStringLiteral("Main Menu"), QRect(110, 572, 80, 20));
    const QString own = NetworkingGlobals::user ? QStringLiteral(" (") + NetworkingGlobals::user->userName + QLatin1Char(')') : QString();
    titleField = label(this, QStringLiteral("Networked Game Setup") + own, QRect(25, 25, 665, 30), 24, Qt::AlignHCenter, false);

    QObject::connect(connectButton, &CustomButton::action, this, &networkWindow::connectButton_Action);
    QObject::connect(joinButton, &CustomButton::action, this, &networkWindow::joinButton_Action);
    QObject::connect(newButton, &CustomButton::action, this, &networkWindow::newButton_Action);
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
    QObject::connect(gameList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (joinButton->isEnabled()) joinButton->visiblyPress();
    });
    QObject::connect(playerList, &QTreeWidget::itemDoubleClicked, this, [this] { messageButton->visiblyPress(); });
    QObject::connect(eGameField, &StandardTextField::opened, this, [this] { eGameField->disallowed.append(QStringLiteral(",")); });
    eGameField->keyDown = [this](const QString& key) { return eGameField_KeyDown(key); };
    eGameField->installEventFilter(this);
    for (CustomButton* b : {connectButton, joinButton, newButton, loadButton, messageButton, exitButton, launchButton,
                            optionalRulesButton, backButton})
        b->open();
    gameList->open();
    playerList->open();
    eGameField->open();
    for (CustomButton* b : {joinButton, messageButton, exitButton, launchButton, optionalRulesButton}) b->setEnabled(false);

    ServerLink& l = link();
    QObject::connect(&l, &ServerLink::loggedIn, this, [this] {
        statusField->setText(connectedText);
        busyWheel->hide();
        setButtonStatus();
    });
    QObject::connect(&l, &ServerLink::failed, this, [this](int) {
        statusField->setText(notConnectedText);
        busyWheel->hide();
        connectButton->show();
        setButtonStatus();
    });
    QObject::connect(&l, &ServerLink::usersChanged, this, &networkWindow::updateLists);
}

// ---- Connecting.

void networkWindow::connect() {
    statusField->setText(tryingText);
    busyWheel->show();
    link().connectToServer();
}

void networkWindow::connectButton_Action() {
    connectButton->status = CustomButton::idle;
    connectButton->hide();
    connect();
}

// ---- The lists.

void networkWindow::listPlayer(const Profile& p) {
    if (playerList->findIndex(p->serverID, 1) >= 0) return;
    playerList->addRow({p->userName, p->serverID});
}

void networkWindow::listJoinable(const Profile& host) {
    int row = gameList->findIndex(host->serverID, 2);
    if (row < 0) {
        gameList->addRow({QString(), host->userName, host->serverID});
        row = gameList->rowCount() - 1;
    }
    gameList->topLevelItem(row)->setText(0, host->joinable);
}

void networkWindow::updateLists() {
    for (int row = playerList->rowCount() - 1; row >= 0; --row)
        if (!NetworkingGlobals::getProfile(playerList->cell(row, 1)) || playerList->cell(row, 1).isEmpty())
            delete playerList->takeTopLevelItem(row);
    for (int row = gameList->rowCount() - 1; row >= 0; --row) {
        const auto host = NetworkingGlobals::getProfile(gameList->cell(row, 2));
        if (!host || host == NetworkingGlobals::user || host->joinable.isEmpty()) delete gameList->takeTopLevelItem(row);
    }
    for (const auto& p : NetworkingGlobals::profiles) {
        if (p->appID != Wire::applicationID) continue;
        listPlayer(p);
        if (!p->joinable.isEmpty()) listJoinable(p);
    }
    gameList_Change();
    playerList_Change();
}

void networkWindow::gameList_Change() {
    joinButton->setEnabled(gameList->listIndex() >= 0 && !game() && NetworkingGlobals::loggedIn());
}

void networkWindow::playerList_Change() { messageButton->setEnabled(playerList->listIndex() >= 0); }

void networkWindow::messageButton_Action() {
    messageButton->status = CustomButton::idle;
    const int row = playerList->listIndex();
    if (row < 0) return;
    if (const auto p = NetworkingGlobals::getProfile(playerList->cell(row, 1)); p && p != NetworkingGlobals::user)
        p->showMessageWindow();
}

// ---- The set-up.

void networkWindow::alert(const QString& message, const QString& explanation) {
    if (NetworkingGlobals::eventManager) NetworkingGlobals::eventManager->notify(message, explanation, -1);
}

void networkWindow::updateGameStatus() { link().updateGameStatus(); }

void networkWindow::setButtonStatus() {
    const auto g = game();
    const bool inSetUp = g && g->status == GS::notStarted;
    newButton->setEnabled(!g);
    loadButton->setEnabled(!g);
    gameList->setEnabled(!g);
    exitButton->setEnabled(inSetUp);
    // A hosted saved game keeps the rules it was saved with.
    optionalRulesButton->setEnabled(inSetUp && hosting() && g->myFile.isEmpty());
    launchButton->setEnabled(inSetUp && g->isLaunchable());
    // A launch announced and then undone from elsewhere (the host gone, the
    // game ended on another copy) leaves no way out locked.
    backButton->enable();
    gameList_Change();
}

void networkWindow::addRow() {
    const int n = int(playerNameField.size());
    auto* name = new DottedLabel(this);
    name->setGeometry(305, 413 + rowStep * n, 130, 16);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setFont(AppFonts::font(AppFonts::labelFont, 12));
    name->show();
    playerNameField.append(name);
    for (int p = 0; p < Powers::playable; ++p) {
        auto* box = new StandardCheckbox(this);
        box->setGeometry(448 + powerStep * p, 411 + rowStep * n, 20, 20);
        box->hide();
        const int index = 5 * n + p;
        QObject::connect(box, &StandardCheckbox::action, this, [this, index] { countryBox_Action(index); });
        countryBox.append(box);
    }
}

void networkWindow::removeLastRow() {
    delete playerNameField.takeLast();
    for (int p = 0; p < Powers::playable; ++p) delete countryBox.takeLast();
}

void networkWindow::updateSetupDisplay() {
    const auto g = game();
    if (!g) return;
    if (hosting()) {
        eGameField->show();
        if (eGameField->text() != g->title) eGameField->setText(g->title);
        gameField->setText(QString());
    } else {
        eGameField->hide();
        gameField->setText(g->title);
    }
    const int rows = int(g->players.size());
    while (playerNameField.size() < rows) addRow();
    while (playerNameField.size() > std::max(rows, 1)) removeLastRow();
    fieldCount = std::max(rows, 1) - 1;
    for (int n = 0; n < rows; ++n) {
        const auto& player = g->players[n];
        playerNameField[n]->setText(player->userName);
        const bool mine = player == NetworkingGlobals::user;
        for (int p = 0; p < Powers::playable; ++p) {
            StandardCheckbox* box = countryBox[5 * n + p];
            const bool ticked = player->countries.contains(p);
            box->setValue(ticked);
            box->show();
            box->setEnabled(mine && (ticked || (!g->controllerOf(p) && player->countries.size() <= 3)));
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
    launchButton->setEnabled(false);
    WindowList::instance().show(this);
}

void networkWindow::newButton_Action() {
    newButton->status = CustomButton::idle;
    const auto& user = NetworkingGlobals::user;
    if (game() || !user) return;
    auto g = std::make_shared<GameInstance>(true);
    user->isHosting = true;
    user->countries.clear();
    g->players = {user};
    g->title = SetupMessages::cleanTitle(user->userName + QStringLiteral("'s Game"));
    BrimholtGlobals::game = g;
    updateSetupDisplay();
    setButtonStatus();
    updateGameStatus();
}

std::optional<QByteArray> networkWindow::readHostedGame(const QString& path) {
    QByteArray bytes;
    QString why = GameFiles::readWhole(path, bytes);
    if (why.isEmpty()) {
        // Read whole into a game of its own: nothing of any game changes.
        try {
            GameInstance probe(true);
            NiceMemoryBlock block(bytes);
            (void)probe.read(block);
            return bytes;
        } catch (const ReadError& e) {
            why = QString::fromStdString(e.what());
        }
    }
    BrimholtGlobals::ui().gameAlertNotify(SavedGameFormat::unreadableMessage, why, -1);
    return std::nullopt;
}

void networkWindow::associateSavedGame(bool autoSave) {
    const auto& user = NetworkingGlobals::user;
    if (game() || !user) return;
    const QString path = BrimholtGlobals::getFileToOpen(autoSave);
    if (path.isEmpty()) return;
    const auto bytes = readHostedGame(path);
    if (!bytes) return;
    auto g = std::make_shared<GameInstance>(true);
    {
        NiceMemoryBlock block(*bytes);
        g->title = SetupMessages::cleanTitle(g->read(block).game().title);
    }
    g->myFile = path;
    user->isHosting = true;
    user->countries.clear();
    g->players = {user};
    BrimholtGlobals::game = g;
    updateGameStatus();
    updateSetupDisplay();
    setButtonStatus();
}

bool networkWindow::eGameField_KeyDown(const QString& key) {
    if (KeyCodes::codeOf(key) != KeyCodes::returnKey) return false;
    // An empty title is never committed: Return beeps and the editing goes on.
    if (eGameField->text().isEmpty()) WidgetKit::beep();
    else setFocus(Qt::OtherFocusReason); // the field's focus loss commits it
    return true;
}

void networkWindow::eGameField_LostFocus() {
    const auto g = game();
    if (!g || !hosting() || eGameField->text() == g->title) return;
    // Left empty, the field takes the title back and nothing is sent.
    if (eGameField->text().isEmpty()) {
        eGameField->setText(g->title);
        return;
    }
    const QString title = SetupMessages::cleanTitle(StandardGlobals::capitalize(eGameField->text()));
    eGameField->setText(title);
    if (title == g->title) return;
    g->title = title;
    updateGameStatus();
    if (g->players.size() > 1) g->sendToAllPlayers(GM::titleChanged, title.toUtf8());
}

bool networkWindow::eventFilter(QObject* watched, QEvent* event) {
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
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) eGameField_LostFocus();
        break;
    }
    case QEvent::MouseButtonPress:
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
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // No control keeps the keyboard when the lobby comes to the front; a
    // title being edited is committed.
    const bool editing = focusWidget() == eGameField;
    setFocus(Qt::OtherFocusReason);
    if (editing) eGameField_LostFocus();
}

void networkWindow::joinButton_Action() {
    joinButton->status = CustomButton::idle;
    const int row = gameList->listIndex();
    if (row < 0 || game()) return;
    const auto host = NetworkingGlobals::getProfile(gameList->cell(row, 2));
    // The host left between the list and the click.
    if (!host || host == NetworkingGlobals::user) {
        alert(QStringLiteral("The selected game is no longer available."),
              QStringLiteral("The game that you selected either has been canceled by its host or has no room for an "
                             "additional player."));
        return;
    }
    askedToJoin = host;
    const App* app = App::instance();
    sendToGamer(host, GM::joinRequest, AutoStackMessage::encode(app ? app->autoStackPref : 1));
}

void networkWindow::countryBox_Action(int index) {
    const auto g = game();
    const auto& user = NetworkingGlobals::user;
    const int row = index / 5, power = index % 5;
    if (!g || !user || row >= g->players.size() || g->players[row] != user) return;
    const bool take = countryBox[index]->isChecked();
    const QByteArray body = SetupMessages::encodeCountryChoice({user->serverID, power, take});
    if (take && hosting()) {
        assignCountry(user, body);
    } else if (take) {
        // A joined player asks the host, whose grant comes back to everyone.
        countryBox[index]->setValue(false);
        sendToGamer(MessageSender::hostOf(*g), GM::countryChoice, body);
    } else {
        // A release, the host's too, goes to every other player before it
        // counts here; no one passes it on.
        g->sendToAllPlayers(GM::countryChoice, body);
        if (game() != g) return;
        user->countries.removeAll(power);
        updateSetupDisplay();
        if (hosting()) {
            updateGameStatus();
            launchButton->setEnabled(false);
        }
    }
}

void networkWindow::optionalRulesButton_Action() {
    optionalRulesButton->status = CustomButton::idle;
    const auto g = game();
    if (!g || !hosting()) return;
    if (!chooseRulesWindow::instance()->setOptionalRules()) return;
    g->sendToAllPlayers(GM::optionalRules, SetupMessages::encodeOptionalRules({g->dontLimitComplexes, g->noEconVictory}));
}

void networkWindow::exitButton_Action() {
    exitButton->status = CustomButton::idle;
    const auto g = game();
    if (!g) return;
    g->sendToAllPlayers(GM::leaving, QByteArray());
    if (NetworkingGlobals::user) {
        NetworkingGlobals::user->isHosting = false;
        NetworkingGlobals::user->countries.clear();
    }
    BrimholtGlobals::game.reset();
    clearSetupDisplay();
    updateGameStatus();
}

void networkWindow::launchButton_Action() {
    launchButton->status = CustomButton::idle;
    const auto g = game();
    if (!g || !hosting() || !g->isLaunchable()) return;
    if (!g->sendToAllPlayers(GM::prepareLaunch, QByteArray())) {
        if (game() == g) g->sendToAllPlayers(GM::launchAborted, QByteArray());
        return;
    }
    if (game() != g) return;
    QByteArray body;
    if (!g->myFile.isEmpty()) {
        // The saved game is read again at the launch: it may have changed.
        const auto bytes = readHostedGame(g->myFile);
        if (!bytes) {
            g->sendToAllPlayers(GM::launchAborted, QByteArray());
            return;
        }
        body = *bytes;
    }
    launchGame(body);
}

void networkWindow::launchGame(const QByteArray& body) {
    const auto g = game();
    if (!g) return;
    if (hosting()) g->sendToAllPlayers(GM::launch, body);
    if (game() != g) return;
    // The game set up goes on as the new game's players and rules.
    auto fresh = std::make_shared<GameInstance>(true);
    fresh->players = g->players;
    fresh->title = g->title;
    fresh->dontLimitComplexes = g->dontLimitComplexes;
    fresh->noEconVictory = g->noEconVictory;
    hide();
    if (body.isEmpty()) {
        if (!BrimholtGlobals::startNewGame(fresh)) WindowList::instance().show(this);
        return;
    }
    try {
        // Read whole into a game of its own first; the set-up game takes it
        // over only when it is sound, keeping its players.
        NiceMemoryBlock block(body);
        g->restore(block, false);
    } catch (const ReadError& e) {
        alert(QStringLiteral("The game sent by its host could not be read."), QString::fromStdString(e.what()));
        WindowList::instance().show(this);
    }
}

void networkWindow::backButton_Action() {
    backButton->status = CustomButton::idle;
    close();
}

void networkWindow::closeEvent(QCloseEvent* event) {
    if (const auto g = game(); g && g->status == GS::notStarted) exitButton_Action();
    link().disconnectFromServer();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("messageWindow")) w->close();
    const QVector<Profile> all = NetworkingGlobals::profiles;
    for (const auto& p : all) p->destroySelf();
    if (NetworkingGlobals::user) {
        NetworkingGlobals::user->destroySelf();
        NetworkingGlobals::user.reset();
    }
    event->accept();
    deleteLater();
    WindowList::instance().show(mainMenu::instance());
}

std::pair<QString, QString> networkWindow::lostPlayersNotice(const QVector<Profile>& lost, bool loggedIn) {
    const bool one = lost.size() == 1;
    const QString name = one ? lost.first()->userName : QString();
    const QString message = one ? QStringLiteral("Communication with the player \"") + name + QStringLiteral("\" has been interrupted.")
                                : QStringLiteral("Communication with other players has been interrupted.");
    QString explanation;
    if (loggedIn)
        explanation = one ? name + QStringLiteral(" has dropped off the network unexpectedly (that is, without properly quitting).")
                          : QStringLiteral("Some of the other players in the game have dropped off the network unexpectedly "
                                           "(that is, without properly quitting).");
    else
        explanation = QStringLiteral("Your connection to the ") + ServerLink::serverName +
                      QStringLiteral("--and thus to all other players") +
                      (one ? QStringLiteral(", including ") + name : QString()) +
                      QStringLiteral("--has been lost (you may have lost your internet connection, or the server may be "
                                     "experiencing a problem).");
    explanation += QStringLiteral("  As a result, it is not possible to continue the game at this time.");
    return {message, explanation};
}

void networkWindow::handleMissingPlayers(const QVector<Profile>& lost) {
    const auto g = game();
    if (!g || lost.isEmpty()) return;
    if (g->status == GS::notStarted) {
        const auto host = MessageSender::hostOf(*g);
        if (lost.contains(host)) {
            losePlayerBeforeLaunch(host, true);
            return;
        }
        for (const auto& p : lost) losePlayerBeforeLaunch(p, true);
        return;
    }
    const auto [message, explanation] = lostPlayersNotice(lost, NetworkingGlobals::loggedIn());
    if (NetworkingGlobals::eventManager)
        NetworkingGlobals::eventManager->queueGamerMsg(nullptr, GM::quit, (message + QChar(13) + explanation).toUtf8());
}

void networkWindow::losePlayerBeforeLaunch(const Profile& player, bool unexpected) {
    const auto g = game();
    if (!g || !g->players.contains(player)) return;
    if (MessageSender::hostOf(*g) == player) {
        const QString title = g->title;
        BrimholtGlobals::game.reset();
        clearSetupDisplay();
        if (!unexpected)
            alert(QStringLiteral("The game \"") + title + QStringLiteral("\" has been canceled by its host."), QString());
        else if (NetworkingGlobals::loggedIn())
            alert(QStringLiteral("Communication with the user \"") + player->userName + QStringLiteral("\" has been interrupted."),
                  player->userName + QStringLiteral(" has dropped off the network unexpectedly (that is, without properly "
                                                    "quitting).  As a result, the game \"") +
                      title + QStringLiteral("\" (of which ") + player->userName + QStringLiteral(" was the host) is no longer available."));
        return;
    }
    g->players.removeAll(player);
    updateSetupDisplay();
    if (hosting()) {
        updateGameStatus();
        launchButton->setEnabled(g->isLaunchable());
    }
}

// ---- Game messages.

bool networkWindow::sendToGamer(const Profile& recipient, int kind, const QByteArray& body) {
    return link().sendToGamer(recipient, kind, body);
}

void networkWindow::handleJoinRequest(const Profile& joiner, const QByteArray& body) {
    const int stack = AutoStackMessage::decode(body);
    const auto g = game();
    // A repeated join is refused like a full game.
    if (!g || !g->isJoinable() || g->status != GS::notStarted || g->players.contains(joiner)) {
        sendToGamer(joiner, GM::joinReply, QByteArray());
        return;
    }
    g->sendToAllPlayers(GM::playerJoined, SetupMessages::encodePlayerJoined({joiner->serverID, stack}));
    if (game() != g) return;
    NiceMemoryBlock block;
    g->flattenGameInfo(block);
    sendToGamer(joiner, GM::joinReply, block.allData());
    joiner->countries.clear();
    joiner->isHosting = false;
    joiner->autoStackPref = stack;
    g->players.append(joiner);
    updateSetupDisplay();
    updateGameStatus();
    setButtonStatus();
}

void networkWindow::joinGame(const Profile& host, const QByteArray& body) {
    // Only the host asked, and only while no game is here.
    if (host != askedToJoin || game()) return;
    askedToJoin.reset();
    if (body.isEmpty()) {
        alert(QStringLiteral("The selected game is no longer available."),
              QStringLiteral("The game that you selected either has been canceled by its host or has no room for an "
                             "additional player."));
        return;
    }
    auto g = std::make_shared<GameInstance>(true);
    NiceMemoryBlock block(body);
    if (!g->populateGameInfo(block) || MessageSender::hostOf(*g) != host) {
        link().handleConnectionFailure(ServerLink::lost);
        return;
    }
    const auto& user = NetworkingGlobals::user;
    user->countries.clear();
    user->isHosting = false;
    g->players.append(user);
    BrimholtGlobals::game = g;
    updateSetupDisplay();
    setButtonStatus();
}

void networkWindow::addPlayerToGame(const QByteArray& body) {
    const SetupMessages::PlayerJoined m = SetupMessages::decodePlayerJoined(body);
    const auto g = game();
    const auto p = NetworkingGlobals::getProfile(m.serverID);
    if (!p) {
        link().handleConnectionFailure(ServerLink::lost);
        return;
    }
    if (!g || g->players.contains(p)) throw ReadError("a player announced who is already in the game");
    p->countries.clear();
    p->isHosting = false;
    p->autoStackPref = m.autoStackPref;
    g->players.append(p);
    updateSetupDisplay();
}

void networkWindow::assignCountry(const Profile& sender, const QByteArray& body) {
    const SetupMessages::CountryChoice m = SetupMessages::decodeCountryChoice(body);
    const auto g = game();
    if (!g || g->status != GS::notStarted) return;
    const bool fromHost = MessageSender::hostOf(*g) == sender;
    // A player speaks for itself; only the host grants to another.
    if (!fromHost && m.serverID != sender->serverID) throw ReadError("a power choice made for another player");
    const auto p = NetworkingGlobals::getProfile(m.serverID);
    if (!p) {
        link().handleConnectionFailure(ServerLink::lost);
        return;
    }
    if (!g->players.contains(p)) throw ReadError("a power choice for someone who is not a player");
    if (m.take) {
        // The host records the power before it forwards the grant, so one
        // power never has two players.
        if (g->controllerOf(m.power) || p->countries.size() >= 4) {
            if (!fromHost && hosting()) updateSetupDisplay();
            return;
        }
        if (!fromHost && !hosting()) throw ReadError("a power taken without the host's grant");
        p->countries.append(m.power);
        if (hosting()) g->sendToAllPlayers(GM::countryChoice, body);
    } else {
        p->countries.removeAll(m.power);
    }
    if (game() != g) return;
    updateSetupDisplay();
    if (hosting()) {
        updateGameStatus();
        launchButton->setEnabled(g->isLaunchable());
    }
}

void networkWindow::prepareToLaunch(bool unlock) {
    for (CustomButton* b : {exitButton, backButton}) unlock ? b->enable() : b->disable();
    if (unlock) {
        updateSetupDisplay();
        return;
    }
    for (StandardCheckbox* box : countryBox) box->setEnabled(false);
}

void networkWindow::applySetupMessage(const Profile& sender, int kind, const QByteArray& body) {
    const auto g = game();
    switch (kind) {
    case GM::joinRequest:
        handleJoinRequest(sender, body);
        return;
    case GM::joinReply:
        joinGame(sender, body);
        return;
    case GM::playerJoined:
        addPlayerToGame(body);
        return;
    case GM::countryChoice:
        assignCountry(sender, body);
        return;
    case GM::titleChanged:
        if (!g) throw ReadError("a title for no game");
        g->title = SetupMessages::decodeTitle(body);
        gameField->setText(g->title);
        return;
    case GM::optionalRules: {
        if (!g) throw ReadError("optional rules for no game");
        const SetupMessages::OptionalRules rules = SetupMessages::decodeOptionalRules(body);
        g->dontLimitComplexes = rules.dontLimitComplexes;
        g->noEconVictory = rules.noEconVictory;
        return;
    }
    case GM::leaving:
        if (!g) throw ReadError("a player leaving no game");
        SetupMessages::decodeEmpty(body);
        // After the launch a player who leaves is a lost player.
        if (g->status == GS::notStarted) losePlayerBeforeLaunch(sender, false);
        else handleMissingPlayers({sender});
        return;
    case GM::prepareLaunch:
        SetupMessages::decodeEmpty(body);
        prepareToLaunch(false);
        return;
    case GM::launchAborted:
        SetupMessages::decodeEmpty(body);
        prepareToLaunch(true);
        return;
    case GM::launch:
        if (!g || g->status != GS::notStarted) throw ReadError("a launch of a game already under way");
        launchGame(body);
        return;
    default:
        throw ReadError("a kind of message the lobby does not apply");
    }
}

// ---- The File menu.

namespace {
const char* const lobbyMenuItems[] = {"FileNewGame", "FileLoadGame", "FileRestoreAutoSave", "FileExit"};
} // namespace

bool networkWindow::handlesMenuItem(const QString& name) const {
    for (const char* item : lobbyMenuItems)
        if (name == QLatin1String(item)) return true;
    return false;
}

bool networkWindow::menuAction(const QString& name, int) {
    if (name == QLatin1String("FileNewGame")) newButton->visiblyPress();
    else if (name == QLatin1String("FileLoadGame")) loadButton->visiblyPress();
    else if (name == QLatin1String("FileRestoreAutoSave")) associateSavedGame(true);
    else if (name == QLatin1String("FileExit")) backButton->visiblyPress();
    else return false;
    return true;
}

void networkWindow::enableMenuItems() {
    MenuBar1& menus = MenuBar1::instance();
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

void networkWindow::mouseMoveEvent(QMouseEvent* event) { menuBarFollowsPointer(this, event); }
