#include "mapwindow/mapWindow.h"
#include "core/GameInstance.h"
void mapWindow::fileMenuAction(const QString&) {}
bool mapWindow::undoGameAction() { return false; }
bool mapWindow::hostsGame() const { return !BrimholtGlobals::game->networked; }
