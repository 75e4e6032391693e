#pragma once
// The read-only panel "Optional Rules Settings": which of the game's two
// optional rules are in force, each as a disabled box with a paragraph on
// what it means for this game. A floating panel over the main game window,
// which keeps working meanwhile; keys it does not use go on to the map.
//
// One at a time; choosing "Review Rules Settings" again brings it to the
// front. Closing it deletes it, and ending the game closes it.
#include "frontend/FloatingPanel.h"

#include <QVector>

class CustomButton;
class StandardCheckbox;
class StandardLabel;
class SunkenCanvas;

class viewRulesWindow : public FloatingPanel {
    Q_OBJECT
public:
    static viewRulesWindow* instance();
    static viewRulesWindow* existing();

    static constexpr int windowWidth = 430;
    static constexpr int windowHeight = 341;

    SunkenCanvas* canv = nullptr;
    QVector<StandardLabel*> labelField; // 0 the heading, 1 and 2 the explanations
    StandardCheckbox* unlimitedComplexBox = nullptr;
    StandardCheckbox* noEconVictoryBox = nullptr;
    SunkenCanvas* buttonCanv = nullptr;
    CustomButton* okButton = nullptr;

    void okButton_Action();

private:
    viewRulesWindow();
};
