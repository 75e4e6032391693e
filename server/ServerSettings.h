#pragma once
// The games server's settings: its address and port, and the limits of its
// relay rules (RelayPolicy). Each has a command-line option (main.cpp).
//
// Two words are kept apart: an anonymous connection has not yet logged in;
// a stranger, to a user in a game's set-up or in a launched game, is any
// user not among that game's players as the user named them
// (SM::gamePlayers): the set-up's members, then the game's players.
#include "wire/GamesServerFrame.h"

#include <QHostAddress>
#include <algorithm>
#include <cstdint>

struct ServerSettings {
    QHostAddress address = QHostAddress::Any;
    uint16_t port = Wire::defaultPort;
    // The longest relay frame taken (its N). A client that sends a longer one
    // is closed.
    int64_t maxRelay = Wire::longestRelay;
    // What one sender's own relays may hold waiting for their recipients or
    // under way to them before it is read no more; 0 for two of the longest
    // and 64 KiB.
    int64_t maxWaiting = 0;
    int64_t waitingBudget() const { return maxWaiting > 0 ? maxWaiting : 2 * maxRelay + 64 * 1024; }
    // Bytes one sender may relay a second, beyond a burst of its budget.
    int64_t maxRelayRate = 16LL * 1024 * 1024;
    // To a user that named the players of its game (its set-up's members
    // too), a stranger's relays up to this frame length are taken (the
    // longest chat or join request, with room) and longer ones dropped; all
    // strangers' relays to that user share one lane served at strangerRate
    // beyond a burst of strangerBudget. A relay that finds the lane full
    // takes the place of the newest relay of the stranger holding most, if
    // its sender would then hold less, and is dropped otherwise. No
    // stranger is ever held.
    int64_t maxStrangerRelay = 8 * 1024;
    int64_t strangerRate = 8 * 1024;
    int64_t strangerBudget = 0; // 0 for two of the longest a stranger sends
    int64_t strangerLaneBudget() const { return strangerBudget > 0 ? strangerBudget : 2 * maxStrangerRelay; }
    // Bytes a second a client that has relays waiting for it must take to
    // count as reading them: below it, what waits for it counts against it
    // rather than its senders.
    int64_t minReadRate = 32 * 1024;
    // The user lists' share of each user's line: after a newcomer's first
    // list, which goes at once, the list and its changes go in pieces at a
    // quarter of the floor beyond a burst, so whatever others do with
    // log-ins, leavings and titles, a user's partners keep the rest.
    int64_t listBurst = 16 * 1024;
    int64_t listRate() const { return std::max<int64_t>(1, minReadRate / 4); }
    // What may wait for one client that counts against it (the server's own
    // messages, the answers it asked for, and all that waits for it while it
    // reads too slowly) before it is dropped; and the server's own messages
    // waiting for all clients together before the one with most is dropped.
    int64_t maxOutput = 8LL * 1024 * 1024;
    int64_t maxTotalOutput = 192LL * 1024 * 1024;
    // Memory held for what clients send, of all clients together: frames
    // begun and not finished, and relays waiting or under way, each with its
    // upkeep. Past it the client that holds most is dropped: a sender for its
    // own relays, a recipient for what counts against it.
    int64_t maxTotalInput = 192LL * 1024 * 1024;
    // Connections at once, in all and from one address (an IPv6 /64).
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 20;
    // Anonymous connections at once; 0 for half of maxConnections.
    int maxAnonymous = 0;
    int anonymousCap() const { return maxAnonymous > 0 ? maxAnonymous : std::max(1, maxConnections / 2); }
    // The time a new connection has to log in.
    int logInDeadlineMs = Wire::logInDeadlineMs;
    // Log-ins from one address (as the caps on connections count it) a
    // minute, beyond a burst of maxConnectionsPerAddress; a log-in past them
    // waits, within the deadline, until its address may log in again.
    int logInsPerMinute = 60;
    // How long after a line is left out of the log the summary of the lines
    // left out is written: at most one summary a period.
    int logSummaryMs = 60'000;
};
