#pragma once
// Ending a test's session in the lobby: the game and its windows, the link to
// the games server, the lobby itself and everything the networking globals
// learnt, so the next test starts with none of it.
class networkWindow;

namespace LobbySession {
void end(networkWindow*& lobby);
}
