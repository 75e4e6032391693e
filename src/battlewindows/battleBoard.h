#pragma once
// The battle board: the battle being fought, drawn from the battle engine's
// state. Attackers and defenders stand in their value bands on the combatant
// canvas, defenders already hit wait on the casualty line at the right, the
// attacking transports in the strip at the left. Clicks on the board choose
// casualties; the close box ends the battle shown.
//
// One board at a time, made when a battle is set up and closed when the
// engine closes the battle; closing it takes the palette and the log along.
#include "battlewindows/BattleGroupWindow.h"
#include "battlewindows/geometry/BoardLayout.h"

class Battle;
class WindowCloseBox;

class battleBoard : public BattleGroupWindow {
    Q_OBJECT
public:
    static constexpr int windowSize = 470;
    // The open board, made (centred over the main window) when none is.
    static battleBoard& instance();
    static battleBoard* existing();
    // Closes the window at once for its accessor: the next use makes a new
    // one, even before this one is deleted.
    static void closeWindow();
    // Closes the board with the palette and the log.
    static void closeGroup();

    // Lays every unit of the battle out afresh (a battle set up or restored).
    void layOutBattle(Battle& battle);
    // Repaints the three canvases.
    void refresh();

    // The press handlers of the canvases, public for tests: a click on a unit
    // of the side taking hits offers it to the battle as a casualty.
    void combatantCanv_MouseDown(QPoint at);
    void transportCanv_MouseDown(QPoint at);
    void dismissBox_Action();

    WindowCloseBox* dismissBox = nullptr;
    QWidget* combatantCanv = nullptr;
    QWidget* deadCanv = nullptr;
    QWidget* transportCanv = nullptr;

protected:
    void composeBackdrop(QPainter& g) override;

private:
    battleBoard();
    void paintCanvas(QPainter& g, BoardLayout::Canvas which);
    void drawSideLabels(QPainter& g);
};
