// The main game window's File menu and the undo of the last action.
#include "mapwindow/mapWindow.h"

#include "core/BrimholtGlobals.h"
#include "game/GameInstance.h"

using namespace BrimholtGlobals;

void mapWindow::fileMenuAction(const QString& name) {
    GameInstance* g = game.get();
    if (!g) return;
    if (name == QLatin1String("FileNewGame"))
        g->restart();
    else if (name == QLatin1String("FileRevert"))
        g->revert(QByteArray());
    else if (name == QLatin1String("FileLoadGame"))
        loadSavedGame(false);
    else if (name == QLatin1String("FileRestoreAutoSave"))
        loadSavedGame(true);
    else if (name == QLatin1String("FileSaveGame"))
        g->save();
    else if (name == QLatin1String("FileExit"))
        g->quitGame(false, QString());
}

bool mapWindow::undoGameAction() {
    // The snapshot is read and checked before the game in progress ends, and
    // used up only once the game stands restored from it.
    return undoLastAction();
}

bool mapWindow::hostsGame() const { return game && game->isHosting(); }
