#pragma once
// A player for the tests that takes random legal actions for the power on
// turn, through the same calls of the model the windows and the replay of
// other players' messages use: purchases, moves (boarding, unloading,
// carriers, planes that must land), every battle fought to its end with
// casualties by a fixed rule and the odd retreat, placements, research,
// raids and rockets, then the end of the turn. Every choice and every die
// comes from the program's one random generator, which the test seeds.
#include "wholegame/PlayLog.h"

#include <QPointF>
#include <QVector>
#include <memory>

class Battle;
class GameInstance;
class MapZone;
class Unit;

class RandomPlayer {
public:
    // The tests have the game saved and read back before every action; a
    // benchmark times the play alone.
    enum class Checking { everyAction, none };
    explicit RandomPlayer(PlayLog& log, Checking checking = Checking::everyAction) : log(log), checking(checking) {}

    // Plays the turn of the power on turn from Purchase Units until the turn
    // has passed (or the game is over).
    void playTurn();

    // Runs the move under way (and those waiting behind it) to its end, leg
    // by leg, as the timer would.
    static void finishMoves();

    // What the map window does to a game it shows: every piece takes its
    // place on the map picture from its fractions.
    static void fitPiecesToMap();

private:
    GameInstance& game();
    int below(int n);
    bool chance(int percent) { return below(100) < percent; }

    // Notes the action about to be taken, once the game as it stands has
    // been saved and read back (when checking): every point of the turn
    // saves to a file that loads.
    void note(const QString& action);
    void press(int phase);
    void research();
    void purchase();
    void raidsAndRockets();
    void movePhase(int phase);
    void fightBattles();
    // Moves a submarine of the side that decides out of the battle.
    bool withdrawSubmarine(Battle& battle);
    // Before Combat: planes that could land only across neutral land, which
    // Non-Combat Movement forbids, fly down now, as the phase buttons demand.
    void settleProblemPlanes();
    void landPlanes();
    // Flies the plane along its planned path to ground or a deck.
    void landAlongPath(const std::shared_ptr<Unit>& plane);
    // Defending fighters left at sea by a sunk carrier fly to a deck or an island.
    void landStrandedFighters();
    void place();

    // One random move of the unit, if it has one; true when it moved.
    bool moveAtRandom(const std::shared_ptr<Unit>& unit);
    bool boardAtRandom(const std::shared_ptr<Unit>& unit);
    bool unloadAtRandom(const std::shared_ptr<Unit>& unit);
    // A path the unit's rule allows to a zone where a plane stays, or none.
    bool planPlaneLanding(const std::shared_ptr<Unit>& plane, bool groundOnly = false);
    // Sails a carrier of the power on turn to fighters waiting at sea for it.
    bool bringCarrier(const QVector<std::shared_ptr<Unit>>& planes);
    // Flies a fighter off a full deck to nearby ground or another deck so a
    // plane at sea can land.
    bool freeDeck(const QVector<std::shared_ptr<Unit>>& planes);
    // Commits the unit's planned path as the window commits a click.
    void commit(const std::shared_ptr<Unit>& mover, bool disembarking, QPointF destination,
                const std::shared_ptr<Unit>& target);

    PlayLog& log;
    Checking checking;
};
