#pragma once
// The host's choice of the two optional rules while a network game is set
// up: a small modal dialog, "Optional Rules", whose boxes start from the game
// and are copied into it only on OK.
//
// One use per dialog: the lobby gets it from instance() and calls
// setOptionalRules(), which closes it.
#include "frontend/DialogPanel.h"

#include <QVector>
#include <functional>

class CustomButton;
class StandardCheckbox;
class StandardLabel;

class chooseRulesWindow : public DialogPanel {
    Q_OBJECT
public:
    static chooseRulesWindow* instance();
    static chooseRulesWindow* existing();

    // Shows the dialog modally until OK or Cancel (or anything else) hides
    // it; on OK copies the boxes into the game in progress. True exactly when
    // OK was pressed, changed boxes or not.
    bool setOptionalRules();

    // Tests act in the dialog here instead of a nested event loop.
    static inline std::function<void(chooseRulesWindow& dialog)> modalHook;

    static constexpr int windowWidth = 376;
    static constexpr int windowHeight = 287;

    bool changeRules = false;
    QVector<StandardLabel*> labelField; // 0 the prompt, 1 and 2 the explanations
    StandardCheckbox* unlimitedComplexBox = nullptr;
    StandardCheckbox* noEconVictoryBox = nullptr;
    CustomButton* cancelButton = nullptr;
    CustomButton* okButton = nullptr;

    void okButton_Action();
    void cancelButton_Action();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    chooseRulesWindow();
};
