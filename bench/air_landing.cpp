// The air-landing engine on a crowded position (four carriers that can move,
// ten fighters and four bombers in the air, neutral countries in reach),
// each search beside the same search done as the rules state it.
#include "pieces/AirLandingPositions.h"
#include "pieces/AirLandingReference.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"

#include <benchmark/benchmark.h>

namespace {

CountryObj& crowded() {
    static bool built = false;
    if (!built) {
        AirLandingPositions::buildCrowded();
        built = true;
    }
    return *BrimholtGlobals::turnTaker;
}

void describe(benchmark::State& state) {
    double plans = 1, carriers = 0;
    for (const auto& u : BrimholtGlobals::game->allUnits)
        if (auto c = std::dynamic_pointer_cast<Carrier>(u); c && c->owner == BrimholtGlobals::game->whoseTurn) {
            c->validDests.clear();
            c->findPossibleDestinations();
            plans *= c->validDests.size();
            ++carriers;
        }
    state.counters["movable_carriers"] = carriers;
    int needing = 0, airborne = 0;
    for (const auto& u : BrimholtGlobals::game->allUnits)
        if (auto f = std::dynamic_pointer_cast<Fighter>(u)) needing += f->requiresCarrierLanding() ? 1 : 0;
    BrimholtGlobals::turnTaker->checkForAirbornePlanes();
    airborne = BrimholtGlobals::turnTaker->airbornes.size();
    state.counters["needing_carrier"] = needing;
    state.counters["airborne"] = airborne;
    state.counters["carrier_plans"] = plans;
}

void catalogueFast(benchmark::State& state) {
    CountryObj& power = crowded();
    describe(state);
    for (auto _ : state) {
        power.catalogLegalCarrierMoves();
        benchmark::DoNotOptimize(power.doomedPlanes);
    }
    state.counters["doomed"] = power.doomedPlanes;
}

void catalogueReference(benchmark::State& state) {
    CountryObj& power = crowded();
    describe(state);
    for (auto _ : state) {
        AirLandingReference::catalogLegalCarrierMoves(power);
        benchmark::DoNotOptimize(power.doomedPlanes);
    }
    state.counters["doomed"] = power.doomedPlanes;
}

void matchingFast(benchmark::State& state) {
    CountryObj& power = crowded();
    for (auto _ : state) benchmark::DoNotOptimize(power.matchPlanestoCarriers());
}

void matchingReference(benchmark::State& state) {
    CountryObj& power = crowded();
    for (auto _ : state) benchmark::DoNotOptimize(AirLandingReference::matchPlanestoCarriers(power));
}

} // namespace

BENCHMARK(catalogueFast)->Unit(benchmark::kMillisecond);
BENCHMARK(catalogueReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(matchingFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(matchingReference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
