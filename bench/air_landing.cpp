// The air-landing engine beside the same searches done as the rules state
// them (every assignment, every plan of carrier destinations), on:
// - a crowded position (four carriers that can move, ten fighters and four
//   bombers in the air, neutral countries in reach);
// - N carriers along one stretch of sea, each with an ally's fighter
//   aboard, and two fighters in the air with one move left;
// - N carriers with both slots free, each reached by two fighters of its
//   own at different destinations;
// - a crowded board of N carriers with the power's fighters in the air and
//   allies' aboard;
// - positions built to outrun any search: N carriers and fighters in threes
//   (2N/3 of them), every carrier in reach of every fighter, whose best is
//   known by counting ("threes"); and N carriers and 2N - 1 fighters, each
//   carrier beside four zones reached by two fighters drawn at random
//   ("shared pairs", seeded). There the catalogue runs out of its work and
//   answers with the best plan found: `cut_short`, and `doomed` beside
//   `greedy` (each carrier in turn to the destination that seats most of
//   the fighters still unseated) and, for the threes, `best`.
// The catalogue runs at every press of Non-Combat Movement and after every
// fighter's landing in it. `peak_kb_grown` is how far the process's peak
// memory rose while the search ran (the built positions run first, so that
// a larger peak before them hides nothing); the rules' search is run only
// where it finishes in seconds.
#include "pieces/AirLandingPositions.h"
#include "pieces/AirLandingReference.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

CountryObj& crowded() {
    static bool built = false;
    if (!built) {
        AirLandingPositions::buildCrowded();
        built = true;
    }
    return *BrimholtGlobals::turnTaker;
}

void endGame() {
    if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(false);
    BrimholtGlobals::game.reset();
    BrimholtGlobals::turnTaker.reset();
}

long peakKb() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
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

// One catalogue of a built position of N carriers, by the engine or by the
// rules' own search.
template <void (*build)(int), bool reference>
void catalogueOf(benchmark::State& state) {
    build(int(state.range(0)));
    CountryObj& power = *BrimholtGlobals::turnTaker;
    describe(state);
    const long before = peakKb();
    for (auto _ : state) {
        if (reference)
            AirLandingReference::catalogLegalCarrierMoves(power);
        else
            power.catalogLegalCarrierMoves();
        benchmark::DoNotOptimize(power.doomedPlanes);
    }
    state.counters["peak_kb_grown"] = double(peakKb() - before);
    state.counters["doomed"] = power.doomedPlanes;
    state.counters["cut_short"] = power.carrierCatalogueCutShort;
    endGame();
}

void mixed(int carriers) { AirLandingPositions::buildMixed(carriers, 11); }
void puzzle(int triangles) { AirLandingPositions::buildPairPuzzle(triangles); }
void threes(int carriers) { AirLandingPositions::buildPairPuzzle(2 * carriers / 3, carriers); }

void threesFamily(benchmark::State& state) {
    const int carriers = int(state.range(0));
    state.counters["best"] = AirLandingPositions::pairPuzzleBest(2 * carriers / 3, carriers);
    threes(carriers);
    state.counters["greedy"] = AirLandingReference::doomedByGreedyPlan(*BrimholtGlobals::turnTaker);
    endGame();
    catalogueOf<threes, false>(state);
}

// N carriers, 2N - 1 fighters, seed as the second argument.
void sharedPairs(benchmark::State& state) {
    const int carriers = int(state.range(0));
    AirLandingPositions::buildSharedPairs(carriers, 2 * carriers - 1, 4, unsigned(state.range(1)));
    CountryObj& power = *BrimholtGlobals::turnTaker;
    describe(state);
    state.counters["greedy"] = AirLandingReference::doomedByGreedyPlan(power);
    for (auto _ : state) {
        power.catalogLegalCarrierMoves();
        benchmark::DoNotOptimize(power.doomedPlanes);
    }
    state.counters["doomed"] = power.doomedPlanes;
    state.counters["cut_short"] = power.carrierCatalogueCutShort;
    endGame();
}

} // namespace

BENCHMARK(catalogueOf<AirLandingPositions::buildRiders, false>)
    ->Name("riders")->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(catalogueOf<AirLandingPositions::buildSplitPairs, false>)
    ->Name("split_pairs")->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(catalogueOf<mixed, false>)
    ->Name("mixed")->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(catalogueOf<puzzle, false>)
    ->Name("pair_puzzle_threes")->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(threesFamily)->Name("threes")->Arg(12)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(sharedPairs)
    ->Name("shared_pairs")
    ->ArgsProduct({{8, 16, 32}, {1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(catalogueOf<AirLandingPositions::buildRiders, true>)
    ->Name("riders_reference")->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(catalogueOf<AirLandingPositions::buildSplitPairs, true>)
    ->Name("split_pairs_reference")->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(catalogueOf<mixed, true>)
    ->Name("mixed_reference")->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(catalogueFast)->Unit(benchmark::kMillisecond);
BENCHMARK(catalogueReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(matchingFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(matchingReference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
