// The player's clicks on the phase buttons just after End Turn has passed
// the turn: the second click of a double click must not end the next
// power's turn as well. The window's clock is the test's, so no test waits.
// And a click on a button's lowest row is the button's, not the menu bar's.
#include "mapwindow/mapWindow.h"

#include "app/MenuBar1.h"
#include "core/GameMessages.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GameMessageApply.h"
#include "mapwindow/MapWindowCanvas.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/CustomButton.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class PhaseClicks : public ShippedWorld::GameOnTheMap {
protected:
    static mapWindow& window() { return *mapWindow::existing(); }
    static GameInstance& game() { return *BrimholtGlobals::game; }
    static int interval() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }
    // Turns played since the game began.
    static int turnsPassed() { return (game().turnCount - 1) * Powers::playable + game().whoseTurn; }
    // The window reads the time from `now`.
    void useTestClock() {
        window().turnChangeGuard.now = [this] { return now; };
    }
    // A click of the mouse on the button, as the player makes it.
    static void click(int phase) { QTest::mouseClick(window().phaseButton[phase], Qt::LeftButton, {}, QPoint(10, 10)); }
    qint64 now = 0;
};

// A networked game in which Britain and the United States are played on
// other copies and the Axis and the Soviet Union here; what it sends is
// written down.
struct BritainElsewhere : GameInstance {
    BritainElsewhere() : GameInstance(true) {}
    bool locallyControlled(int power) const override { return power != Powers::britain && power != Powers::usa; }
    bool makesAutoSaves() const override { return false; }
    bool sendToAllPlayers(int kind, const QByteArray& body) override {
        sent.append({kind, body});
        return true;
    }
    QList<std::pair<int, QByteArray>> sent;
};

} // namespace

TEST_F(PhaseClicks, ClicksWithinTheDoubleClickIntervalAfterEndTurnDoNothing) {
    useTestClock();
    const int ms = interval();
    ASSERT_GE(ms, 4);
    // Clicks after the one on End Turn, in milliseconds from it.
    struct Later {
        qint64 after;
        int phase;
    };
    struct Case {
        const char* name;
        std::vector<Later> then;
        int turnsEnded;
        int phaseAfter;
    };
    const Case cases[] = {
        {"a double click", {{ms - 1, Phases::endTurn}}, 1, Phases::purchaseUnits},
        {"a mouse that bounces", {{ms / 4, Phases::endTurn}, {ms / 2, Phases::endTurn}, {3 * ms / 4, Phases::endTurn}},
         1, Phases::purchaseUnits},
        {"another phase at once", {{ms - 1, Phases::combatMovement}}, 1, Phases::purchaseUnits},
        {"two clicks the interval apart", {{ms, Phases::endTurn}}, 2, Phases::purchaseUnits},
        {"another phase once the interval is over", {{ms, Phases::combatMovement}}, 1, Phases::combatMovement},
    };
    for (const Case& c : cases) {
        now += 10 * ms; // long after the last case
        const qint64 start = now;
        const int before = turnsPassed();
        click(Phases::endTurn);
        ASSERT_EQ(turnsPassed(), before + 1) << c.name;
        for (const Later& k : c.then) {
            now = start + k.after;
            click(k.phase);
        }
        EXPECT_EQ(turnsPassed() - before, c.turnsEnded) << c.name;
        EXPECT_EQ(game().turnPhase, c.phaseAfter) << c.name;
        EXPECT_TRUE(window().phaseButton[c.phaseAfter]->isCurrentButton) << c.name;
        EXPECT_EQ(window().phaseButton[Phases::endTurn]->status, CustomButton::idle) << c.name << ": drawn at rest";
    }
}

// Only the click that acted is sent; the press of another copy and the
// game's own press of Purchase Units act however soon they come.
TEST_F(PhaseClicks, ANetworkGameSendsOnlyTheClickThatActed) {
    ShippedWorld::endGame();
    auto net = std::make_shared<BritainElsewhere>();
    BrimholtGlobals::game = net;
    net->initialize();
    ASSERT_NE(mapWindow::existing(), nullptr);
    window().delayTimer_Action();
    useTestClock();
    const QByteArray endTurn = QByteArray::number(Phases::endTurn);
    net->sent.clear();

    click(Phases::endTurn);
    now += interval() - 1;
    click(Phases::endTurn);
    ASSERT_EQ(game().whoseTurn, Powers::germany) << "the double click ended the Soviet turn alone";
    EXPECT_EQ(net->sent, (QList<std::pair<int, QByteArray>>{{GM::phaseButton, endTurn}}));

    now += 1;
    click(Phases::endTurn);
    ASSERT_EQ(game().whoseTurn, Powers::britain);
    EXPECT_EQ(net->sent.size(), 2);
    // Britain's player ends the turn on its copy at once; the game presses
    // Purchase Units for Japan here, whose player may buy.
    GameMessageApply::apply(game(), nullptr, GM::phaseButton, endTurn);
    ASSERT_EQ(game().whoseTurn, Powers::japan);
    EXPECT_TRUE(window().phaseButton[Phases::purchaseUnits]->isCurrentButton);
    const auto& buy = window().buyButton;
    EXPECT_TRUE(std::any_of(buy.begin(), buy.end(), [](CustomButton* b) { return b->isEnabled(); }));
    EXPECT_EQ(net->sent.size(), 2) << "a press from another copy goes back to none";
}

TEST_F(PhaseClicks, EndTurnAtItsLowestRowEndsTheTurnAndTheBarAlongTheBottomCoversNoControl) {
    mapWindow& w = window();
    const QRect screen = w.screen()->geometry();
    ASSERT_EQ(w.geometry().bottom(), screen.bottom()) << "the window fills its screen down to the bottom edge";
    MenuBar1& menus = MenuBar1::instance();
    // Every control of the strip along the bottom, and each phase button.
    QList<QWidget*> controls;
    for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible() && c != w.mapCanvas && !qobject_cast<QMenuBar*>(c)) controls << c;
    for (CustomButton* b : std::as_const(w.phaseButton)) controls << b;
    ASSERT_GE(controls.size(), 8);
    const auto lowestRow = [](const QWidget* c) { return c->mapToGlobal(QPoint(c->width() / 2, c->height() - 1)); };
    for (const QWidget* c : std::as_const(controls)) {
        MenuBar1::followPointer(&w, lowestRow(c), false);
        EXPECT_EQ(menus.shownIn(), nullptr) << c->metaObject()->className() << " brought up the bar";
    }

    // A click there reaches End Turn, which ends the turn.
    useTestClock();
    CustomButton* endTurn = w.phaseButton[Phases::endTurn];
    ASSERT_TRUE(endTurn->isEnabled());
    const QPoint at = lowestRow(endTurn);
    MenuBar1::followPointer(&w, at, false);
    QWidget* reached = w.childAt(w.mapFromGlobal(at));
    ASSERT_EQ(reached, endTurn) << (reached ? reached->metaObject()->className() : "nothing");
    const int before = turnsPassed();
    QTest::mouseClick(reached, Qt::LeftButton, {}, reached->mapFromGlobal(at));
    EXPECT_EQ(turnsPassed(), before + 1);

    // Below the controls the band still brings the bar up, under none of them.
    MenuBar1::followPointer(&w, QPoint(at.x(), screen.bottom()), false);
    ASSERT_EQ(menus.shownIn(), &w);
    const QMenuBar* bar = menus.barIn(&w);
    EXPECT_EQ(bar->mapToGlobal(bar->rect().bottomLeft()).y(), screen.bottom());
    for (const QWidget* c : std::as_const(controls))
        EXPECT_FALSE(QRect(bar->mapToGlobal(QPoint()), bar->size()).intersects(QRect(c->mapToGlobal(QPoint()), c->size())))
            << c->metaObject()->className() << " under the bar";
    MenuBar1::setMenuBarVisible(&w, false);
    EXPECT_EQ(menus.shownIn(), nullptr);
}
