#pragma once
// The game-wide globals that know the board: the game in progress, the powers,
// the zones and the power on turn; the start-up of the world; the unit
// factory; undo snapshots and loading saved games.
#include "core/BrimholtGlobals.h"

#include <QString>
#include <QVector>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>

class GameInstance;
class CountryObj;
class MapZone;
class Unit;
class UnitArena;

namespace BrimholtGlobals {

extern std::shared_ptr<GameInstance> game;
extern std::array<std::shared_ptr<CountryObj>, Powers::count> countries;
extern std::shared_ptr<CountryObj> turnTaker;
extern QVector<std::shared_ptr<MapZone>> territories;

// The start-up of the world, once per run: the picture tables, then the
// powers and every zone of the map data with its neighbours, and the names of
// the advances. False when a picture was missing or the map could not be
// read: the player has been told and the program quits. The program itself
// has the picture tables read in the background, so that its first windows
// need not wait, and asks finishPictureTables() before play.
enum class PictureTables { now, inBackground };
bool initializeAppGlobals(PictureTables tables = PictureTables::now);
// Builds the world from a map data text, or tells the player why it cannot
// (missing, damaged, a power without a capital) and asks the program to quit.
bool loadWorld(const QString& mapData);

// Makes the seven powers and the zones of a map data text afresh; the
// start-up uses MapData(), tests and tools their own maps.
void buildWorld(const QString& mapData);

// The unit factory: a new unit of the class for a unit type (none for any
// other type, an industrial complex included), with the next unit ID, in no
// zone and in no list. extra is the class part of its unit record, absent
// when the record has none; one that cannot be read throws ReadError.
// Given an arena, the unit is made in it (pieces/UnitArena.h).
std::shared_ptr<Unit> instantiateUnit(int type, int owner, double x = 0, double y = 0, int facing = 0,
                                      int movesUsed = 0, bool isCasualty = false,
                                      std::optional<QStringView> extra = std::nullopt, UnitArena* arena = nullptr);
// The arena room one unit of any kind takes, its control block included.
std::size_t unitArenaRoom();

// Ends the selection of a piece that has acted (a raid, a rocket, a promise
// made): the windows stop showing it chosen.
void endSelection(Unit& unit);

// Writes the game in progress as the next undo snapshot. False, with the
// player told, when it could not be written; the action may go on.
bool makeUndoable();
// Encodes the game in progress as a snapshot would and drops the bytes:
// the first encoding of a run waits for the save code, the number formatter
// and its table of number texts to come into memory, and this takes that
// wait out of the first undoable action. The game is unchanged; no file or
// folder is made.
void prepareUndoSnapshots();
// Puts the game back as the newest snapshot holds it and uses the snapshot
// up; in a network game the other players get its bytes. False, with the
// game unchanged and the player told, when there is none or it cannot be read.
bool undoLastAction();
// Deletes every undo snapshot; other files in the folder are left alone.
void clearUndoQueue();
// Removes this run's undo folder; done when the program ends.
void removeUndoFolder();
// True when there is a snapshot to undo to.
bool lastActionUndoable();

// Starts a new game: sets it up beside the game in progress, which goes on
// untouched if the starting position cannot be built (the player is told and
// false comes back); only a game built whole ends the old one and is shown.
bool startNewGame(const std::shared_ptr<GameInstance>& fresh);

// The open dialog for saved games, in "AutoSave Files" when autoSave; the
// chosen file, or empty.
QString getFileToOpen(bool autoSave);
// Replaces the game in progress (or starts one) with a saved game the player
// picks. The file is read whole first: one that cannot be read is told at
// once and the game goes on untouched, unasked; only a readable one leads to
// the question whether to save a changed game. False when nothing was
// loaded (cancelled, or unreadable).
bool loadSavedGame(bool autoSave);

} // namespace BrimholtGlobals
