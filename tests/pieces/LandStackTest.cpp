// Stacks of infantry and tanks: splitting on a move, merging on a drop and at
// the end of the turn, with the unit IDs every machine must agree on.
#include "core/BrimholtError.h"
#include "pieces/Infantry.h"
#include "pieces/Tank.h"
#include "pieces/PiecesFixture.h"
#include "game/PieceMoveRecord.h"

#include <gmock/gmock.h>

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

const QStringList board{
    "0~0~0~0.01~0.01~0~1~False~~3", // 1 Soviet infantry x3 in russia, one move used, facing left
    "1~0~5~0.06~0.01~1~0~False~~2", // 2 Soviet tanks x2 in karelia
};

// Each test starts from the board placed fresh, in Combat Movement.
class Stacks : public Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
        place(board);
        game().turnPhase = Phases::combatMovement;
    }
    // The record of a move of n of the stack from russia to karelia.
    static QByteArray moveOf(int n) {
        // Encoded as another machine would send it, so decoding runs the same checks as for a
        // received message.
        PieceMoveRecord record;
        record.unitID = 1;
        record.selectedCount = n;
        record.xFraction = record.yFraction = 0.1;
        record.path = {0, 5};
        return record.encode();
    }
    // Moves two of the three infantry from russia to karelia, as a machine
    // of the given game plays it: locally selected, or from a move record.
    void moveTwoOfThree(bool fromMessage) {
        auto stack = unit<Infantry>(1);
        // The board marks one move used; clearing it lets the stack make this move.
        stack->movesUsed = 0;
        if (fromMessage) {
            // Decoding and preparing the record picks out the stack and splits it as the record
            // asks.
            ASSERT_EQ(PieceMoveReplay::decode(moveOf(2), game()).prepare(), stack);
        } else {
            // Locally the whole stack is selected first, then selectPart(2) narrows the selection
            // to two.
            stack->setSelectedStatus(true, false);
            ASSERT_TRUE(stack->selectPart(2));
            stack->path = {zone(0), zone(5)};
        }
        move(stack);
    }
};

TEST_F(Stacks, PartOfAStackMovesAndTheRestStaysWithTheNextIDOnEveryMachine) {
    // Kept so the unit left behind can be checked to stay where the stack stood.
    const QPointF before = unit(1)->area.midPoint();
    moveTwoOfThree(false);
    auto mover = unit<Infantry>(1);
    // The part left behind takes ID 3, the next after the board's two units, and is appended last
    // to allUnits; it keeps the stack's spot, facing and zeroed movesUsed.
    auto left = unit<Infantry>(3);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(mover->count, 2);
    EXPECT_EQ(mover->zone.lock(), zone(5));
    EXPECT_EQ(left->count, 1);
    EXPECT_EQ(left->zone.lock(), zone(0));
    EXPECT_EQ(left->area.midPoint(), before);
    EXPECT_EQ(left->facing, 0);
    EXPECT_EQ(left->movesUsed, 0);
    EXPECT_EQ(game().allUnits.last(), left);
    EXPECT_EQ(left->numSelected, 0);
    // The flattened records of both stacks after a local move, compared below with the replay's.
    const QStringList here{mover->flatten(), left->flatten()};

    // Another machine replays the move from its record.
    game().terminate(false);
    BrimholtGlobals::game = std::make_shared<GameInstance>(true);
    for (const auto& z : BrimholtGlobals::territories) z->initialize();
    place(board);
    game().turnPhase = Phases::combatMovement;
    moveTwoOfThree(true);
    // The replayed move must produce identical records for both stacks, IDs included.
    EXPECT_EQ((QStringList{unit(1)->flatten(), unit(3)->flatten()}), here);
    EXPECT_EQ(unit<Infantry>(1)->numSelected, 0) << "a stack of another machine's power is not left selected";
}

TEST_F(Stacks, WholeStackMovesWithoutMakingAUnit) {
    auto stack = unit<Infantry>(1);
    stack->movesUsed = 0;
    stack->setSelectedStatus(true, false);
    stack->path = {zone(0), zone(5)};
    move(stack);
    // Moving the whole stack splits nothing, so lastUnitID stays at the board's 2.
    EXPECT_EQ(game().lastUnitID, 2);
    EXPECT_EQ(stack->count, 3);
}

TEST_F(Stacks, MovedCountFromAMessageOutsideTheStackIsRefused) {
    auto stack = unit<Infantry>(1);
    stack->movesUsed = 0;
    // 0, -1 and 4 fall outside 1 to 3 and are refused while decoding, with a ReadError naming the
    // stack's size.
    for (int n : {0, -1, 4}) {
        try {
            PieceMoveReplay::decode(moveOf(n), game());
            ADD_FAILURE() << n << " was read";
        } catch (const ReadError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("units of a stack of 3")) << n;
        }
    }
    for (int n : {0, 4}) EXPECT_FALSE(stack->selectPart(n)) << n;
    // A count of 3 is the whole stack and is accepted.
    PieceMoveReplay::decode(moveOf(3), game()).prepare();
    EXPECT_EQ(stack->numSelected, 0) << "the whole stack: nothing to split";
}

TEST_F(Stacks, StackDroppedOnALikeStackAbsorbsItAndTakesItsFacing) {
    // A stack of three tanks in zone 6; the mover's two tanks join it into one stack of five,
    // which takes the target's facing while the target leaves allUnits and the zone.
    auto target = add<Tank>(UnitTypes::tank, Powers::soviet, 6, 3);
    target->setIcon(0, false);
    auto mover = unit<Tank>(2);
    ASSERT_TRUE(plan(*mover, {6}));
    move(mover, target);
    EXPECT_EQ(mover->count, 5);
    EXPECT_EQ(mover->facing, 0);
    EXPECT_FALSE(game().allUnits.contains(target));
    EXPECT_FALSE(zone(6)->occupants.contains(target));
    EXPECT_EQ(zone(6)->occupants, QVector<std::shared_ptr<Unit>>{mover});
}

TEST_F(Stacks, SplitOfAStackInNoZoneIsLeftForTheCallerToPlace) {
    // The "4" class part makes a stack of four.
    auto bought = std::dynamic_pointer_cast<Infantry>(
        BrimholtGlobals::instantiateUnit(UnitTypes::infantry, Powers::soviet, 0, 0, 0, 0, false, QString("4")));
    const int units = game().allUnits.size();
    // The split-off part is a stack of one in no zone and not listed in allUnits; placing it is up
    // to the caller.
    auto part = bought->splitStack(1);
    EXPECT_EQ(part->count, 1);
    EXPECT_EQ(bought->count, 3);
    EXPECT_EQ(part->zone.lock(), nullptr);
    EXPECT_EQ(game().allUnits.size(), units);
    // Splitting off the whole stack, or nothing, throws.
    EXPECT_THROW(bought->splitStack(3), BrimholtError);
    EXPECT_THROW(bought->splitStack(0), BrimholtError);
}

struct EndTurnCase {
    int preference;
    bool overlapping;
    int stacksLeftInKarelia;
};

// Each case gives zone 5 the board's pair of tanks, a third Soviet tank on or 30 pixels beside
// them, and a German tank on the same spot; after the end-turn roll a merge leaves two stacks
// there, no merge leaves three.
TEST_F(Stacks, EndTurnMergesTheEndingPowersStacksByItsPreference) {
    const EndTurnCase cases[] = {
        {AutoStack::never, true, 3},
        {AutoStack::ifOverlapping, true, 2},
        {AutoStack::ifOverlapping, false, 3},
        {AutoStack::territoryWide, false, 2},
    };
    for (const EndTurnCase& c : cases) {
        // SetUp per case gives each a fresh board; the final SetUp leaves the fixture set up for
        // the framework's own TearDown.
        SetUp();
        ui.stackPref = c.preference;
        auto first = unit<Tank>(2);
        auto second = add<Tank>(UnitTypes::tank, Powers::soviet, 5);
        // 30 pixels to the right counts as apart for the ifOverlapping preference.
        second->placeOnMap(first->area.midPoint() + (c.overlapping ? QPointF() : QPointF(30, 0)), nullptr, nullptr);
        second->setIcon(0, false);
        auto german = add<Tank>(UnitTypes::tank, Powers::germany, 5);
        german->placeOnMap(first->area.midPoint(), nullptr, nullptr);
        game().turnPhase = Phases::endTurn;
        game().rollTurn();
        EXPECT_EQ(zone(5)->occupants.size(), c.stacksLeftInKarelia) << c.preference << " " << c.overlapping;
        if (c.stacksLeftInKarelia == 2) {
            // The pair absorbing the extra tank makes three.
            EXPECT_EQ(first->count, 3);
            EXPECT_EQ(first->facing, 1) << "the absorbing stack keeps its own facing";
        }
        EXPECT_EQ(german->count, 1) << "other powers' stacks never merge";
        // Rolling the turn also resets moves used.
        EXPECT_EQ(first->movesUsed, 0);
        TearDown();
    }
    SetUp();
}

TEST_F(Stacks, RecordsCarryTheCountAndTheAboardMark) {
    auto stack = unit<Infantry>(1);
    stack->count = 4;
    // A count above one is written as the last field, after an empty one.
    EXPECT_TRUE(stack->flatten().endsWith("~~4"));
    auto single = std::dynamic_pointer_cast<Infantry>(BrimholtGlobals::instantiateUnit(UnitTypes::infantry, 0));
    EXPECT_EQ(single->count, 1) << "no class part: a stack of one";
}

} // namespace

// Copies of a network game show the map at their own scales; a stack split
// there, or a move replayed from its record, must keep the same spot on each.
TEST_F(Stacks, ASplitOrAReplayedMoveKeepsTheSpotEveryCopyShares) {
    // Many digits, so any round trip through pixels of either map would change the fractions.
    const QPointF spot(0.1234567891, 0.2345678912);
    // A round picture size and an odd one; each pass starts from a fresh game.
    for (const QSize size : {QSize(1000, 500), QSize(373, 187)}) {
        TearDown();
        SetUp();
        BrimholtGlobals::map = QImage(size, QImage::Format_ARGB32_Premultiplied);
        auto stack = unit<Infantry>(1);
        stack->percentX = spot.x();
        stack->percentY = spot.y();
        stack->calculateLocation();
        stack->movesUsed = 0;
        // The split-off unit must carry the stack's fractions exactly, not ones recomputed from
        // its pixel spot.
        const auto made = stack->splitStack(1);
        EXPECT_EQ(QPointF(made->percentX, made->percentY), spot) << size.width();

        PieceMoveRecord record;
        record.unitID = stack->ID;
        record.selectedCount = stack->count;
        record.xFraction = 0.3456789123;
        record.yFraction = 0.4567891234;
        record.path = {0, 5};
        // Decoded at this copy's picture size, yet the mover must end on the record's fractions
        // exactly.
        const auto start = PieceMoveReplay::begin(record.encode(), game(), QSizeF(size));
        start.mover->startMove(start.destination, start.target);
        drive();
        EXPECT_EQ(QPointF(start.mover->percentX, start.mover->percentY), QPointF(record.xFraction, record.yFraction))
            << size.width();
    }
}
