#pragma once
// Checked reads and writes of the saved-game format's fields.
//
// The saved-game format has no magic, version or checksum, and the same bytes
// arrive from disk and from other players, so every number is checked
// against what it may mean as it is read: a value outside its range is a
// ReadError naming the field, never an index used unchecked. Writes refuse a
// number that a short cannot hold instead of writing its low 16 bits.
#include <QString>
#include <memory>

class MapZone;
class NiceMemoryBlock;

namespace SavedGameFormat {

// What the player is told when a saved game cannot be read; the ReadError
// that stopped the read gives the detail.
inline const QString unreadableMessage = QStringLiteral("This file could not be read as a saved game.");
inline const QString gameUnchangedNote = QStringLiteral("The game in progress has not been changed.");
// The reason a file or a snapshot could not be used, written as a sentence
// (capital first letter, full stop), followed by gameUnchangedNote while a
// game is in progress (none on the start window).
QString unchangedBecause(const QString& reason);
// A reason as a sentence: capital first letter, full stop. The system's own
// reasons ("file to open is a directory") come without either.
QString asSentence(const QString& reason);

// The largest units text the 16-bit length holds. A longer text is written
// with the length -1 followed by its length as a 32-bit number; no shorter
// text is ever written that way, so every file that fits keeps the old form.
inline constexpr int shortUnitsLimit = 32767;
inline constexpr int longUnitsMark = -1;

// The most units one stack may hold: what the 16-bit count of a purchased
// stack can say, and far beyond any game.
inline constexpr int largestStack = 32767;

// The most cash a power's record holds (a short). The map's zones together
// are never worth more, so one turn's income always fits; cash gained stops
// here (CountryObj::gainCash), so a power that saves for ever still saves.
inline constexpr int largestCash = 32767;

// The turn count is a short too: it stops at the largest one (a game played
// that long goes on, numbered so), so the longest game can still be saved.
// The first cycle of turns is 1.
inline constexpr int largestTurnCount = 32767;

// A short from lo to hi, both included.
int readShort(NiceMemoryBlock& in, int lo, int hi, const char* field);
// A boolean written by the program: 0 or 1.
bool readBoolean(NiceMemoryBlock& in, const char* field);
// A length-prefixed text, which the program always writes as whole UTF-8.
QString readText(NiceMemoryBlock& in, const char* field);
// The zone with the ID read.
std::shared_ptr<MapZone> readZone(NiceMemoryBlock& in, const char* field);
// A count written as an upper bound (-1 for none): returns the number of
// entries, at most max, each of which needs entryBytes more bytes.
int readCount(NiceMemoryBlock& in, int max, int entryBytes, const char* field);

// Writes a short; a value a short cannot hold is a fault of the game, thrown
// as BrimholtError before a wrong file is written.
void writeShort(NiceMemoryBlock& out, int value, const char* field);

} // namespace SavedGameFormat
