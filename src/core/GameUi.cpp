/*
 * Holds the registered window side, falling back to a quiet default instance when none is
 * registered.
 */
#include "core/GameUi.h"

namespace {
GameUi quietUi;
GameUi* registered = nullptr;
} // namespace

namespace BrimholtGlobals {
GameUi& ui() { return registered ? *registered : quietUi; }
void registerUi(GameUi* windows) { registered = windows; }
} // namespace BrimholtGlobals
