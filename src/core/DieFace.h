#pragma once
// A die's result travels between copies as the index of the face it came to
// rest on: 24 faces for the attacker's dice (0 to 23), 24 more for the
// defender's (24 to 47), four pictures to each number of pips.
namespace DieFace {

constexpr int attackerFaces = 24;
constexpr int allFaces = 48;

// The pips (1 to 6) a face shows.
constexpr int pips(int face) { return (face % attackerFaces) / 4 + 1; }
// Whether an attacker's face index is one a die can rest on.
constexpr bool isAttackerFace(int face) { return face >= 0 && face < attackerFaces; }
// A die hits when its pips do not exceed the value its unit needs.
constexpr bool hits(int face, int targetValue) { return pips(face) <= targetValue; }

// A random attacker's face from the program's one generator.
int rollAttackerFace();

} // namespace DieFace
