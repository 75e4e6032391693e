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

} // namespace AirLandingPositions
