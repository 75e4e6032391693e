#pragma once
// What the drawn controls need of the system: the tick count, the beep, the
// visible press's short wait and the report of a control laid out against
// its own rule. Each has a hook so that tests drive it by hand.
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace WidgetKit {

// 60 ticks a second, counted by an elapsed timer from the first call.
constexpr int ticksPerSecond = 60;
int64_t ticks();
// A test sets the tick count; nullopt gives it back to the clock.
void setTicksForTesting(std::optional<int64_t> now);

// The system beep.
void beep();
inline std::function<void()> beepHook;

// Waits about this many ticks in a short nested event loop, so that timers,
// the socket and painting go on; never a busy spin.
void waitTicks(int count);
inline std::function<void(int count)> waitHook;

// A control whose size or range breaks its own rule: a programming error.
// With assertions on (every build of ours) the plain message box shows the
// text and the program quits; otherwise the text is logged and the control
// carries on as best it can. Under tests (QStandardPaths test mode) it
// aborts, since nobody would close the box.
void reportLayoutError(const QString& message);
inline std::function<void(const QString& message)> layoutErrorHook;

// Reports a fault through faultReport (the application's report of last
// resort), or on the standard error when none is set.
void reportFault(const char* what);
inline void (*faultReport)(const char* what) = nullptr;

// Runs an owner's handler from inside one of a control's events. What the
// handler throws is caught here and reported, for no exception may unwind
// through Qt's event delivery: Qt's frames are not written for it.
template <class Handler> void runHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        reportFault(error.what());
    } catch (...) {
        reportFault("unknown exception");
    }
}

} // namespace WidgetKit
