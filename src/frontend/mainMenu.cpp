/*
 * Builds the start window and wires its controls. The name field decides whether Connect is
 * enabled, and Return in it presses Connect; Connect records the user and hands over to the lobby,
 * while New Game and Load Saved Game take the local path. Each way out sets up what comes next and
 * then closes the window, which deletes itself, so instance() later builds a new one. It also
 * handles three File menu items, mostly by pressing the same buttons the mouse would.
 */
#include "frontend/mainMenu.h"

#include "app/App.h"
#include "app/ShellHooks.h"
#include "app/WindowList.h"
#include "core/BrimholtGlobals.h"
#include "frontend/FrontEndKit.h"
#include "frontend/PlayerName.h"
#include "frontend/startLocalGameWindow.h"
#include "game/GameGlobals.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardTextField.h"
#include "widgets/SunkenCanvas.h"
#include "wire/GamesServerFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using namespace FrontEndKit;

namespace {
// Null once the window is deleted on close, so instance() then builds a fresh one.
QPointer<mainMenu> theWindow;
// The names handlesMenuItem claims; menuAction must recognise the same three or the claimed item
// does nothing.
const char* const handledItems[] = {"FileNewGame", "FileLoadGame", "FileRestoreAutoSave"};
} // namespace

mainMenu* mainMenu::instance() {
    if (!theWindow) theWindow = new mainMenu;
    return theWindow;
}

mainMenu* mainMenu::existing() { return theWindow; }

mainMenu::mainMenu() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("mainMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent paints the whole card, so the system background is not drawn first.
    setAttribute(Qt::WA_NoSystemBackground);
    // Tracking delivers moves with no button held, so the menu bar can follow the pointer over the
    // window.
    setMouseTracking(true);
    setFixedSize(windowWidth, windowHeight);
    centreOnScreen(this);
    // Hidden while the window is built, and again when it is first shown.
    MenuBar1::setMenuBarVisible(this, false);

    // Eight slots, each filled exactly once by labelAt below (indices 6, 7, 2, 3, 4, 0, 1, 5).
    labelField.resize(8);
    const auto labelAt = [this](int index, const QString& text, QRect at, int size, Qt::Alignment align,
                                bool lines = false) { labelField[index] = label(this, text, at, size, align, lines); };

    // Made in their stacking order, bottom first.
    localCanvas = panel(this, QRect(65, 403, 350, 112), 40);
    newGameButton = button(this, QStringLiteral("New Game"), QRect(80, 480, 125, 20));
    loadGameButton = button(this, QStringLiteral("Load Saved Game"), QRect(275, 480, 125, 20));
    labelAt(6, QStringLiteral("Play a Local Game"), QRect(80, 418, 320, 28), 24, Qt::AlignHCenter);
    labelAt(7, QStringLiteral("(all players use this computer)"), QRect(80, 451, 320, 14), 10, Qt::AlignHCenter);
    networkCanvas = panel(this, QRect(65, 200, 350, 145), 40);
    connectButton = button(this, QStringLiteral("Connect"), QRect(320, 310, 80, 20));
    connectButton->providePressableFeedback = true;
    nameField = new StandardTextField(this);
    nameField->setGeometry(80, 310, 225, 20);
    labelAt(2, QStringLiteral("Play a Networked Game"), QRect(80, 215, 320, 28), 24, Qt::AlignHCenter);
    labelAt(3,
            QStringLiteral("(individual players play from their own computers--though\nsome players can still share "
                           "computers if desired)"),
            QRect(80, 248, 320, 28), 10, Qt::AlignHCenter, true);
    labelAt(4, QStringLiteral("Log in as (enter a name):"), QRect(80, 291, 200, 16), 12, Qt::AlignLeft);
    logoCanvas = FrontEndKit::logoCanvas(this, QRect(160, 25, 160, 160));
    labelAt(0, QStringLiteral("Main"), QRect(25, 79, 120, 52), 48, Qt::AlignHCenter);
    labelAt(1, QStringLiteral("Menu"), QRect(335, 79, 120, 52), 48, Qt::AlignHCenter);
    labelAt(5, QStringLiteral("or..."), QRect(195, 360, 90, 28), 24, Qt::AlignHCenter);

    // The name field: content font, black on white, at most 25 characters.
    QFont nameFont = nameField->font();
    nameFont.setPixelSize(12);
    nameField->setFont(nameFont);
    QPalette p = nameField->palette();
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    nameField->setPalette(p);
    // A plain border and no focus ring.
    nameField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #646464; background: white; color: black; padding: 0 2px; }"));
    // The field stops at the same limit forLogIn cuts to, so what is typed is what is logged in
    // with, less blanks.
    nameField->setMaxLength(PlayerName::maxLength);
    nameField->setFocusPolicy(Qt::StrongFocus);
    // Return in the field is turned into a press of Connect by nameField_KeyDown.
    nameField->keyDown = [this](const QString& key) { return nameField_KeyDown(key); };
    connect(nameField, &StandardTextField::textChange, this, &mainMenu::nameField_TextChange);
    connect(nameField, &StandardTextField::opened, this, [this] {
        nameField->disallowed.append(QStringLiteral(","));
        // A stored name longer than the field is cut to it, as a paste is.
        nameField->setText(App::instance() ? App::instance()->defaultUserName : QString());
        // Run by hand so that Connect's state already matches the stored name when the window
        // opens.
        nameField_TextChange();
    });

    connect(connectButton, &CustomButton::opened, this, [this] { connectButton->pressableColor = 0xAABEDC; });
    connect(connectButton, &CustomButton::action, this, &mainMenu::connectButton_Action);
    connect(newGameButton, &CustomButton::action, this, &mainMenu::newGameButton_Action);
    connect(loadGameButton, &CustomButton::action, this, &mainMenu::loadGameButton_Action);
    for (CustomButton* b : {connectButton, newGameButton, loadGameButton}) b->open();
    // Disabled until the field is judged; the field opens next, and its handler enables Connect
    // when the stored name is acceptable.
    connectButton->setEnabled(false);
    nameField->open();
}

void mainMenu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs only once per window object, however many times it is shown.
    if (!opened) eventOpen();
}

void mainMenu::eventOpen() {
    opened = true;
    MenuBar1::setMenuBarVisible(this, false);
    activateWindow();
    nameField->setFocus();
}

void mainMenu::paintEvent(QPaintEvent*) {
    QPainter g(this);
    paintCard(g, width(), height());
}

void mainMenu::mouseMoveEvent(QMouseEvent* event) { menuBarFollowsPointer(this, event); }

// --- The name and Connect.

void mainMenu::nameField_TextChange() {
    // A name of blanks only names nobody.
    connectButton->setEnabled(PlayerName::acceptable(nameField->text()));
}

bool mainMenu::nameField_KeyDown(const QString& key) {
    // Connect is pressed only when enabled, so Return on a blank name does nothing visible.
    if (KeyCodes::codeOf(key) == KeyCodes::returnKey && connectButton->isEnabled()) connectButton->visiblyPress();
    // Returns false for every key, Return included.
    return false;
}

void mainMenu::connectButton_Action() {
    // Trimmed, cut and capitalised: a typed "  ann lee " logs in as "Ann Lee".
    const QString name = PlayerName::forLogIn(nameField->text());
    // Empty only for a name of blanks or control characters, which already keeps Connect disabled.
    if (name.isEmpty()) return;
    auto user = std::make_shared<GamerProfile>();
    user->appID = Wire::applicationID;
    user->userName = name;
    // A fresh profile replaces whatever user was set before.
    NetworkingGlobals::user = user;
    // Preferences are written only when the name differs ignoring case: with "Ann Lee" stored,
    // logging in as "ann lee" writes nothing.
    if (App* app = App::instance(); app && name.compare(app->defaultUserName, Qt::CaseInsensitive) != 0) {
        app->defaultUserName = name;
        app->writePrefs();
    }
    connectButton->status = CustomButton::idle;
    // Without a lobby to go to, the start window stays.
    if (!ShellHooks::showLobby) return;
    // The lobby is shown before this window closes, so some window of the program stays open
    // throughout.
    ShellHooks::showLobby();
    close();
}

void mainMenu::closeEvent(QCloseEvent* event) {
    // When the desktop close has been turned into a Quit, the event was dealt with there and the
    // base handler is skipped.
    if (MenuBar1::quitInsteadOfDesktopClose(event)) return;
    QWidget::closeEvent(event);
}

// --- The local game.

void mainMenu::newGameButton_Action() {
    // The New Local Game window is shown first, and only then does this window close.
    WindowList::instance().show(startLocalGameWindow::instance());
    newGameButton->status = CustomButton::idle;
    close();
}

void mainMenu::loadGameButton_Action() {
    // A failed or cancelled load keeps the start window open.
    if (!BrimholtGlobals::loadSavedGame(false)) return;
    loadGameButton->status = CustomButton::idle;
    close();
}

// --- The File menu.

bool mainMenu::handlesMenuItem(const QString& name) const {
    for (const char* item : handledItems)
        if (name == QLatin1String(item)) return true;
    return false;
}

bool mainMenu::menuAction(const QString& name, int) {
    if (name == QLatin1String("FileNewGame")) {
        // The visible press runs the button's own handler, so the menu item and the button take
        // the same path.
        newGameButton->visiblyPress();
    } else if (name == QLatin1String("FileLoadGame")) {
        loadGameButton->visiblyPress();
    } else if (name == QLatin1String("FileRestoreAutoSave")) {
        // Restoring an automatic save closes the window only when the load succeeds.
        if (BrimholtGlobals::loadSavedGame(true)) close();
    } else {
        // An item this window does not handle returns false.
        return false;
    }
    return true;
}

void mainMenu::enableMenuItems() {
    MenuBar1& menus = MenuBar1::instance();
    if (QAction* a = menus.item(QStringLiteral("FileNewGame"))) {
        // A network game calls it "Restart Game"; the start window names it again.
        a->setText(QStringLiteral("New Game"));
        a->setEnabled(true);
    }
    if (QAction* a = menus.item(QStringLiteral("FileLoadGame"))) a->setEnabled(true);
    // Restore From AutoSave is offered only when automatic save files exist.
    if (QAction* a = menus.item(QStringLiteral("FileRestoreAutoSave")))
        a->setEnabled(BrimholtGlobals::autoSaveFilesExist());
}
