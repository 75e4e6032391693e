#pragma once
// The window side of the battle engine: opens, refreshes and closes the
// battle board, the combat palette and the battle log as the battle moves
// on, lays the board's units out, animates the rolls and lays out where
// retreating units stand on the map. Installed once at start-up.
#include "battle/BattleObserver.h"

class MapZone;

class BattleWindows : public BattleObserver {
public:
    // Registers the observer with the engine.
    static void install();
    static void uninstall();

    // Scrolls the map so the zone lies in the part of it the battle windows
    // leave free.
    static void showBattleZone(const MapZone& zone);
    // Shows the three windows of a battle restored with a saved game, in
    // their order.
    static void showWindows();
    // A battle was added to the turn's list while a battle shows.
    static void checkButtons();

    void battleSetUp(Battle& battle, bool restored) override;
    void battleClosed() override;
    void boardChanged(Battle& battle) override;
    void wentBehindLine(Battle& battle, Unit& unit) override;
    void unitLost(Battle& battle) override;
    void unitTookPlaceOf(Battle& battle, Unit& survivor, Unit& lost) override;
    void bombardersChanged(Battle& battle) override;
    void buttonsChanged(Battle& battle) override;
    void rollStarted(Battle& battle) override;
    void logChanged(Battle& battle) override;
    QVector<QPointF> retreatSpots(Battle& battle, const QVector<std::shared_ptr<Unit>>& units,
                                  const MapZone& destination) override;
};
