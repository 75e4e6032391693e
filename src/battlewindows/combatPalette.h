#pragma once
// The combat palette under the battle board: the dice tray, its scroll bar
// (shown only when a roll's dice do not fit) and the buttons "Naval
// Bombardment", "Attack", "Defend" and "Retreat". The battle engine decides
// which buttons show and which may be pressed; a press asks the engine to
// roll or to retreat, and when the dice stop the palette hands them back and
// writes the automatic save.
#include "battlewindows/BattleGroupWindow.h"

class Battle;
class CustomButton;
class RollSurface;
class StateStoringScroller;

class combatPalette : public BattleGroupWindow {
    Q_OBJECT
public:
    static constexpr int windowWidth = 600;
    static constexpr int windowHeight = 230;
    // The open palette, made under the board when none is.
    static combatPalette& instance();
    static combatPalette* existing();
    // Closes the window at once for its accessor: the next use makes a new
    // one, even before this one is deleted.
    static void closeWindow();

    // The buttons as the battle has them now.
    void showButtons(Battle& battle);
    // Lays out and animates the battle's newest roll.
    void animateRoll(Battle& battle);
    // A battle that has rolled nothing yet (the next one, or one skipped to)
    // shows an empty tray, not the dice of the battle before it.
    void dropDiceOfEarlierBattle(const Battle& battle);

    // Handlers, public so tests press them as the controls do.
    void bombardButton_Action();
    void attackButton_Action();
    void defendButton_Action();
    void retreatButton_Action();
    void rollArea_DoneRolling();

    CustomButton* defendButton = nullptr;
    CustomButton* retreatButton = nullptr;
    RollSurface* rollArea = nullptr;
    CustomButton* bombardButton = nullptr;
    CustomButton* attackButton = nullptr;
    StateStoringScroller* scroller = nullptr;

private:
    combatPalette();
    void drawLabels(QPainter& g);
    void scroller_ValueChanged();
};
