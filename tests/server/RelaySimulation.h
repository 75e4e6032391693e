#pragma once
// The games server's relay rules (RelayPolicy) run on a virtual clock among
// virtual connections with finite buffers, in the manner of a deterministic
// simulation: one seed draws a population (SimPopulation) and everything
// that happens to it, so a run that breaks a rule replays exactly.
//
// Each connection is the server's buffer of what the policy wrote and the
// system has not yet taken, the system itself (a send buffer and the
// client's receive buffer, finite), and a client that reads from it at its
// own pace; the other way, the client's socket, which the server reads as
// the policy allows. The clients speak the real wire: players log in, name
// each other, exchange moves and saved games and acknowledge them, and
// answer strangers as a copy does; hostile users flood, stop reading, ping,
// name players, come and go. Checked throughout:
//
// - no player is held back (unless past its own budget, which players never
//   reach), judged slow or closed;
// - every relay between players arrives whole, in order, once, within the
//   bound the bytes ahead of it give (RelaySimulation.cpp, deadlineOf), and
//   all of them have arrived once what was sent has drained;
// - the server's memory stays within its caps as it counts it, and what it
//   says it has written and not yet had taken is what the buffers hold.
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
