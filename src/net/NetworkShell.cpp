/*
 * Fills the shell's hook slots with lambdas that forward to the network side. The shell can then
 * update the message menu, open a chat, press Connect or show the lobby without knowing those
 * classes.
 */
#include "net/NetworkShell.h"

#include "app/ShellHooks.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "net/MessageMenuHeader.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "app/WindowList.h"
#include "widgets/CustomButton.h"

namespace NetworkShell {

void install() {
    ShellHooks::configureMessageMenu = [] { MessageMenuHeader::configure(); };
    ShellHooks::showMessageWindow = [](const QString& serverID) { MessageMenuHeader::choose(serverID); };
    // The local user awaits log-in only while it exists, has no server id yet and no connection
    // attempt is under way.
    ShellHooks::localUserAwaitingLogin = [] {
        return NetworkingGlobals::user && NetworkingGlobals::user->serverID.isEmpty() &&
               !ServerLink::instance().tryingToConnect();
    };
    ShellHooks::pressConnectButton = [] { networkWindow::instance()->connectButton->visiblyPress(); };
    ShellHooks::showLobby = [] {
        networkWindow* lobby = networkWindow::instance();
        WindowList::instance().show(lobby);
        lobby->connect();
    };
}

} // namespace NetworkShell
