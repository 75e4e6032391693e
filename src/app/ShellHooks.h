#pragma once
// What the application shell asks of the windows that are built elsewhere
// (the lobby and chat). Each is filled in by its owner at start-up; the
// defaults are the answers of a program with no network, so the shell runs
// and is tested on its own.
#include <QString>
#include <functional>

namespace ShellHooks {

// The lobby: shows it for the local user, who has just been made. None
// while the program has no lobby; the start window then stays.
inline std::function<void()> showLobby;
// The lobby: press its Connect button visibly.
inline std::function<void()> pressConnectButton;
// The local user exists and is not logged in yet.
inline std::function<bool()> localUserAwaitingLogin = [] { return false; };
// Rebuilds "Send Message To" from the users online.
inline std::function<void()> configureMessageMenu;
// Opens the chat window with the user of this server id, if still known.
inline std::function<void(const QString& serverId)> showMessageWindow;

} // namespace ShellHooks
