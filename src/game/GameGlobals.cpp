/*
 * Defines the game-wide board globals declared in GameGlobals.h, and ends a selected unit's
 * selection by toggling it off through the windows.
 */
#include "game/GameGlobals.h"

#include "core/GameUi.h"
#include "pieces/Unit.h"

namespace BrimholtGlobals {

std::shared_ptr<GameInstance> game;
std::array<std::shared_ptr<CountryObj>, Powers::count> countries;
std::shared_ptr<CountryObj> turnTaker;
QVector<std::shared_ptr<MapZone>> territories;

void endSelection(Unit& unit) {
    if (unit.isSelectedUnit) ui().toggleSelectedStatus(unit, true);
}

} // namespace BrimholtGlobals
