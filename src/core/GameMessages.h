#pragma once
// The kinds of game message the model sends itself (through the network
// methods of GameInstance). The network layer keeps the whole list; these
// values are part of what every peer speaks.
namespace GM {
enum Value : int {
    phaseButton = 21,
    undo = 27,
    bombarder = 31,
    strandedZone = 37,
    selectFighter = 38,
    killStrandedPlane = 39,
    restart = 43,
    revert = 44,
    quit = 45
};
}
