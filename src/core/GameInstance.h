#pragma once
// The game being played: its rule options, whose turn and which phase, the
// battles still to fight, every unit on the board, and the bookkeeping of a
// network game. One game is current at a time, in BrimholtGlobals::game.
//
// The world it is played on (the zones and the powers) is built once at
// start-up and reset by every new or restored game; the game only refers to it.
#include "core/BrimholtGlobals.h"

#include <QString>
#include <QVector>
#include <memory>

class MapZone;
class Unit;

class GameInstance {
public:
    explicit GameInstance(bool networked);
    virtual ~GameInstance() = default;
    GameInstance(const GameInstance&) = delete;
    GameInstance& operator=(const GameInstance&) = delete;

    // Starts a new game from the starting units. Must be BrimholtGlobals::game.
    // A starting units file that cannot be read throws ReadError and leaves
    // no units on the board.
    virtual void initialize();
    // Ends the game: its units leave the board, the powers are cleared; with
    // closeMap the main window closes and the global references are dropped.
    virtual void terminate(bool closeMap);

    // Makes the pieces of a text of unit records (empty: the starting units
    // file) and puts each in its place; units are numbered from 1 in record
    // order, and purchased units waiting to be placed are numbered after them.
    // A malformed record throws ReadError, and every piece made by this
    // call is taken off the board again.
    virtual void createUnits(const QString& text);
    // The listed unit with this ID, or none (a unit aboard a transport is
    // never found).
    std::shared_ptr<Unit> getUnit(int id) const;

    // End of the current power's turn: units, zones and the power turn over,
    // victory is tested, the next power moves.
    virtual void rollTurn();
    // Tests for victory at the end of a turn and, when one is found, ends the
    // game and announces it.
    virtual bool victoryConditionsMet();
    // The kind of victory the current state gives at the end of the turn of
    // whoseTurn; VicTypes::none when there is none.
    int victoryKind() const;
    // Whether the player may leave the battle on the board for another one;
    // also words the menu item.
    virtual bool canSkipBattle();

    // Network questions. A game that is not networked is played wholly on this
    // machine; the network layer answers for a networked one.
    virtual bool locallyControlled(int power) const;
    bool turnIsLocal() const { return locallyControlled(whoseTurn); }
    // The automatic-stacking preference of the player of a power.
    virtual int autoStackPrefOf(int power) const;
    // Whether this machine writes automatic saves: always in a hot-seat game,
    // only on the host's machine in a network game.
    virtual bool makesAutoSaves() const;
    // Writes an automatic save; the persistence layer fills this in.
    virtual void autoSave() {}

    QString title;
    int status = GS::notStarted;
    const bool networked;
    bool noEconVictory = false;
    bool dontLimitComplexes = false;
    int whoseTurn = 0;
    int turnCount = 0;
    int turnPhase = Phases::purchaseUnits;
    QString myFile;
    bool changed = false;
    QVector<std::shared_ptr<MapZone>> conflictZones;
    int combatStatus = CS::noBattle;
    QVector<std::shared_ptr<Unit>> allUnits; // drawing order, bottom to top
    int lastUnitID = 0;
    std::shared_ptr<MapZone> strandedFighterZone;
    int iteration = 0;
    bool stuffHasChangedHands = false;
    bool aborting = false;

    // The economic victory: the Axis incomes together above this.
    static constexpr int axisEconomicVictoryIncome = 83;
};
