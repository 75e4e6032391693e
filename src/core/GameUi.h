#pragma once
// How the model reaches the windows.
//
// The rules and the game state never include a widget header. Where they must
// show something (redraw the map, show an alert, announce a victory), they
// call this interface. The window side subclasses it and registers its object
// at start-up; tests and the games server keep the default, which does
// nothing, so the model runs with no window at all.
//
// Methods keep the names the windows give them; each default is the quiet
// answer a headless run needs.
#include <QString>

class GameUi {
public:
    virtual ~GameUi() = default;

    // A plain notice to the player (the program's own alert).
    virtual void notify(const QString& message) { (void)message; }
};

namespace BrimholtGlobals {
// The registered window side, or the do-nothing default.
GameUi& ui();
// Registers the window side; nullptr puts the default back. Not owned.
void registerUi(GameUi* windows);
} // namespace BrimholtGlobals
