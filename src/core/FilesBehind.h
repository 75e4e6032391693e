#pragma once
// Files still being written behind the game, as the program's folders see
// them. The writer belongs to the game's files (GameFiles::writeBehind); it
// registers itself here before it takes its first file, so the folders can
// wait for it and count what it has yet to write without knowing it. Until
// then nothing is being written, and the do-nothing default says so: a run
// that writes nothing behind (a tool, a test of the folders) needs no writer.
class FilesBehind {
public:
    virtual ~FilesBehind() = default;
    // Waits until every file handed over so far is written.
    virtual void finish() {}
    // True while a file handed over is not yet written.
    virtual bool pending() { return false; }
};

namespace BrimholtGlobals {
// The registered writer, or the do-nothing default.
FilesBehind& filesBehind();
// Registers the writer; nullptr puts the default back. Not owned.
void registerFilesBehind(FilesBehind* writer);
} // namespace BrimholtGlobals
