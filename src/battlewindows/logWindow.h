#pragma once
// The battle log beside the battle board: the zone's name, a scrolling
// column of rows (one a roll), and the message panel with the current
// instruction and, once the battle is decided, "Dismiss Battle Board",
// "Next Battle" and "Skip to Battle…". A click on the panel waives a pending
// submarine withdrawal; a control-click offers another battle first.
//
// The log's state and words are the model's (NarratedBattleLog, held by the
// battle); this window draws them and forwards clicks.
#include "battlewindows/BattleGroupWindow.h"

#include <memory>

class Battle;
class CustomButton;
class MapZone;
class NarratedBattleLog;
class QScrollBar;
class StandardLabel;

class logWindow : public BattleGroupWindow {
    Q_OBJECT
public:
    static constexpr int windowWidth = 340;
    static constexpr int windowHeight = 470;
    // The open log, made left of the board when none is.
    static logWindow& instance();
    static logWindow* existing();
    // Closes the window at once for its accessor: the next use makes a new
    // one, even before this one is deleted.
    static void closeWindow();

    // Brings the window up to date with the battle's log: name, rows, panel
    // layout and buttons.
    void refresh();
    // Leaves this battle for another: the zone given, or one chosen in the
    // dialog (none: the map comes back to the battle on the board).
    static void changeBattle(const std::shared_ptr<MapZone>& zone);

    // Handlers, public so tests drive them as the controls do.
    void msgCanvas_MouseDown();
    bool msgCanvas_ConstructContextualMenu(QPoint at);
    void skipButton_Action();
    void dismissButton_Action();
    void nextButton_Action();

    QWidget* logCanvas = nullptr;
    QWidget* headerCanvas = nullptr;
    StandardLabel* zoneNameField = nullptr;
    QWidget* msgCanvas = nullptr;
    CustomButton* skipButton = nullptr;
    CustomButton* dismissButton = nullptr;
    CustomButton* nextButton = nullptr;
    QScrollBar* scroller = nullptr;

    // The log of the battle on the board, or none.
    static NarratedBattleLog* currentLog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    logWindow();
    void paintRows(QPainter& g);
    void paintHeader(QPainter& g);
    void paintPanel(QPainter& g);
    void adjustScroller();
    void scroller_ValueChanged(int value);
    bool buttonsLayout = false;
};
