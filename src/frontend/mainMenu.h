#pragma once
// The start window. A plain stand-in until the finished window (New Game,
// Load Saved Game, the player's name and Connect) replaces it under the same
// name.
#include "app/MenuBar1.h"

#include <QWidget>

class mainMenu : public QWidget, public MenuHandler {
    Q_OBJECT
public:
    // The one start window, made on first use (not shown).
    static mainMenu* instance();
    // The open start window, or none.
    static mainMenu* existing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    mainMenu();
};
