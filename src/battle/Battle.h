#pragma once
// The battle being fought in the Combat phase: its two sides, the casualty
// line, the bombarding battleships, the hits waiting to be chosen, the
// submarine-withdrawal stage, the palette's buttons and the dice of the last
// roll; and every rule that moves it on, from the set-up to the end.
//
// One battle at a time, held by the game in progress (GameInstance::battle)
// from the set-up until the board is closed. The battle windows drive it with the
// calls below and learn what happened through BattleObserver; a whole battle
// is fought in a test with no window.
//
// Every action comes in two modes. Called for the local player it checks that
// the player may act, acts, and in a network game sends the game message.
// The receive… calls (reached from the dispatcher's table of kinds, while a
// board is open) take a message body from another player, check it whole
// through its codec (BattleMessages.h) and act the same; a bad body throws
// ReadError and changes nothing. Dice are rolled once, by the player who
// rolls; the faces travel in the message.
//
// The board's lists hold the same units in the same order on every machine,
// and that order decides ties (which plane dies, which casualties are taken
// first), so nothing here sorts them.
#include "battle/BattleNarration.h"
#include "battle/NarratedBattleLog.h"
#include "core/BrimholtGlobals.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>
#include <memory>
#include <optional>

class BattleObserver;
class Die;
class GameInstance;
class GamerProfile;
class MapZone;
class NiceMemoryBlock;
class Submarine;
class Unit;

class Battle {
public:
    // The combat palette's four buttons.
    enum Button { bombardButton = 0, attackButton = 1, defendButton = 2, retreatButton = 3 };
    static constexpr int buttonCount = 4;
    // Shown: offered on this machine ("Naval Bombardment", "Attack" and
    // "Retreat" to the turn player, "Defend" to the active defender). Enabled:
    // the step allows it, by the same rules on every machine.
    struct ButtonState {
        bool shown = true;
        bool enabled = false;
        bool pressable() const { return shown && enabled; }
    };

    using UnitList = QVector<std::shared_ptr<Unit>>;

    // --- Finding the battle.
    // The game's battle, or none while no board is open.
    static Battle* current();
    // Sets up a new battle in a zone of the game's pending battles and makes it
    // the game's battle (the Combat phase button, the first pending zone).
    // Every machine does this for itself; nothing is sent.
    static Battle& open(const std::shared_ptr<MapZone>& zone);

    // The window side's observer (not owned); nullptr puts the default back.
    static void setObserver(BattleObserver* observer);
    static BattleObserver& observer();

    Battle();
    ~Battle();
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    // --- Questions the windows ask.
    // The battle has its outcome. Every step that decides a battle empties the
    // losing side; a battle with nobody defending is still fought, so an empty
    // list alone decides nothing.
    bool decided() const { return outcome >= 0; }
    // No attacker can fire: only transports, or transports and submarines
    // while no defender is a sea unit.
    bool cantAttack() const;
    // No defender can fire: every defender is a submarine (or there is none)
    // and no attacker is a sea unit.
    bool cantDefend() const;
    bool isAttacker(const Unit& unit) const;
    bool isDefender(const Unit& unit) const;
    bool isBombarder(const Unit& unit) const;
    // The facing of a unit's picture on the board: 1 attacking (a ship 2),
    // 0 defending (a ship 3).
    int boardFacing(const Unit& unit) const;
    // Whether the player on this machine may take this unit as a casualty now:
    // hits are pending on its side, this machine plays the side (the active
    // defender or its ally for a defender, the turn for an attacker), it is not
    // already behind the line, and no submarine hit falls on a plane.
    bool canChooseCasualty(const Unit& unit) const;
    // The zones the attacker may retreat to now; empty when there is none.
    // An attack by planes alone retreats where it stands: the battle zone.
    QVector<std::shared_ptr<MapZone>> retreatZones() const;
    // The attackers that leave in a retreat, in their order: all but the
    // planes, which stay where they are.
    UnitList retreatingUnits() const;
    // The player on this machine holds the pending withdrawal decision
    // (logWindow.localWithdrawableSubs), and whether a click may waive it.
    bool localWithdrawableSubs() const;
    bool canWaiveSubWithdrawal() const;
    // Whether the pending hits belong to the defenders (a bombardment's or
    // the attacker's fire) rather than to the attackers.
    bool defendersHit() const { return attackHits > 0; }
    int hitsLeft() const { return attackHits > 0 ? attackHits : defenseHits; }
    // Who applies a casualty a player chose among his own defenders when his
    // power is not the active defender: the power whose player must pass it on
    // (relay form), or -1 when the chooser applies it himself.
    int seniorCombatant(const Unit& unit) const;
    // Some defender on the board (behind the line too) is played on this machine.
    bool localDefenders() const;
    // The battle as the log's narration reads it on this machine.
    BattleNarration::View narrationView() const;

    // --- Rolling (the palette's Naval Bombardment, Attack and Defend).
    // Sets the combat status of the button (CS::bombardment, attackerFire or
    // defenderFire), makes the dice, decides them and, in a network game,
    // sends them; then the observer animates. False when the button is not
    // pressable here, or the roll would have no dice.
    bool roll(int combatStatus);
    // The same roll from another player's dice (game message 32); the
    // sender, when given, must play the side that rolls.
    void receiveRoll(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender = nullptr);
    // The dice have stopped: their hits go to the battle (handleHits).
    void rollComplete();
    // The dice of the last roll, ordered by their units' target values.
    const QVector<std::shared_ptr<Die>>& dice() const { return lastDice; }
    bool rolling() const { return rollUnderWay; }
    // The dice a roll of a combat status makes on this board, one per firing
    // piece (three for a bomber with Heavy Bombers), in board order.
    QVector<std::shared_ptr<Die>> createDice(int combatStatus) const;
    int diceCount(int combatStatus) const;

    // --- Casualties.
    // The local player takes the unit as one pending hit; in a network game
    // the choice is sent (or relayed through the senior combatant, and then
    // applied only when it comes back). False when it may not be chosen.
    bool chooseCasualty(const std::shared_ptr<Unit>& unit);
    // A choice from another player (game message 33, plain or relay form);
    // the sender, when given, must play the side hit.
    void receiveCasualtyChoice(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender = nullptr);

    // --- Submarines.
    // A submarine of the battle has withdrawn to the zone it now stands in
    // (called by the submarine's move).
    void handleSubWithdrawal(Submarine& submarine);
    // The local player waives the withdrawal decision (a click on the log's
    // message panel); sent in a network game. False when he may not.
    bool waiveSubWithdrawal();
    // A waiver from another player (game message 34).
    void receiveWaiver(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender);

    // --- Retreat.
    // The attacker breaks off to the zone, one of retreatZones(); sent in a
    // network game. False when retreat is not offered or the zone is not one.
    bool retreat(const std::shared_ptr<MapZone>& destination);
    void receiveRetreat(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender = nullptr);

    // --- The bombardment choice, while nothing has been rolled.
    // The battleship joins or leaves the bombardment; sent in a network game.
    // False when it may not (not the turn player's, not eligible, rolled).
    bool addOrDropBombarder(const std::shared_ptr<Unit>& battleship);
    void receiveBombarder(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender = nullptr);
    // Whether the battleship may join the bombardment of this battle now.
    bool mayBombard(const Unit& battleship) const;

    // --- Ending.
    // Ends a decided battle for good (or puts an undecided one aside before
    // its first roll), then sets the board up for the next zone, or closes it
    // with none. The zone must be a pending battle. Sent in a network game.
    // After a close the battle object is gone from the game.
    bool dismissOrReset(const std::shared_ptr<MapZone>& next);
    void receiveDismissOrReset(const QByteArray& body, const std::shared_ptr<GamerProfile>& sender = nullptr);

    // --- Saving. The saved battle block follows the combat status in the
    // saved game: the zone ID; above CS::setUp the active defender and the
    // three hit counters; at CS::defenderFire the withdrawal state and the two
    // withdrawal zones (-1 for none); then the battle log block.
    void save(NiceMemoryBlock& out) const;
    // Rebuilds a battle in progress from the saved block of a game being read
    // (the game's combat status and units are already read, the game is not in
    // progress). Every value is checked; a damaged block throws ReadError.
    // Nothing is shown: the game shows the battle once it takes over.
    static std::shared_ptr<Battle> read(NiceMemoryBlock& in);
    // The windows show a battle that a restored game brought (CS::setUp: it is
    // started afresh).
    void showRestored();

    // --- State. Windows read it; only the engine changes it. The combat
    // status itself is the game's (GameInstance::combatStatus).
    std::shared_ptr<MapZone> zone;
    UnitList attackers;  // the turn player's units in the zone, transports included
    UnitList defenders;  // the enemy units, casualties included until they have fired
    UnitList casualties; // defenders behind the casualty line
    UnitList bombarders; // battleships bombarding from a neighbouring sea zone
    int attackHits = 0;  // hits on the defenders still to be chosen
    int defenseHits = 0; // hits on the attackers still to be chosen
    int subHits = 0;     // how many of those were scored by submarines
    std::shared_ptr<MapZone> attackingSubWithdrawalZone;
    std::shared_ptr<MapZone> defendingSubWithdrawalZone;
    int activeDefender = 0; // the power that rolls and chooses for the defence
    int numCols = 4;        // value bands: 5 once a defender defends at 5
    int withdrawStatus = WS::none;
    std::array<ButtonState, buttonCount> buttons;
    bool dismissBoxShown = false; // the board's close box
    int outcome = -1;             // BattRslt once decided
    // The battle log: its rows and the texts of its panel. The engine tells
    // it every step; the log window draws it. Its block ends the saved
    // battle block.
    NarratedBattleLog log;

private:
    friend class BattleTestAccess;
    static GameInstance& game();

    // Set-up (battleBoard.setup and its helpers).
    void setup(const std::shared_ptr<MapZone>& battleZone, bool restoring);
    void placeOnBoard(const std::shared_ptr<Unit>& unit, bool asBombarder);
    void autoAddBombarders();
    void clearBombarders();
    // Their bombardment over: the battleships neither bombard nor move again
    // this turn, and leave the list.
    void retireBombarders();
    void assignActiveDefender();

    // The step machine (combatPalette).
    void newBattle();
    void enableNextAction(bool defendNext, bool restoring);
    void disableAllButtons();
    void restoreStatus(int status, bool noHitsPending, bool allDefendersAreCasualties);
    void setSubWithdrawalStatus();
    void applyWaiver(const std::shared_ptr<GamerProfile>& player);
    // Network games: a player still holds the defenders' decision.
    bool waiverPending() const;
    void logInitialize();

    // Rolls.
    void startRoll(const QVector<int>& faces);
    // Each unit that fires in a roll of this status, with its number of dice.
    QVector<std::pair<std::shared_ptr<Unit>, int>> firingUnits(int combatStatus) const;

    // Hits and casualties.
    void handleHits(int hits, int subHits);
    void chooseDefendingCasualty(qsizetype index, bool all);
    void chooseAttackingCasualty(qsizetype index);
    void putBehindLine(const std::shared_ptr<Unit>& unit);
    void applyCasualty(const std::shared_ptr<Unit>& unit);
    void clearCasualties();
    void checkZoneControl();
    void killUnit(UnitList& list, qsizetype index);
    void killAll(UnitList& list);
    void declareVictory(int result);
    void updateStatus(int hitsLeft, int subHits);

    // Retreat and the end.
    // Sets the retreating units down in the destination, the land units
    // gathered into their stacks (Retreat), and returns the spots they were
    // set down at (fractions of the map, one per unit; none without a map),
    // the ones given or, with none, those this copy's map lays out.
    QVector<QPointF> handleRetreat(const std::shared_ptr<MapZone>& destination, const QVector<QPointF>& spots);
    void ensureFighterFlexibility();
    void applyDismissOrReset(const std::shared_ptr<MapZone>& next);
    void toggleBombarder(const std::shared_ptr<Unit>& battleship);

    QVector<std::shared_ptr<Die>> lastDice;
    bool rollUnderWay = false;
    bool relayPending = false; // a casualty choice is on its way to the senior combatant
};
