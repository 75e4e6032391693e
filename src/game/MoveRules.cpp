/*
 * Commits a local move and holds the checks it shares with a received move's replay. commitMove
 * rolls a plane's anti-aircraft dice first, clamps the destination, builds a PieceMoveRecord from
 * the clamped spot and those dice, and sends it; only after the send succeeds does it make the
 * undo point, add the dice to the plane and store its resting fractions. forEachGun is the single
 * walk over a path's guns, used both to roll dice and to list the guns' hit values, so sender and
 * receiver see the same guns in the same order.
 */
#include "game/MoveRules.h"

#include "battle/Die.h"
#include "core/GameMessages.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/PieceMoveRecord.h"
#include "pieces/AirUnit.h"
#include "pieces/AntiAircraft.h"
#include "world/MapZone.h"

#include <algorithm>

namespace MoveRules {

std::optional<QPointF> commitMove(Unit& mover, bool disembarking, QPointF destination, const Unit* target,
                                  GameInstance& game, const QSizeF& mapSize) {
    // Rolled before anything else, so the record sent carries exactly the faces this copy then
    // adds to the plane.
    const QVector<int> shots = checkForPotshots(mover, game);
    // The record carries the spot as it is kept here, after the adjustment.
    adjustDestination(destination, mover, int(mapSize.height()));
    const PieceMoveRecord record = PieceMoveRecord::of(mover, disembarking, destination, mapSize, target, shots);
    // On a failed send nothing below runs: the plane's dice, its resting spot and the undo state
    // stay as they were.
    if (!game.sendAction(GM::pieceMove, record.encode(), QStringLiteral("move"))) return std::nullopt;
    if (game.turnPhase >= Phases::combatMovement && game.combatStatus == CS::noBattle) BrimholtGlobals::makeUndoable();
    // PieceMoveRecord::of already put potShotResult plus these shots in the record, so after this
    // addition the plane's list equals the one sent.
    if (auto* plane = dynamic_cast<AirUnit*>(&mover)) plane->potShotResult += shots;
    mover.restingFractions = QPointF(record.xFraction, record.yFraction);
    return destination;
}

namespace {
// The guns that would fire at the power on turn's plane over each zone it
// enters, in path order.
template <class Visit> void forEachGun(const QVector<std::shared_ptr<MapZone>>& path, const GameInstance& game,
                                      Visit visit) {
    // Guns fire only in Combat Movement; in any other phase visit is never called.
    if (game.turnPhase != Phases::combatMovement) return;
    // Starts at 1, so the zone the plane leaves is never fired on.
    for (qsizetype i = 1; i < path.size(); ++i) {
        const auto& zone = path[i];
        if (zone && zone->AAGun && zone->enemyControlled(game.whoseTurn))
            if (!visit(zone->AAGun)) return;
    }
}

// A zone that no longer exists becomes a null entry, which forEachGun skips.
QVector<std::shared_ptr<MapZone>> zonesOf(const Unit& unit) {
    QVector<std::shared_ptr<MapZone>> zones;
    for (const auto& z : unit.path) zones.append(z.lock());
    return zones;
}
} // namespace

QVector<int> checkForPotshots(const Unit& mover, const GameInstance& game) {
    QVector<int> faces;
    if (!dynamic_cast<const AirUnit*>(&mover)) return faces;
    forEachGun(zonesOf(mover), game, [&](const std::shared_ptr<AntiAircraft>& gun) {
        Die die(gun);
        die.chooseResult();
        // The die's resting face is what is recorded; the replay checks each face with
        // Die::isResultFace and Die::pipsOf.
        faces.append(die.restingIndex);
        // The first hit brings the plane down: the guns beyond never fire.
        return !die.hit;
    });
    return faces;
}

QVector<int> gunsAlongPath(const Unit& plane, const QVector<std::shared_ptr<MapZone>>& path,
                           const GameInstance& game) {
    QVector<int> guns;
    if (!dynamic_cast<const AirUnit*>(&plane)) return guns;
    forEachGun(path, game, [&](const std::shared_ptr<AntiAircraft>& gun) {
        // Never stops early, unlike checkForPotshots: the replay compares each received face
        // against these values to find where a hit should have ended the list.
        guns.append(gun->targetValue());
        return true;
    });
    return guns;
}

void adjustDestination(QPointF& destination, const Unit& mover, int mapHeight) {
    // For example a 40 by 30 piece gives half 20: on a map 1000 high, y 10 becomes 20 and y 990
    // becomes 980.
    const int half = std::max(mover.area.height, mover.area.width) / 2;
    if (destination.y() - half < 0) destination.setY(half);
    if (destination.y() + half > mapHeight) destination.setY(mapHeight - half);
}

} // namespace MoveRules
