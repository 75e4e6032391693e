#pragma once
// Made-up positions for the air-landing engine: a grid of land and sea
// zones (some neutral, some taken this turn, a few neighbours listed one way
// only) with carriers, fighters, bombers, enemy ships and transports of the
// power on turn and its allies. Each builds the world and a new game in the
// globals; the caller ends the game.
#include <random>

namespace AirLandingPositions {

struct Shape {
    int columns = 7;
    int rows = 5;
    int carriers = 2;       // of the power on turn
    int alliedCarriers = 1;
    int fighters = 5;       // of the power on turn, some aboard
    int alliedFighters = 2; // aboard carriers
    int bombers = 1;
    int phase = 1;          // Phases
    bool crowded = false;   // planes over the sea, far from land
};

// A random position of that shape.
void build(std::mt19937& rng, const Shape& shape);
// The benchmark's position: four carriers that can move, ten fighters and
// four bombers in the air, neutral countries in reach.
void buildCrowded();
// Non-Combat Movement of the United States on open sea. N carriers along
// one stretch, each with a British fighter aboard, and two American fighters
// in the air with one move left.
void buildRiders(int carriers);
// N carriers along one stretch with both slots free, each reached by two
// fighters of its own at different destinations, never both at one.
void buildSplitPairs(int carriers);
// A crowded board (seeded): N carriers that can move, twice as many of the
// power's fighters in the air and N allies' fighters aboard.
void buildMixed(int carriers, unsigned seed);
// A position built to be hard: fighters in threes, each pair of a three
// reaching a zone of its own beside all the carriers, every carrier in reach
// of every fighter. A carrier seats two fighters of one three or one fighter, so
// a three needs two carriers to seat all of it: with 3T fighters and 3T/2
// carriers (the default), at best 5T/2 are seated (T even).
void buildPairPuzzle(int triangles, int carriers = -1);
// The fewest fighters doomed in that puzzle, by counting.
int pairPuzzleBest(int triangles, int carriers);
// Fighters with one move left and carriers with one leg left, each carrier
// beside `destinations` zones of its own, each zone reached by exactly two
// fighters drawn at random (seeded).
void buildSharedPairs(int carriers, int fighters, int destinations, unsigned seed);

} // namespace AirLandingPositions
