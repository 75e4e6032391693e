#pragma once
// One special attack run through its stages: an anti-aircraft gun firing at a
// plane flying over it, a bomber's raid on an industrial complex, or a rocket
// fired at one.
//
// Every attack is the same short sequence. It is set up (headline, dice with
// their results already decided), waits a moment, rolls its dice on screen,
// shows what they did, and either waits for the player's OK or pauses and goes
// on. The special-attacks dialog shows an attack and tells it when each wait
// is over; with no window the stages run straight through.
//
// What each stage decides lives here: the texts, the dice, the plane hit or
// spared, the I.P.C.s taken from the victim, the automatic save. Anti-aircraft
// dice were rolled before the plane moved (and travel with its move); a raid
// or rocket arrives with its dice decided (rolled here, or received).
//
// One attack runs at a time. An attack begun while another runs waits until
// that one has finished: no two ever share the dialog or interleave stages.
#include "game/SpecialAttacks.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <memory>

class AirUnit;
class AntiAircraft;
class Die;
class GameInstance;
class MapZone;
class Unit;

enum class SpecialAttackKind { aaFire = 0, bombingRaid = 1, rocketAttack = 2 };

// The stage to run at the next entry; resume is anti-aircraft fire's alone.
enum class SpecialAttackStage { setUp = 0, rolling = 1, result = 2, resume = 3 };

// What an attack waits for once a stage has run.
enum class SpecialAttackWait {
    pause,              // the dialog's two-second pause
    roll,               // the dice roll on screen; input comes back after it
    rollKeepingBlocker, // the same, input staying blocked (a plane's move is under way)
    okButton,           // the player's OK; then the attack has finished
    nothing,            // the attack has finished
};

class SpecialAttack : public std::enable_shared_from_this<SpecialAttack> {
public:
    // The gun fires at the plane over the gun's zone, with the plane's first
    // anti-aircraft die.
    static std::shared_ptr<SpecialAttack> aaFire(const std::shared_ptr<AirUnit>& plane,
                                                 const std::shared_ptr<AntiAircraft>& gun);
    // The gun's shot at a plane flying over it: the attack is set up and
    // begun (now, or once the running attack has finished).
    static void takeAAPotShot(const std::shared_ptr<AirUnit>& plane, const std::shared_ptr<AntiAircraft>& gun);
    // A raid or rocket whose dice are decided and which has been committed
    // (SpecialAttacks::commit): what it uses up is marked.
    static std::shared_ptr<SpecialAttack> raid(const SpecialAttacks::Raid& raid);
    static std::shared_ptr<SpecialAttack> rocket(const SpecialAttacks::RocketAttack& attack);

    // Runs the attack now, or once the attack running has finished. Running
    // an attack sets it up and hands it to the window side's dialog; with no
    // dialog every stage runs at once.
    static void begin(const std::shared_ptr<SpecialAttack>& attack);
    // The attack running now, or none.
    static std::shared_ptr<SpecialAttack> running();
    // The attacks begun and not yet run.
    static int waitingCount();
    // The game has ended: the running attack and the waiting ones are dropped
    // unfinished, and the dialog closes.
    static void abandonAll();

    // The wait is over: runs the next stage and tells what to wait for now.
    SpecialAttackWait next();
    // The dialog has closed after the last stage (after OK, or after the
    // last pause): a plane flies on, or its move ends; the next waiting
    // attack runs. Once only.
    void finish();
    // Runs every stage left without waiting, then finishes: with no dialog,
    // or when the dialog has gone before the attack was over.
    void runToEnd();

    bool finished() const { return done; }
    // Dropped with its game: it neither changes nor resumes anything.
    bool abandoned() const { return dropped; }

    // The dice placed in a tray of 350 by 100: centre, left, right, the order
    // in which they are rolled and their faces sent.
    static const QPointF diePositions[3];

    // Texts a player reads.
    static QString aaHeadline(const QString& zoneName, const QString& adjective);
    static QString raidHeadline(const QString& zoneName);
    static QString rocketHeadline(const QString& targetName, const QString& fromName);
    static QString hitText();
    static QString missText();
    // The I.P.C.s the dice's total takes from a power with that cash, and
    // the line that says so.
    static long long lossFor(int total, long long cash);
    static QString outcomeLine(SpecialAttackKind kind, const QString& victimName, long long cash, int total);

    const SpecialAttackKind purpose;
    SpecialAttackStage actionStatus = SpecialAttackStage::setUp;
    SpecialAttackWait waitingFor = SpecialAttackWait::pause;

    QString headline;   // grows by the outcome of anti-aircraft fire
    QString resultLine; // a raid's or rocket's outcome; empty until then
    bool okShown = false;
    QVector<std::shared_ptr<Die>> dice;

    // Anti-aircraft fire: the plane and the gun. A raid: the bomber. A rocket:
    // the gun and the territory it fires at.
    std::shared_ptr<AirUnit> plane;
    std::shared_ptr<AntiAircraft> gun;
    std::shared_ptr<Unit> attacker;
    std::shared_ptr<MapZone> target;
    int victim = -1;            // the power that pays for a raid or rocket
    long long loss = 0;         // what it paid
    int total = 0;              // the pips of a raid's or rocket's dice

private:
    explicit SpecialAttack(SpecialAttackKind kind);
    // Runs the stage in actionStatus.
    SpecialAttackWait enter();
    SpecialAttackWait enterAAFire();
    SpecialAttackWait enterComplexAttack();
    void setUpDice(const QVector<int>& faces);
    // Whether the game the attack was begun in is still the one in play.
    bool gameInPlay() const;
    static void runNextWaiting();

    std::weak_ptr<GameInstance> game;
    bool done = false;
    bool dropped = false;
};
