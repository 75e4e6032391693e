#pragma once
// The files games are kept in: names built from a game's title, writing that
// never leaves a half-written file in place of a good one, and reading a
// saved game whole with a bound on its size.
#include <QByteArray>
#include <QString>
#include <functional>

namespace GameFiles {

// No saved game comes near this; a larger file is refused unread.
inline constexpr qint64 largestSavedGame = 16 * 1024 * 1024;
// The title part of a file name is cut to this many bytes of UTF-8.
inline constexpr int longestTitleInName = 120;

// The title as it may stand in a file name: "Local Game" for none;
// "/", "\", control characters and leading dots replaced by "_"; cut to
// longestTitleInName bytes at a character boundary.
QString titleForFileName(const QString& title);
// " (Germany's 1st Turn).brhsg": the end of the names of saved games.
QString turnSuffix(const QString& powerName, int turnCount);
// "Local Game Autosave (Germany's 1st Turn).brhsg".
QString autoSaveName(const QString& title, const QString& powerName, int turnCount);
// Whether a file name is one the automatic saves give their files.
bool isAutoSaveName(const QString& fileName);

// How long a written file must last. A durable file is on the disk before
// it replaces the old one, so it survives a power cut, and a failed write
// leaves the old one untouched. A scratch file (this run's own, like the
// undo snapshots, which only have to outlive the turn) is written in place
// with no wait for the disk, and a failed write leaves no file under its
// name.
enum class Keeping { durable, scratch };

// Writes the whole file as its keeping says. Returns an explanation for the
// player, empty on success. Every file the program writes goes through here,
// so a full disk is told the same way for all.
QString writeWhole(const QString& path, const QByteArray& bytes, Keeping keeping = Keeping::durable);
// File work the player need not wait for (an automatic save: its wait for
// the disk, the old saves pruned) runs on a thread of its own, one job at a
// time in the order handed over. A job returns an explanation for the player,
// empty on success; a failure is handed to its `tell` on the thread that
// handed the job over, from that thread's event loop or from finishWriting(),
// whichever comes first. Without an application (no event loop to come back
// to) the job runs at once. The job must touch nothing but files and what it
// holds.
void writeBehind(std::function<QString()> job, std::function<void(const QString&)> tell);
// Waits until every job handed over so far is done and tells its failures.
// Anything that reads the files those jobs write waits here first.
void finishWriting();
// True while a job handed over is not yet done.
bool writingBehind();

// Has the C library keep the memory a save frees for the next save, instead
// of handing the top of the heap back to the system after each one and
// faulting it in again (and mapping a large save's buffers afresh each
// time). Called once, when the program starts; pictures, far larger than any
// save, are still mapped apart and handed back.
void keepMemoryForSaves();

// Reads a saved game whole. Returns an explanation for the player, empty on
// success.
QString readWhole(const QString& path, QByteArray& bytes);

} // namespace GameFiles
