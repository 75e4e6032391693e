/*
 * Builds the read-only rules panel: it reads the two optional-rule flags from the current game and
 * shows each one as a disabled box beside the explanation for that setting. The only action is OK,
 * which closes the panel. instance() returns the panel while the guarded pointer still holds it,
 * and makes a new one after the panel has been deleted.
 */
#include "frontend/viewRulesWindow.h"

#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/OptionalRules.h"
#include "mapwindow/mapWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"

#include <QPointer>

using namespace FrontEndKit;

namespace {
// QPointer clears itself when the panel is deleted, so instance() then makes a new panel instead
// of returning a dangling one.
QPointer<viewRulesWindow> thePanel;
}

viewRulesWindow* viewRulesWindow::instance() {
    if (!thePanel) thePanel = new viewRulesWindow;
    return thePanel;
}

viewRulesWindow* viewRulesWindow::existing() { return thePanel; }

viewRulesWindow::viewRulesWindow()
    : FloatingPanel(mapWindow::existing(), QStringLiteral("viewRulesWindow"), QSize(windowWidth, windowHeight)) {
    face = fadedFace(windowWidth, windowHeight);

    // The rules as the game holds them: each explanation follows its own flag.
    const auto& game = BrimholtGlobals::game;
    // With no game, both rules read as off, and each explanation is the one for an unset rule.
    const bool unlimited = game && game->dontLimitComplexes;
    const bool noEconomic = game && game->noEconVictory;

    canv = panel(this, QRect(30, 75, 370, 181), 40);
    labelField.resize(3);
    labelField[1] = label(this, OptionalRules::reviewExplanation(OptionalRules::unlimitedComplexes, unlimited),
                          QRect(40, 110, 350, 48), 9, Qt::AlignLeft, true);
    labelField[2] = label(this, OptionalRules::reviewExplanation(OptionalRules::noEconomicVictory, noEconomic),
                          QRect(40, 198, 350, 48), 9, Qt::AlignLeft, true);
    unlimitedComplexBox =
        checkbox(this, OptionalRules::caption(OptionalRules::unlimitedComplexes), QRect(40, 85, 220, 20));
    noEconVictoryBox =
        checkbox(this, OptionalRules::caption(OptionalRules::noEconomicVictory), QRect(40, 173, 220, 20));
    // The boxes show each rule's state but can be neither ticked nor focused, so key presses never
    // land on them.
    for (auto [box, value] : {std::pair{unlimitedComplexBox, unlimited}, std::pair{noEconVictoryBox, noEconomic}}) {
        box->setValue(value);
        box->setEnabled(false);
        box->setFocusPolicy(Qt::NoFocus);
    }
    buttonCanv = panel(this, QRect(165, 271, 100, 40), 20);
    okButton = button(this, QStringLiteral("OK"), QRect(175, 282, 80, 20));
    okButton->providePressableFeedback = true;
    labelField[0] =
        label(this, QStringLiteral("Optional Rules Settings"), QRect(30, 30, 370, 30), 24, Qt::AlignHCenter, false);

    // The pressable colour is set in response to the button's opened signal.
    connect(okButton, &CustomButton::opened, this, [this] { okButton->pressableColor = 0xAABEDC; });
    connect(okButton, &CustomButton::action, this, &viewRulesWindow::okButton_Action);
    okButton->open();
    returnButton = okButton;

    // The panel is centred each time it is built, so every new showing starts in the middle of the
    // screen.
    centreOnScreen(this);
}

void viewRulesWindow::okButton_Action() { closeBy(okButton); }
