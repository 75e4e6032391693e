#include "pieces/Unit.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "core/GameUi.h"
#include "core/UnitRecord.h"
#include "pieces/AnimationTimer.h"
#include "pieces/GroundedUnit.h"
#include "pieces/UnitStats.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <deque>

namespace {

GameInstance& currentGame() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a unit was used with no game in progress");
    return *BrimholtGlobals::game;
}

// One move is carried out at a time; a move started meanwhile (a replayed
// message, a plane handed back by the event queue) waits here with the path
// it was given.
struct WaitingMove {
    std::shared_ptr<Unit> unit;
    QVector<std::weak_ptr<MapZone>> path;
    QPointF dropPoint;
    std::shared_ptr<Unit> dropTarget;
};
std::shared_ptr<Unit> movingUnit;
std::deque<WaitingMove> waitingMoves;

bool stillOnBoard(const Unit& unit) {
    if (!BrimholtGlobals::game) return false;
    if (auto grounded = dynamic_cast<const GroundedUnit*>(&unit); grounded && grounded->isAboard()) return true;
    const auto& all = BrimholtGlobals::game->allUnits;
    return std::any_of(all.begin(), all.end(), [&](const auto& u) { return u.get() == &unit; });
}

int scaleIndex() {
    brimholtCheck(BrimholtGlobals::mapSize >= 0 && BrimholtGlobals::mapSize <= 3, "the map scale is not 0 to 3");
    return BrimholtGlobals::mapSize;
}

} // namespace

Unit::Unit(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : GamePiece(percentX, percentY), owner(owner), movesUsed(movesUsed), facing(facing),
      isCasualty(isCasualty) {
    brimholtCheck(owner >= 0 && owner < Powers::playable, "a unit was made for no power");
    GameInstance& game = currentGame();
    ID = ++game.lastUnitID;
}

void Unit::setStatistics(int unitType) {
    type = unitType;
    const UnitStat stat = UnitStats::forType(unitType, BrimholtGlobals::country(owner)->advances);
    range = stat.range;
    attack = stat.attack;
    defense = stat.defense;
}

std::shared_ptr<MapZone> Unit::pathZone(qsizetype i) const {
    brimholtCheck(i >= 0 && i < path.size(), "a move looked past the end of its path");
    auto z = path[i].lock();
    brimholtCheck(z != nullptr, "a unit's path holds a zone that no longer exists");
    return z;
}

void Unit::drawSelf(QPainter& g, bool alt) {
    GamePiece::drawSelf(g, alt);
    if (!drawMoveNum) return;
    drawMoveNum = false;
    g.save();
    g.setPen(QColor(0, 200, 0));
    QFont font = g.font();
    font.setPointSize(BrimholtGlobals::mapSize == 0 ? 9 : 12);
    g.setFont(font);
    // The leg just animated counts once its zone is entered, after the pause.
    const QString text = QString::number(movesUsed + 1);
    const QPointF mid = area.midPoint();
    const double width = QFontMetricsF(font, g.device()).horizontalAdvance(text);
    g.drawText(QPointF(int(mid.x() - width / 2), int(mid.y() - double(area.height) / 2 - 5)), text);
    g.restore();
}

size_t Unit::drawnLook() const {
    return qHashMulti(GamePiece::drawnLook(), drawMoveNum ? movesUsed + 1 : 0);
}

void Unit::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& newZone, const std::shared_ptr<Unit>&) {
    GamePiece::placeOnMap(point, nullptr, nullptr);
    if (!newZone || newZone == zone.lock()) return;
    auto self = sharedUnit(); // the old zone may hold the last reference
    leaveZone();
    enterZone(newZone);
}

bool Unit::canMoveTo(const std::shared_ptr<MapZone>& target) {
    const GameInstance& game = currentGame();
    if (game.turnPhase != Phases::combatMovement && game.turnPhase != Phases::nonCombatMovement) return false;
    brimholtCheck(!path.isEmpty(), "a move was tested before its start zone was in the path");
    const qsizetype legsPlanned = path.size() - 1;
    // At or past the limit: a unit pushed beyond its range (a replayed move,
    // a carried fighter) must not come out with moves to spare.
    if (movesUsed + legsPlanned >= range) return false;
    return target && pathZone(legsPlanned)->isAdjacentTo(*target);
}

int Unit::facingAfterLeg(int from, const QPointF& delta) const {
    if (delta.x() < 0) return 0;
    if (delta.x() > 0) return 1;
    return from;
}

void Unit::turnTo(int newFacing) {
    if (newFacing != facing) setIcon(newFacing, false);
}

QString Unit::flatten() const {
    std::string text;
    appendRecord(text);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void Unit::appendRecord(std::string& text) const {
    using namespace UnitRecord;
    const auto z = zone.lock();
    // Appended in place: every undo point writes every unit.
    const auto field = [&](auto value) {
        appendNumber(text, value);
        text += fieldSeparatorByte;
    };
    field(type);
    field(owner);
    field(z ? z->ID : -1);
    field(percentX);
    field(percentY);
    field(facing);
    field(movesUsed);
    appendFlag(text, isCasualty);
}

void Unit::readExtra(std::optional<QStringView> extra) {
    if (extra) throw ReadError("A unit record holds a class part where its kind of unit has none.");
}

void Unit::erase() {
    dontDraw = true;
    BrimholtGlobals::ui().drawMap(false, false);
}

void Unit::moveToZone(const std::shared_ptr<MapZone>& newZone, const QPointF& point,
                      const std::shared_ptr<Unit>& other) {
    auto self = sharedUnit();
    const auto cameFrom = zone.lock();
    placeOnMap(point, newZone, other);
    if (movesUsed < range) ++movesUsed;
    GameInstance& game = currentGame();
    if (game.turnPhase == Phases::nonCombatMovement) return;
    brimholtCheck(newZone != nullptr, "a unit entered no zone");

    // Neutral first: entering a neutral country never opens a battle.
    if (!newZone->isSeaZone && newZone->turnStartOwner == Powers::neutral) {
        if (newZone->owner == Powers::neutral) {
            brimholtCheck(BrimholtGlobals::turnTaker != nullptr, "a neutral country was entered with no power on turn");
            BrimholtGlobals::turnTaker->cashOnHand -= neutralEntryCost;
            BrimholtGlobals::ui().refreshMoneyCanv();
            newZone->changeHands();
        }
        movesUsed = range;
        return;
    }
    if (newZone->enemyOccupied(owner)) {
        if (!game.conflictZones.contains(newZone)) {
            // A battle made outside Combat Movement is the next one fought.
            if (game.turnPhase == Phases::combatMovement)
                game.conflictZones.append(newZone);
            else
                game.conflictZones.prepend(newZone);
            if (game.combatStatus > CS::noBattle) BrimholtGlobals::ui().logWindowCheckButtons();
        }
        if (cameFrom) {
            const bool listed = std::any_of(newZone->invadedFrom.begin(), newZone->invadedFrom.end(),
                                            [&](const auto& z) { return z.lock() == cameFrom; });
            if (!listed) newZone->invadedFrom.append(cameFrom);
        }
        movesUsed = range;
        return;
    }
    if (newZone->enemyControlled(owner)) newZone->changeHands();
}

bool Unit::selectable() const {
    const GameInstance& game = currentGame();
    return owner == game.whoseTurn && game.turnIsLocal();
}

int Unit::targetValue() const { return currentGame().combatStatus == CS::defenderFire ? defense : attack; }

void Unit::destroySelf() {
    auto self = sharedUnit();
    if (isSelectedUnit) BrimholtGlobals::ui().toggleSelectedStatus(*this, false);
    if (auto z = zone.lock()) {
        const qsizetype at = z->indexOfOccupant(this);
        brimholtCheck(at >= 0, "a unit was not among the occupants of its zone");
        z->occupants.removeAt(at);
    }
    if (BrimholtGlobals::game) {
        auto& all = BrimholtGlobals::game->allUnits;
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].get() == this) {
                all.removeAt(i);
                break;
            }
    }
}

void Unit::rollTurn() { movesUsed = 0; }

void Unit::setSelectedStatus(bool selected, bool) {
    isSelectedUnit = selected;
    if (selected) path.clear();
}

void Unit::setIcon(int newFacing, bool small) {
    if (newFacing >= 0) facing = newFacing;
    brimholtCheck(type >= 0 && type < 9 && owner >= 0 && owner < 5 && facing >= 0 && facing < 4,
                  "a unit has no picture for its type, owner or facing");
    const int size = (BrimholtGlobals::mapSize == 0 || small) ? 0 : 1;
    icon = BrimholtGlobals::unitIcons[type][owner][facing][size];
    area.width = icon.width();
    area.height = icon.height();
}

void Unit::setAltIcon(int newFacing) {
    brimholtCheck(type >= 0 && type < 9 && owner >= 0 && owner < 5 && newFacing >= 0 && newFacing < 4,
                  "a unit has no picture for its type, owner or facing");
    altFacing = newFacing;
    altIcon = BrimholtGlobals::unitIcons[type][owner][newFacing][1];
    altRect.width = altIcon.width();
    altRect.height = altIcon.height();
}

void Unit::enterZone(const std::shared_ptr<MapZone>& newZone) {
    zone = newZone;
    if (!newZone) return;
    // Room for a zone's usual few stacks at once: a restore puts every unit
    // in one at a time, and growing each list by steps costs more than the
    // spare places.
    constexpr qsizetype usualOccupants = 8;
    if (newZone->occupants.capacity() == 0) newZone->occupants.reserve(usualOccupants);
    newZone->occupants.append(sharedUnit());
}

void Unit::leaveZone() {
    auto z = zone.lock();
    if (!z) return;
    const qsizetype at = z->indexOfOccupant(this);
    brimholtCheck(at >= 0, "a unit left a zone that did not list it");
    z->occupants.removeAt(at);
}

// --- Moves

void Unit::startMove(const QPointF& dropPoint, const std::shared_ptr<Unit>& dropTarget) {
    auto self = sharedUnit();
    if (movingUnit) {
        waitingMoves.push_back({self, path, dropPoint, dropTarget});
        return;
    }
    movingUnit = self;
    try {
        executeMove(dropPoint, dropTarget);
    } catch (...) {
        abandonMoves();
        throw;
    }
}

bool Unit::moveUnderWay() { return movingUnit != nullptr; }

void Unit::abandonMoves() {
    waitingMoves.clear();
    GameMessageApply::dropWaitingMoves();
    if (auto unit = std::exchange(movingUnit, nullptr)) {
        AnimationTimer::retire(std::move(unit->animationManager));
        unit->moveDropTarget.reset();
    }
    BrimholtGlobals::ui().setMover(nullptr);
}

void Unit::executeMove(std::optional<QPointF> dropPoint, const std::shared_ptr<Unit>& dropTarget) {
    auto self = sharedUnit();
    if (dropPoint) {
        claimMoveSlot();
        moveStartFractions = QPointF(percentX, percentY);
        moveStartFacing = facing;
        moveDropPoint = *dropPoint;
        moveDropTarget = dropTarget;
        legIndex = 0;
        animateNextLeg();
        return;
    }
    if (legIndex > path.size() - 1) {
        // The last leg reached the drop point; the unit already stands in the
        // last zone of its path, so only the drop target matters now.
        const auto target = std::exchange(moveDropTarget, nullptr);
        placeOnMap(moveDropPoint, nullptr, target);
        endMove();
        return;
    }
    const auto reached = pathZone(legIndex);
    moveToZone(reached, reached->basePoint[scaleIndex()], nullptr);
    BrimholtGlobals::ui().drawMap(false, false);
    animateNextLeg();
}

void Unit::claimMoveSlot() {
    auto self = sharedUnit();
    if (!movingUnit) movingUnit = self; // called directly rather than through startMove
    brimholtCheck(movingUnit == self, "a move began while another was being carried out");
}

void Unit::animateNextLeg() {
    ++legIndex;
    const bool last = legIndex > path.size() - 1;
    const QPointF target = last ? moveDropPoint : pathZone(legIndex)->basePoint[scaleIndex()];
    // The legs on the way turn as this map draws them; the last one shows
    // the facing the piece keeps, the same on every copy.
    const std::optional<int> turned = last ? std::optional(sharedFinalFacing()) : std::nullopt;
    // The finished leg's timer is retired first: it may be the one whose
    // tick is running, and must outlive it even if the new leg fails.
    AnimationTimer::retire(std::move(animationManager));
    animationManager = std::make_shared<AnimationTimer>(sharedUnit(), target, turned);
}

int Unit::sharedFinalFacing() const {
    const QSizeF full = BrimholtGlobals::fullMapSize();
    const QSizeF shown(BrimholtGlobals::map.size());
    brimholtCheck(!full.isEmpty() && !shown.isEmpty(), "a move was turned with no map picture");
    const auto onFullMap = [&](const QPointF& f) { return QPointF(f.x() * full.width(), f.y() * full.height()); };
    // Where it comes to rest: the move's record, else (a move of this copy
    // alone) the drop point on this map.
    const QPointF rest = restingFractions.value_or(fractionsOf(moveDropPoint, shown));
    QPointF from = onFullMap(moveStartFractions);
    int turned = moveStartFacing;
    // Legs 1 to path.size() - 1 end at the path's zones, the last at the rest.
    for (qsizetype leg = 1; leg <= path.size(); ++leg) {
        const QPointF to = leg < path.size() ? pathZone(leg)->sharedPoint() : onFullMap(rest);
        const QPointF delta = to - from;
        turned = facingAfterLeg(turned, QPointF(AnimationTimer::shorterWayAcross(delta.x(), full.width()), delta.y()));
        from = to;
    }
    return turned;
}

void Unit::restAt(const QPointF& fractions) {
    percentX = fractions.x();
    percentY = fractions.y();
}

void Unit::endMove() {
    auto self = sharedUnit();
    // The spot every copy stores, not this copy's pixel turned back into
    // fractions (each map scale rounds its own way).
    if (const auto fractions = std::exchange(restingFractions, std::nullopt)) restAt(*fractions);
    AnimationTimer::retire(std::move(animationManager));
    animationManager.reset();
    moveDropTarget.reset();
    BrimholtGlobals::ui().cleanupFromUnitMove(*this);
    if (movingUnit == self) movingUnit.reset();
    while (!movingUnit && !waitingMoves.empty()) {
        WaitingMove next = std::move(waitingMoves.front());
        waitingMoves.pop_front();
        // A unit taken off the board meanwhile (absorbed, sunk) has no move.
        if (!stillOnBoard(*next.unit)) {
            BrimholtGlobals::ui().cleanupFromUnitMove(*next.unit);
            continue;
        }
        next.unit->path = next.path;
        next.unit->startMove(next.dropPoint, next.dropTarget);
    }
    // Received moves that waited for this one are read against the board it
    // left behind.
    if (!movingUnit) GameMessageApply::movesEnded();
}
