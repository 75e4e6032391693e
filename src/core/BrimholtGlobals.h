#pragma once
// What every part of the game shares and that knows nothing of the board: its
// vocabulary (the enumerations), the map pictures and icon tables, the side
// rule, the program's folders and the readers of the data files. The game in
// progress, the powers and the zones are in game/GameGlobals.h.
#include <QImage>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <array>

// How control of territories is shown on the map.
namespace MapStyles {
enum Value : int { byColor = 0, withNationalSymbols = 1, hybrid = 2 };
}
// When a dropped land unit joins a like unit as one stack.
namespace AutoStack {
enum Value : int { never = 0, ifOverlapping = 1, territoryWide = 2 };
}
// The game's status.
namespace GS {
enum Value : int { notStarted = 0, inProgress = 1, terminated = 2, interrupted = 3, gameOver = 4 };
}
// The phase of a power's turn.
namespace Phases {
enum Value : int {
    purchaseUnits = 0,
    combatMovement = 1,
    combat = 2,
    nonCombatMovement = 3,
    placeNewUnits = 4,
    endTurn = 5
};
constexpr int count = 6;
}
// The progress of the battle being fought.
namespace CS {
enum Value : int { noBattle = 0, setUp = 1, bombardment = 2, attackerFire = 3, defenderFire = 4, decided = 5 };
}
// A weapons advance; also the index into advanceNames.
namespace Weaps {
enum Value : int {
    jetPower = 1,
    rockets = 2,
    superSubmarines = 3,
    longRangeAircraft = 4,
    industrialTechnology = 5,
    heavyBombers = 6
};
constexpr int count = 6;
}
// The kind of a piece.
namespace UnitTypes {
enum Value : int {
    infantry = 0,
    tank = 1,
    fighter = 2,
    bomber = 3,
    submarine = 4,
    transport = 5,
    battleship = 6,
    carrier = 7,
    antiAircraft = 8,
    industrialComplex = 9
};
constexpr int count = 10;
// The kinds made as grounded units, which may board a transport; infantry and
// tanks are made as stacks.
constexpr bool isGrounded(int type) { return type == infantry || type == tank || type == antiAircraft; }
constexpr bool isStack(int type) { return type == infantry || type == tank; }
}
// The submarine-withdrawal step of the battle being fought.
namespace WS {
enum Value : int { none = 0, attackerOnly = 1, attackerFirst = 2, defenderDecides = 3, defenderDone = 4 };
}
// How a battle ended.
namespace BattRslt {
enum Value : int {
    attackerWins = 0,
    attackerWinsOutright = 1,
    defenderWins = 2,
    mutualAnnihilation = 3,
    attackerRetreats = 4,
    defenderWithdraws = 5
};
}
// The kind of victory announced; 0 is no victory.
namespace VicTypes {
enum Value : int { none = 0, alliedVictory = 1, axisMilitaryVictory = 2, axisEconomicVictory = 3 };
}

// Power indices: the five powers in turn order, then the neutral countries
// and the sea.
namespace Powers {
enum Value : int { soviet = 0, germany = 1, britain = 2, japan = 3, usa = 4, neutral = 5, sea = 6 };
constexpr int playable = 5;
constexpr int count = 7;
}

namespace BrimholtGlobals {

// Map pictures of the current scale, all one size. A null image is "none".
extern QImage map;         // composed: symbols, names, labels and pieces
extern QImage plainMap;    // every zone in its display colour
extern QImage templateMap; // every pixel of zone n is RGB(n, 255, 255)
// The parts of plainMap recoloured since the map was last composed: the
// composition redraws only there (and where pieces changed).
extern QRegion plainMapRecoloured;
extern int mapSize;        // map scale 0..3: 20, 40, 60 and 100 per cent
// The scales' sizes in per cent of the full-size map, by mapSize.
inline constexpr int mapScalePercent[4] = {20, 40, 60, 100};
// The full-size (100 %) map picture's size, in pixels. Copies of a network
// game show the map at their own scales, and each scale places the zones by
// hand, so whatever must come out alike on every copy (a ship's facing, a
// fighter's spot on a deck) is worked out on the full-size map: the zones'
// full-size points and the pieces' fractions times this size. The
// installation check sets it from the pictures; a world built without that
// check (a test, a tool) takes the current map picture scaled up; empty
// when there is neither.
QSizeF fullMapSize();
void setFullMapSize(const QSize& size);

// [unit type 0..8][power 0..4][size 0..3][picture 0, mask 1]
extern QImage unitIcons[9][5][4][2];
extern QVector<QImage> dieFaces;
extern QImage columnLabels[2][5];
extern std::array<QString, Weaps::count + 1> advanceNames;

// True when a and b are on the same side. Neutral is friendly to nobody, not
// even itself. The sea (6) is a fault of the caller and throws BrimholtError;
// an index above 6, which can only come from outside, throws ReadError.
bool friendly(int a, int b);

// The folder of shipped data and pictures: "Resources" beside the folder of
// the executable, else the installed data folder.
QString resourcesFolder();
// Points the readers and picture loaders elsewhere; tests use it.
void setResourcesFolder(const QString& folder);
// A file in the resources folder.
QString resourcePath(const QString& name);

// The shipped data files, each read once per run and kept; a file that
// cannot be read is the empty text for the rest of the run.
QString MapData();
QString LabelData();
QString StartingUnitsData();
// Forgets what the readers have read, so a test can read again.
void resetDataFileReaders();

// The program's folder in the user's application-data folder, and its two
// folders of its own files. Nothing here creates them. The undo snapshots of
// this run of the program lie in a folder of its own inside "Undo Data",
// named by its process ID and removed when the program ends.
QString applicationDataFolder();
QString undoFolder();
QString autoSaveFolder();
// Points the program's folder elsewhere, once the files still being written
// are written; tests use it. Empty: the default.
void setApplicationDataFolder(const QString& folder);

// The picture tables of the start-up (unit icons, die faces, column labels);
// false when one is missing (the fatal alert has been shown).
bool loadPictureTables();
// The same on a thread of its own, so that the first windows need not wait
// (false, told, only when there is no resources folder at all): nothing may
// use the tables until finishPictureTables(), asked before a game is made or
// read, has waited for them; it tells a missing picture once (the fatal
// alert) and answers false. waitForPictureTables() waits without a word.
bool startPictureTables();
bool finishPictureTables();
void waitForPictureTables();

// True when the folder of automatic saves holds a saved game, or one is
// still being written behind the game (core/FilesBehind.h).
bool autoSaveFilesExist();

} // namespace BrimholtGlobals
