/*
 * Works out which File, Edit and Game menu entries are enabled, and the new captions of re-worded
 * ones, from a snapshot of the game's state. It reads only its argument and the phase and status
 * constants.
 */
#include "mapwindow/MapMenuRules.h"

#include "core/BrimholtGlobals.h"

namespace MapMenuRules {

Result evaluate(const State& s) {
    Result r;
    // Nothing starts in the middle of a roll or an animation.
    if (s.blockerOpen) return r;
    r.captions.insert(QStringLiteral("FileNewGame"), QStringLiteral("Restart Game"));
    if (s.networked) r.captions.insert(QStringLiteral("FileExit"), QStringLiteral("Exit To Setup"));
    const bool local = !s.networked;
    // A guest in a network game gets none of the file entries; a host gets them only while the
    // game is in progress.
    if (local || (s.hosting && s.status == GS::inProgress)) {
        r.enabled << QStringLiteral("FileNewGame");
        if (local) {
            r.enabled << QStringLiteral("FileLoadGame");
            if (s.autoSavesExist) r.enabled << QStringLiteral("FileRestoreAutoSave");
        }
        if (s.changed) {
            if (s.status == GS::inProgress) r.enabled << QStringLiteral("FileSaveGame");
            if (s.hasFile) r.enabled << QStringLiteral("FileRevert");
        }
    }
    r.enabled << QStringLiteral("FileExit") << QStringLiteral("Preferences");
    if (s.undoable) r.enabled << QStringLiteral("UndoGameAction");
    if (s.canSkipBattle) r.enabled << QStringLiteral("SkipToBattle");
    // With one plane aloft that is already selected, there is no next plane to go to, so the entry
    // stays disabled.
    if (s.turnPhase == Phases::nonCombatMovement && s.airbornePlanes > 0 && !s.onlyAirborneIsSelected)
        r.enabled << QStringLiteral("NextPlane");
    return r;
}

} // namespace MapMenuRules
