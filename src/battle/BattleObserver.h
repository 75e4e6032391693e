#pragma once
// How the battle engine tells the battle windows what happened.
//
// The engine decides; the battle board, the combat palette and the battle log
// show. The window side subclasses this and registers its object with
// Battle::setObserver at start-up; the model's tests keep the
// default, which does nothing except where a headless game still has to go
// on (a roll ends at once).
//
// Every call comes after the engine's state has changed, so a handler reads
// the battle as it now stands.
#include <QPointF>
#include <QVector>
#include <memory>

class Battle;
class MapZone;
class Unit;

class BattleObserver {
public:
    virtual ~BattleObserver() = default;

    // --- The board as a whole.
    // A battle has been set up on the board: open or rebuild the battle
    // windows, lay every unit out in its band, show the zone. Also after a
    // restore, with restored true: the casualty line, counters, buttons and
    // log are already back.
    virtual void battleSetUp(Battle& battle, bool restored) {}
    // The board is closed: the battle windows go (the combat status is
    // already CS::noBattle).
    virtual void battleClosed() {}
    // Something on the board changed that needs only a repaint.
    virtual void boardChanged(Battle& battle) {}
    // A defender went behind the casualty line (lay it out there; a unit split
    // off a hit stack has just been placed on the board).
    virtual void wentBehindLine(Battle& battle, Unit& unit) {}
    // The side that was just hit lost a unit, or one went behind the line:
    // repair a band that has run over (battleBoard.adjustUnitPositions).
    virtual void unitLost(Battle& battle) {}
    // An attacking plane took a hit for another of its type: the survivor
    // takes the lost plane's place on the board.
    virtual void unitTookPlaceOf(Battle& battle, Unit& survivor, Unit& lost) {}
    // The bombarders changed before the first roll: lay band 4 out again.
    virtual void bombardersChanged(Battle& battle) {}

    // --- The combat palette.
    // The four buttons' shown and enabled flags, or the close box, changed.
    virtual void buttonsChanged(Battle& battle) {}
    // A roll's dice are made, ordered and decided (Battle::dice): lay them out,
    // animate them, and call Battle::rollComplete when they have stopped.
    // The default ends the roll at once.
    virtual void rollStarted(Battle& battle);

    // --- The battle log. The log's model (Battle::log) has already taken
    // each event; these say that its texts may have changed.
    virtual void logChanged(Battle& battle) {}

    // --- The map.
    // Where the retreating units stand in the zone on this copy's map (ships
    // in rows about its base point, land units in their two stacks): a spot
    // per unit, as fractions of the map, a unit that joins a stack given the
    // stack's. The battle sets them down there, and the spots travel with
    // the retreat. The default has no map and gives none: the units move into
    // the zone where they stand.
    virtual QVector<QPointF> retreatSpots(Battle& battle, const QVector<std::shared_ptr<Unit>>& units,
                                          const MapZone& destination) {
        return {};
    }
};
