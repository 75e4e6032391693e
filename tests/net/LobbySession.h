#pragma once
// A test's session in the lobby. Beginning one logs the program in to the
// games server on this port as Ann, with the lobby open. Ending one takes
// away the game and its windows, the link to the games server, the lobby
// itself and everything the networking globals learnt, so the next test
// starts with none of it.
#include <QtGlobal>

class networkWindow;

namespace LobbySession {
// False when the log-in was not confirmed in time.
bool begin(networkWindow*& lobby, quint16 port);
void end(networkWindow*& lobby);
}
