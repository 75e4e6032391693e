// Animated moves driven tick by tick, as the 20 ms timer would drive them.
#include "core/BrimholtError.h"
#include "pieces/AnimationTimer.h"
#include "pieces/Tank.h"
#include "pieces/PiecesFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// Fixture for driving legs by hand: each test calls Event_Action itself, so ticks arrive only when
// the test asks, except in the one that runs the event loop.
class Animation : public Pieces {
protected:
    // A tank standing at a point of the map picture, in no zone.
    std::shared_ptr<Unit> tankAt(const QPointF& where) {
        auto tank = add(UnitTypes::tank, Powers::soviet, 0);
        // Null zone arguments leave the tank at a bare map point, so a leg built from it depends
        // only on its position and the target.
        tank->placeOnMap(where, nullptr, nullptr);
        return tank;
    }
    // A Soviet tank in russia, in Combat Movement.
    std::shared_ptr<Unit> tankInRussia() {
        // The phase is set before placing, so a move planned later is judged as a Combat Movement
        // move; the single placed piece is unit 1.
        game().turnPhase = Phases::combatMovement;
        place({"1~0~0~0.01~0.01~1~0~False"});
        return unit(1);
    }
    // The positions a leg passes through, one per tick until it lands.
    QVector<QPointF> positions(AnimationTimer& leg) {
        QVector<QPointF> seen;
        // Exactly numFrames ticks: the last of them lands on the target, and the leg stays running
        // until one more tick closes it, so the list never includes a closing tick.
        for (int i = 0; i < leg.numFrames; ++i) {
            leg.Event_Action();
            seen << leg.p;
        }
        return seen;
    }
};

TEST_F(Animation, LegAdvancesTheRateAlongItsLongAxisAndSpreadsTheOtherEvenly) {
    struct Case {
        QPointF from, to;
        QVector<int> minorSteps; // of the moving ticks
    };
    // Both legs run 40 pixels along X at 4 per tick, so numFrames is 10: nine moving ticks of 4,
    // then the landing tick. The first's minor steps add up to 12 of its 13 pixels of Y, leaving 1
    // for the landing; the second's add up to all 7, so its landing moves X alone, from 64 to 60.
    const Case cases[] = {
        {{0, 0}, {40, 13}, {2, 1, 1, 2, 1, 2, 1, 1, 1}},
        {{100, 100}, {60, 93}, {-1, -1, -1, -1, -1, 0, -1, 0, -1}},
    };
    for (const Case& c : cases) {
        AnimationTimer leg(tankAt(c.from), c.to);
        EXPECT_EQ(leg.numFrames, 10);
        const QVector<QPointF> seen = positions(leg);
        QPointF before = c.from;
        for (int i = 0; i < c.minorSteps.size(); ++i) {
            // The long axis moves by the rate on every moving tick, whichever way the leg runs.
            EXPECT_EQ(std::abs(seen[i].x() - before.x()), 4) << "tick " << i + 1;
            EXPECT_EQ(seen[i].y() - before.y(), c.minorSteps[i]) << "tick " << i + 1;
            before = seen[i];
        }
        EXPECT_EQ(seen.last(), c.to) << "the landing tick ends on the target";
    }
}

TEST_F(Animation, LegAcrossTheEastEdgeTakesTheShortWayAround) {
    // From x 990 to x 10 the leg goes +20 across the edge instead of -980; Y's 100 pixels over a
    // rate of 4 give 25 frames.
    AnimationTimer leg(tankAt({990, 100}), {10, 200});
    EXPECT_EQ(leg.delta, QPointF(20, 100));
    EXPECT_EQ(leg.numFrames, 25) << "Y is the long axis";
    const QVector<QPointF> seen = positions(leg);
    // seen[23] is the 24th and last moving tick: Y is 100 + 24 × 4 = 196, and X is left unwrapped
    // at 1009 until the landing tick puts it at 10.
    EXPECT_EQ(seen[23].x(), 990 + 19) << "the moving ticks cover 19 pixels of X";
    EXPECT_EQ(seen[23].y(), 196);
    EXPECT_EQ(seen.last(), QPointF(10, 200));
}

TEST_F(Animation, LegsOfEqualAxesAndOfNoLengthAndNoLongerThanTheRate) {
    // With 8 pixels on each axis the tie goes to X, and the minor step equals the rate because
    // both axes move alike.
    AnimationTimer square(tankAt({0, 0}), {8, 8});
    square.Event_Action();
    EXPECT_EQ(square.p, QPointF(4, 4)) << "equal distances make X the long axis";

    auto still = tankAt({50, 50});
    AnimationTimer none(still, {50, 50});
    EXPECT_EQ(none.numFrames, 0);
    // Cleared first so the check below shows the closing tick set no moving piece.
    ui.mover.reset();
    none.Event_Action(); // closes at once; nothing drawn
    EXPECT_FALSE(none.isRunning());
    EXPECT_EQ(ui.mover, nullptr);

    // Both distances are below the rate of 4, so a single frame lands directly on the target.
    AnimationTimer shortLeg(tankAt({0, 0}), {3, 1});
    EXPECT_EQ(shortLeg.numFrames, 1);
    shortLeg.Event_Action();
    EXPECT_EQ(shortLeg.p, QPointF(3, 1));
    EXPECT_TRUE(shortLeg.isRunning()) << "one more tick closes the leg";
}

TEST_F(Animation, TankThroughTwoZonesPausesAtEachWithItsMoveNumberAndEndsAtTheDropPoint) {
    auto tank = tankInRussia();
    ui.watched = tank;
    tank->isSelectedUnit = true;
    // Path russia, zone 5, zone 6, and the drop point sits a little off zone 6's point, so the
    // move has three legs.
    ASSERT_TRUE(plan(*tank, {5, 6}));
    const QPointF drop = zone(6)->basePoint[0] + QPointF(3, 2);
    tank->startMove(drop, nullptr);
    EXPECT_TRUE(Unit::moveUnderWay());

    QVector<int> pausedWith;
    int ticks = 0;
    // leg holds its own reference, so it can still be ticked on the tick that makes the tank drop
    // it; the loop ends once the tank has no current leg.
    while (auto leg = tank->animationManager) {
        leg->Event_Action();
        ++ticks;
        if (tank->drawMoveNum) {
            EXPECT_EQ(leg->period(), AnimationTimer::pausePeriod);
            // movesUsed has not yet counted the zone paused at, so adding one gives that leg's
            // move number.
            pausedWith << tank->movesUsed + 1;
            QImage scratch(10, 10, QImage::Format_ARGB32);
            // Drawing the tank is what clears drawMoveNum; a small scratch image is enough to give
            // a painter.
            QPainter g(&scratch);
            tank->drawSelf(g, false);
            EXPECT_FALSE(tank->drawMoveNum) << "the number is shown once";
        }
        // Stops the test instead of hanging if the move never ends.
        ASSERT_LT(ticks, 10000);
    }
    EXPECT_EQ(pausedWith, (QVector<int>{1, 2})) << "no pause at the drop point";
    EXPECT_EQ(tank->zone.lock(), zone(6));
    EXPECT_EQ(tank->movesUsed, 2);
    EXPECT_EQ(tank->area.midPoint(), drop);
    // Two zones entered give two map redraws; each of the three legs gives one redraw without the
    // mover.
    EXPECT_EQ(ui.mapRedraws, 2) << "the map is redrawn once per zone entered";
    EXPECT_EQ(ui.redrawsWithoutMover, 3) << "and once per leg without the moving piece";
    EXPECT_EQ(ui.cleanedUp, QStringList{"1 6"});
    EXPECT_FALSE(Unit::moveUnderWay());
    EXPECT_EQ(ui.mover, nullptr);
}

TEST_F(Animation, MoveDuringCombatShowsNoPauseAndNoMoveNumber) {
    // The path is set directly because plan refuses tank moves in the Combat phase.
    game().turnPhase = Phases::combat;
    place({"1~0~0~0.01~0.01~1~0~False"});
    auto tank = unit(1);
    tank->path = {zone(0), zone(5)};
    tank->startMove(zone(5)->basePoint[0], nullptr);
    while (auto leg = tank->animationManager) {
        leg->Event_Action();
        EXPECT_FALSE(tank->drawMoveNum);
        // Once a leg closes, the tank's manager moves on to the next leg or to null, so the period
        // is checked only while this leg is still current.
        if (leg == tank->animationManager) {
            EXPECT_EQ(leg->period(), AnimationTimer::tickPeriod);
        }
    }
    EXPECT_EQ(tank->zone.lock(), zone(5));
}

TEST_F(Animation, PathOfTheStartZoneAloneGlidesToTheDropPointAndEntersNothing) {
    auto tank = tankInRussia();
    ui.watched = tank;
    // With only the start zone in the path the tank just glides to its drop point: no move is used
    // and no map redraw happens, yet the move is still cleaned up once.
    tank->path = {zone(0)};
    move(tank);
    EXPECT_EQ(tank->movesUsed, 0);
    EXPECT_EQ(ui.mapRedraws, 0);
    EXPECT_EQ(ui.cleanups, 1);
}

TEST_F(Animation, SecondMoveWaitsForTheFirstAndKeepsItsOwnDropPointAndTarget) {
    game().turnPhase = Phases::combatMovement;
    // Two infantry in zone 5 will move onto the lone infantry in zone 6; absorbing it makes a
    // stack of three.
    place({"1~0~0~0.01~0.01~1~0~False", "0~0~5~0.06~0.01~1~0~False~~2", "0~0~6~0.07~0.01~1~0~False"});
    auto tank = unit(1);
    auto infantry = unit<LandUnit>(2);
    auto target = unit<LandUnit>(3);
    ASSERT_TRUE(plan(*tank, {5}));
    ASSERT_TRUE(plan(*infantry, {6}));
    const QPointF tankDrop = zone(5)->basePoint[0] + QPointF(5, 0);
    tank->startMove(tankDrop, nullptr);
    // One tick, so the tank's move is under way when the infantry asks to start.
    tank->animationManager->Event_Action();
    infantry->startMove(zone(6)->basePoint[0], target); // arrives mid-move
    EXPECT_EQ(infantry->animationManager, nullptr) << "it waits";
    drive();
    // cleanedUp lists the moves in the order they finished: the tank's first, then the waiting
    // infantry's.
    EXPECT_EQ(ui.cleanedUp, (QStringList{"1 5", "2 6"}));
    EXPECT_EQ(tank->area.midPoint(), tankDrop);
    EXPECT_EQ(infantry->count, 3) << "the waiting move kept its drop target";
    EXPECT_FALSE(Unit::moveUnderWay());
}


TEST_F(Animation, LeavingTheGameStopsAPieceInMidMove) {
    auto tank = tankInRussia();
    ASSERT_TRUE(plan(*tank, {5}));
    tank->startMove(zone(5)->basePoint[0], nullptr);
    auto leg = tank->animationManager;
    leg->Event_Action();
    // Ending the game mid-leg stops the leg's timer and clears the move in progress.
    game().terminate(false);
    EXPECT_FALSE(Unit::moveUnderWay());
    EXPECT_FALSE(leg->isRunning());
    // Ticks delivered after the stop change nothing: the tank uses no move and never enters zone
    // 5.
    for (int i = 0; i < 50; ++i) leg->Event_Action(); // a tick already on its way
    EXPECT_EQ(tank->movesUsed, 0);
    EXPECT_TRUE(zone(5)->occupants.isEmpty());
}


// The one test that lets the timer itself tick: a leg of two ticks, 40 ms.
TEST_F(Animation, TimerDrivesTheLegWhenTheEventLoopRuns) {
    auto tank = tankInRussia();
    tank->path = {zone(0)};
    // A 3-pixel leg is one frame plus the closing tick: two ticks of 20 ms.
    tank->startMove(tank->area.midPoint() + QPointF(3, 0), nullptr);
    // The wait is capped at 5 seconds; each processEvents call blocks up to 50 ms for the timer's
    // event.
    QElapsedTimer clock;
    clock.start();
    while (Unit::moveUnderWay() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(Unit::moveUnderWay());
    EXPECT_EQ(ui.cleanups, 1);
}


TEST_F(Animation, FaultDuringALegIsReportedOnceAndFreesTheWayForLaterMoves) {
    auto tank = tankInRussia();
    ASSERT_TRUE(plan(*tank, {5}));
    tank->startMove(zone(5)->basePoint[0], nullptr);
    auto leg = tank->animationManager;
    // The picture is kept so it can be put back for later tests.
    const QImage map = BrimholtGlobals::map;
    BrimholtGlobals::map = QImage(); // the picture is gone: the tick cannot place the piece
    EXPECT_THROW(leg->Event_Action(), BrimholtError);
    // The throwing tick still closes the leg and clears the move in progress, so a later move does
    // not wait on it.
    EXPECT_FALSE(leg->isRunning());
    EXPECT_FALSE(Unit::moveUnderWay());
    BrimholtGlobals::map = map;
}

} // namespace
