#pragma once
// The whole program from its command line to the end of its event loop:
// the application object, the windows' interface, the hand-over of a saved
// game to a copy already running, and start-up on the first turn of the
// event loop.
#include <functional>

class App;

namespace Program {

// Runs the program. started, when given, is called once the application
// object exists, before any window (a benchmark watches for the first one).
int run(int argc, char** argv, const std::function<void(App&)>& started = nullptr);

} // namespace Program
