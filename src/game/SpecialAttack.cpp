/*
 * Runs special attacks one at a time, through a file-scope current attack and a first-in,
 * first-out queue of waiting ones. begin makes an attack current, enters its setup stage and hands
 * it to the dialog, which calls next after each wait and finish at the end; finish clears current
 * and starts the next waiting attack, and runToEnd steps the stages when there is no dialog.
 * Anti-aircraft fire spares or destroys a plane with a die rolled beforehand; raids and rockets
 * sum their dice and take that many I.P.C.s from the victim, capped at its cash.
 */
#include "game/SpecialAttack.h"

#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/AirUnit.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <deque>
#include <utility>

namespace {

// The attack whose stages are running, null when none; only begin sets it, and finish or
// abandonAll clear it.
std::shared_ptr<SpecialAttack> current;
std::deque<std::shared_ptr<SpecialAttack>> waiting;

// A plane that reaches a gun with no die rolled for it (a move received
// short of its dice) is not hit: the die shows six, which no gun hits on.
constexpr int unrolledShotFace = 20;

// An index outside the playable powers gives null, so such an owner or victim gets no adjective
// and pays nothing.
std::shared_ptr<CountryObj> playablePower(int index) {
    return index >= 0 && index < Powers::playable ? BrimholtGlobals::country(index) : nullptr;
}

} // namespace

const QPointF SpecialAttack::diePositions[3] = {{154, 29}, {102, 29}, {206, 29}};

// The game is held weakly, so an attack does not keep it alive and gameInPlay can tell it has
// gone.
SpecialAttack::SpecialAttack(SpecialAttackKind kind) : purpose(kind), game(BrimholtGlobals::game) {}

// --- Texts

QString SpecialAttack::aaHeadline(const QString& zoneName, const QString& adjective) {
    return QStringLiteral("The anti-aircraft gun in ") + zoneName + QStringLiteral(" fires on ") +
           StandardGlobals::indefNoun(adjective) + QStringLiteral(" plane as it flies over the territory...");
}

QString SpecialAttack::raidHeadline(const QString& zoneName) {
    return QStringLiteral("Strategic bombing raid in ") + zoneName + QLatin1Char(':');
}

QString SpecialAttack::rocketHeadline(const QString& targetName, const QString& fromName) {
    return QStringLiteral("Rocket attack launched at ") + targetName + QLatin1Char('\n') + QStringLiteral("from ") +
           fromName + QLatin1Char(':');
}

QString SpecialAttack::hitText() { return QStringLiteral("and hits!"); }

QString SpecialAttack::missText() { return QStringLiteral("but misses!"); }

// Clamps the total to between 0 and the cash, a negative cash counting as 0: total 7 with cash 5
// takes 5, with cash 10 takes 7, with cash -3 takes 0.
long long SpecialAttack::lossFor(int total, long long cash) { return std::clamp<long long>(total, 0, std::max(cash, 0LL)); }

QString SpecialAttack::outcomeLine(SpecialAttackKind kind, const QString& victimName, long long cash, int total) {
    if (cash <= 0)
        return (kind == SpecialAttackKind::rocketAttack ? QStringLiteral("(Rocket attack") : QStringLiteral("(Raid")) +
               QStringLiteral(" has no effect, as ") + victimName + QStringLiteral(" has no I.P.C.s to surrender!)");
    // Cash above the total gives a partial loss; a total of 1 reads "surrenders 1 I.P.C.!".
    if (cash > total) {
        QString line = victimName + QStringLiteral(" surrenders ") + QString::number(total) + QStringLiteral(" I.P.C.s!");
        if (total == 1) line.replace(line.indexOf(QStringLiteral("C.s")), 3, QStringLiteral("C."));
        return line;
    }
    // A total equal to the cash takes it all.
    QString line = victimName + QStringLiteral(", having only ") + QString::number(cash) +
                   QStringLiteral(" I.P.C.s, surrenders them all!");
    // With cash 1 the line becomes "..., having only 1 I.P.C., surrenders it!".
    if (cash == 1) {
        line.replace(line.indexOf(QStringLiteral("C.s")), 3, QStringLiteral("C."));
        line.replace(QStringLiteral("them all"), QStringLiteral("it"));
    }
    return line;
}

// --- Making an attack

void SpecialAttack::setUpDice(const QVector<int>& faces) {
    for (qsizetype i = 0; i < faces.size() && i < 3; ++i) {
        // Only anti-aircraft dice are tied to a unit, the gun; a raid's or rocket's dice get none.
        auto die = std::make_shared<Die>(purpose == SpecialAttackKind::aaFire ? std::static_pointer_cast<Unit>(gun)
                                                                              : nullptr);
        die->p = diePositions[i];
        die->setResult(faces[i]);
        dice.append(die);
    }
}

void SpecialAttack::takeAAPotShot(const std::shared_ptr<AirUnit>& plane, const std::shared_ptr<AntiAircraft>& gun) {
    begin(aaFire(plane, gun));
}

std::shared_ptr<SpecialAttack> SpecialAttack::aaFire(const std::shared_ptr<AirUnit>& plane,
                                                     const std::shared_ptr<AntiAircraft>& gun) {
    brimholtCheck(plane != nullptr && gun != nullptr, "a gun fired with no plane or no gun");
    std::shared_ptr<SpecialAttack> a(new SpecialAttack(SpecialAttackKind::aaFire));
    a->plane = plane;
    a->gun = gun;
    a->attacker = plane;
    a->target = gun->zone.lock();
    brimholtCheck(a->target != nullptr, "a gun fired from nowhere");
    const auto power = playablePower(plane->owner);
    a->headline = aaHeadline(a->target->getName(), power ? power->adjective : QString());
    return a;
}

std::shared_ptr<SpecialAttack> SpecialAttack::raid(const SpecialAttacks::Raid& raid) {
    brimholtCheck(raid.bomber != nullptr, "a raid was shown with no bomber");
    std::shared_ptr<SpecialAttack> a(new SpecialAttack(SpecialAttackKind::bombingRaid));
    a->attacker = raid.bomber;
    a->target = raid.bomber->zone.lock();
    brimholtCheck(a->target != nullptr, "a bomber raided from nowhere");
    a->victim = a->target->owner;
    a->headline = raidHeadline(a->target->getName());
    a->setUpDice(raid.faces);
    return a;
}

std::shared_ptr<SpecialAttack> SpecialAttack::rocket(const SpecialAttacks::RocketAttack& attack) {
    brimholtCheck(attack.gun != nullptr && attack.target != nullptr, "a rocket was shown with no gun or target");
    std::shared_ptr<SpecialAttack> a(new SpecialAttack(SpecialAttackKind::rocketAttack));
    a->attacker = attack.gun;
    a->gun = attack.gun;
    a->target = attack.target;
    a->victim = attack.target->owner;
    const auto from = attack.gun->zone.lock();
    a->headline = rocketHeadline(attack.target->getName(), from ? from->getName() : QString());
    a->setUpDice(attack.faces);
    return a;
}

// --- The stages

SpecialAttackWait SpecialAttack::next() {
    if (done) return SpecialAttackWait::nothing;
    // The stage moves on before it is entered: setUp, rolling, result, then resume; a stage with
    // no case of its own finishes the attack.
    actionStatus = static_cast<SpecialAttackStage>(static_cast<int>(actionStatus) + 1);
    waitingFor = enter();
    return waitingFor;
}

SpecialAttackWait SpecialAttack::enter() {
    // A game that has gone takes nothing more from its attacks.
    if (!gameInPlay()) return SpecialAttackWait::nothing;
    return purpose == SpecialAttackKind::aaFire ? enterAAFire() : enterComplexAttack();
}

SpecialAttackWait SpecialAttack::enterAAFire() {
    switch (actionStatus) {
    case SpecialAttackStage::setUp:
        // Every shot, on every copy: nothing before it can be taken back.
        BrimholtGlobals::clearUndoQueue();
        // The plane's first pre-rolled face is the shot; with none left, unrolledShotFace is used.
        setUpDice({plane->potShotResult.isEmpty() ? unrolledShotFace : plane->potShotResult.first()});
        return SpecialAttackWait::pause;
    case SpecialAttackStage::rolling:
        // The plane's move holds the input blocker until it ends.
        return SpecialAttackWait::rollKeepingBlocker;
    case SpecialAttackStage::result:
        // Whether the die hit is decided by the Die from its face; a hit plane is destroyed now,
        // before any acknowledgement.
        if (dice.first()->hit) {
            headline += hitText();
            plane->destroySelf();
            // The player moving the plane acknowledges its loss; the others
            // see it and go on.
            if (BrimholtGlobals::game->turnIsLocal()) {
                okShown = true;
                return SpecialAttackWait::okButton;
            }
            return SpecialAttackWait::pause;
        }
        headline += missText();
        // Only a miss uses up the die, so the next gun the plane passes fires with the following
        // face.
        if (!plane->potShotResult.isEmpty()) plane->potShotResult.removeFirst();
        plane->survivedPotshot = true;
        return SpecialAttackWait::pause;
    default: return SpecialAttackWait::nothing;
    }
}

SpecialAttackWait SpecialAttack::enterComplexAttack() {
    switch (actionStatus) {
    case SpecialAttackStage::setUp: return SpecialAttackWait::pause;
    case SpecialAttackStage::rolling: return SpecialAttackWait::roll;
    case SpecialAttackStage::result: {
        total = 0;
        for (const auto& die : dice) total += die->value;
        // With no playable victim nothing is paid and resultLine stays empty, but the OK is still
        // awaited.
        if (const auto payer = playablePower(victim)) {
            resultLine = outcomeLine(purpose, payer->countryName, payer->cashOnHand, total);
            loss = lossFor(total, payer->cashOnHand);
            // Because lossFor never takes more than the cash, this never drives cash below zero; a
            // negative cash is left as it was.
            payer->cashOnHand -= static_cast<int>(loss);
            BrimholtGlobals::game->changed = true;
            BrimholtGlobals::ui().refreshMoneyCanv();
            BrimholtGlobals::ui().refreshProductionChart();
        }
        okShown = true;
        // Saved before the players acknowledge it: the I.P.C.s are gone.
        if (BrimholtGlobals::game->makesAutoSaves()) BrimholtGlobals::game->autoSave();
        return SpecialAttackWait::okButton;
    }
    default: return SpecialAttackWait::nothing;
    }
}

bool SpecialAttack::gameInPlay() const {
    const auto g = game.lock();
    // False once dropped, once the game is gone, once another game has become the global one, or
    // once it has terminated.
    return !dropped && g && g == BrimholtGlobals::game && g->status != GS::terminated;
}

void SpecialAttack::finish() {
    if (done) return;
    done = true;
    waitingFor = SpecialAttackWait::nothing;
    // Keeps the attack alive while current, which may be its last owner, is reset.
    const auto self = shared_from_this();
    if (current == self) current.reset();
    // The next attack runs even if the plane's move fails.
    struct RunNext {
        // The destructor starts the next attack when finish leaves, whether the plane's move
        // returns or throws, and only after current has been released so that attack can become
        // current.
        ~RunNext() { runNextWaiting(); }
    } runNext;
    // A plane under fire flies on, or (shot down) its move ends; either way
    // the move never stays held.
    if (purpose == SpecialAttackKind::aaFire && gameInPlay()) plane->executeMove(std::nullopt, nullptr);
}

// Steps with next until a stage waits for OK or nothing; an OK that no dialog will ask for counts
// as the end.
void SpecialAttack::runToEnd() {
    while (!done && waitingFor != SpecialAttackWait::okButton && waitingFor != SpecialAttackWait::nothing) next();
    finish();
}

// --- One at a time

void SpecialAttack::begin(const std::shared_ptr<SpecialAttack>& attack) {
    brimholtCheck(attack != nullptr && attack->actionStatus == SpecialAttackStage::setUp && !attack->done,
                  "an attack was begun twice");
    if (current) {
        waiting.push_back(attack);
        return;
    }
    current = attack;
    // The setup stage runs now; for anti-aircraft fire in a game still in play, that clears the
    // undo queue and places the die.
    attack->waitingFor = attack->enter();
    // A game no longer in play finishes the attack at once, which also starts the next waiting
    // one.
    if (attack->waitingFor == SpecialAttackWait::nothing) {
        attack->finish();
        return;
    }
    bool shown = false;
    try {
        shown = BrimholtGlobals::ui().showSpecialAttack(attack);
    } catch (...) {
        // A dialog that failed to open holds nothing up: the attack still
        // runs, and the ones behind it after it.
        attack->runToEnd();
        throw;
    }
    if (!shown) attack->runToEnd();
}

void SpecialAttack::runNextWaiting() {
    // A loop, because an attack begun here may finish at once and leave current empty for the
    // next.
    while (!current && !waiting.empty()) {
        auto next = std::move(waiting.front());
        waiting.pop_front();
        begin(next);
    }
}

std::shared_ptr<SpecialAttack> SpecialAttack::running() { return current; }

int SpecialAttack::waitingCount() { return static_cast<int>(waiting.size()); }

void SpecialAttack::abandonAll() {
    for (const auto& a : waiting) a->dropped = true;
    waiting.clear();
    // The current attack is marked done directly rather than finished: no plane moves and no
    // waiting attack starts.
    if (auto a = std::exchange(current, nullptr)) {
        a->dropped = true;
        a->done = true;
        BrimholtGlobals::ui().closeSpecialAttack();
    }
}
