// The research window, the advance badges and the advances overview on the
// shipped world: the controls' states as research goes on, the dice in their
// tray, the keys, and what each window shows.
#include "research/advanceMarker.h"
#include "research/advancesWindow.h"
#include "research/weapDevWindow.h"

#include "app/App.h"
#include "app/AppPreferences.h"
#include "app/WindowList.h"
#include "app/WindowUi.h"
#include "app/cheapTrickWindow.h"
#include "battlewindows/DieRollTimer.h"
#include "battlewindows/RollSurface.h"
#include "battle/Die.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/Research.h"
#include "mapwindow/mapWindow.h"
#include "support/ShippedWorldWindows.h"
#include "widgets/CustomButton.h"
#include "widgets/PlusOrMinusBox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StateStoringScroller.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/WindowCloseBox.h"
#include "world/CountryObj.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Keeps alert and event messages instead of showing them, so no dialog stops the test; the other
// arguments are ignored.
struct QuietWindows : WindowUi {
    // Messages in the order they arrived.
    QStringList alerts;
    void gameAlertNotify(const QString& message, const QString&, int) override { alerts << message; }
    void eventManagerNotify(const QString& message, const QString&, int) override { alerts << message; }
};

using ShippedWorld::deleteClosedWindows;

// The face that shows these pips.
int faceOf(int pips) { return 4 * (pips - 1); }

// Each test starts a new one-machine game on the shipped world and acts as the power whose turn it
// is.
class ResearchWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ShippedWorld::load(); }
    // startNewGame must succeed before the map window's delay action is run directly, since the
    // tests run no event loop.
    void SetUp() override {
        BrimholtGlobals::registerUi(&ui);
        BrimholtGlobals::mapSize = 1;
        ASSERT_TRUE(BrimholtGlobals::startNewGame(std::make_shared<GameInstance>(false)));
        mapWindow::existing()->delayTimer_Action();
    }
    // The hook is cleared first, and any research or overview window left open is closed, before
    // the game ends.
    void TearDown() override {
        weapDevWindow::modalHook = nullptr;
        if (weapDevWindow* w = weapDevWindow::existing()) w->close();
        if (advancesWindow* w = advancesWindow::existing()) w->close();
        ShippedWorld::endGame();
        BrimholtGlobals::registerUi(nullptr);
    }
    // The power whose turn it is, the one the research window works for.
    static CountryObj& power() { return *BrimholtGlobals::turnTaker; }
    static GameInstance& game() { return *BrimholtGlobals::game; }
    // Opens the research window as the main window's button does and acts in
    // it while it is shown.
    static void research(const std::function<void(weapDevWindow&)>& act) {
        weapDevWindow::modalHook = [&](weapDevWindow& w) { act(w); };
        weapDevWindow::openResearch();
        weapDevWindow::modalHook = nullptr;
        deleteClosedWindows();
    }
    // Rolls the window's dice to these pips (as many as the roll has) and
    // lets the tray tumble them to the end.
    static void roll(weapDevWindow& w, const QVector<int>& pips) {
        w.rollButton_Action();
        // A failure here returns from roll only; the caller goes on.
        ASSERT_TRUE(w.rollArea->isRolling());
        // faceOf turns pips into a face index: 1 pip gives face 0, 5 gives 16, 6 gives 20.
        for (qsizetype i = 0; i < pips.size() && i < w.dice.size(); ++i) w.dice[i]->setResult(faceOf(pips[i]));
        for (int tick = 0; tick < DieRollTimer::ticksPerRoll; ++tick) w.rollArea->rollTimer()->Event_Action();
    }
    // The five controls the tests check, compared member by member by the defaulted ==.
    struct Controls {
        bool plus, minus, roll, ok, close;
        bool operator==(const Controls&) const = default;
    };
    // The plus and minus boxes count only when enabled and shown; the close box counts when shown;
    // Roll and OK count when enabled.
    static Controls controls(const weapDevWindow& w) {
        return {w.plusBox->isEnabled() && !w.plusBox->isHidden(), w.minusBox->isEnabled() && !w.minusBox->isHidden(),
                w.rollButton->isEnabled(), w.okButton->isEnabled(), !w.dismissBox->isHidden()};
    }

    KitHooks kit;
    QuietWindows ui;
    ShippedWorld::UserFolder dataFolder;
};

} // namespace

// Dice cost 5 each here, so 12 cash can buy one and 3 cannot; held dice enable minus and Roll, and
// waiting breakthroughs leave only Roll, with no close box.
TEST_F(ResearchWindows, EachOpeningFitsTheControlsToThePower) {
    struct Case {
        const char* what;
        int cash, dice, unselecteds;
        bool researched;
        bool plus, minus, roll, close;
        QString message;
    } const cases[] = {
        {"no dice, cash", 12, 0, 0, false, true, false, false, true, Research::openingText()},
        {"no dice, no cash", 3, 0, 0, false, false, false, false, true, Research::openingText()},
        {"dice held, no cash", 3, 2, 0, false, false, true, true, true, Research::openingText()},
        {"breakthroughs waiting", 30, 0, 2, true, false, false, true, false,
         QStringLiteral("You have achieved 2\ntechnological breakthroughs!")},
    };
    for (const Case& c : cases) {
        power().cashOnHand = c.cash;
        power().devDice = c.dice;
        power().unselecteds = c.unselecteds;
        power().researchedWeapons = c.researched;
        bool opened = false;
        research([&](weapDevWindow& w) {
            opened = true;
            EXPECT_EQ(controls(w), (Controls{c.plus, c.minus, c.roll, false, c.close})) << c.what;
            EXPECT_EQ(w.message, c.message) << c.what;
            // Escape and Return obey the same states; other keys go nowhere.
            EXPECT_TRUE(sendKey(&w, Qt::Key_Return));
            EXPECT_TRUE(sendKey(&w, Qt::Key_X, QStringLiteral("x")));
            EXPECT_TRUE(w.isVisible()) << c.what;
            EXPECT_TRUE(sendKey(&w, Qt::Key_Escape));
            // Escape closes only when the close box is shown.
            EXPECT_EQ(w.isVisible(), !c.close) << c.what << ": Escape presses a visible close box";
        });
        EXPECT_TRUE(opened);
        // The window is deleted after each opening, so the next case builds it afresh.
        EXPECT_EQ(weapDevWindow::existing(), nullptr) << c.what << ": every opening builds a fresh window";
        // Closing before any roll gives the held dice back, so devDice drops to 0; with research
        // done, the count is left as it was.
        EXPECT_EQ(power().devDice, c.researched ? c.dice : 0) << c.what << ": the close box returns the dice";
    }
}

// A close from the window manager acts like the close box: allowed before a roll, refused while
// breakthroughs wait.
TEST_F(ResearchWindows, AClosingFromTheDesktopIsTheCloseBoxOrNothing) {
    struct Case {
        const char* what;
        bool researched;
        bool closes;
    } const cases[] = {
        {"dice held, no roll yet", false, true},
        {"breakthroughs waiting", true, false},
    };
    for (const Case& c : cases) {
        power().cashOnHand = 30;
        power().devDice = 2;
        power().unselecteds = c.researched ? 1 : 0;
        power().researchedWeapons = c.researched;
        bool closed = false;
        research([&](weapDevWindow& w) {
            closeFromDesktop(&w);
            closed = w.isHidden();
            // The test hides the window itself when the close was refused, so that openResearch
            // can return.
            if (!closed) w.hide();
        });
        EXPECT_EQ(closed, c.closes) << c.what;
        EXPECT_EQ(power().devDice, c.closes ? 0 : 2) << c.what << ": as the close box, the dice come back";
    }
}

// Two dice at 5 each take 12 down to 2, too little for a third, so plus turns off; minus refunds
// 5, giving 7, and the close box refunds the rest.
TEST_F(ResearchWindows, BuyingAndReturningDiceAsThePlayerClicks) {
    power().cashOnHand = 12;
    research([&](weapDevWindow& w) {
        w.plusBox->press();
        w.plusBox->press();
        EXPECT_EQ(power().cashOnHand, 2);
        EXPECT_EQ(controls(w), (Controls{false, true, true, false, true}));
        // A white pixel in the dice canvas shows dice that are held and not yet rolled.
        EXPECT_EQ(pixelAt(picture(w.diceCanv), 3, 3), 0xFFFFFFu);
        w.minusBox->press();
        EXPECT_EQ(power().cashOnHand, 7);
        EXPECT_EQ(controls(w), (Controls{true, true, true, false, true}));
        w.minusBox->press();
        EXPECT_EQ(controls(w), (Controls{true, false, false, false, true}));
        w.plusBox->press();
        w.plusBox->press();
        w.dismissBox->press();
    });
    EXPECT_EQ(power().cashOnHand, 12) << "the close box refunds every die";
    EXPECT_EQ(power().devDice, 0);
}

// With no six among the dice, the research ends: 15 minus two dice leaves 5, the dice turn grey,
// and only OK and the close box remain.
TEST_F(ResearchWindows, AResearchRollWithoutASixEndsTheResearch) {
    power().cashOnHand = 15;
    research([&](weapDevWindow& w) {
        w.plusBox->press();
        w.plusBox->press();
        // While dice are held the turn cannot move on from Purchase Units; settling the research
        // frees it.
        EXPECT_FALSE(mapWindow::existing()->phaseButton[1]->isEnabled()) << "dice held keep Purchase Units";
        roll(w, {1, 5});
        EXPECT_TRUE(mapWindow::existing()->phaseButton[1]->isEnabled()) << "research settled";
        EXPECT_EQ(w.message, QStringLiteral("Sorry, no technological\nbreakthroughs this time!"));
        EXPECT_EQ(controls(w), (Controls{false, false, false, true, true}));
        EXPECT_EQ(pixelAt(picture(w.diceCanv), 3, 3), 0xB4B4B4u) << "the dice are spent";
        EXPECT_FALSE(cheapTrickWindow::isOpen() && cheapTrickWindow::instance()->isVisible());
        EXPECT_TRUE(sendKey(&w, Qt::Key_Return));
    });
    EXPECT_TRUE(power().researchedWeapons);
    EXPECT_EQ(power().cashOnHand, 5);
    // mayOpen is false once the power has researched this turn.
    EXPECT_FALSE(Research::mayOpen(game(), power())) << "one research roll a turn";
}

// Two sixes give two breakthroughs; until they are chosen only Roll Dice works, and Escape and
// Return are ignored.
TEST_F(ResearchWindows, BreakthroughsAreChosenBeforeTheWindowCanBeLeft) {
    power().cashOnHand = 10;
    power().advances = {1, 2, 3};
    research([&](weapDevWindow& w) {
        w.plusBox->press();
        w.plusBox->press();
        roll(w, {6, 6});
        EXPECT_EQ(w.message, QStringLiteral("You have achieved 2\ntechnological breakthroughs!"));
        EXPECT_EQ(w.subMessage, QStringLiteral("(Roll again to determine which ones.)"));
        EXPECT_EQ(controls(w), (Controls{false, false, true, false, false}));
        EXPECT_TRUE(sendKey(&w, Qt::Key_Escape));
        EXPECT_TRUE(sendKey(&w, Qt::Key_Return));
        EXPECT_TRUE(w.isVisible()) << "only Roll Dice works";
        // The badges of advances the power lacks are white until gained.
        const QImage before = picture(w.techOption[3]);
        EXPECT_EQ(pixelAt(before, 200, 35), 0xFFFFFFu);
        w.rollButton_Action();
        ASSERT_EQ(w.dice.size(), 2);
        // The dice values are read right after the roll starts, before the ticks; these are the
        // advances that the ticks then grant.
        const QVector<int> named{w.dice[0]->value, w.dice[1]->value};
        for (int tick = 0; tick < DieRollTimer::ticksPerRoll; ++tick) w.rollArea->rollTimer()->Event_Action();
        EXPECT_NE(named[0], named[1]);
        // Advances 1 to 3 are held, so the named ones are distinct and above 3.
        for (int a : named) EXPECT_GT(a, 3) << "a held advance is never named";
        EXPECT_EQ(power().advances, (QVector<int>{1, 2, 3}) + named) << "in die order";
        EXPECT_EQ(w.message, Research::advancesGainedText(named));
        EXPECT_EQ(controls(w), (Controls{false, false, false, true, true}));
        // Each badge's fill is the power's map colour when the advance is held, and white
        // otherwise.
        for (int a = 1; a <= 6; ++a) {
            const QRgb fill = pixelAt(picture(w.techOption[a - 1]), 221, 35);
            EXPECT_EQ(fill, power().advances.contains(a) ? power().mapColor : 0xFFFFFFu) << a;
        }
    });
    EXPECT_EQ(power().unselecteds, 0);
}

// Three sixes with only advances 4 and 6 missing grant both at once, in number order, with no
// choosing roll; three dice take the 15 cash to 0.
TEST_F(ResearchWindows, SixesForEveryMissingAdvanceGrantThemAll) {
    power().cashOnHand = 15;
    power().advances = {1, 2, 3, 5};
    research([&](weapDevWindow& w) {
        for (int i = 0; i < 3; ++i) w.plusBox->press();
        roll(w, {6, 6, 6});
        EXPECT_EQ(w.message,
                  QStringLiteral("     Your researchers have developed Long Range Aircraft and Heavy Bombers!"));
        EXPECT_EQ(controls(w), (Controls{false, false, false, true, true}));
        // The paragraph's size stays within smallestParagraphSize and 13.
        EXPECT_LE(w.paragraphSize(), 13);
        EXPECT_GE(w.paragraphSize(), weapDevWindow::smallestParagraphSize);
    });
    EXPECT_EQ(power().advances, (QVector<int>{1, 2, 3, 5, 4, 6}));
}

// Thirteen dice overflow the tray: dice sit 13 pixels apart, die 0 at 10 and die 12 at 166, and
// scrolling the full 52 moves each die up 52, so 166 becomes 114 and 10 becomes -42.
TEST_F(ResearchWindows, ALongRollScrollsItsDice) {
    power().cashOnHand = 100;
    research([&](weapDevWindow& w) {
        for (int i = 0; i < 13; ++i) w.plusBox->press();
        w.rollButton_Action();
        EXPECT_TRUE(w.scroller->isEnabled());
        EXPECT_EQ(w.scroller->maximum(), 52);
        EXPECT_EQ(w.dice[12]->p, QPointF(10, 166));
        w.scroller->setValue(52);
        EXPECT_EQ(w.dice[12]->p, QPointF(10, 114));
        EXPECT_EQ(w.dice[0]->p, QPointF(10, -42));
        // The roll is run to its end before the window closes.
        for (int tick = 0; tick < DieRollTimer::ticksPerRoll; ++tick) w.rollArea->rollTimer()->Event_Action();
    });
}

// The opening message is 130 characters; a 1,005-character one cannot shrink the text below
// smallestParagraphSize, so that floor is what paragraphSize returns.
TEST_F(ResearchWindows, TheParagraphShrinksNoFurtherThanAReadableSize) {
    research([&](weapDevWindow& w) {
        EXPECT_EQ(w.message.size(), 130);
        const int opening = w.paragraphSize();
        EXPECT_GE(opening, weapDevWindow::smallestParagraphSize);
        w.message = QStringLiteral("     ") + QString(QStringLiteral("word ")).repeated(200);
        EXPECT_EQ(w.paragraphSize(), weapDevWindow::smallestParagraphSize);
        w.dismissBox->press();
    });
}

// For each list of gains, the drawn message may have only the panel colour in a band of
// paragraphMargin - 2 pixels at the left and right; the last two rows and columns are skipped for
// the shadow.
TEST_F(ResearchWindows, TheResultIsWrappedInsideThePanelsMargins) {
    research([&](weapDevWindow& w) {
        const QVector<QVector<int>> gains = {
            {Weaps::rockets}, {Weaps::rockets, Weaps::heavyBombers},
            {Weaps::jetPower, Weaps::rockets, Weaps::heavyBombers},
            {Weaps::longRangeAircraft, Weaps::industrialTechnology, Weaps::superSubmarines}};
        for (const auto& gained : gains) {
            w.message = Research::advancesGainedText(gained);
            const QImage drawn = picture(w.msgCanvas);
            const int edge = weapDevWindow::paragraphMargin - 2;
            // Only the panel's colour in the margins, the shadow apart.
            for (int y = 0; y < drawn.height() - 2; ++y)
                for (int x = 0; x < drawn.width() - 2; x = x == edge - 1 ? drawn.width() - edge : x + 1)
                    ASSERT_EQ(pixelAt(drawn, x, y), 0x6E3700u) << w.message.toStdString() << " at " << x << "," << y;
        }
        w.dismissBox->press();
    });
}

// One held research die keeps phase buttons 1 to 5 disabled; with none, Purchase Units is enabled
// again.
TEST_F(ResearchWindows, UnsettledResearchKeepsTheTurnInPurchaseUnits) {
    mapWindow& map = *mapWindow::existing();
    power().devDice = 1;
    map.updateButtonStatuses();
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(map.phaseButton[i]->isEnabled()) << i;
    power().devDice = 0;
    map.updateButtonStatuses();
    EXPECT_TRUE(map.phaseButton[1]->isEnabled());
}

// The circle's diameter is odd for every height from 10 to 99; heights 70 and 35 give 41 and 21,
// offset 14 and 6 from the edge.
TEST(AdvanceBadge, TheCircleIsOddAndSitsBesideTheEdge) {
    EXPECT_EQ(advanceMarker::circleDiameter(70), 41);
    EXPECT_EQ(advanceMarker::circleOffset(70), 14);
    EXPECT_EQ(advanceMarker::circleDiameter(35), 21);
    EXPECT_EQ(advanceMarker::circleOffset(35), 6);
    for (int h = 10; h < 100; ++h) EXPECT_EQ(advanceMarker::circleDiameter(h) % 2, 1) << h;
}

// Germany's two advances and the USA's six give 8 badges, placed row by row in each power's order
// of gaining.
TEST_F(ResearchWindows, TheOverviewShowsEachPowersAdvancesInTheOrderGained) {
    BrimholtGlobals::country(Powers::germany)->advances = {Weaps::rockets, Weaps::jetPower};
    BrimholtGlobals::country(Powers::usa)->advances = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(mapWindow::existing()->menuAction(QStringLiteral("ViewWeaponsAdvances"), 0));
    advancesWindow* panel = advancesWindow::existing();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->marker.size(), 8);
    // Germany's row: Rockets on top, Jet Power under it.
    EXPECT_EQ(panel->marker[0]->ID, Weaps::rockets);
    // Badges in a column are 45 pixels apart, 175 + 10 and then 175 + 55.
    EXPECT_EQ(panel->marker[0]->pos(), QPoint(25 + 76, 175 + 10));
    EXPECT_EQ(panel->marker[1]->pos(), QPoint(25 + 76, 175 + 55));
    // Both labels are centred on y 17: the one-line label is 12 high at 11, the two-line one 24
    // high at 5.
    EXPECT_EQ(panel->advanceLabel[0]->geometry(), QRect(10, 11, 90, 12)) << "Rockets' label is half high";
    EXPECT_EQ(panel->advanceLabel[1]->geometry(), QRect(10, 5, 90, 24));
    EXPECT_EQ(panel->advanceLabel[1]->text(), QStringLiteral("JET\nPOWER"));
    // The last badge of a full row ends 10 pixels inside it.
    EXPECT_EQ(panel->marker[7]->geometry().right() + 1, 456 + 411);
    EXPECT_TRUE(panel->marker[7]->smallVersion);

    // Gained while open: not shown until the window is built again.
    BrimholtGlobals::country(Powers::soviet)->advances = {Weaps::heavyBombers};
    // Choosing the menu entry again returns the open window unchanged, still with 8 badges.
    mapWindow::existing()->menuAction(QStringLiteral("ViewWeaponsAdvances"), 0);
    EXPECT_EQ(advancesWindow::existing(), panel);
    EXPECT_EQ(panel->marker.size(), 8);

    const int left = mapWindow::existing()->view.viewport.mLeft;
    // Arrow keys typed into the overview reach the map and scroll it.
    EXPECT_TRUE(sendKey(panel, Qt::Key_Right));
    EXPECT_NE(mapWindow::existing()->view.viewport.mLeft, left) << "the arrow scrolled the map";
    EXPECT_TRUE(sendKey(panel, Qt::Key_Escape));
    deleteClosedWindows();
    EXPECT_EQ(advancesWindow::existing(), nullptr);
    // instance() builds a new window, and it shows the Soviet badge too: 9 badges.
    EXPECT_EQ(advancesWindow::instance()->marker.size(), 9);
    // Ending the game closes the overview; the test deletes it and then checks.
    BrimholtGlobals::game->terminate(true);
    BrimholtGlobals::game.reset();
    deleteClosedWindows();
    EXPECT_EQ(advancesWindow::existing(), nullptr) << "ending the game closes it";
}

// A press in the middle of the face does not move the window; only a band at the edges drags, up
// to 16 and from 568 across, and from 534 down.
TEST_F(ResearchWindows, TheResearchWindowDragsOnlyByItsBand) {
    research([&](weapDevWindow& w) {
        const QPoint start = w.pos();
        pressAt(&w, {300, 300});
        dragTo(&w, {350, 350});
        releaseAt(&w, {350, 350});
        EXPECT_EQ(w.pos(), start) << "the middle of the face";
        const std::pair<QPoint, bool> presses[] = {{{16, 200}, true},  {{17, 200}, false}, {{568, 200}, true},
                                                   {{567, 200}, false}, {{200, 534}, true}, {{200, 533}, false}};
        for (auto [at, takes] : presses) {
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            EXPECT_EQ(w.dragging.press(&event), takes) << at.x() << "," << at.y();
            w.dragging.release();
        }
        w.dismissBox->press();
    });
}

// With BRIMHOLT_WIDGET_GALLERY set to a folder, the windows' pictures go there
// in each state, to be looked at.
TEST_F(ResearchWindows, TheWindowsDrawTheirFaces) {
    // Every picture must have 0xAAAAAA at (20, 95); it is saved as a PNG only when the variable
    // names a folder.
    const QString folder = qEnvironmentVariable("BRIMHOLT_WIDGET_GALLERY");
    const auto keep = [&](QWidget* w, const char* name) {
        const QImage drawn = picture(w);
        EXPECT_EQ(pixelAt(drawn, 20, 95), 0xAAAAAAu) << name;
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        drawn.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    power().cashOnHand = 40;
    power().advances = {Weaps::superSubmarines};
    research([&](weapDevWindow& w) {
        keep(&w, "weapDevWindow-opening");
        EXPECT_EQ(pixelAt(picture(w.msgCanvas), 2, 2), 0x6E3700u);
        for (int i = 0; i < 6; ++i) w.plusBox->press();
        w.rollButton_Action();
        keep(&w, "weapDevWindow-rolling");
        // Dice 0 and 1 show 6 and dice 2 to 5 show 2 to 5, so the roll gives exactly two
        // breakthroughs.
        for (int i = 0; i < 6; ++i) w.dice[i]->setResult(faceOf(i < 2 ? 6 : i));
        for (int tick = 0; tick < DieRollTimer::ticksPerRoll; ++tick) w.rollArea->rollTimer()->Event_Action();
        keep(&w, "weapDevWindow-breakthroughs");
        // An empty list leaves the choosing roll's dice as they fell.
        roll(w, {});
        keep(&w, "weapDevWindow-gained");
    });
    // Japan's advances are set before instance() builds the overview, so its picture includes
    // them.
    BrimholtGlobals::country(Powers::japan)->advances = {2, 1, 6};
    keep(advancesWindow::instance(), "advancesWindow");
}
