/*
 * Turns the battle engine's observer calls into window work. Only the static instance registered
 * by install receives them. Each callback finds the board, palette and log through existing(), so
 * a call made while a window is absent skips that window. It lays units out again through
 * BoardLayout and redraws the map where units moved. showWindows is the only path that creates the
 * three windows, through instance().
 */
#include "battlewindows/BattleWindows.h"

#include "battlewindows/battleBoard.h"
#include "battlewindows/combatPalette.h"
#include "battle/Battle.h"
#include "battlewindows/geometry/BoardLayout.h"
#include "battle/NarratedBattleLog.h"
#include "battlewindows/geometry/RetreatPlacement.h"
#include "battlewindows/logWindow.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "pieces/SeaUnit.h"
#include "pieces/Unit.h"
#include "world/MapZone.h"

namespace {
// Its address is what install hands to the engine; uninstall clears it.
BattleWindows theWindows;

int whoseTurn() { return BrimholtGlobals::game ? BrimholtGlobals::game->whoseTurn : 0; }

// The windows show only while the game is being played; a battle restored
// with a saved game waits for the main window to show the game.
bool gameShown() { return BrimholtGlobals::game && BrimholtGlobals::game->status == GS::inProgress; }
} // namespace

void BattleWindows::install() {
    Battle::setObserver(&theWindows);
}

void BattleWindows::uninstall() {
    Battle::setObserver(nullptr);
}

void BattleWindows::showBattleZone(const MapZone& zone) {
    mapWindow* map = mapWindow::existing();
    if (!map) return;
    const battleBoard* board = battleBoard::existing();
    const logWindow* log = logWindow::existing();
    // With both windows open, the map receives the board's global rectangle and the log's global
    // left edge. Otherwise it scrolls with no knowledge of the windows.
    if (board && log)
        map->showBattleZone(zone, QRect(map->mapToGlobal(board->pos()), board->size()), map->mapToGlobal(log->pos()).x());
    else
        map->showBattleZone(zone);
}

void BattleWindows::showWindows() {
    Battle* battle = Battle::current();
    if (!battle || !mapWindow::existing()) return;
    battleBoard& board = battleBoard::instance();
    combatPalette& palette = combatPalette::instance();
    logWindow& log = logWindow::instance();
    // The content is laid out before the windows are shown, and the group is raised with the board
    // first, so the last window raised ends on top.
    board.layOutBattle(*battle);
    palette.showButtons(*battle);
    palette.dropDiceOfEarlierBattle(*battle);
    log.refresh();
    board.show();
    palette.show();
    log.show();
    board.raiseGroup();
    // Keys go to the battle first: Escape presses the board's close box.
    board.setFocus();
    if (battle->zone) showBattleZone(*battle->zone);
}

void BattleWindows::checkButtons() {
    Battle* battle = Battle::current();
    GameInstance* g = BrimholtGlobals::game.get();
    if (!battle || !g) return;
    // Passes the turn's combat status, whether the turn is local, the number of conflict zones and
    // whether a stranded-fighter zone exists to the battle's log. The log window is then
    // refreshed.
    battle->log.checkButtons(g->combatStatus, g->turnIsLocal(), int(g->conflictZones.size()),
                             bool(g->strandedFighterZone));
    if (auto* log = logWindow::existing()) log->refresh();
}

void BattleWindows::battleSetUp(Battle&, bool) {
    if (!mapWindow::existing()) return;
    // While the game is not in progress this does nothing; showWindows later shows the battle,
    // which restored is not needed to tell apart.
    if (!gameShown()) return; // shown when the game is displayed
    showWindows();
}

void BattleWindows::battleClosed() {
    battleBoard::closeGroup();
    if (mapWindow* map = mapWindow::existing()) {
        // Button statuses are refreshed only when the game is not terminated, but the map is
        // always redrawn.
        if (BrimholtGlobals::game && BrimholtGlobals::game->status != GS::terminated) map->updateButtonStatuses();
        map->drawMap(false, false);
    }
}

void BattleWindows::boardChanged(Battle&) {
    if (auto* board = battleBoard::existing()) board->refresh();
    if (mapWindow* map = mapWindow::existing()) map->drawMap(false, false);
}

void BattleWindows::wentBehindLine(Battle& battle, Unit& unit) {
    // The casualty band is laid out again with the unit's defense and the column height for the
    // battle's column count.
    BoardLayout::layoutCasualtyBand(battle.casualties, unit.defense, BoardLayout::colHeight(battle.numCols));
    if (auto* board = battleBoard::existing()) board->refresh();
}

void BattleWindows::unitLost(Battle& battle) {
    // attackersLost is true only while the combat status is defenderFire; with no game it is
    // false.
    const bool attackersLost = BrimholtGlobals::game && BrimholtGlobals::game->combatStatus == CS::defenderFire;
    BoardLayout::adjustUnitPositions(battle.attackers, battle.defenders, battle.numCols,
                                     BoardLayout::colHeight(battle.numCols), attackersLost, whoseTurn());
    if (auto* board = battleBoard::existing()) board->refresh();
    if (mapWindow* map = mapWindow::existing()) map->drawMap(false, false);
}

void BattleWindows::unitTookPlaceOf(Battle&, Unit& survivor, Unit& lost) {
    // The survivor takes over the lost unit's board spot, its left and top; the rest of altRect is
    // untouched.
    survivor.altRect.left = lost.altRect.left;
    survivor.altRect.top = lost.altRect.top;
}

void BattleWindows::bombardersChanged(Battle& battle) {
    // Band 4 holds the attackers whose attack is 4 together with the bombarders, so both are
    // positioned as one group.
    BoardLayout::Units band4;
    for (const auto& u : battle.attackers)
        if (u->attack == 4) band4.append(u);
    band4 += battle.bombarders;
    BoardLayout::positionUnits(band4, 4, BoardLayout::colHeight(battle.numCols), whoseTurn());
    if (auto* board = battleBoard::existing()) board->refresh();
}

void BattleWindows::buttonsChanged(Battle& battle) {
    if (auto* palette = combatPalette::existing()) {
        palette->showButtons(battle);
        palette->dropDiceOfEarlierBattle(battle);
    }
    if (auto* board = battleBoard::existing()) board->refresh();
}

void BattleWindows::rollStarted(Battle& battle) {
    combatPalette* palette = combatPalette::existing();
    // With no palette, or while the game is not shown, the roll completes at once with no
    // animation, so the battle goes on without waiting for a timer.
    if (!palette || !gameShown()) {
        battle.rollComplete();
        return;
    }
    palette->animateRoll(battle);
}

void BattleWindows::logChanged(Battle&) {
    if (auto* log = logWindow::existing()) log->refresh();
}

QVector<QPointF> BattleWindows::retreatSpots(Battle& battle, const QVector<std::shared_ptr<Unit>>& units,
                                             const MapZone& destination) {
    // A battle with no zone gets no spots.
    if (!battle.zone) return {};
    return RetreatPlacement::spots(*battle.zone, units, destination);
}
