#pragma once
// Which entries of the File, Edit and Game menus the main game window
// enables, and how it words them, from the state of the game. The Unit
// Action entries follow the selected unit's one applicable action and are
// decided with it.
#include <QHash>
#include <QSet>
#include <QString>

namespace MapMenuRules {

struct State {
    bool blockerOpen = false; // dice rolling or a piece moving
    bool networked = false;
    bool hosting = false;       // the local user hosts the network game
    int status = 0;             // GS
    bool changed = false;
    bool hasFile = false;       // saved to or loaded from a file
    bool autoSavesExist = false;
    bool undoable = false;      // an undo snapshot is stored
    bool canSkipBattle = false;
    int turnPhase = 0;
    int airbornePlanes = 0;
    bool onlyAirborneIsSelected = false; // exactly one plane aloft, and it is selected
};

struct Result {
    QSet<QString> enabled;
    QHash<QString, QString> captions; // entries re-worded
};

Result evaluate(const State& state);

// The entries this window handles, by name.
inline constexpr const char* handledItems[] = {
    "SplitOption", "UnloadTransport", "FileSaveGame", "UnloadOne",      "UnloadBoth",   "DeclareIntendedMove",
    "StrategicBomb", "FileNewGame",   "FileExit",     "FileLoadGame",   "FileRevert",   "Preferences",
    "RocketAttack", "NextPlane",      "BombardOrNot", "UndoGameAction", "ReviewRules",  "ViewWeaponsAdvances",
    "SkipToBattle", "FileRestoreAutoSave"};

} // namespace MapMenuRules
