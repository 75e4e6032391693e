#pragma once
// What the application shell asks of windows and game services that are
// built elsewhere (saving the game in progress, the lobby, chat). Each is filled in
// by its owner at start-up; the defaults are the answers of a program with no
// game and no network, so the shell runs and is tested on its own.
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <QString>
#include <functional>

namespace ShellHooks {

// Leaves the game in progress (quitting the application when asked); false
// when the player cancelled. Until saving exists, the game is simply left.
inline std::function<bool(bool quitApplication, const QString& notice)> quitGame = [](bool quit, const QString&) {
    if (quit) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return true;
};
// Makes a new game at one machine from a saved game's bytes and shows it;
// throws ReadError when the bytes are no readable saved game.
inline std::function<void(const QByteArray& data, const QString& file)> restoreSavedGame;

// The lobby: press its Connect button visibly.
inline std::function<void()> pressConnectButton;
// The local user exists and is not logged in yet.
inline std::function<bool()> localUserAwaitingLogin = [] { return false; };
// Rebuilds "Send Message To" from the users online.
inline std::function<void()> configureMessageMenu;
// Opens the chat window with the user of this server id, if still known.
inline std::function<void(const QString& serverId)> showMessageWindow;
// Tells the other players that the one-sided alert was dismissed here.
inline std::function<void()> sendAlertDismissed;

} // namespace ShellHooks
