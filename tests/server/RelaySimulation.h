#pragma once
// The games server's relay rules (RelayPolicy) run on a virtual clock among
// virtual connections with finite buffers, in the manner of a deterministic
// simulation: one seed draws a population (SimPopulation) and everything
// that happens to it, so a run that breaks a rule replays exactly.
//
// Each connection is the server's buffer of what the policy wrote and the
// system has not yet taken, the system as TCP carries it (SimLine: a send
// buffer, the client's receive buffer, acknowledgements in bursts, a window
// that reopens at half its buffer and is found by probes), and a client that
// reads from it at its own pace; the other way, the client's socket, which
// the server reads as the policy allows. The clients speak the real wire:
// players log in, name each other, exchange moves and saved games and
// acknowledge them; every copy (a player, or one in the lobby) answers as
// the program does, from the table of kinds; hostile users flood, stop
// reading, ping, name players, come and go with the longest names and
// titles, hold anonymous places, earn answers and spend them. Checked for
// every user, from what its plan makes it do, at every step:
//
// - it is held back only while its own relays (answers it gives apart)
//   reach its budget, or the server has read it up to its rate; it is never
//   read past its rate, and is held once its own relays pass its budget;
// - it is judged slow only if it reads below the floor, as TCP lets it
//   take, and is closed only for what it did: reading below the floor or
//   not at all, holding most of the memory by its own sending or what it
//   asked, its log-in; a player, never;
// - one that reads below the floor, or stops, with relays waiting beyond
//   its line, is judged slow, or dropped, within a bound; one judged slow is
//   dropped once what waits for it passes its cap;
// - to a user in a game, strangers' relays are short and within their share;
// - every relay between players arrives whole, in order, once, within the
//   bound the bytes ahead of it give (RelaySimulation.cpp, deadlineOf: the
//   lanes that share its recipient while it waits, and the user lists within
//   their share), and all of them have arrived once what was sent has
//   drained;
// - the memory the server holds, as the simulation counts what it gave the
//   server and has not seen written and taken, stays within the caps, and
//   what the server says it has written and not yet had taken is what the
//   buffers hold.
#include "SimPopulation.h"

#include <QString>
#include <cstdint>

struct SimOutcome {
    bool held = true; // every rule held to the end
    QString failure;  // else the first that did not, with its time and who was where
    int64_t endedAt = 0;
    int64_t relaysBetweenPlayers = 0;
    int64_t slowestRelayMs = 0;
    // Of a relay's bound, the most any took, in thousandths: how near the
    // bound comes to what the policy does.
    int64_t nearestToBound = 0;
    QString nearest; // that relay, and what its bound was made of
    int64_t connections = 0;
    int64_t closedByServer = 0; // hostiles, for no player ever is
    int64_t strangersHeard = 0; // relays from hostiles that reached a player
    int64_t strangersAnswered = 0;
    int64_t logLines = 0;
    int64_t bytesTaken = 0; // by the system, toward every client
    bool operator==(const SimOutcome&) const = default;
};

class RelaySimulation {
public:
    // With holdStrangersAtFullLane the old rule: a stranger whose relay finds
    // the strangers' lane full is held instead of the relay dropped.
    static SimOutcome run(const Population& population, bool holdStrangersAtFullLane = false);
};
