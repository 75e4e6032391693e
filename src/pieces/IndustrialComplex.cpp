/*
 * Builds a complex from its saved record, attaches it to its zone when placed, sizes its pictures
 * for the map scale, and writes it back as a record line. The constructor's extra value and
 * appendRecord's last number mirror each other: -1 stands for justPlaced, any other value is
 * unitsThisTurn.
 */
#include "pieces/IndustrialComplex.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/PictureResources.h"
#include "core/UnitRecord.h"
#include "world/MapZone.h"

IndustrialComplex::IndustrialComplex(double percentX, double percentY, std::optional<int> extra)
    : GamePiece(percentX, percentY) {
    type = UnitTypes::industrialComplex;
    // With no class part, justPlaced stays false and unitsThisTurn stays 0.
    if (!extra) return;
    if (*extra == -1)
        justPlaced = true;
    else
        unitsThisTurn = *extra;
}

void IndustrialComplex::placeOnMap(const QPointF& point, const std::shared_ptr<MapZone>& zone,
                                   const std::shared_ptr<Unit>&) {
    brimholtCheck(zone != nullptr, "a complex was placed in no zone");
    // The zone is not passed on; the complex reaches it only through the zone's complex pointer.
    GamePiece::placeOnMap(point, nullptr, nullptr);
    zone->complex = std::static_pointer_cast<IndustrialComplex>(shared_from_this());
}

void IndustrialComplex::setIcon(int, bool small) {
    // A mapSize of 0 forces the small picture even when small is false.
    icon = (BrimholtGlobals::mapSize == 0 || small) ? SmallComplexIcon() : ComplexIcon();
    area.width = icon.width();
    area.height = icon.height();
}

void IndustrialComplex::setAltIcon(int) {
    altIcon = ComplexIcon();
    altRect.width = altIcon.width();
    altRect.height = altIcon.height();
}

QString IndustrialComplex::flatten(int zoneID) const {
    std::string text;
    appendRecord(text, zoneID);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void IndustrialComplex::appendRecord(std::string& text, int zoneID) const {
    using namespace UnitRecord;
    const auto field = [&](auto value) {
        appendNumber(text, value);
        text += fieldSeparatorByte;
    };
    field(int(UnitTypes::industrialComplex));
    // -1 fills the unit-ID field, since a complex takes no ID.
    field(-1);
    field(zoneID);
    field(percentX);
    // No field separator here: the extra separator follows, giving "~y~~extra".
    appendNumber(text, percentY);
    appendExtraSeparator(text);
    // justPlaced wins, so a complex with justPlaced set and unitsThisTurn 3 is written as -1 and
    // reads back with unitsThisTurn 0.
    appendNumber(text, justPlaced ? -1 : unitsThisTurn);
}
