#pragma once
// The files games are kept in: names built from a game's title, writing that
// never leaves a half-written file in place of a good one, and reading a
// saved game whole with a bound on its size.
#include <QByteArray>
#include <QString>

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
// it replaces the old one, so it survives a power cut; a scratch file
// (the running program's own, like the undo snapshots) is only never
// half-written, and costs no wait for the disk.
enum class Keeping { durable, scratch };

// Writes the whole file, or leaves what was there untouched. Returns an
// explanation for the player, empty on success. Every file the program
// writes goes through here, so a full disk is told the same way for all.
QString writeWhole(const QString& path, const QByteArray& bytes, Keeping keeping = Keeping::durable);
// Reads a saved game whole. Returns an explanation for the player, empty on
// success.
QString readWhole(const QString& path, QByteArray& bytes);

} // namespace GameFiles
