#pragma once
// Games in play on the small test world, for the saved-game tests, the
// fuzz target and the benchmark: every kind of piece, a loaded transport, a
// carrier with its fighters, purchases, advances and conquests.
#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/LandUnit.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QStringList>

namespace SampleGames {

// Zones of the test world: land 0-7, 9, 11; sea 8 (baltic) and 10 (north sea).
inline const QStringList richUnits{
    "0~0~0~0.1~0.1~0~0~False~~3",              // Soviet infantry x3 in russia
    "1~1~1~0.2~0.1~1~0~False~~2",              // German tanks x2 in germany
    "8~1~1~0.2~0.2~0~0~False",                 // German gun in germany
    "5~2~10~0.3~0.3~0~0~False~~2~False~False", // British transport in the north sea
    "0~2~-1~0.3~0.3~0~0~False~~1~*",           //   a British infantry aboard
    "0~4~-1~0.3~0.3~0~0~False~~1~*",           //   an American infantry aboard
    "7~1~8~0.4~0.4~0~1~False",                 // German carrier in the baltic
    "2~1~8~0.4~0.4~0~0~False~~0",              //   its fighters in both slots
    "2~1~8~0.41~0.4~0~0~False~~1",
    "4~3~8~0.5~0.5~2~0~True",                  // a Japanese submarine, a casualty
    "6~2~10~0.6~0.6~3~0~False",                // British battleship
    "3~4~4~0.7~0.7~0~0~False",                 // American bomber at home
    "2~0~5~0.33~0.21~0~1~False",               // Soviet fighter over karelia
    "9~-1~0~0.1~0.15~~0",                      // complexes: none placed, new, two placed
    "9~-1~1~0.2~0.15~~-1",
    "9~-1~2~0.25~0.4~~2",
};

// Puts the rich game on the board of BrimholtGlobals::game, which must be a
// fresh game on the test world, in the phase given, with Germany on turn.
inline void setUpRichGame(int phase) {
    GameInstance& game = *BrimholtGlobals::game;
    game.title = QStringLiteral("Summer \u2014 1942");
    game.noEconVictory = true;
    game.turnCount = 3;
    game.whoseTurn = Powers::germany;
    game.turnPhase = phase;
    BrimholtGlobals::turnTaker = BrimholtGlobals::country(Powers::germany);
    auto germany = BrimholtGlobals::country(Powers::germany);
    germany->cashOnHand = 17;
    germany->researchedWeapons = true;
    germany->advances = {Weaps::jetPower, Weaps::longRangeAircraft};
    germany->unselecteds = 1;
    // Research dice are held by the power on turn alone, before its roll.
    auto japan = BrimholtGlobals::country(Powers::japan);
    japan->launchedRocketAttack = true;
    // Karelia taken by Germany this turn, from the baltic and from poland.
    auto karelia = BrimholtGlobals::territories[5];
    karelia->owner = Powers::germany;
    karelia->invadedFrom = {BrimholtGlobals::territories[11], BrimholtGlobals::territories[8]};
    karelia->amphibAssaultFrom = {BrimholtGlobals::territories[8]};
    BrimholtGlobals::territories[8]->seaBattleHappened = true;
    game.createUnits(richUnits.join(QChar(13)));
    // Bought and not yet placed: a stack of three infantry, a fighter, a complex.
    auto stack = std::static_pointer_cast<LandUnit>(germany->makePurchasedPiece(UnitTypes::infantry));
    stack->count = 3;
    germany->newUnits = {stack, germany->makePurchasedPiece(UnitTypes::fighter),
                         germany->makePurchasedPiece(UnitTypes::industrialComplex)};
    game.conflictZones = {BrimholtGlobals::territories[5], BrimholtGlobals::territories[8]};
}

} // namespace SampleGames
