// The zone record: one zone's part of a saved game, and its complex's line
// in the units text.
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/NiceMemoryBlock.h"
#include "game/SavedGameFormat.h"
#include "core/UnitRecord.h"
#include "pieces/IndustrialComplex.h"
#include "world/MapZone.h"

namespace {

void writeZoneList(NiceMemoryBlock& out, const QVector<std::weak_ptr<MapZone>>& zones, const char* field) {
    SavedGameFormat::writeShort(out, static_cast<int>(zones.size()) - 1, field);
    for (const auto& weak : zones) {
        const auto zone = weak.lock();
        brimholtCheck(zone != nullptr, "a zone's list names a zone that is gone");
        out.writeShort(zone->ID);
    }
}

// Each zone at most once: the lists are sets kept in order.
QVector<std::weak_ptr<MapZone>> readZoneList(NiceMemoryBlock& in, const char* field) {
    using namespace SavedGameFormat;
    const int count = readCount(in, static_cast<int>(BrimholtGlobals::territories.size()), 2, field);
    QVector<std::weak_ptr<MapZone>> zones;
    // Most zones list none.
    if (count == 0) return zones;
    zones.reserve(count);
    QVector<bool> seen(BrimholtGlobals::territories.size(), false);
    for (int i = 0; i < count; ++i) {
        auto zone = readZone(in, field);
        if (seen[zone->ID]) throw ReadError(std::string("The ") + field + " names one zone twice.");
        seen[zone->ID] = true;
        zones.append(zone);
    }
    return zones;
}

} // namespace

void MapZone::saveStatus(NiceMemoryBlock& out, std::string& unitsText) const {
    if (!isSeaZone) {
        out.writeShort(owner);
        out.writeShort(turnStartOwner);
    }
    out.writeBoolean(seaBattleHappened);
    writeZoneList(out, invadedFrom, "zones a land zone was invaded from");
    writeZoneList(out, amphibAssaultFrom, "zones of an amphibious assault");
    if (!complex) return;
    complex->appendRecord(unitsText, ID);
    unitsText += UnitRecord::lineEndByte;
}

void MapZone::restoreStatus(NiceMemoryBlock& in, GameInstance& restoring) {
    using namespace SavedGameFormat;
    if (!isSeaZone) {
        // Owners are the five powers and the neutral countries.
        const int newOwner = readShort(in, 0, Powers::neutral, "owner of a land zone");
        const int newTurnStartOwner = readShort(in, 0, Powers::neutral, "owner of a land zone");
        owner = newOwner;
        turnStartOwner = newTurnStartOwner;
        if (owner != startingOwner) restoring.stuffHasChangedHands = true;
    }
    seaBattleHappened = readBoolean(in, "sea battle mark of a zone");
    invadedFrom = readZoneList(in, "zones a land zone was invaded from");
    amphibAssaultFrom = readZoneList(in, "zones of an amphibious assault");
    // Attackers come in from the zones beside this one, an assault from the
    // sea beside it; the attackers may retreat where they came from, and a
    // zone anywhere else would carry them across the map.
    const auto besideHere = [this](const std::weak_ptr<MapZone>& weak, bool sea) {
        const auto from = weak.lock();
        if ((sea && !from->isSeaZone) || !isAdjacentTo(*from))
            throw ReadError("The file has " + getName().toStdString() + " attacked from " +
                            from->getName().toStdString() + ", which " + (sea ? "is no sea beside it." : "does not border it."));
    };
    for (const auto& from : invadedFrom) besideHere(from, false);
    for (const auto& from : amphibAssaultFrom) besideHere(from, true);
    complex.reset();
}
