// The loss of a stranded fighter with nowhere to land: told to the other
// copies, announced with the power's own words, and the plane removed.
#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/StandardGlobals.h"
#include "game/GameInstance.h"
#include "game/StrandedFighterMessages.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

// On the copy whose turn is local the loss is sent first, and a failed send returns false with the
// fighter untouched; a copy that receives the loss skips the send and only announces it and
// removes the fighter.
bool GameInstance::killStrandedPlane(const std::shared_ptr<Fighter>& fighter, int count) {
    brimholtCheck(fighter != nullptr, "no fighter was given to be lost");
    if (turnIsLocal()) {
        if (!sendAction(GM::killStrandedPlane, StrandedFighterMessages::encodeLostFighter(*fighter, count),
                        QStringLiteral("loss of the fighter")))
            return false;
        // When the game's status is interrupted after the send, nothing is announced or removed.
        if (status == GS::interrupted) return false;
    }
    // ownTurn chooses the wording: the fighters of the power on turn run out of fuel, while any
    // other power's are described as defending fighters.
    const bool ownTurn = fighter->owner == whoseTurn;
    const auto zone = fighter->zone.lock();
    QString message = StandardGlobals::capitalize(
                          StandardGlobals::indefNoun(BrimholtGlobals::country(fighter->owner)->adjective)) +
                      QStringLiteral(" fighter");
    // Over the sea, only the turn owner's message names the zone; over land, the zone is named
    // whenever the fighter still has one.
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
    // For example, with ownTurn and count 3 the text reads "3 fighters unable to reach legal
    // landing sites, and this one (shown in red) is one of them."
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
    // The alert is given the fighter before destroySelf, so it is shown while the fighter is still
    // there to be marked in red; only then is it removed and the map redrawn.
    BrimholtGlobals::ui().gameAlertAnnounceLostFighter(message, explanation, *fighter);
    fighter->destroySelf();
    BrimholtGlobals::ui().drawMap(false, false);
    return true;
}
