#pragma once
// The Game Menu: the small modal panel the main game window's "Game Menu"
// button opens over a game. Restart, save, leave, revert, load another game
// or quit; each button calls one operation of the game in progress, and the
// panel closes when that operation reports success. Which buttons may be
// pressed is read from the game when the panel is built, and again after a
// save, after which nothing is left to save or to revert.
//
// One at a time; every showing ends by closing it, so each opening builds a
// fresh panel with the states that fit the game of that moment.
#include "frontend/DialogPanel.h"

#include <functional>

class CustomButton;
class StandardLabel;
class SunkenCanvas;
class WindowCloseBox;

class gameMenu : public DialogPanel {
    Q_OBJECT
public:
    static gameMenu* instance();
    static gameMenu* existing();

    // Shows the panel modally; when the modal show ends, for whatever reason
    // (a button, the close box, Escape, or other code hiding it), closes it.
    void showMenu();

    // Tests act in the panel here instead of a nested event loop.
    static inline std::function<void(gameMenu& panel)> modalHook;

    static constexpr int windowWidth = 330;
    static constexpr int windowHeight = 370;

    WindowCloseBox* dismissBox = nullptr;
    QWidget* logoCanvas = nullptr;
    StandardLabel* labelField = nullptr;
    SunkenCanvas* buttonCanvas = nullptr;
    CustomButton* restartButton = nullptr;
    CustomButton* saveButton = nullptr;
    CustomButton* exitButton = nullptr;
    CustomButton* revertButton = nullptr;
    CustomButton* loadButton = nullptr;
    CustomButton* quitButton = nullptr;

    void restartButton_Action();
    void saveButton_Action();
    void exitButton_Action();
    void revertButton_Action();
    void loadButton_Action();
    void quitButton_Action();
    void dismissBox_Action();

private:
    gameMenu();
    // Enables each button the game of this moment allows, disables the rest.
    void readStates();
    // A successful operation ends the panel; it is deleted once the handler
    // that closed it has returned.
    void closeAfter(CustomButton* pressed);
};
