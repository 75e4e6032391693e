#include "core/FilesBehind.h"

namespace {
FilesBehind nothingBehind;
FilesBehind* registered = nullptr;
} // namespace

namespace BrimholtGlobals {
// Falls back to a static do-nothing writer while none is registered.
FilesBehind& filesBehind() { return registered ? *registered : nothingBehind; }
void registerFilesBehind(FilesBehind* writer) { registered = writer; }
} // namespace BrimholtGlobals
