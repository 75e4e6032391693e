#pragma once
// The read-only panel "Optional Rules Settings": which of the game's two
// optional rules are in force, each as a disabled box with a paragraph on
// what it means for this game. A floating panel over the main game window,
// which keeps working meanwhile; keys it does not use go on to the map.
//
// One at a time; choosing "Review Rules Settings" again brings it to the
// front. Closing it deletes it, and ending the game closes it.
#include "frontend/FrontEndKit.h"

#include <QImage>
#include <QVector>
#include <QWidget>

class CustomButton;
class StandardCheckbox;
class StandardLabel;
class SunkenCanvas;
class WindowCloseBox;

class viewRulesWindow : public QWidget {
    Q_OBJECT
public:
    static viewRulesWindow* instance();
    static viewRulesWindow* existing();

    static constexpr int windowWidth = 430;
    static constexpr int windowHeight = 341;

    WindowCloseBox* dismissBox = nullptr;
    SunkenCanvas* canv = nullptr;
    QVector<StandardLabel*> labelField; // 0 the heading, 1 and 2 the explanations
    StandardCheckbox* unlimitedComplexBox = nullptr;
    StandardCheckbox* noEconVictoryBox = nullptr;
    SunkenCanvas* buttonCanv = nullptr;
    CustomButton* okButton = nullptr;
    FrontEndKit::PanelDrag dragging;

    void okButton_Action();
    void dismissBox_Action();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    viewRulesWindow();
    QImage face;
};
