#pragma once
// The game being played: its rule options, whose turn and which phase, the
// battles still to fight, every unit on the board, and the bookkeeping of a
// network game. One game is current at a time, in BrimholtGlobals::game.
//
// The world it is played on (the zones and the powers) is built once at
// start-up and reset by every new or restored game; the game only refers to it.
#include "game/GameFiles.h"
#include "game/GameGlobals.h"

#include <QString>
#include <QVector>
#include <memory>

class Battle;
class Fighter;
class GamerProfile;
class LoadedGame;
class WorldState;
class MapZone;
class NiceMemoryBlock;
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
    // The two halves of initialize: the board of a new game (zones, cash,
    // starting units, the first turn), then play begins (the turn-taker, the
    // undo queue, the map window). A new game that replaces another is set up
    // beside it first (BrimholtGlobals::startNewGame).
    void setUpStartingPosition();
    void beginPlay();
    // Ends the game: its units leave the board, the powers are cleared; with
    // closeMap the main window closes and the global references are dropped.
    virtual void terminate(bool closeMap);

    // Makes the pieces of a text of unit records (empty: the starting units
    // file) and puts each in its place; units are numbered from 1 in record
    // order, and purchased units waiting to be placed are numbered after them.
    // A malformed record, or a second gun or complex for one zone, throws
    // ReadError, and every piece made by this call is taken off the board
    // again.
    virtual void createUnits(const QString& text);
    // The listed unit with this ID, or none (a unit aboard a transport is
    // never found).
    std::shared_ptr<Unit> getUnit(int id) const;

    // End of the current power's turn: units, zones and the power turn over,
    // victory is tested, the next power moves.
    virtual void rollTurn();
    // The game's side of a phase button: the phase becomes the turn phase and
    // what entering it starts is done (Combat opens the first pending battle,
    // Non-Combat Movement catalogues the carriers' moves, Place New Units
    // drops purchases that fit nowhere, End Turn rolls the turn). The window
    // and the replay of another player's press both come through here.
    void enterPhase(int phase);
    // A phase button pressed, here (after its message has gone out) or on the
    // acting machine: the windows make ready, the phase is entered, and in a
    // game going on the undo queue starts afresh.
    void pressPhase(int phase);
    // Combat pressed with no battle left (a stale press) changes nothing.
    bool phaseButtonIgnored(int phase) const {
        return phase == Phases::combat && conflictZones.isEmpty() && status == GS::inProgress;
    }
    // Tests for victory at the end of a turn and, when one is found, ends the
    // game and announces it.
    virtual bool victoryConditionsMet();
    // The kind of victory the current state gives at the end of the turn of
    // whoseTurn; VicTypes::none when there is none.
    int victoryKind() const;
    // Whether the player may leave the battle on the board for another one;
    // also words the menu item.
    virtual bool canSkipBattle();

    // --- Network play (GameNetwork.cpp). In a hot-seat game players is
    // empty, every power is local and nothing is sent.
    // Whether the power is played on this machine.
    virtual bool locallyControlled(int power) const;
    bool turnIsLocal() const { return locallyControlled(whoseTurn); }
    // The player who holds the power, or none.
    std::shared_ptr<GamerProfile> controllerOf(int power) const;
    // The automatic-stacking preference of the player of a power.
    virtual int autoStackPrefOf(int power) const;
    // Whether this machine writes automatic saves: always in a hot-seat game,
    // only on the host's machine in a network game.
    virtual bool makesAutoSaves() const;
    // The hosted game can take another player: fewer than five players, and
    // not all five powers taken.
    bool isJoinable() const;
    // Every player holds a power and all five are taken.
    bool isLaunchable() const;
    // Hands the players who are no longer online to the lobby.
    void checkForLostPlayers();
    // The game-info block: the title, the two optional rules and each
    // player's server id, powers and stacking preference. The host writes
    // it before the joiner is added.
    void flattenGameInfo(NiceMemoryBlock& block) const;
    // Reads a block into this game, which has no players yet. A malformed
    // block throws ReadError; a block naming a user who is not online gives
    // false. Either way nothing has changed.
    bool populateGameInfo(NiceMemoryBlock& block);
    // Writes an automatic save (AutoSave.cpp).
    virtual void autoSave();

    // --- Saved games (GameFile.cpp). One format serves saved games, undo
    // snapshots, automatic saves and whole-game network messages.
    // Writes the whole game; this must be BrimholtGlobals::game.
    void writeGame(NiceMemoryBlock& out) const;
    QByteArray savedGameBytes() const;
    // Reads saved-game bytes into a game of its own, beside this one: the
    // world is set aside meanwhile and put back exactly, whatever happens.
    // Damaged bytes throw ReadError; nothing of this game has changed.
    LoadedGame read(NiceMemoryBlock& block) const;
    // Ends this game and puts the one read in its place: this object stays
    // the game in progress, with its own fields the file does not hold
    // (networked, players, file, aborting). Counts the iteration, empties
    // the undo queue unless undoing, and shows the game.
    void takeOver(LoadedGame&& loaded, bool isUndo);
    // read, then takeOver: on a ReadError the game in progress goes on as it was.
    void restore(NiceMemoryBlock& block, bool isUndo);

    // --- Saving, loading, reverting, restarting and quitting (GameFiles.cpp).
    // Asks for a file and saves; false when the player cancelled or the file
    // could not be written (the player has been told).
    bool save();
    // Writes the game to a file, replacing it only once the whole file is
    // written. Returns an explanation for the player, empty on success.
    QString writeToFile(const QString& path, GameFiles::Keeping keeping = GameFiles::Keeping::durable) const;
    // The bytes of the game as a file holds them; an explanation for the
    // player (empty on success) when the format cannot hold the game.
    QString bytesForFile(QByteArray& bytes) const;
    // The host goes back to its saved file (asking first) and sends it to the
    // others; another copy takes the host's bytes. A copy that cannot follow
    // the host throws ReadError, having changed nothing: the copies would no
    // longer agree.
    bool revert(const QByteArray& hostData);
    // The host starts the game over (asking first when it has changed) and
    // tells the others, who do the same; a copy that cannot follow throws
    // ReadError, as above.
    bool restart();
    // Whether a game message of the kind may be applied now. Actions belong
    // to a game under way; a restart or a revert finds its game interrupted,
    // as the event queue marks it on taking the message in.
    bool takesGameMessage(int kind) const;
    bool quitGame(bool quitApp, const QString& notice);

    // --- Stranded fighters (StrandedFighters.cpp).
    // Destroys a fighter that cannot land, with the explanation on screen;
    // false only when the game was interrupted while the message was sent.
    bool killStrandedPlane(const std::shared_ptr<Fighter>& fighter, int count);

    // Whether the local user hosts the game; a local game is always hosted here.
    virtual bool isHosting() const;
    // The local user's name, announced when he leaves a network game.
    virtual QString localUserName() const;
    // Sends a game message to every other player, the last to join first.
    // False when it was not delivered to every one of them (not acknowledged,
    // or the game was dropped meanwhile): the action it tells of must not go
    // on here alone. A hot-seat game sends nothing and answers true.
    [[nodiscard]] virtual bool sendToAllPlayers(int kind, const QByteArray& body);
    // To the player who controls the power: true when it was delivered, or
    // nothing had to go (a hot-seat game, a power played here).
    [[nodiscard]] virtual bool sendToPlayerOf(int power, int kind, const QByteArray& body);
    // The one rule for an action of this copy that the others must hear of
    // before it is made here: sent to every other player (or to the player of
    // one power), and when it could not be delivered the action is not made.
    // The player is told ("The <what> could not be sent to the other
    // players.") unless the game ended or was interrupted meanwhile, and the
    // answer is false.
    [[nodiscard]] bool sendAction(int kind, const QByteArray& body, const QString& what);
    [[nodiscard]] bool sendActionTo(int power, int kind, const QByteArray& body, const QString& what);

    // Launched: past the set-up and not over (in progress, or interrupted
    // by a message that puts the windows aside).
    bool launched() const { return status == GS::inProgress || status == GS::interrupted; }
    // Every change of status goes through here. A network game that is
    // launched, leaves its set-up or ends tells the games server who plays
    // here (GameUi::gamePlayersChanged): from the set-up to the end its
    // players are named, changed in the set-up as players join and leave
    // (GameSetup), fixed from the launch on, as a player who leaves ends it.
    void setStatus(int newStatus);

    // The players of a network game in the order they joined, the host first.
    QVector<std::shared_ptr<GamerProfile>> players;
    // The server ids of the players, the local user's first, as the games
    // server is told them (ServerLink::updateGamePlayers): from the set-up
    // (its host alone, then with those it let in) to the game's end; none
    // otherwise, nor for a game played on this computer alone. Anyone else
    // is then a stranger to the local user, with only a small share of its
    // line, so a crowd flooding a host delays no joiner's choices.
    QList<QByteArray> namedPlayers() const;

    QString title;
    // Read freely; changed through setStatus.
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
    // The battle on the board while combatStatus is above CS::noBattle
    // (battle/Battle.h).
    std::shared_ptr<Battle> battle;
    int iteration = 0;
    bool stuffHasChangedHands = false;
    bool aborting = false;

    // The economic victory: the Axis incomes together above this.
    static constexpr int axisEconomicVictoryIncome = 83;

private:
    // The player told of an action that could not be sent.
    void actionNotSent(const QString& what) const;
};

// A game read from saved-game bytes and not yet in play: the game object and
// the world state its units stand in. Only GameInstance::takeOver puts it in.
class LoadedGame {
public:
    LoadedGame(std::shared_ptr<GameInstance> game, std::unique_ptr<WorldState> world);
    LoadedGame(LoadedGame&&) noexcept;
    LoadedGame& operator=(LoadedGame&&) noexcept;
    ~LoadedGame();

    const GameInstance& game() const { return *built; }

private:
    friend class GameInstance;
    std::shared_ptr<GameInstance> built;
    std::unique_ptr<WorldState> world;
};
