/*
 * Draws an attacker's die face from the shared generator, and fails if the generator has not been
 * made yet.
 */
#include "core/DieFace.h"

#include "core/BrimholtError.h"
#include "core/StandardGlobals.h"

namespace DieFace {

int rollAttackerFace() {
    brimholtCheck(StandardGlobals::rand != nullptr, "dice were rolled before the random generator was made");
    return StandardGlobals::rand->below(attackerFaces);
}

} // namespace DieFace
