#pragma once
// What is kept for the whole run and holds fonts or glyphs must go while the
// application is still there, not with the program's static or thread
// storage at the very end.

namespace LetGo {

// Calls `routine` when the application object that exists now goes: once per
// application object, however often it is asked; nothing when there is none.
void withTheApplication(void (*routine)());

} // namespace LetGo
