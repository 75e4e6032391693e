#include "pieces/Unit.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameInstance.h"
#include "core/GameUi.h"
#include "core/UnitRecord.h"
#include "pieces/UnitStats.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <algorithm>

namespace {
GameInstance& currentGame() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "a unit was made with no game in progress");
    return *BrimholtGlobals::game;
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

QString Unit::flatten() const {
    using namespace UnitRecord;
    const auto z = zone.lock();
    return QStringList{number(type),     number(owner),  number(z ? z->ID : -1), number(percentX),
                       number(percentY), number(facing), number(movesUsed),      flag(isCasualty)}
        .join(fieldSeparator);
}

void Unit::moveToZone(const std::shared_ptr<MapZone>& newZone, const QPointF&, const std::shared_ptr<Unit>&) {
    if (newZone != zone.lock()) {
        leaveZone();
        enterZone(newZone);
    }
    movesUsed = std::min(movesUsed + 1, range);
}

bool Unit::selectable() const {
    const GameInstance& game = currentGame();
    return owner == game.whoseTurn && game.turnIsLocal();
}

int Unit::targetValue() const { return currentGame().combatStatus == CS::defenderFire ? defense : attack; }

void Unit::destroySelf() {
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
    if (newZone) newZone->occupants.append(std::static_pointer_cast<Unit>(shared_from_this()));
}

void Unit::leaveZone() {
    auto z = zone.lock();
    if (!z) return;
    const qsizetype at = z->indexOfOccupant(this);
    if (at >= 0) z->occupants.removeAt(at);
}
