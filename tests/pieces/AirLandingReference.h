#pragma once
// The air-landing rules exactly as the game's rules state them: exhaustive
// depth-first searches with no memory, every assignment of fighters to
// carriers, every plan of carrier destinations. Slow on purpose: the engine's
// fast searches must give the same answers, and the tests and the benchmark
// hold them side by side.
#include <memory>

class AirUnit;
class CountryObj;
class Fighter;
class MapZone;
class Unit;

namespace AirLandingReference {

bool canReachFriendlyGroundFrom(AirUnit& plane, const std::shared_ptr<MapZone>& zone, long long movesLeft,
                                long long neutralCost);
bool canGetTo(Fighter& fighter, const std::shared_ptr<MapZone>& zone, long long movesLeft, long long neutralCost);
bool requiresCarrierLanding(Fighter& fighter);
int matchPlanestoCarriers(CountryObj& power);
int strandedPlanesAfterMove(CountryObj& power, const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone);
int mustViolateNeutrals(CountryObj& power, const std::shared_ptr<Unit>& unit, const std::shared_ptr<MapZone>& zone);
void catalogLegalCarrierMoves(CountryObj& power);
// The fighters doomed by the plain plan, the floor of the catalogue past its
// time: each carrier that can move, in turn, to the destination that seats
// most of the fighters still unseated (the first such destination, the first
// such fighters). For positions without other carriers or allies' fighters.
int doomedByGreedyPlan(CountryObj& power);

} // namespace AirLandingReference
