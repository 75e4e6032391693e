/*
 * Builds the Game Menu, sets each button's enabled state from the current game through
 * GameMenuRules::evaluate, and runs the panel modally. Each button handler calls one game
 * operation and, only when it reports success, hides the panel through closeAfter; the hide ends
 * the modal show, and showMenu then closes the panel. The panel lives behind a guarded pointer, so
 * instance() after a close builds a new panel whose states fit the game of that moment.
 */
#include "frontend/gameMenu.h"

#include "frontend/GameMenuRules.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WindowCloseBox.h"

#include <QPointer>

using namespace FrontEndKit;

namespace {
// Null once the panel is deleted, so instance() then makes a new one.
QPointer<gameMenu> thePanel;
}

gameMenu* gameMenu::instance() {
    if (!thePanel) thePanel = new gameMenu;
    return thePanel;
}

gameMenu* gameMenu::existing() { return thePanel; }

gameMenu::gameMenu()
    : DialogPanel(nullptr, QStringLiteral("gameMenu"), QSize(windowWidth, windowHeight),
                  [](QPoint at) { return inBorderBand(at, windowWidth, windowHeight); }) {
    // A prepared face that PanelWindow paints whole under the controls.
    face = fadedFace(windowWidth, windowHeight);

    // The close box sits in the top-left 16x16 corner and takes no keyboard focus, so keys stay
    // with the panel's own handler.
    dismissBox = new WindowCloseBox(this);
    dismissBox->setGeometry(0, 0, 16, 16);
    dismissBox->setFocusPolicy(Qt::NoFocus);
    logoCanvas = FrontEndKit::logoCanvas(this, QRect(85, 30, 160, 160));
    labelField = label(this, QStringLiteral("Game Menu"), QRect(30, 200, 270, 30), 24, Qt::AlignHCenter, false);
    buttonCanvas = panel(this, QRect(30, 240, 268, 98), 40);
    restartButton = button(this, QStringLiteral("Restart Game"), QRect(40, 250, 120, 20));
    saveButton = button(this, QStringLiteral("Save Game"), QRect(40, 280, 120, 20));
    exitButton = button(this, QStringLiteral("Exit To Main Menu"), QRect(40, 310, 120, 20));
    revertButton = button(this, QStringLiteral("Revert Game"), QRect(170, 250, 120, 20));
    loadButton = button(this, QStringLiteral("Load Saved Game"), QRect(170, 280, 120, 20));
    quitButton = button(this, QStringLiteral("Quit"), QRect(170, 310, 120, 20));

    for (CustomButton* b : {restartButton, saveButton, exitButton, revertButton, loadButton, quitButton}) b->open();
    // Enabled states are set once the buttons have been opened, just before the close box opens.
    readStates();
    dismissBox->open();

    connect(restartButton, &CustomButton::action, this, &gameMenu::restartButton_Action);
    connect(saveButton, &CustomButton::action, this, &gameMenu::saveButton_Action);
    connect(exitButton, &CustomButton::action, this, &gameMenu::exitButton_Action);
    connect(revertButton, &CustomButton::action, this, &gameMenu::revertButton_Action);
    connect(loadButton, &CustomButton::action, this, &gameMenu::loadButton_Action);
    connect(quitButton, &CustomButton::action, this, &gameMenu::quitButton_Action);
    connect(dismissBox, &CustomButton::action, this, &gameMenu::dismissBox_Action);
    // Every key is the panel's; Return has no default button to press.
    escapeButton = dismissBox;
}

// With no game the State stays all false: evaluate then allows restart and load, refuses save and
// revert, and names the exit "Exit To Main Menu". For a networked game the local user does not
// host, restart, save, revert and load are all refused and the caption is "Exit To Setup".
void gameMenu::readStates() {
    GameMenuRules::State s;
    if (const auto& game = BrimholtGlobals::game) {
        s.networked = game->networked;
        s.hosting = game->isHosting();
        s.over = game->status == GS::gameOver;
        s.changed = game->changed;
        s.hasFile = !game->myFile.isEmpty();
    }
    const GameMenuRules::Buttons allowed = GameMenuRules::evaluate(s);
    // The caption is replaced here, so the one given when the button was built shows only until
    // this runs.
    exitButton->caption = allowed.exitCaption;
    // evaluate never sets exit or quit, so those two keep their default of true and stay enabled
    // in every case.
    const std::pair<CustomButton*, bool> states[] = {{restartButton, allowed.restart}, {saveButton, allowed.save},
                                                     {exitButton, allowed.exit},       {revertButton, allowed.revert},
                                                     {loadButton, allowed.load},       {quitButton, allowed.quit}};
    for (auto [b, enabled] : states) enabled ? b->enable() : b->disable();
}

void gameMenu::showMenu() {
    centreOnScreen(this);
    // Kept through the show: a handler may close the panel under it.
    const QPointer<gameMenu> self(this);
    runModal(*this, modalHook);
    // self is null if something deleted the panel during the show; a panel still shown is hidden
    // before it is closed.
    if (self && !self->isHidden()) self->hide();
    // Every show ends in a close, whatever ended it, so the next opening builds a fresh panel.
    if (self) self->close();
}

void gameMenu::closeAfter(CustomButton* pressed) {
    // The pressed look is cleared before the panel goes away, as PanelWindow::closeBy does before
    // it closes.
    pressed->status = CustomButton::idle;
    hide(); // ends the modal show, which closes the panel
}

// Each handler keeps the game alive while it acts: leaving or replacing it
// may drop the last reference to it.
void gameMenu::restartButton_Action() {
    // A refused or cancelled restart returns false and leaves the panel open.
    if (const auto game = BrimholtGlobals::game; game && game->restart()) closeAfter(restartButton);
}

void gameMenu::saveButton_Action() {
    // The panel keeps the states it opened with: they are read afresh the
    // next time it opens.
    if (const auto game = BrimholtGlobals::game) game->save();
}

void gameMenu::exitButton_Action() {
    // Leaves the game without quitting the application; the panel closes only when quitGame
    // reports success.
    if (const auto game = BrimholtGlobals::game; game && game->quitGame(false, QString())) closeAfter(exitButton);
}

void gameMenu::revertButton_Action() {
    // Reverts with an empty byte array; a failed revert keeps the panel.
    if (const auto game = BrimholtGlobals::game; game && game->revert(QByteArray())) closeAfter(revertButton);
}

void gameMenu::loadButton_Action() {
    // Needs no game in progress: loading is a global operation, and only a successful load closes
    // the panel.
    if (BrimholtGlobals::loadSavedGame(false)) closeAfter(loadButton);
}

void gameMenu::quitButton_Action() {
    // The application quits unless the player cancels the save question;
    // then the panel stays.
    if (const auto game = BrimholtGlobals::game) game->quitGame(true, QString());
}

void gameMenu::dismissBox_Action() {
    // The close box is also the escape button, so Escape lands here through its visible press.
    dismissBox->status = CustomButton::idle;
    hide();
}
