#pragma once
// The set-up of a hot-seat game: the two optional rules as check boxes with
// their explanations, Start Game and Cancel. Start Game builds the new game
// with the rules ticked and hands over to the main game window; Cancel goes
// back to the start window.
//
// One at a time, made by instance() when none is open; closing it deletes
// it, so every showing starts with both boxes unticked.
#include <QVector>
#include <QWidget>

class CustomButton;
class StandardCheckbox;
class StandardLabel;
class SunkenCanvas;

class startLocalGameWindow : public QWidget {
    Q_OBJECT
public:
    static startLocalGameWindow* instance();
    static startLocalGameWindow* existing();

    static constexpr int windowWidth = 460;
    static constexpr int windowHeight = 507;

    QVector<SunkenCanvas*> canv;        // 0 the rules, 1 Cancel, 2 Start Game
    QVector<StandardLabel*> labelField; // 0 the heading, 1 the prompt, 2 and 3 the explanations
    StandardCheckbox* unlimitedComplexBox = nullptr;
    StandardCheckbox* noEconVictoryBox = nullptr;
    CustomButton* okButton = nullptr;
    CustomButton* cancelButton = nullptr;
    QWidget* logoCanvas = nullptr;

    void okButton_Action();
    void cancelButton_Action();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Closed from the desktop, it is Cancel: the start window comes back.
    void closeEvent(QCloseEvent* event) override;

private:
    startLocalGameWindow();
};
