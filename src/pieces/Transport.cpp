/*
 * Reads and writes a transport's record together with its cargo, works out the room that cargo
 * fills, draws it on the deck and decides where units aboard may be unloaded. rollTurn resets the
 * turn's flags and recounts capacityUsed through loadAboard. unloadable tries each neighbour zone
 * against each unit aboard through canUnloadTo, and selectable uses it.
 */
#include "pieces/Transport.h"

#include "core/BrimholtError.h"
#include "core/UnitRecord.h"
#include "pieces/GroundedUnit.h"
#include "pieces/Infantry.h"
#include "pieces/LandUnit.h"
#include "game/GameInstance.h"
#include "world/MapZone.h"

#include <QPainter>

Transport::Transport(int owner, double percentX, double percentY, int facing, int movesUsed, bool isCasualty)
    : SeaUnit(owner, percentX, percentY, facing, movesUsed, isCasualty) {
    setStatistics(UnitTypes::transport);
}

void Transport::readExtra(std::optional<QStringView> extra) {
    if (!extra || extra->isEmpty()) return;
    const UnitRecord::Fields fields = UnitRecord::splitFields(*extra);
    // The load and two flags; a field more is a damaged record.
    constexpr qsizetype transportFields = 3;
    if (fields.size() > transportFields) throw ReadError("A unit record gives a transport more than its load and two flags.");
    capacityUsed = UnitRecord::readWhole(UnitRecord::field(fields, 0), UnitRecord::Whole::load);
    if (capacityUsed < 0 || capacityUsed > 2) throw ReadError("A unit record gives a transport a load other than 0 to 2.");
    noUnloading = UnitRecord::readFlag(UnitRecord::field(fields, 1));
    retreated = UnitRecord::readFlag(UnitRecord::field(fields, 2));
}

void Transport::appendRecord(std::string& text) const {
    using namespace UnitRecord;
    SeaUnit::appendRecord(text);
    appendExtraSeparator(text);
    // Written as the load, a flag and a flag, with field separators between them: the three fields
    // that readExtra takes back.
    appendNumber(text, capacityUsed);
    text += fieldSeparatorByte;
    appendFlag(text, noUnloading);
    text += fieldSeparatorByte;
    appendFlag(text, retreated);
    if (cargo[0]) {
        text += lineEndByte;
        cargo[0]->appendRecord(text);
        // Two infantry of one power are written as one pair by slot 0.
        if (cargo[1] && cargo[1]->owner != cargo[0]->owner) {
            text += lineEndByte;
            cargo[1]->appendRecord(text);
        }
    }
}

void Transport::destroySelf() {
    for (auto& slot : cargo) {
        // Each unit aboard drops its link to the transport before the slot lets go of it, so no
        // unit keeps pointing at the removed transport.
        if (slot) slot->myTransport.reset();
        slot.reset();
    }
    SeaUnit::destroySelf();
}

void Transport::rollTurn() {
    SeaUnit::rollTurn();
    noUnloading = false;
    retreated = false;
    // The load is counted again from what is actually aboard as the new turn starts.
    capacityUsed = loadAboard();
}

int Transport::loadAboard() const {
    if (!cargo[0]) return 0;
    // Example: one infantry of count 1 with slot 1 empty fills 1. An infantry pair of count 2, a
    // tank, or anything in slot 1 fills 2.
    if (cargo[0]->type == UnitTypes::infantry && std::static_pointer_cast<LandUnit>(cargo[0])->count == 1 && !cargo[1])
        return 1;
    return 2;
}

bool Transport::selectable() const { return SeaUnit::selectable() || unloadable(); }

QPointF Transport::getCargoSpot(int slot, bool alt) const {
    const KestRect& rect = alt ? altRect : area;
    const int face = alt ? altFacing : facing;
    const bool large = alt || BrimholtGlobals::mapSize > 0;
    // Example on the smallest map scale, facing 0, width 40: slot 0 has depth 7, so dx is 7 - 20 =
    // -13. Slot 1 has depth 19, so dx is -1. Side is 4.
    const double depth = (large ? 13 : 7) + (slot == 0 ? 0 : 12);
    const double side = large ? 6 : 4;
    const double w = double(rect.width), h = double(rect.height);
    double dx = 0, dy = 0;
    switch (face) {
    case 0:
    case 1: {
        dx = face == 0 ? depth - w / 2 : w / 2 - depth - 10;
        // A tank sits lower on a horizontal deck.
        const bool tank = cargo[0] && cargo[0]->type == UnitTypes::tank;
        dy = tank ? int(side / 2) : side;
        break;
    }
    // Up or down, the cargo sits along the middle of the narrow hull.
    case 2:
        dx = -side;
        dy = depth - h / 2;
        break;
    case 3:
        dx = -side;
        dy = h / 2 - depth - 10;
        break;
    default: break;
    }
    // Offsets are cut to whole pixels toward zero, and an unknown facing leaves the spot at the
    // middle.
    return rect.midPoint() + QPointF(int(dx), int(dy));
}

void Transport::drawSelf(QPainter& g, bool alt) {
    SeaUnit::drawSelf(g, alt);
    if (!cargo[0]) return;
    const int size = BrimholtGlobals::mapSize == 0 && !alt ? 9 : 12;
    // When the transport faces up or down, the cargo is drawn with its right-facing picture.
    const int iconFacing = facing <= 1 ? facing : 1;
    auto draw = [&](const Unit& unit, int slot) {
        const QImage& picture = BrimholtGlobals::unitIcons[unit.type][unit.owner][iconFacing][1];
        if (picture.isNull()) return;
        g.drawImage(QRectF(getCargoSpot(slot, alt), QSizeF(size, size)), picture);
    };
    draw(*cargo[0], 0);
    const auto pair = std::dynamic_pointer_cast<Infantry>(cargo[0]);
    // An infantry pair in slot 0 shows as two pictures, with slot 0's unit drawn again in slot 1.
    if (cargo[1])
        draw(*cargo[1], 1);
    else if (pair && pair->count != 1)
        draw(*cargo[0], 1);
}

size_t Transport::drawnLook() const {
    size_t look = qHashMulti(SeaUnit::drawnLook(), facing);
    for (const auto& unit : cargo) {
        const auto pair = std::dynamic_pointer_cast<Infantry>(unit);
        // An empty slot hashes as -1 and an infantry stack adds its count, so any change of cargo
        // changes the look.
        look = unit ? qHashMulti(look, unit->type, unit->owner, pair ? pair->count : 1) : qHashMulti(look, -1);
    }
    return look;
}

bool Transport::canUnloadTo(const std::shared_ptr<MapZone>& to, const Unit& unit) const {
    const auto here = zone.lock();
    if (!here || !to || !here->isAdjacentTo(*to) || to->isSeaZone) return false;
    // A gun may not land where a gun already stands, or on land not friendly to the transport's
    // power.
    if (unit.type == UnitTypes::antiAircraft && (to->AAGun || !BrimholtGlobals::friendly(to->owner, owner)))
        return false;
    switch (BrimholtGlobals::game->turnPhase) {
    // Landing in a neutral country costs what walking into it costs.
    case Phases::combatMovement: return LandUnit::turnTakerCanEnter(*to);
    // In Combat a unit may only go into enemy-controlled land, and never once the transport has
    // retreated.
    case Phases::combat: return to->enemyControlled(owner) && !retreated && LandUnit::turnTakerCanEnter(*to);
    case Phases::nonCombatMovement: return !to->enemyControlled(owner);
    default: return false;
    }
}

bool Transport::unloadable() const {
    const GameInstance& g = *BrimholtGlobals::game;
    const auto here = zone.lock();
    if (!cargo[0] || !g.turnIsLocal() || noUnloading || !here || here->enemyOccupied(owner)) return false;
    // True at the first unit of the power on turn that can go into any neighbour; cargo of other
    // powers counts for nothing.
    for (const auto& to : here->adjacentZones())
        for (const auto& unit : cargo)
            if (unit && unit->owner == g.whoseTurn && canUnloadTo(to, *unit)) return true;
    return false;
}
