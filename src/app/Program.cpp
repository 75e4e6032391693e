#include "app/Program.h"

#include "app/App.h"
#include "app/DocumentServer.h"
#include "app/WindowUi.h"
#include "battlewindows/BattleWindows.h"
#include "core/BrimholtGlobals.h"
#include "game/GameFiles.h"
#include "net/NetworkShell.h"

#include <QTimer>

namespace Program {

int run(int argc, char** argv, const std::function<void(App&)>& started) {
    GameFiles::keepMemoryForSaves();
    App app(argc, argv);
    if (started) started(app);
    // One file argument is the desktop opening a saved game.
    const QStringList arguments = app.arguments();
    const QString document = arguments.size() == 2 ? arguments[1] : QString();
    // A program already running takes the file, or comes to the front.
    if (DocumentServer::handOver(App::documentServerName(), document)) return 0;

    WindowUi windows;
    BrimholtGlobals::registerUi(&windows);
    BattleWindows::install();
    app.registerMenuHandlers();
    NetworkShell::install();
    DocumentServer documents(
        App::documentServerName(), [&app](const QString& file) { app.eventOpenDocument(file); },
        [&app] { app.eventActivate(); });

    bool startFailed = false;
    QTimer::singleShot(0, &app, [&app, &startFailed, document] {
        // A damaged installation: the player has been told, the program quits.
        if (!app.eventOpen()) {
            startFailed = true;
            return;
        }
        if (document.isEmpty()) app.eventNewDocument();
        else app.eventOpenDocument(document);
        // A picture table found incomplete after the splash ended start-up.
        if (!BrimholtGlobals::finishPictureTables()) startFailed = true;
    });
    const int result = app.exec();
    // Tables still being read when the player quits are not torn down under
    // the thread reading them.
    BrimholtGlobals::waitForPictureTables();
    BattleWindows::uninstall();
    BrimholtGlobals::registerUi(nullptr);
    return startFailed ? 1 : result;
}

} // namespace Program
