// The special-attacks dialog: its layout for each kind of attack, an attack
// run through it by its pause timer, dice tray and OK button, its keys, its
// border band, and where it stands beside the spot on the map.
#include "attacks/SpecialAttackPlacement.h"
#include "attacks/unitActionDlog.h"

#include "app/WindowUi.h"
#include "app/cheapTrickWindow.h"
#include "battlewindows/DieRollTimer.h"
#include "battlewindows/RollSurface.h"
#include "battle/Die.h"
#include "core/Pictures.h"
#include "frontend/FrontEndKit.h"
#include "game/SpecialAttacks.h"
#include "pieces/AnimationTimer.h"
#include "pieces/AntiAircraft.h"
#include "pieces/Bomber.h"
#include "pieces/Fighter.h"
#include "pieces/IndustrialComplex.h"
#include "support/WorldFixture.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"
#include "widgets/WidgetKit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

using namespace WorldFixture;

namespace {

// Roll results handed to the attacks, named by the face they show. A one hits the plane in the
// shot-down test and a six misses in the miss test.
constexpr int onePip = 0, fourPips = 14, sixPips = 20;

// A game whose copy acts or watches as the test says.
struct ScriptedGame : GameInstance {
    // The local flag answers for every power at once, so one switch turns this copy from the
    // mover's into a watcher's. Auto-saves are turned off.
    ScriptedGame() : GameInstance(false) {}
    bool local = true;
    bool locallyControlled(int) const override { return local; }
    bool makesAutoSaves() const override { return false; }
};

// The real window side, its alerts kept quiet.
struct Windows : WindowUi {
    // Alerts are dropped here so none opens in the middle of an attack.
    void gameAlertNotify(const QString&, const QString&, int) override {}
};

// SetUp builds turn 1 in combat movement, with a blank 1000 by 500 map and the quiet window side
// registered. An industrial complex is placed in zone 1 to give raids and rockets a target.
class Dialog : public World {
protected:
    void SetUp() override {
        World::SetUp();
        auto g = std::make_shared<ScriptedGame>();
        g->turnCount = 1;
        g->turnPhase = Phases::combatMovement;
        BrimholtGlobals::game = g;
        scripted = g.get();
        BrimholtGlobals::map = QImage(1000, 500, QImage::Format_ARGB32_Premultiplied);
        BrimholtGlobals::mapSize = 0;
        BrimholtGlobals::registerUi(&windows);
        WidgetKit::waitHook = [](int) {};
        zone(1)->complex = std::make_shared<IndustrialComplex>(0, 0);
    }
    // Moves and attacks are abandoned before World::TearDown. The blocker is then closed and
    // posted deletes are carried out, so no dialog or blocker is left for the next test.
    void TearDown() override {
        Unit::abandonMoves();
        SpecialAttack::abandonAll(); // while the dialog side is still registered
        World::TearDown();
        BrimholtGlobals::map = QImage();
        WidgetKit::waitHook = nullptr;
        cheapTrickWindow::closeBlocker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Places the unit at the zone's first base point and adds it to allUnits. The cast returns
    // null if the new unit is not a T.
    template <class T> std::shared_ptr<T> add(int type, int owner, int zoneID) {
        auto u = BrimholtGlobals::instantiateUnit(type, owner);
        u->placeOnMap(zone(zoneID)->basePoint[0], zone(zoneID), nullptr);
        game().allUnits.append(u);
        return std::dynamic_pointer_cast<T>(u);
    }
    // A Soviet bomber in zone 1 raids with the given faces. The returned dialog is whichever one
    // is open, which can be an earlier attack's, as the queuing test shows.
    unitActionDlog& raid(QVector<int> faces) {
        const SpecialAttacks::Raid r{add<Bomber>(UnitTypes::bomber, Powers::soviet, 1), faces};
        SpecialAttacks::commit(r, game());
        SpecialAttack::begin(SpecialAttack::raid(r));
        return *unitActionDlog::existing();
    }
    // The Soviets get rockets before the attack is committed. The gun in zone 5 fires on zone 1
    // with one face.
    unitActionDlog& rocket(int face) {
        power(Powers::soviet)->advances.append(Weaps::rockets);
        const SpecialAttacks::RocketAttack r{add<AntiAircraft>(UnitTypes::antiAircraft, Powers::soviet, 5), zone(1),
                                             {face}};
        SpecialAttacks::commit(r, game());
        SpecialAttack::begin(SpecialAttack::rocket(r));
        return *unitActionDlog::existing();
    }
    // A Soviet fighter from Karelia over a German gun in Poland.
    std::shared_ptr<Fighter> flyOverGun(int face) {
        add<AntiAircraft>(UnitTypes::antiAircraft, Powers::germany, 11);
        auto fighter = add<Fighter>(UnitTypes::fighter, Powers::soviet, 5);
        fighter->potShotResult = {face};
        fighter->path = {zone(5), zone(11)};
        fighter->startMove(zone(11)->basePoint[0], nullptr);
        for (int guard = 0; guard < 10000 && !unitActionDlog::existing() && fighter->animationManager; ++guard)
            fighter->animationManager->Event_Action();
        return fighter;
    }
    // Ends the dice roll as its timer would.
    static void finishRoll(unitActionDlog& d) {
        // Fires the roll timer at most 100 times, for as long as the dice are still rolling.
        for (int guard = 0; guard < 100 && d.rollArea->isRolling(); ++guard) d.rollArea->rollTimer()->Event_Action();
    }
    // Drives the dialog by its own events up to the OK button, or to its
    // closing: pause, roll, and (anti-aircraft fire) the last pause.
    static void runUntilAnswerOrClose(QPointer<unitActionDlog> d) {
        // Each pass either finishes a roll or fires the pause timer. The loop stops once OK shows,
        // once the QPointer turns null, or after 10 passes.
        for (int guard = 0; guard < 10 && d && !d->okButton->isVisibleTo(d); ++guard) {
            if (d->rollArea->isRolling())
                finishRoll(*d);
            else
                d->pauseTimer_Action();
        }
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    Windows windows;
    ScriptedGame* scripted = nullptr;
};

// The defaulted == lets one EXPECT_EQ compare every field of the layout at once.
struct Layout {
    int height, headerHeight, fieldTop, fieldHeight, resultTop, rollTop, okTop;
    bool bold;
    Qt::Alignment alignment;
    bool operator==(const Layout&) const = default;
};

// The field and result label sit inside the header, so the header's top is added to put them in
// the dialog's coordinates.
Layout layoutOf(unitActionDlog& d) {
    // Labels stand in the header; their places are given in the dialog's.
    const int headerTop = d.headerCanvas->y();
    return {d.height(),
            d.headerCanvas->height(),
            d.field->y() + headerTop,
            d.field->height(),
            d.resultField->y() + headerTop,
            d.rollArea->y(),
            d.okButton->y(),
            d.field->font().bold(),
            d.field->alignment() & Qt::AlignHorizontal_Mask};
}

// The rocket dialog is 19 taller all through: height 259 against 240, and the roll tray and OK 19
// lower. Anti-aircraft fire uses a plain, left-aligned headline of two lines (38 high), while
// raids and rockets use one bold, centred line. After each case the attack is abandoned, deletes
// are carried out and the rocket state is cleared for the next case.
TEST_F(Dialog, EachKindLaysOutItsHeadline) {
    struct Case {
        const char* what;
        std::function<unitActionDlog&()> open;
        Layout layout;
    };
    const Case cases[] = {
        {"anti-aircraft fire", [&]() -> unitActionDlog& { flyOverGun(sixPips); return *unitActionDlog::existing(); },
         {240, 50, 31, 38, 54, 85, 195, false, Qt::AlignLeft}},
        {"a raid", [&]() -> unitActionDlog& { return raid({fourPips}); }, {240, 50, 30, 19, 54, 85, 195, true, Qt::AlignHCenter}},
        {"a rocket", [&]() -> unitActionDlog& { return rocket(fourPips); },
         {259, 69, 30, 38, 73, 104, 214, true, Qt::AlignHCenter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unitActionDlog& d = c.open();
        EXPECT_EQ(layoutOf(d), c.layout);
        EXPECT_EQ(d.width(), 400);
        EXPECT_EQ(d.field->font().pixelSize(), 14);
        EXPECT_EQ(d.resultField->font().pixelSize(), 12);
        EXPECT_TRUE(d.resultField->text().isEmpty());
        EXPECT_FALSE(d.okButton->isVisibleTo(&d));
        EXPECT_TRUE(d.rollArea->dontShowDiceImmediately) << "the tray is bare until the roll";
        EXPECT_TRUE(d.pauseTimer->isActive());
        EXPECT_TRUE(d.pauseTimer->isSingleShot());
        EXPECT_EQ(d.pauseTimer->interval(), 2000);
        EXPECT_TRUE(d.isModal());
        SpecialAttack::abandonAll();
        flushDeletes();
        power(Powers::soviet)->advances.clear();
        power(Powers::soviet)->launchedRocketAttack = false;
    }
}

// The pause timer starts the roll and opens the blocker. Germany's 3 stay untouched until the roll
// ends, then all 3 are taken. Once the deletes are carried out the blocker is gone, so OK can take
// input. Escape is ignored, Return ends the attack, and the dialog is deleted.
TEST_F(Dialog, ARaidRollsShowsWhatItCostAndClosesOnReturn) {
    power(Powers::germany)->cashOnHand = 3;
    QPointer<unitActionDlog> d = &raid({fourPips});
    EXPECT_EQ(d->field->text(), QStringLiteral("Strategic bombing raid in Germany:"));
    d->pauseTimer_Action();
    EXPECT_TRUE(d->rollArea->isRolling());
    EXPECT_FALSE(d->rollArea->dontShowDiceImmediately);
    EXPECT_TRUE(cheapTrickWindow::isOpen());
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 3);
    finishRoll(*d);
    EXPECT_EQ(d->resultField->text(), QStringLiteral("Germany, having only 3 I.P.C.s, surrenders them all!"));
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 0);
    EXPECT_TRUE(d->okButton->isVisibleTo(d));
    flushDeletes();
    EXPECT_FALSE(cheapTrickWindow::isOpen()) << "input comes back for the OK";

    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible()) << "Escape does nothing";
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(unitActionDlog::existing(), nullptr);
    EXPECT_EQ(SpecialAttack::running(), nullptr);
    flushDeletes();
    EXPECT_TRUE(d.isNull()) << "each attack has a dialog of its own";
}

// Before the roll, Return and other keys leave the dialog open and the attack still at setUp.
TEST_F(Dialog, ReturnDoesNothingUntilTheOutcomeIsIn) {
    QPointer<unitActionDlog> d = &rocket(fourPips);
    QTest::keyClick(d, Qt::Key_Return);
    QTest::keyClick(d, Qt::Key_A);
    EXPECT_EQ(unitActionDlog::existing(), d.data());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->attack()->actionStatus, SpecialAttackStage::setUp);
}

// The test runs twice, once as the mover's copy and once as a watching copy. A hit removes the
// fighter, the move stays under way and the blocker stays open. The mover's copy waits for OK,
// while the watcher sees no OK and its pause timer closes the dialog. The German gun in zone 11 is
// then removed so the next pass places a new one.
TEST_F(Dialog, APlaneShotDownWaitsForOKWhereItsMoveWasMade) {
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "the mover's copy" : "a watching copy");
        scripted->local = local;
        const auto fighter = flyOverGun(onePip);
        QPointer<unitActionDlog> d = unitActionDlog::existing();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->field->text(),
                  QStringLiteral("The anti-aircraft gun in Poland fires on a Russian plane as it flies over the "
                                 "territory..."));
        d->pauseTimer_Action();
        finishRoll(*d);
        EXPECT_TRUE(cheapTrickWindow::isOpen()) << "the move keeps input blocked";
        EXPECT_TRUE(d->field->text().endsWith(QStringLiteral("...and hits!")));
        EXPECT_FALSE(game().allUnits.contains(fighter));
        EXPECT_TRUE(Unit::moveUnderWay()) << "the move waits for the dialog";
        if (local) {
            ASSERT_TRUE(d->okButton->isVisibleTo(d));
            d->okButton->press();
        } else {
            EXPECT_FALSE(d->okButton->isVisibleTo(d));
            EXPECT_TRUE(d->pauseTimer->isActive());
            d->pauseTimer_Action();
        }
        EXPECT_EQ(unitActionDlog::existing(), nullptr);
        EXPECT_FALSE(Unit::moveUnderWay()) << "the move has ended";
        flushDeletes();
        EXPECT_TRUE(d.isNull()) << "the dialog has gone from the screen";
        game().allUnits.removeAll(zone(11)->AAGun);
        zone(11)->AAGun.reset();
    }
}

// On a miss the dialog closes after its last pause without any OK, and the fighter finishes its
// flight into zone 11.
TEST_F(Dialog, AMissClosesByItselfAfterThePauseAndThePlaneFliesOn) {
    const auto fighter = flyOverGun(sixPips);
    QPointer<unitActionDlog> d = unitActionDlog::existing();
    ASSERT_TRUE(d);
    runUntilAnswerOrClose(d);
    EXPECT_FALSE(d && d->isVisible());
    flushDeletes();
    EXPECT_TRUE(d.isNull());
    for (int guard = 0; guard < 10000 && fighter->animationManager; ++guard) fighter->animationManager->Event_Action();
    EXPECT_EQ(fighter->zone.lock(), zone(11));
}

// Ending the game deletes the open dialog and leaves none current.
TEST_F(Dialog, AGameThatEndsTakesItsDialogAway) {
    QPointer<unitActionDlog> d = &raid({fourPips});
    game().terminate(false);
    flushDeletes();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(unitActionDlog::existing(), nullptr);
}

// Closing the dialog before any roll ends the attack, yet the fighter still reaches zone 11 and
// the move finishes.
TEST_F(Dialog, ClosedEarlyItStillLetsThePlaneFlyOn) {
    const auto fighter = flyOverGun(sixPips);
    QPointer<unitActionDlog> d = unitActionDlog::existing();
    ASSERT_TRUE(d);
    d->close();
    EXPECT_EQ(SpecialAttack::running(), nullptr);
    flushDeletes();
    EXPECT_TRUE(d.isNull());
    for (int guard = 0; guard < 10000 && fighter->animationManager; ++guard) fighter->animationManager->Event_Action();
    EXPECT_EQ(fighter->zone.lock(), zone(11));
    EXPECT_FALSE(Unit::moveUnderWay());
}

// The rocket committed while the raid's dialog is open waits for it. Once OK closes the raid, the
// rocket's own dialog opens. Germany's 20 less the raid's 6 leaves 14.
TEST_F(Dialog, ASecondAttackOpensItsDialogOnceTheFirstHasClosed) {
    power(Powers::germany)->cashOnHand = 20;
    QPointer<unitActionDlog> first = &raid({sixPips});
    rocket(sixPips);
    EXPECT_EQ(unitActionDlog::existing(), first.data()) << "the rocket waits";
    runUntilAnswerOrClose(first);
    first->okButton->press();
    unitActionDlog* second = unitActionDlog::existing();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->purpose, SpecialAttackKind::rocketAttack);
    EXPECT_EQ(power(Powers::germany)->cashOnHand, 14);
}

// On the 400 by 240 raid dialog a press is accepted up to 14 pixels in from each edge, so x 14 and
// 386 take it while 15 and 385 do not, and y 14 and 226 likewise. A press at (5, 100) followed by
// a move to (25, 90) shifts the dialog by (20, -10).
TEST_F(Dialog, OnlyTheBorderBandDragsIt) {
    unitActionDlog& d = raid({fourPips});
    const std::pair<QPoint, bool> clicks[] = {
        {{14, 120}, true}, {{15, 120}, false}, {{386, 120}, true}, {{385, 120}, false},
        {{200, 14}, true}, {{200, 15}, false}, {{200, 226}, true}, {{200, 225}, false},
    };
    for (auto [at, drags] : clicks) {
        QMouseEvent press(QEvent::MouseButtonPress, at, d.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &press);
        EXPECT_EQ(press.isAccepted(), drags) << at.x() << "," << at.y();
    }
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(5, 100));
    const QPoint before = d.pos();
    QMouseEvent drag(QEvent::MouseMove, QPoint(25, 90), d.mapToGlobal(QPoint(25, 90)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &drag);
    EXPECT_EQ(d.pos(), before + QPoint(20, -10));
}

// Dragged far up and left, the dialog stops with its top on the screen's top edge and at least
// keepOnScreen pixels of its right side on the screen.
TEST_F(Dialog, ADragStopsWhereTheBandIsStillInReach) {
    // A modal dialog dragged off the screen could never be answered.
    unitActionDlog& d = raid({fourPips});
    QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    const QPoint far(-5000, -5000);
    QMouseEvent drag(QEvent::MouseMove, far, d.mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&d, &drag);
    const QRect screen = d.screen()->geometry();
    EXPECT_EQ(d.y(), screen.top()) << "the top edge stays on the screen";
    EXPECT_GE(d.x() + d.width(), screen.left() + FrontEndKit::keepOnScreen);
}

// Alpha is masked off in each check. The header shows brown at its corner with a 0x323232 shadow
// along its bottom row and right column, and the bare tray is white. Points outside the header and
// tray match the battle window's background drawn on its own.
TEST_F(Dialog, ItsFaceIsTheBattleWindowsWithABrownHeader) {
    unitActionDlog& d = raid({fourPips});
    QImage face(d.size(), QImage::Format_ARGB32);
    d.render(&face);
    const QPoint header = d.headerCanvas->pos();
    EXPECT_EQ(face.pixel(header + QPoint(2, 2)) & 0xFFFFFF, 0x6E3700u);
    EXPECT_EQ(face.pixel(header + QPoint(100, d.headerCanvas->height() - 1)) & 0xFFFFFF, 0x323232u);
    EXPECT_EQ(face.pixel(header + QPoint(d.headerCanvas->width() - 1, 10)) & 0xFFFFFF, 0x323232u);
    EXPECT_EQ(face.pixel(d.rollArea->pos() + QPoint(100, 50)) & 0xFFFFFF, 0xFFFFFFu) << "the tray, bare";
    QImage battleFace(d.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter g(&battleFace);
    BrimholtGlobals::drawCombatWindowBackground(g);
    g.end();
    EXPECT_EQ(face.pixel(5, 5), battleFace.pixel(5, 5));
    EXPECT_EQ(face.pixel(390, 230), battleFace.pixel(390, 230));
}

TEST(SpecialAttackPlacement, BesideTheSpotAndNeverAboveTheTop) {
    using namespace SpecialAttackPlacement;
    const QSize dialog(400, 240), rocketDialog(400, 259);
    struct Case {
        const char* what;
        Spot spot;
        QSize size;
        QPoint origin;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"left of the spot", {{600, 300}, false}, dialog, {10, 40}, {180, 220}},
        {"sent right", {{600, 300}, true}, dialog, {10, 40}, {640, 220}},
        {"too far left: right instead", {{300, 300}, false}, dialog, {0, 0}, {330, 180}},
        {"just on the screen", {{430, 300}, false}, dialog, {0, 0}, {0, 180}},
        {"near the top", {{600, 100}, false}, dialog, {0, 0}, {170, 10}},
        {"a half pixel of an odd height", {{600, 300}, false}, rocketDialog, {0, 0}, {170, 170}},
        {"off the right edge, left there", {{5000, 300}, true}, dialog, {0, 0}, {5030, 180}},
    };
    for (const Case& c : cases) EXPECT_EQ(topLeft(c.spot, c.size, c.origin), c.topLeft) << c.what;
}

// The point takes the further-left x of the two, 650, and the middle of their heights, 230. For
// (400, 200) and (460, 100) the left place is 400 - 30 - 400 = -30, so it goes right beside x 460
// at height 150. With the canvas offset by 30 the left place is 0, so the left side is kept at x
// 400.
TEST(SpecialAttackPlacement, ARaidStandsBesideTheFurtherLeftOfBomberAndComplex) {
    using namespace SpecialAttackPlacement;
    Spot s = raidSpot({700, 200}, {650, 260}, 400, 0);
    EXPECT_EQ(s.point, QPointF(650, 230));
    EXPECT_FALSE(s.right);
    s = raidSpot({400, 200}, {460, 100}, 400, 0);
    EXPECT_EQ(s.point, QPointF(460, 150)) << "no room on the left: beside the further right";
    EXPECT_TRUE(s.right);
    s = raidSpot({400, 200}, {460, 100}, 400, 30);
    EXPECT_EQ(s.point.x(), 400) << "the canvas's own offset on the screen counts";
    EXPECT_FALSE(s.right);
}

} // namespace
