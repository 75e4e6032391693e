/*
 * Builds the Optional Rules dialog and runs it modally. The boxes are filled from the global game
 * when the dialog is built; OK sets changeRules and hides, Cancel only hides, and hiding ends the
 * modal show inside setOptionalRules, which then copies the boxes into the game if OK was pressed
 * and closes the dialog. The one dialog is held through a guarded pointer, so instance() builds a
 * new one once the last has been deleted.
 */
#include "frontend/chooseRulesWindow.h"

#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/OptionalRules.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"

#include <QPainter>
#include <QPointer>

using namespace FrontEndKit;

namespace {
// Becomes null by itself when the dialog is deleted, which is what lets instance() build a fresh
// one.
QPointer<chooseRulesWindow> theDialog;
}

chooseRulesWindow* chooseRulesWindow::instance() {
    if (!theDialog) theDialog = new chooseRulesWindow;
    return theDialog;
}

chooseRulesWindow* chooseRulesWindow::existing() { return theDialog; }

chooseRulesWindow::chooseRulesWindow()
    : DialogPanel(nullptr, QStringLiteral("chooseRulesWindow"), QSize(windowWidth, windowHeight), inTitleStrip) {

    using OptionalRules::caption;
    using OptionalRules::setupExplanation;
    // Three slots: the prompt and the two rule explanations, each filled once below.
    labelField.resize(3);
    labelField[0] = label(this, QStringLiteral("Select any optional rules that\nyou want for this game:"),
                          QRect(13, 31, 350, 38), 16, Qt::AlignHCenter, true);
    unlimitedComplexBox = checkbox(this, caption(OptionalRules::unlimitedComplexes), QRect(13, 82, 220, 20));
    labelField[1] = label(this, setupExplanation(OptionalRules::unlimitedComplexes), QRect(13, 107, 350, 48), 9,
                          Qt::AlignLeft, true);
    noEconVictoryBox = checkbox(this, caption(OptionalRules::noEconomicVictory), QRect(13, 168, 220, 20));
    labelField[2] = label(this, setupExplanation(OptionalRules::noEconomicVictory), QRect(13, 193, 350, 48), 9,
                          Qt::AlignLeft, true);
    cancelButton = button(this, QStringLiteral("Cancel"), QRect(13, 254, 80, 20));
    okButton = button(this, QStringLiteral("OK"), QRect(283, 254, 80, 20));
    okButton->providePressableFeedback = true;

    // The boxes start from the game being set up.
    if (const auto& game = BrimholtGlobals::game) {
        // Without a game in progress both boxes keep the checkbox defaults.
        unlimitedComplexBox->setValue(game->dontLimitComplexes);
        noEconVictoryBox->setValue(game->noEconVictory);
    }
    // The colours are set when each button opens, and the buttons open only below, after every
    // handler is connected.
    connect(cancelButton, &CustomButton::opened, this, [this] { cancelButton->normalShadowColor = 0x323232; });
    connect(okButton, &CustomButton::opened, this, [this] {
        okButton->normalShadowColor = 0x323232;
        okButton->pressableColor = 0x32C8FA;
        okButton->feedbackColor = 0x78C8FA;
    });
    connect(okButton, &CustomButton::action, this, &chooseRulesWindow::okButton_Action);
    connect(cancelButton, &CustomButton::action, this, &chooseRulesWindow::cancelButton_Action);
    okButton->open();
    cancelButton->open();
    // Escape is the Cancel button's, shown pressed; nothing else rejects.
    escapeButton = cancelButton;
    returnButton = okButton;
}

bool chooseRulesWindow::setOptionalRules() {
    centreOnScreen(this);
    // Kept through the show: nothing of it is read once it is gone.
    const QPointer<chooseRulesWindow> self(this);
    runModal(*this, modalHook);
    // A dialog deleted during the show has nothing left to read, so this reports false, as Cancel
    // would.
    if (!self) return false;
    hide();
    // With no game, OK still returns true but nothing is copied.
    if (changeRules) {
        if (const auto& game = BrimholtGlobals::game) {
            game->noEconVictory = noEconVictoryBox->isChecked();
            game->dontLimitComplexes = unlimitedComplexBox->isChecked();
        }
    }
    // Read before close, since nothing of the dialog is used after it.
    const bool result = changeRules;
    close(); // deleted once the caller's event is done
    return result;
}

void chooseRulesWindow::okButton_Action() {
    // Set before the hide, because the hide ends the modal show and setOptionalRules reads this
    // flag straight away.
    changeRules = true;
    hide();
}

void chooseRulesWindow::cancelButton_Action() { hide(); }

void chooseRulesWindow::paintEvent(QPaintEvent*) {
    QPainter g(this);
    paintDialogFace(g, width(), height(), QStringLiteral("Optional Rules"));
}
