#pragma once
// The start window: the first window after the splash and the one the
// player comes back to between games. A networked game (a name to log in
// under, Connect) or a local one (New Game, Load Saved Game); the File menu
// offers the local choices and the restoring of an automatic save.
//
// One at a time, made by instance() when none is open; closing it deletes
// it, so every showing after a close starts again from its layout.
#include "app/MenuBar1.h"

#include <QVector>
#include <QWidget>

class CustomButton;
class StandardLabel;
class StandardTextField;
class SunkenCanvas;

class mainMenu : public QWidget, public MenuHandler {
    Q_OBJECT
public:
    // The open start window, or a new one (not shown).
    static mainMenu* instance();
    // The open start window, or none.
    static mainMenu* existing();

    static constexpr int windowWidth = 480;
    static constexpr int windowHeight = 540;

    // MenuHandler: New Game, Load Saved Game and Restore From AutoSave.
    bool handlesMenuItem(const QString& name) const override;
    bool menuAction(const QString& name, int index) override;
    void enableMenuItems() override;

    SunkenCanvas* localCanvas = nullptr;
    CustomButton* newGameButton = nullptr;
    CustomButton* loadGameButton = nullptr;
    SunkenCanvas* networkCanvas = nullptr;
    CustomButton* connectButton = nullptr;
    StandardTextField* nameField = nullptr;
    QWidget* logoCanvas = nullptr;
    QVector<StandardLabel*> labelField; // by index 0 to 7

    // The handlers, public so tests drive them as the controls do.
    void connectButton_Action();
    void newGameButton_Action();
    void loadGameButton_Action();
    void nameField_TextChange();
    bool nameField_KeyDown(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Closed from the desktop, it is Quit: nothing else would be left to use.
    void closeEvent(QCloseEvent* event) override;

private:
    mainMenu();
    void eventOpen();
    bool opened = false;
};
