// Stranded fighters: defending fighters left over a sea zone when their
// carriers were sunk. Each is flown by its owner to a carrier or an island,
// or lost with an explanation when there is nowhere to land.
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/StrandedFighterMessages.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <algorithm>

namespace {

// The fighter last offered, by its place in the list. Shared by all zones
// and kept for the whole run: a new episode starts where the last one ended.
int selectionIndex = 0;

GameInstance& currentGame() {
    brimholtCheck(BrimholtGlobals::game != nullptr, "stranded fighters were looked for with no game");
    return *BrimholtGlobals::game;
}

// Told after the zone is recorded here, as its check finds it; a copy it
// missed is lost to the game.
void sendStrandedZone(GameInstance& game, const MapZone* zone) {
    static_cast<void>(game.sendAction(GM::strandedZone, StrandedFighterMessages::encodeStrandedZone(zone),
                                      QStringLiteral("stranded fighters")));
}

} // namespace

std::optional<QVector<std::shared_ptr<Fighter>>> MapZone::strandedFighterCheck() {
    if (!isSeaZone) return std::nullopt;
    GameInstance& game = currentGame();
    QVector<std::shared_ptr<Fighter>> stranded;
    for (const auto& unit : occupants) {
        if (unit->type != UnitTypes::fighter) continue;
        auto fighter = std::dynamic_pointer_cast<Fighter>(unit);
        if (fighter && !fighter->isAboard() && !BrimholtGlobals::friendly(fighter->owner, game.whoseTurn))
            stranded.append(std::move(fighter));
    }
    if (!stranded.isEmpty() && !game.strandedFighterZone) {
        game.strandedFighterZone = shared_from_this();
        sendStrandedZone(game, this);
    } else if (stranded.isEmpty() && game.strandedFighterZone) {
        // Whichever zone was recorded: nothing is stranded here any more.
        game.strandedFighterZone.reset();
        sendStrandedZone(game, nullptr);
    }
    return stranded;
}

bool MapZone::hasStrandedFighters() {
    const auto stranded = strandedFighterCheck();
    if (!stranded || stranded->isEmpty()) return false;
    const std::shared_ptr<GameInstance> game = BrimholtGlobals::game;
    const bool carrierSlot = std::any_of(occupants.begin(), occupants.end(), [](const auto& unit) {
        const auto* carrier = dynamic_cast<const Carrier*>(unit.get());
        return carrier && carrier->hasOpenSlot();
    });
    // An island the fighters may really land on: one their side holds. A
    // neutral island is no enemy's of the moving power, yet no fighter may
    // land there, and waiting for one would hold the Combat phase for ever.
    const auto neighbours = adjacentZones();
    const bool island = std::any_of(neighbours.begin(), neighbours.end(), [&](const auto& zone) {
        return std::any_of(stranded->begin(), stranded->end(),
                           [&](const auto& fighter) { return fighter->canEmergencyLandIn(zone); });
    });
    if (carrierSlot || island) {
        selectNextStrandedFighter(stranded);
        return true;
    }
    for (const auto& fighter : *stranded)
        if (!game->killStrandedPlane(fighter, static_cast<int>(stranded->size()))) return true;
    game->strandedFighterZone.reset();
    sendStrandedZone(*game, nullptr);
    return false;
}

void MapZone::selectNextStrandedFighter(const std::optional<QVector<std::shared_ptr<Fighter>>>& fighters) {
    QVector<std::shared_ptr<Fighter>> list;
    if (fighters) {
        list = *fighters;
    } else {
        list = strandedFighterCheck().value_or(QVector<std::shared_ptr<Fighter>>());
        ++selectionIndex;
    }
    if (list.isEmpty()) return; // nothing left to offer
    if (selectionIndex < 0 || selectionIndex >= list.size()) selectionIndex = 0;
    Fighter& fighter = *list[selectionIndex];
    GameInstance& game = currentGame();
    if (game.locallyControlled(fighter.owner))
        BrimholtGlobals::ui().toggleSelectedStatus(fighter, true);
    else
        // Not delivered: the player has been told, and the fighter stays to be offered.
        static_cast<void>(game.sendActionTo(fighter.owner, GM::selectFighter, StrandedFighterMessages::encodeSelectFighter(&fighter),
                                            QStringLiteral("stranded fighter")));
}

// --- The loss of a stranded fighter with nowhere to land: told to the other
// copies, announced with the power's own words, and the plane removed.

bool GameInstance::killStrandedPlane(const std::shared_ptr<Fighter>& fighter, int count) {
    brimholtCheck(fighter != nullptr, "no fighter was given to be lost");
    if (turnIsLocal()) {
        if (!sendAction(GM::killStrandedPlane, StrandedFighterMessages::encodeLostFighter(*fighter, count),
                        QStringLiteral("loss of the fighter")))
            return false;
        if (status == GS::interrupted) return false;
    }
    const bool ownTurn = fighter->owner == whoseTurn;
    const auto zone = fighter->zone.lock();
    QString message = StandardGlobals::capitalize(
                          StandardGlobals::indefNoun(BrimholtGlobals::country(fighter->owner)->adjective)) +
                      QStringLiteral(" fighter");
    if (zone && zone->isSeaZone) {
        // The zone as players read it, not as the map data stores it.
        if (ownTurn)
            message += QStringLiteral(" flying over the ") + zone->getName() +
                       QStringLiteral(" has run out of fuel and is lost at sea!");
        else
            message += QStringLiteral(" is lost at sea!");
    } else {
        if (zone) message += QStringLiteral(" flying over ") + zone->getName();
        message += QStringLiteral(" has run out of fuel and crashed!");
    }
    QString explanation = QStringLiteral("The loss of one or more aircraft carriers in battle has left ");
    if (ownTurn && count == 1)
        explanation += QStringLiteral("this fighter (shown in red) unable to reach a legal landing site.");
    else if (ownTurn)
        explanation += QString::number(count) +
                       QStringLiteral(" fighters unable to reach legal landing sites, and this one (shown in red) is "
                                      "one of them.");
    else if (count == 1)
        explanation += QStringLiteral("this defending fighter (shown in red) stranded in the air, with nowhere to land.");
    else
        explanation += QString::number(count) +
                       QStringLiteral(" defending fighters stranded in the air, with nowhere to land.  This one (shown "
                                      "in red) is one of them.");
    BrimholtGlobals::ui().gameAlertAnnounceLostFighter(message, explanation, *fighter);
    fighter->destroySelf();
    BrimholtGlobals::ui().drawMap(false, false);
    return true;
}
