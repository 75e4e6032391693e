#include "mapwindow/PhaseRules.h"

#include "core/BrimholtGlobals.h"
#include "core/StandardGlobals.h"

namespace PhaseRules {

bool enables(int i, const State& s) {
    // Research dice and breakthroughs would be lost at the end of the turn:
    // Purchase Units lasts until they are settled.
    if (s.turnPhase == Phases::purchaseUnits && s.researchUnsettled) return false;
    const bool quiet = !s.battlesPending;
    switch (i) {
    case Phases::combatMovement: return true;
    case Phases::combat: return s.battlesPending && s.combatStatus == CS::noBattle;
    case Phases::nonCombatMovement: return quiet;
    case Phases::placeNewUnits: return quiet && !s.planesAirborne && s.unitsToPlace;
    case Phases::endTurn: return quiet && !s.planesAirborne && !s.unitsToPlace;
    default: return false; // Purchase Units is entered only by the turn passing
    }
}

bool showsNextBattle(const State& s) { return s.turnPhase == Phases::combat && enables(Phases::combat, s); }

QString bannerName(const QString& countryName) { return countryName + QStringLiteral("'s"); }

QString bannerTurn(int turnCount) { return StandardGlobals::ordinalize(turnCount) + QStringLiteral(" Turn"); }

} // namespace PhaseRules
