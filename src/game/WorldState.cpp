/*
 * Moves the game part of the world between the globals and a WorldState, and back. takeOut empties
 * each zone's and each playing power's game fields with std::exchange, sends land zones back to
 * their starting owners, and records the current game and turn-taker. putBack moves everything
 * back in zone order. WorldSwap takes the world out when it is built and makes the game being
 * built current. keep(), or else the destructor, takes out what was built and puts the previous
 * world back, so the previous state returns exactly once.
 */
#include "game/WorldState.h"

#include "core/BrimholtError.h"
#include "game/GameInstance.h"
#include "pieces/AntiAircraft.h"
#include "pieces/GamePiece.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/Unit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <utility>

// The game and turn-taker pointers are shared with the globals here, not taken from them.
WorldState WorldState::takeOut() {
    WorldState state;
    state.zones.reserve(static_cast<size_t>(BrimholtGlobals::territories.size()));
    for (const auto& z : BrimholtGlobals::territories) {
        Zone s;
        s.owner = z->owner;
        s.turnStartOwner = z->turnStartOwner;
        // After each exchange the zone holds empty containers and null pieces, so the units belong
        // to the state alone.
        s.occupants = std::exchange(z->occupants, {});
        s.complex = std::exchange(z->complex, nullptr);
        s.AAGun = std::exchange(z->AAGun, nullptr);
        s.invadedFrom = std::exchange(z->invadedFrom, {});
        s.seaBattleHappened = std::exchange(z->seaBattleHappened, false);
        s.amphibAssaultFrom = std::exchange(z->amphibAssaultFrom, {});
        // Sea zones keep their owners. A land zone gets its starting owner as both current and
        // turn-start owner.
        if (!z->isSeaZone) z->owner = z->turnStartOwner = z->startingOwner;
        state.zones.push_back(std::move(s));
    }
    // Only playable powers are moved; any other power's fields stay in the globals.
    for (int p = 0; p < Powers::playable; ++p) {
        CountryObj& c = *BrimholtGlobals::country(p);
        Power& s = state.powers[p];
        s.cashOnHand = std::exchange(c.cashOnHand, 0);
        s.advances = std::exchange(c.advances, {});
        s.devDice = std::exchange(c.devDice, 0);
        s.researchedWeapons = std::exchange(c.researchedWeapons, false);
        s.unselecteds = std::exchange(c.unselecteds, 0);
        s.launchedRocketAttack = std::exchange(c.launchedRocketAttack, false);
        s.newUnits = std::exchange(c.newUnits, {});
        s.airbornes = std::exchange(c.airbornes, {});
        s.doomedPlanes = std::exchange(c.doomedPlanes, 0);
        s.problemPlanes = std::exchange(c.problemPlanes, 0);
    }
    state.game = BrimholtGlobals::game;
    state.turnTaker = BrimholtGlobals::turnTaker;
    return state;
}

// Zone records are matched by index, since takeOut pushed them in the same order. Plain values are
// copied and containers moved.
void WorldState::putBack() {
    // The zone table never changes after start-up, so the records line up.
    brimholtCheck(zones.size() == static_cast<size_t>(BrimholtGlobals::territories.size()),
                  "the world changed size while a game was set aside");
    for (size_t i = 0; i < zones.size(); ++i) {
        MapZone& z = *BrimholtGlobals::territories[static_cast<qsizetype>(i)];
        Zone& s = zones[i];
        z.owner = s.owner;
        z.turnStartOwner = s.turnStartOwner;
        z.occupants = std::move(s.occupants);
        z.complex = std::move(s.complex);
        z.AAGun = std::move(s.AAGun);
        z.invadedFrom = std::move(s.invadedFrom);
        z.seaBattleHappened = s.seaBattleHappened;
        z.amphibAssaultFrom = std::move(s.amphibAssaultFrom);
    }
    for (int p = 0; p < Powers::playable; ++p) {
        CountryObj& c = *BrimholtGlobals::country(p);
        Power& s = powers[p];
        c.cashOnHand = s.cashOnHand;
        c.advances = std::move(s.advances);
        c.devDice = s.devDice;
        c.researchedWeapons = s.researchedWeapons;
        c.unselecteds = s.unselecteds;
        c.launchedRocketAttack = s.launchedRocketAttack;
        c.newUnits = std::move(s.newUnits);
        c.airbornes = std::move(s.airbornes);
        c.doomedPlanes = s.doomedPlanes;
        c.problemPlanes = s.problemPlanes;
    }
    BrimholtGlobals::game = std::move(game);
    BrimholtGlobals::turnTaker = std::move(turnTaker);
    // With the zones cleared, a second putBack fails the size check unless the world has no zones.
    zones.clear();
}

// takeOut runs in the member initializer, before the new game is installed, so previous holds the
// game in play and the building starts from a fresh world.
WorldSwap::WorldSwap(std::shared_ptr<GameInstance> building) : previous(WorldState::takeOut()) {
    BrimholtGlobals::game = std::move(building);
}

// Runs only when keep() was never called.
WorldSwap::~WorldSwap() {
    if (done) return;
    // What was half built is dropped with the state taken out here; the
    // pieces only point at zones, never the other way, once they are out.
    WorldState built = WorldState::takeOut();
    // The local built is destroyed when the destructor returns, after the previous world is back
    // in place.
    previous.putBack();
}

// done is set before anything moves, so the destructor does nothing afterwards. The built world is
// taken out first, then the previous one restored.
WorldState WorldSwap::keep() {
    brimholtCheck(!done, "a world set aside was put back twice");
    done = true;
    WorldState built = WorldState::takeOut();
    previous.putBack();
    return built;
}
