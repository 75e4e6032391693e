/*
 * Builds the New Local Game window, which collects the two optional rules and starts a local game
 * with them. Start Game builds a fresh GameInstance, copies the boxes into it and passes it to
 * BrimholtGlobals::startNewGame; Cancel shows the start window again. Both then close the window,
 * which deletes itself, and a close from the desktop also brings back the start window. Return and
 * Escape press Start Game and Cancel visibly.
 */
#include "frontend/startLocalGameWindow.h"

#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "frontend/FrontEndKit.h"
#include "frontend/mainMenu.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/OptionalRules.h"
#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

using namespace FrontEndKit;

namespace {
// Null once the window is deleted on close, so instance() then builds a fresh one.
QPointer<startLocalGameWindow> theWindow;
}

startLocalGameWindow* startLocalGameWindow::instance() {
    if (!theWindow) theWindow = new startLocalGameWindow;
    return theWindow;
}

startLocalGameWindow* startLocalGameWindow::existing() { return theWindow; }

startLocalGameWindow::startLocalGameWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("startLocalGameWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // The window takes focus itself, so Return and Escape arrive in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(windowWidth, windowHeight);
    centreOnScreen(this);
    MenuBar1::setMenuBarVisible(this, false);

    using OptionalRules::caption;
    using OptionalRules::setupExplanation;
    // Three sunken panels (the rules, Cancel, Start Game) and four labels, each slot filled once
    // below.
    canv.resize(3);
    labelField.resize(4);
    canv[0] = panel(this, QRect(40, 205, 380, 222), 40);
    labelField[1] = label(this, QStringLiteral("Select any optional rules that you want for this game:"),
                          QRect(55, 220, 350, 16), 12, Qt::AlignLeft, false);
    labelField[2] = label(this, setupExplanation(OptionalRules::unlimitedComplexes), QRect(55, 276, 350, 48), 9,
                          Qt::AlignLeft, true);
    labelField[3] = label(this, setupExplanation(OptionalRules::noEconomicVictory), QRect(55, 364, 350, 48), 9,
                          Qt::AlignLeft, true);
    unlimitedComplexBox = checkbox(this, caption(OptionalRules::unlimitedComplexes), QRect(55, 251, 220, 20));
    noEconVictoryBox = checkbox(this, caption(OptionalRules::noEconomicVictory), QRect(55, 339, 220, 20));
    canv[2] = panel(this, QRect(335, 442, 100, 40), 20);
    okButton = button(this, QStringLiteral("Start Game"), QRect(345, 453, 80, 20));
    okButton->providePressableFeedback = true;
    canv[1] = panel(this, QRect(25, 442, 100, 40), 20);
    cancelButton = button(this, QStringLiteral("Cancel"), QRect(35, 453, 80, 20));
    logoCanvas = FrontEndKit::logoCanvas(this, QRect(25, 25, 160, 160));
    labelField[0] =
        label(this, QStringLiteral("New Local\nGame"), QRect(200, 47, 235, 115), 48, Qt::AlignHCenter, true);

    // Colour set when the button opens, two lines below, after its handlers are connected.
    connect(okButton, &CustomButton::opened, this, [this] { okButton->pressableColor = 0xAABEDC; });
    connect(okButton, &CustomButton::action, this, &startLocalGameWindow::okButton_Action);
    connect(cancelButton, &CustomButton::action, this, &startLocalGameWindow::cancelButton_Action);
    okButton->open();
    cancelButton->open();
}

void startLocalGameWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hidden again on every show, not only while the window is built.
    MenuBar1::setMenuBarVisible(this, false);
    activateWindow();
    // Focus goes to the window itself rather than to a checkbox, where keyPressEvent maps the
    // keys.
    setFocus();
}

void startLocalGameWindow::paintEvent(QPaintEvent*) {
    QPainter g(this);
    paintCard(g, width(), height());
}

void startLocalGameWindow::mouseMoveEvent(QMouseEvent* event) { menuBarFollowsPointer(this, event); }

void startLocalGameWindow::keyPressEvent(QKeyEvent* event) {
    // Every key is the window's; none goes on to a window behind it.
    event->accept();
    // Other codes, 0 among them, fall to default and do nothing, though the key stays accepted.
    switch (KeyCodes::codeOf(KeyCodes::keyString(event))) {
    case KeyCodes::returnKey: okButton->visiblyPress(); break;
    case KeyCodes::escape: cancelButton->visiblyPress(); break;
    default: break;
    }
}

void startLocalGameWindow::closeEvent(QCloseEvent* event) {
    // The program's own closes (Start Game, Cancel) have shown the next window.
    if (event->spontaneous()) WindowList::instance().show(mainMenu::instance());
    QWidget::closeEvent(event);
}

void startLocalGameWindow::okButton_Action() {
    auto fresh = std::make_shared<GameInstance>(false);
    // The boxes are copied into the new game before it starts, so the rules hold from its first
    // turn.
    fresh->noEconVictory = noEconVictoryBox->isChecked();
    fresh->dontLimitComplexes = unlimitedComplexBox->isChecked();
    // A game that cannot be built has been told; the set-up stays for Cancel.
    if (!BrimholtGlobals::startNewGame(fresh)) return;
    // Reached only when the game has started; the pressed look is cleared before the window goes.
    okButton->status = CustomButton::idle;
    close();
}

void startLocalGameWindow::cancelButton_Action() {
    // Builds a start window if none is open, and shows it before this window closes.
    WindowList::instance().show(mainMenu::instance());
    cancelButton->status = CustomButton::idle;
    close();
}
