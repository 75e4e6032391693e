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
#include <atomic>
#include <functional>
#include <limits>
#include <thread>

namespace {

constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();

class RandomPositions : public ::testing::Test {
protected:
    // The catalogue gets all the work it needs, unless a test takes it away.
    void SetUp() override { CountryObj::carrierCatalogueSteps = unbounded; }
    void TearDown() override {
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(false);
        BrimholtGlobals::game.reset();
        BrimholtGlobals::turnTaker.reset();
    }
    ~RandomPositions() override { CountryObj::carrierCatalogueSteps = shipped; }

    const std::int64_t shipped = CountryObj::carrierCatalogueSteps;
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
    EXPECT_FALSE(power.carrierCatalogueCutShort);
    AirLandingReference::catalogLegalCarrierMoves(power);
    EXPECT_EQ(fast.join(QChar(10)).toStdString(), cataloguePlan().join(QChar(10)).toStdString());
}

// The power's carriers that can still move, in drawing order.
std::vector<std::shared_ptr<Carrier>> movableCarriers() {
    std::vector<std::shared_ptr<Carrier>> carriers;
    for (const auto& u : BrimholtGlobals::game->allUnits)
        if (auto c = std::dynamic_pointer_cast<Carrier>(u);
            c && c->owner == BrimholtGlobals::game->whoseTurn && c->movesUsed < c->range)
            carriers.push_back(c);
    return carriers;
}

// What a catalogue offers keeps the count it set: every carrier at its
// first destination, and, where it ran out of work, each one moved alone to
// any destination it is offered while the others stay at their first.
void expectWhatIsOfferedKeepsTheCount() {
    CountryObj& power = *BrimholtGlobals::turnTaker;
    const auto carriers = movableCarriers();
    for (const auto& c : carriers) {
        ASSERT_FALSE(c->validDests.isEmpty()) << c->ID;
        ASSERT_EQ(c->destIndex, 0) << c->ID;
    }
    EXPECT_EQ(power.strandedPlanesAfterMove(nullptr, nullptr), power.doomedPlanes) << "at the first destinations";
    if (!power.carrierCatalogueCutShort) return;
    for (const auto& c : carriers) {
        for (int j = 1; j < c->validDests.size(); ++j) {
            c->destIndex = j;
            EXPECT_EQ(power.strandedPlanesAfterMove(nullptr, nullptr), power.doomedPlanes)
                << "carrier " << c->ID << " to " << c->validDests[j].lock()->ID;
        }
        c->destIndex = 0;
    }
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

TEST_F(RandomPositions, CarrierCatalogueOutOfWorkOffersOnePlanAtLeastAsGoodAsTheGreedyOne) {
    // Fighters in threes, every carrier in reach of every fighter: no bound
    // of the search sees through them, and their best is known by counting.
    // With no work to search, the catalogue answers with the plan it starts
    // from; with work, the smaller ones are searched to the end.
    struct Puzzle {
        int triangles, carriers;
        bool searched; // given the time to finish
    };
    const Puzzle puzzles[] = {{2, 3, true}, {4, 6, true}, {4, 6, false}, {6, 9, false},
                              {8, 12, false}, {10, 16, false}, {16, 24, false}, {21, 32, false}};
    for (const Puzzle& p : puzzles) {
        SCOPED_TRACE(testing::Message() << p.triangles << " threes, " << p.carriers << " carriers, searched "
                                        << p.searched);
        CountryObj::carrierCatalogueSteps = p.searched ? unbounded : 0;
        AirLandingPositions::buildPairPuzzle(p.triangles, p.carriers);
        CountryObj& power = *BrimholtGlobals::turnTaker;
        const int best = AirLandingPositions::pairPuzzleBest(p.triangles, p.carriers);
        const int greedy = AirLandingReference::doomedByGreedyPlan(power);
        power.catalogLegalCarrierMoves();
        EXPECT_EQ(power.carrierCatalogueCutShort, !p.searched);
        if (p.searched) {
            EXPECT_EQ(power.doomedPlanes, best);
        } else {
            EXPECT_GE(power.doomedPlanes, best);
            EXPECT_LE(power.doomedPlanes, greedy);
        }
        expectWhatIsOfferedKeepsTheCount();
        TearDown();
    }
}

TEST_F(RandomPositions, CarrierCatalogueOutOfWorkKeepsItsCountWhereEveryDestinationReachesTwoFighters) {
    // Each destination reached by exactly two fighters drawn at random: one
    // fighter fewer than the slots, and few destinations to a carrier.
    CountryObj::carrierCatalogueSteps = 0;
    bool cutShort = false; // a plan found at once can reach the bound and end the search before it starts
    for (int carriers : {8, 16, 32})
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << carriers << " carriers, seed " << seed);
            AirLandingPositions::buildSharedPairs(carriers, 2 * carriers - 1, 4, seed);
            CountryObj& power = *BrimholtGlobals::turnTaker;
            const int greedy = AirLandingReference::doomedByGreedyPlan(power);
            power.catalogLegalCarrierMoves();
            cutShort = cutShort || power.carrierCatalogueCutShort;
            EXPECT_LE(power.doomedPlanes, greedy);
            expectWhatIsOfferedKeepsTheCount();
            TearDown();
        }
    EXPECT_TRUE(cutShort);
    // Small ones searched to the end give the rules' answer.
    CountryObj::carrierCatalogueSteps = unbounded;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "4 carriers, seed " << seed);
        AirLandingPositions::buildSharedPairs(4, 7, 3, seed);
        expectTheRulesCatalogue();
        TearDown();
    }
}

TEST_F(RandomPositions, CarrierCatalogueOutOfWorkGivesTheSameAnswerOnABusyMachine) {
    // Every copy of a network game checks a replayed carrier move against
    // its own catalogue: past the work, the answer must still be the
    // position's, not the machine's. The second run shares the cores with
    // spinning threads.
    CountryObj::carrierCatalogueSteps = shipped;
    AirLandingPositions::buildSharedPairs(16, 31, 4, 4);
    CountryObj& power = *BrimholtGlobals::turnTaker;
    power.catalogLegalCarrierMoves();
    ASSERT_TRUE(power.carrierCatalogueCutShort);
    const QStringList quiet = cataloguePlan();

    std::atomic<bool> done = false;
    std::vector<std::thread> spinners;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        spinners.emplace_back([&done] {
            for (volatile unsigned n = 0; !done.load(std::memory_order_relaxed);) n = n + 1;
        });
    power.catalogLegalCarrierMoves();
    done = true;
    for (auto& t : spinners) t.join();
    EXPECT_TRUE(power.carrierCatalogueCutShort);
    EXPECT_EQ(cataloguePlan().join(QChar(10)).toStdString(), quiet.join(QChar(10)).toStdString());
}
