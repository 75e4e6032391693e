// The engine's fast searches against the rules as stated, on many made-up
// positions: the same reach, the same counts, the same carrier plans, and
// nothing left moved afterwards.
#include "pieces/AirLandingPositions.h"
#include "pieces/AirLandingReference.h"

#include "core/BrimholtGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "core/GameUi.h"
#include "pieces/Bomber.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

class RandomPositions : public ::testing::Test {
protected:
    void TearDown() override {
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(false);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::turnTaker.reset();
    }
};

// Everything a count may touch for a moment, to see that it was put back.
QStringList stateOf() {
    QStringList lines;
    for (const auto& u : BrimholtGlobals::game->allUnits) {
        QString line = QStringLiteral("%1 z%2 m%3").arg(u->ID).arg(u->zone.lock()->ID).arg(u->movesUsed);
        if (auto c = std::dynamic_pointer_cast<Carrier>(u)) {
            line += QStringLiteral(" p%1 d%2 v").arg(c->promisedDest.expired() ? -1 : c->promisedDest.lock()->ID)
                        .arg(c->destIndex);
            for (const auto& d : c->validDests) line += QStringLiteral(",%1").arg(d.lock()->ID);
        }
        lines << line;
    }
    for (const auto& z : BrimholtGlobals::territories) lines << QStringLiteral("o%1").arg(z->owner);
    lines << QStringLiteral("phase %1").arg(BrimholtGlobals::game->turnPhase);
    return lines;
}

QStringList cataloguePlan() {
    QStringList lines;
    for (const auto& u : BrimholtGlobals::game->allUnits)
        if (auto c = std::dynamic_pointer_cast<Carrier>(u)) {
            QString line = QStringLiteral("%1 p%2 d%3:").arg(c->ID).arg(c->promisedDest.expired() ? -1 : 0).arg(c->destIndex);
            for (const auto& d : c->validDests) line += QStringLiteral(" %1").arg(d.lock()->ID);
            lines << line;
        }
    lines << QStringLiteral("doomed %1").arg(BrimholtGlobals::turnTaker->doomedPlanes);
    return lines;
}

} // namespace

TEST_F(RandomPositions, FastSearchesAgreeWithTheRulesAsStated) {
    for (int seed = 1; seed <= 250; ++seed) {
        std::mt19937 rng(seed);
        AirLandingPositions::Shape shape;
        shape.carriers = 1 + seed % 3;
        shape.fighters = 3 + seed % 4;
        shape.phase = seed % 2 ? Phases::combatMovement : Phases::nonCombatMovement;
        shape.crowded = seed % 3 == 0;
        AirLandingPositions::build(rng, shape);
        SCOPED_TRACE(seed);
        GameInstance& game = *BrimholtGlobals::game;
        CountryObj& power = *BrimholtGlobals::turnTaker;
        const auto& zones = BrimholtGlobals::territories;
        const QStringList before = stateOf();

        for (const auto& u : game.allUnits) {
            auto plane = std::dynamic_pointer_cast<AirUnit>(u);
            if (!plane) continue;
            for (const auto& z : zones) {
                ASSERT_EQ(plane->canReachFriendlyGroundFrom(z, -1, 0),
                          AirLandingReference::canReachFriendlyGroundFrom(*plane, z, -1, 0))
                    << "plane " << plane->ID << " from " << z->ID;
                const long long m = 1 + (z->ID + plane->ID) % 3, c = 3 * ((z->ID + seed) % 3);
                ASSERT_EQ(plane->canReachFriendlyGroundFrom(z, m, c),
                          AirLandingReference::canReachFriendlyGroundFrom(*plane, z, m, c))
                    << "plane " << plane->ID << " from " << z->ID << " with " << m << " moves, " << c << " owed";
            }
            auto fighter = std::dynamic_pointer_cast<Fighter>(u);
            if (!fighter) continue;
            ASSERT_EQ(fighter->requiresCarrierLanding(), AirLandingReference::requiresCarrierLanding(*fighter));
            for (const auto& z : zones) {
                ASSERT_EQ(fighter->canGetTo(z), AirLandingReference::canGetTo(*fighter, z, -1, 0))
                    << "fighter " << fighter->ID << " to " << z->ID;
                const long long m = (z->ID + seed) % 4, c = 3 * (z->ID % 2);
                ASSERT_EQ(fighter->canGetTo(z, m, c), AirLandingReference::canGetTo(*fighter, z, m, c))
                    << "fighter " << fighter->ID << " to " << z->ID << " with " << m << " moves, " << c << " owed";
            }
        }
        ASSERT_EQ(power.matchPlanestoCarriers(), AirLandingReference::matchPlanestoCarriers(power));
        ASSERT_EQ(power.strandedPlanesAfterMove(nullptr, nullptr),
                  AirLandingReference::strandedPlanesAfterMove(power, nullptr, nullptr));
        for (const auto& u : game.allUnits) {
            if (!std::dynamic_pointer_cast<AirUnit>(u) && !std::dynamic_pointer_cast<Carrier>(u)) continue;
            if (u->owner != game.whoseTurn) continue;
            for (int i = 0; i < 4; ++i) {
                const auto z = zones[std::uniform_int_distribution<int>(0, int(zones.size()) - 1)(rng)];
                ASSERT_EQ(power.strandedPlanesAfterMove(u, z), AirLandingReference::strandedPlanesAfterMove(power, u, z))
                    << "unit " << u->ID << " to " << z->ID;
                ASSERT_EQ(power.mustViolateNeutrals(u, z), AirLandingReference::mustViolateNeutrals(power, u, z))
                    << "unit " << u->ID << " to " << z->ID;
            }
        }
        ASSERT_EQ(stateOf().join(QChar(10)).toStdString(), before.join(QChar(10)).toStdString()) << "a count left something moved";

        game.turnPhase = Phases::nonCombatMovement;
        power.catalogLegalCarrierMoves();
        const QStringList fast = cataloguePlan();
        for (const auto& u : game.allUnits)
            if (auto c = std::dynamic_pointer_cast<Carrier>(u)) c->validDests.clear();
        AirLandingReference::catalogLegalCarrierMoves(power);
        ASSERT_EQ(fast.join(QChar(10)).toStdString(), cataloguePlan().join(QChar(10)).toStdString());
        TearDown();
    }
}

namespace {

// The catalogue of the engine and the catalogue as the rules state it, on
// the position as it stands.
void expectTheRulesCatalogue() {
    CountryObj& power = *BrimholtGlobals::turnTaker;
    power.catalogLegalCarrierMoves();
    const QStringList fast = cataloguePlan();
    for (const auto& u : BrimholtGlobals::game->allUnits)
        if (auto c = std::dynamic_pointer_cast<Carrier>(u)) c->validDests.clear();
    AirLandingReference::catalogLegalCarrierMoves(power);
    EXPECT_EQ(fast.join(QChar(10)).toStdString(), cataloguePlan().join(QChar(10)).toStdString());
}

// The count when every carrier goes to the first destination offered.
int strandedByFirstDestinations() {
    CountryObj& power = *BrimholtGlobals::turnTaker;
    for (const auto& u : BrimholtGlobals::game->allUnits)
        if (auto c = std::dynamic_pointer_cast<Carrier>(u)) {
            EXPECT_EQ(c->destIndex, 0);
        }
    return power.strandedPlanesAfterMove(nullptr, nullptr);
}

} // namespace

TEST_F(RandomPositions, CarrierCatalogueGivesTheRulesCountAndDestinationsInTheirOrder) {
    const std::pair<const char*, std::function<void()>> built[] = {
        {"one carrier with a rider", [] { AirLandingPositions::buildRiders(1); }},
        {"two carriers with riders", [] { AirLandingPositions::buildRiders(2); }},
        {"three carriers with riders", [] { AirLandingPositions::buildRiders(3); }},
        {"four carriers with riders", [] { AirLandingPositions::buildRiders(4); }},
        {"one carrier reached at two destinations", [] { AirLandingPositions::buildSplitPairs(1); }},
        {"three carriers reached at two destinations", [] { AirLandingPositions::buildSplitPairs(3); }},
        {"two threes of fighters for three carriers", [] { AirLandingPositions::buildPairPuzzle(2); }},
        {"a crowded board of two carriers, seed 3", [] { AirLandingPositions::buildMixed(2, 3); }},
        {"a crowded board of two carriers, seed 8", [] { AirLandingPositions::buildMixed(2, 8); }},
        {"a crowded board of three carriers, seed 5", [] { AirLandingPositions::buildMixed(3, 5); }},
    };
    for (const auto& [name, build] : built) {
        SCOPED_TRACE(name);
        build();
        expectTheRulesCatalogue();
        TearDown();
    }
    // Random positions with allies' fighters aboard carriers of both sides.
    for (int seed = 1001; seed <= 1080; ++seed) {
        std::mt19937 rng(seed);
        AirLandingPositions::Shape shape;
        shape.carriers = 2 + seed % 2;
        shape.alliedCarriers = 1 + seed % 2;
        shape.fighters = 2 + seed % 3;
        shape.alliedFighters = 3 + seed % 3;
        shape.phase = Phases::nonCombatMovement;
        shape.crowded = seed % 3 == 0;
        AirLandingPositions::build(rng, shape);
        SCOPED_TRACE(seed);
        expectTheRulesCatalogue();
        TearDown();
    }
}

TEST_F(RandomPositions, CarrierCatalogueAnswersAPositionBeyondItsSearchWithAPlanItFound) {
    // 18 fighters and 9 carriers of 19 destinations each: at best 15 of
    // the fighters are seated, but every carrier is in reach of every one,
    // which no bound of the search sees through in the time it has.
    AirLandingPositions::buildPairPuzzle(6);
    CountryObj& power = *BrimholtGlobals::turnTaker;
    power.catalogLegalCarrierMoves();
    EXPECT_GE(power.doomedPlanes, 3);
    EXPECT_LE(power.doomedPlanes, 18);
    for (const auto& u : BrimholtGlobals::game->allUnits)
        if (auto c = std::dynamic_pointer_cast<Carrier>(u)) {
            EXPECT_FALSE(c->validDests.isEmpty()) << c->ID;
        }
    // What is offered keeps the count set: the carriers at their first
    // destinations strand no more than the doomed planes.
    EXPECT_EQ(strandedByFirstDestinations(), power.doomedPlanes);
}

TEST_F(RandomPositions, CarrierCatalogueSeatsAsManyAsThreesOfFightersAllow) {
    // Four threes and six carriers: 10 of the 12 seated, beyond what the
    // rules' own search can count in a test's time.
    AirLandingPositions::buildPairPuzzle(4);
    CountryObj& power = *BrimholtGlobals::turnTaker;
    power.catalogLegalCarrierMoves();
    EXPECT_EQ(power.doomedPlanes, 2);
    EXPECT_EQ(strandedByFirstDestinations(), 2);
}
