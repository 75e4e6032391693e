/*
 * Turns the placement of one staged piece into its five-field text body and back again. The sender
 * builds the record with of and encodes it. The receiver's decode reads the fields and resolves
 * both zone IDs through the global territory list. It then checks the phase, the staged list of
 * the power on turn and the zone's own placement rule, and refuses under the shared label before
 * anything changes. piece later fetches the staged piece that the index names.
 */
#include "game/PlacementRecord.h"

#include "core/BrimholtGlobals.h"
#include "wire/MessageFields.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/GamePiece.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

namespace {
constexpr const char* what = "A placement of a purchased unit";

// An ID at or past the end of the territory list, or a slot that holds no zone, is refused rather
// than returned empty, so the later checks can dereference the zone.
std::shared_ptr<MapZone> zoneOf(int id) {
    const auto& zones = BrimholtGlobals::territories;
    if (id >= zones.size() || !zones[id]) MessageFields::refuse(what, "names zone " + std::to_string(id) + ", which is not on the map");
    return zones[id];
}
} // namespace

PlacementRecord PlacementRecord::of(int index, const std::shared_ptr<MapZone>& zone,
                                    const std::shared_ptr<MapZone>& producing, const QPointF& point,
                                    const QSizeF& mapSize) {
    // The drop point is stored as fractions of the map picture, so each copy can map it back onto
    // its own map size.
    return {index, zone, producing, GamePiece::fractionsOf(point, mapSize)};
}

QByteArray PlacementRecord::encode() const {
    using namespace MessageFields;
    return join({numberText(index), numberText(zone->ID), numberText(producing->ID), fractionText(fractions.x()),
                 fractionText(fractions.y())});
}

PlacementRecord PlacementRecord::decode(const QByteArray& body, const GameInstance& game) {
    using namespace MessageFields;
    const QList<QByteArray> f = split(body, 5, what);
    PlacementRecord r;
    r.index = count(f[0], what);
    r.zone = zoneOf(count(f[1], what));
    r.producing = zoneOf(count(f[2], what));
    r.fractions = QPointF(fraction(f[3], what), fraction(f[4], what));
    // The fields are read and the zones resolved before the phase is checked, so a malformed body
    // is refused for its form even outside the placement phase.
    if (game.turnPhase != Phases::placeNewUnits) refuse(what, "arrived outside the placement phase");
    const auto& staged = BrimholtGlobals::country(game.whoseTurn)->newUnits;
    if (r.index >= staged.size()) refuse(what, "names a piece that was not bought");
    // The same rule the drop on the map obeys, which names one producing zone.
    std::shared_ptr<MapZone> producing;
    // validForNewUnit fills producing with the complex the rules pick. The sender's named complex
    // must be that same one; a different complex is refused.
    if (!r.zone->validForNewUnit(*staged[r.index], producing))
        refuse(what, "puts a piece where it may not be placed");
    if (producing != r.producing) refuse(what, "names a complex that would not build the piece");
    return r;
}

std::shared_ptr<GamePiece> PlacementRecord::piece(const GameInstance& game) const {
    return BrimholtGlobals::country(game.whoseTurn)->newUnits.at(index);
}
