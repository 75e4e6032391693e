#pragma once
// The games server's relay rules (RelayPolicy) run on a virtual clock among
// virtual connections with finite buffers, in the manner of a deterministic
// simulation: one seed draws a population (SimPopulation) and everything
// that happens to it, so a run that breaks a rule replays exactly.
//
// Each connection is the server's buffer of what the policy wrote and the
// system has not yet taken, the system as TCP carries it (SimLine: a send
// buffer, the client's receive buffer, which the system may grow to
// megabytes while its reader keeps pace, acknowledgements in bursts, a
// window that reopens at half its buffer and is found by probes, the
// window the peer advertises and when it last answered, as the shell reads
// them of the system), and a
// client that reads from it at its own pace; the other way, the client's
// socket, which the server reads as the policy allows. The clients speak the
// real wire: players log in, name each other, exchange moves, saved games
// and the longest relays, and acknowledge them; every copy (a player, or one
// in the lobby) answers as the program does, from the table of kinds;
// hostile users flood, stop reading, ping, name players, come and go with
// the longest names and titles, chat players in their games, hold anonymous
// places, trade the longest relays, ask for answers and bank what a copy's
// answers might earn them. Everything is worked out from what each user's
// plan did, never from the rules' own accounts: a plan's answer is a relay
// it sent as an automatic answer to one that relayed to it; what a user
// asked for is one exchange for each relay of its own it sent the answerer,
// open for a copy's wait for an answer.
// Checked for every user, at every step:
//
// - every relay it sends is written to its recipient whole, in order, once;
//   or dropped, and then only as a stranger's to a user in a game (as the
//   simulation saw the server read that user's game); or gone with a
//   connection closed (its recipient's, or its own before it was written);
//   once all has drained, none is left waiting with nothing on its way;
// - it is held back (the server gives it nothing to read while its bytes
//   wait in its socket, and does not say to read on) for more than a few
//   steps only while its own relays (an answer past what was asked for is
//   its own) or the answers it asked for near its budget, or the server has
//   read it up to its rate; it is never read past its rate, nor read at all
//   once either surely passes its budget;
// - while it keeps the floor, as TCP lets it take, what the server counts
//   against it is no more than the server's own messages, what it asked
//   for and the strangers' share, whatever the server makes of its
//   reading; below the floor, until it has read below it for the time after
//   which a reader may be judged slow;
// - it is closed only for what it did: reading below the floor or not at
//   all, holding most of the memory by its own sending or what it asked,
//   asking for more than may wait for it, its log-in; a player, never, and
//   a reader whose grown buffer leaves it silent for minutes just above the
//   floor, never;
// - one that reads below the floor with relays waiting beyond its line
//   has, within a bound, what waits for it counted against it rather than
//   its senders, and is dropped once that passes its cap; one that stops is
//   dropped within a bound (the stall's time and the floor's time to read
//   its receive buffer, whatever it read before); one whose host vanished
//   is freed once it has answered nothing for the silence's time and a
//   resend or a probe of its window has waited the grace for an answer;
// - its list comes to who is online within a bound (the changes gathered,
//   passes at the lists' share, what is ahead of them at its pace); it is
//   told of a relay's sender before the relay and, in the lobby, of every
//   user online the sender of a set-up's message was told of;
// - to a user in a game, strangers' relays are short and, with the lines
//   that tell of their senders, within their share;
// - every relay between players arrives within the bound the bytes ahead of
//   it give (RelaySimulation.cpp, deadlineOf: the lanes that share its
//   recipient while it waits, and the user lists within their share);
// - a log-in is let in when its address's turn comes and never before it,
//   and a connection not logged in by its deadline is closed at it; a
//   newcomer past a cap takes the place of the oldest anonymous connection
//   of its address, or of the address holding most (between those holding
//   as many, the one whose oldest is oldest), and is refused only when
//   there is none;
// - the memory the server counts for what clients send is at least what
//   the simulation knows it holds (frames begun, relays waiting and under
//   way), within the caps; its own output is what the simulation saw it
//   write and not yet taken, within its cap; what it has written and not
//   had taken is what the buffers hold; and once every user has left, it
//   counts nothing at all.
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
    // Every user's relays: sent, written whole to their recipients, passed
    // over by the strangers' rule, gone with a connection closed.
    int64_t relaysSent = 0, relaysWritten = 0, relaysDropped = 0, relaysGone = 0;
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
