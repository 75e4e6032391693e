#pragma once
// Dice given face by face, so a battle in a test never depends on chance.
#include "battle/Die.h"
#include "game/GameInstance.h"

namespace BattleDice {

// The face a die of this battle step rests on to show these pips.
inline int faceFor(int status, int pips) {
    return (status == CS::defenderFire ? Die::defenderFirstFace : 0) + (pips - 1) * 4;
}

} // namespace BattleDice
