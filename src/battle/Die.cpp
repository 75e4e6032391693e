#include "battle/Die.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/Unit.h"

#include <QPainter>

namespace {

int randomBelow(int n) {
    if (!StandardGlobals::rand) StandardGlobals::initializeStandardGlobals();
    return StandardGlobals::rand->below(n);
}

bool defenderFires() {
    return BrimholtGlobals::game && BrimholtGlobals::game->combatStatus == CS::defenderFire;
}

} // namespace

Die::Die(std::shared_ptr<Unit> unit) : myUnit(std::move(unit)) {
    const int start = randomBelow(faceCount);
    show(start);
}

int Die::pipsOf(int face) {
    brimholtCheck(face >= 0 && face < faceCount, "a die face outside the pictures");
    return (face % facesPerRun) / 4 + 1;
}

bool Die::isResultFace(int face, bool defenderRoll) {
    const int first = defenderRoll ? defenderFirstFace : 0;
    return face >= first && face < first + facesPerRun;
}

void Die::chooseResult() {
    const int first = defenderFires() ? defenderFirstFace : 0;
    restingIndex = first + randomBelow(facesPerRun);
    value = pipsOf(restingIndex);
    resultSet = true;
    scoreHit();
}

void Die::setResult(int face) {
    value = pipsOf(face); // refuses a face outside the pictures before anything changes
    restingIndex = face;
    resultSet = true;
    scoreHit();
}

void Die::scoreHit() {
    // A die without a unit has no target; its owner reads the pips.
    if (myUnit) hit = myUnit->targetValue() >= value;
}

void Die::tumble(int framesLeft) {
    if (framesLeft <= 0) {
        setIcon(restingIndex); // the resting face may repeat the last frame's pips or run
        return;
    }
    // 60 of the 96 faces differ from the last frame in both pips and run.
    int face;
    do {
        face = randomBelow(faceCount);
    } while (pipsOf(face) == oldValue || runOf(face) == runOf(previous));
    show(face);
}

void Die::show(int face) {
    previous = face;
    oldValue = pipsOf(face);
    setIcon(face);
}

void Die::setIcon(int face) {
    shown = face;
    // Headless runs load no pictures; the die then draws nothing.
    icon = face < BrimholtGlobals::dieFaces.size() ? BrimholtGlobals::dieFaces[face] : QImage();
}

void Die::drawSelf(QPainter& g) const {
    if (!icon.isNull()) g.drawImage(p, icon);
}
