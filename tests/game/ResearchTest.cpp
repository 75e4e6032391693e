// Weapons research: buying and returning dice, the two rolls, what each
// advance does to a power's units, the texts, and the three messages that keep
// the other copies of a network game in step.
#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/Research.h"
#include "game/ResearchMessages.h"
#include "game/SpecialAttacks.h"
#include "pieces/AntiAircraft.h"
#include "pieces/IndustrialComplex.h"
#include "pieces/PiecesFixture.h"
#include "pieces/UnitStats.h"

#include <QByteArray>
#include <QList>
#include <utility>

using namespace WorldFixture;
using namespace PiecesFixture;

namespace {

// A network game in which this machine plays the power on turn, and which
// records what it sends; delivery may be made to fail.
struct SendingGame : GameInstance {
    SendingGame() : GameInstance(true) {}
    // Every delivered send as message kind and body; tests clear it before each step so that one
    // step's sends are checked alone.
    QList<std::pair<int, QByteArray>> sent;
    // When false, sendToAllPlayers records nothing and reports failure, which a research step must
    // treat as not taken.
    bool deliver = true;
    // Every power counts as played on this copy, so research actions are allowed here.
    bool locallyControlled(int) const override { return true; }
    bool makesAutoSaves() const override { return false; }
    bool sendToAllPlayers(int kind, const QByteArray& body) override {
        if (deliver) sent.append({kind, body});
        return deliver;
    }
};

// Counts what the research asks of the windows.
struct ResearchUi : RecordingUi {
    // The power numbers passed to advancesGained, in call order.
    QList<int> gains;
    // Only the alert text is kept; the other arguments are ignored.
    QStringList alerts;
    void advancesGained(int power) override { gains.append(power); }
    void gameAlertNotify(const QString& message, const QString&, int) override { alerts << message; }
};

class Researching : public Pieces {
protected:
    void SetUp() override {
        Pieces::SetUp();
        // The same object becomes the global game and stays reachable here, so tests can read its
        // sends and switch delivery off.
        BrimholtGlobals::game = sending = std::make_shared<SendingGame>();
        setTurn(Powers::usa);
        // Registers ui as the windows for each test; TearDown drops the registration before the
        // base class tears down.
        registered.emplace(ui);
    }
    void TearDown() override {
        registered.reset();
        Pieces::TearDown();
    }
    CountryObj& usa() { return *power(Powers::usa); }
    std::shared_ptr<SendingGame> sending;
    ResearchUi ui;
    std::optional<UsingUi> registered;
};

} // namespace

TEST_F(Researching, BuyingAndReturningDiceFollowTheCashAndTheDiceHeld) {
    // Dice cost 5 each: 12 buys two, leaving 7 and then 2, and a third is refused.
    usa().cashOnHand = 12;
    enum Act { buy, sell, close };
    // Each step gives the action, whether it succeeded, cash and dice held afterwards, the plus,
    // minus and roll states, and the body expected to be sent, or null for no send.
    struct Step {
        Act act;
        bool done;
        int cash, dice;
        bool plus, minus, roll;
        const char* body;
    } steps[] = {
        {buy, true, 7, 1, true, true, true, "1"},
        {buy, true, 2, 2, false, true, true, "1"},
        {buy, false, 2, 2, false, true, true, nullptr}, // plus is off: 2 I.P.C.s
        {sell, true, 7, 1, true, true, true, "-1"},
        {sell, true, 12, 0, true, false, false, "-1"},
        {sell, false, 12, 0, true, false, false, nullptr},
        {close, true, 12, 0, true, false, false, "0"}, // told even with no die held
        {buy, true, 7, 1, true, true, true, "1"},
        {buy, true, 2, 2, false, true, true, "1"},
        {close, true, 12, 0, true, false, false, "0"}, // every die refunded
    };
    int i = 0;
    for (const Step& s : steps) {
        sending->sent.clear();
        const bool done = s.act == buy    ? Research::buyDie(*sending)
                          : s.act == sell ? Research::returnDie(*sending)
                                          : Research::returnAllDice(*sending);
        EXPECT_EQ(done, s.done) << "step " << i;
        EXPECT_EQ(usa().cashOnHand, s.cash) << "step " << i;
        EXPECT_EQ(usa().devDice, s.dice) << "step " << i;
        EXPECT_EQ(Research::mayBuyDie(usa()), s.plus) << "step " << i;
        EXPECT_EQ(Research::mayReturnDie(usa()), s.minus) << "step " << i;
        EXPECT_EQ(Research::mayRollResearch(usa()), s.roll) << "step " << i;
        // A successful step sends exactly one devDice message with +1, -1 or 0; a refused one
        // sends nothing.
        if (s.body)
            EXPECT_EQ(sending->sent, (QList<std::pair<int, QByteArray>>{{GM::devDice, s.body}})) << "step " << i;
        else
            EXPECT_TRUE(sending->sent.isEmpty()) << "step " << i;
        ++i;
    }
}

TEST_F(Researching, AfterTheResearchRollTheCloseBoxRefundsNothing) {
    // 10 buys one die and leaves 5; rolling a 3 gives no breakthrough and uses the die, so closing
    // refunds nothing and no second die can be bought.
    usa().cashOnHand = 10;
    ASSERT_TRUE(Research::buyDie(*sending));
    ASSERT_EQ(Research::settleResearchRoll(*sending, {3}), 0);
    EXPECT_FALSE(Research::returnAllDice(*sending));
    EXPECT_FALSE(Research::buyDie(*sending)) << "one research roll a turn";
    EXPECT_EQ(usa().cashOnHand, 5);
}

TEST_F(Researching, AStepThatCannotBeSentIsNotTaken) {
    usa().cashOnHand = 10;
    ASSERT_TRUE(Research::buyDie(*sending));
    // From here sends fail: the second buy is refused, and settleResearchRoll returns -1. The die,
    // the researched flag and the cash stay as they were, with one alert for each failed step.
    sending->deliver = false;
    EXPECT_FALSE(Research::buyDie(*sending));
    EXPECT_EQ(Research::settleResearchRoll(*sending, {6}), -1);
    EXPECT_EQ(usa().devDice, 1) << "the die may be rolled again";
    EXPECT_FALSE(usa().researchedWeapons);
    EXPECT_EQ(usa().cashOnHand, 5);
    EXPECT_EQ(ui.alerts.size(), 2);
}

TEST_F(Researching, TheResearchRollGrantsAtMostTheMissingAdvances) {
    // Each case gives the advances held, the pips rolled, the breakthroughs expected, those left
    // to select, the advances afterwards and the text shown.
    struct Case {
        const char* what;
        QVector<int> held;
        QVector<int> pips;
        int n;
        int unselecteds;
        QVector<int> after;
        QString text;
    } cases[] = {
        {"no six", {}, {1, 2, 5}, 0, 0, {}, "Sorry, no technological\nbreakthroughs this time!"},
        {"one six", {1, 2, 3}, {6, 4}, 1, 1, {1, 2, 3}, "You have achieved a\ntechnological breakthrough!"},
        {"two sixes, three missing", {1, 2, 3}, {6, 6}, 2, 2, {1, 2, 3},
         "You have achieved 2\ntechnological breakthroughs!"},
        {"three sixes, two missing", {1, 2, 3, 5}, {6, 6, 6}, 2, 0, {1, 2, 3, 5, 4, 6},
         "     Your researchers have developed Long Range Aircraft and Heavy Bombers!"},
        {"the last advance", {6, 5, 4, 3, 2}, {6}, 1, 0, {6, 5, 4, 3, 2, 1},
         "     Your researchers have developed Jet Power!"},
        {"three missing, all granted", {3, 4, 5}, {6, 6, 6, 6}, 3, 0, {3, 4, 5, 1, 2, 6},
         "     Your researchers have developed Jet Power, Rockets, and Heavy Bombers!"},
    };
    // n is the smaller of the sixes and the missing advances. When n is below missing, unselecteds
    // keeps n for a selection roll and advances stay. Otherwise every lacked advance is added in
    // ascending order: holding 1, 2, 3 and 5 with three sixes adds 4 and then 6.
    for (const Case& c : cases) {
        usa().advances = c.held;
        usa().researchedWeapons = false;
        usa().unselecteds = 0;
        usa().devDice = int(c.pips.size());
        sending->sent.clear();
        // Both counts are taken before settling, because settling changes the advances they depend
        // on.
        const int missing = Research::missingAdvances(usa());
        const QVector<int> lacked = Research::lackedAdvances(usa().advances);
        const int n = Research::settleResearchRoll(*sending, c.pips);
        EXPECT_EQ(n, c.n) << c.what;
        EXPECT_EQ(usa().unselecteds, c.unselecteds) << c.what;
        EXPECT_EQ(usa().advances, c.after) << c.what;
        EXPECT_EQ(usa().devDice, 0) << c.what;
        EXPECT_TRUE(usa().researchedWeapons) << c.what;
        // The body is n and not the number of sixes: three sixes with two advances missing send
        // "2".
        EXPECT_EQ(sending->sent, (QList<std::pair<int, QByteArray>>{{GM::devSixes, QByteArray::number(c.n)}}))
            << c.what << ": the breakthroughs, never the sixes";
        // The text follows the same split: none, fewer than missing, or the lacked advances named.
        const QString text = n == 0         ? Research::noBreakthroughText()
                             : n < missing ? Research::breakthroughText(n).main
                                           : Research::advancesGainedText(lacked);
        EXPECT_EQ(text, c.text) << c.what;
    }
}

TEST_F(Researching, TheSelectionRollNeverGrantsAHeldOrRepeatedAdvance) {
    const QVector<int> held{1, 4};
    // Holding 1 and 4 leaves four free advances, enough for three distinct dice; 300 rounds repeat
    // the random draws.
    for (int round = 0; round < 300; ++round) {
        QVector<std::shared_ptr<Die>> dice;
        for (int i = 0; i < 3; ++i) dice.append(std::make_shared<Die>());
        Research::chooseSelectionResults(dice, held);
        QVector<int> named;
        for (const auto& d : dice) {
            EXPECT_FALSE(held.contains(d->value)) << d->value;
            EXPECT_FALSE(named.contains(d->value)) << d->value;
            // Each die's resting face must agree with the value it reports.
            EXPECT_EQ(Die::pipsOf(d->restingIndex), d->value);
            named.append(d->value);
        }
    }
    QVector<std::shared_ptr<Die>> tooMany;
    for (int i = 0; i < 5; ++i) tooMany.append(std::make_shared<Die>());
    // Five dice cannot all differ when only four advances are free.
    EXPECT_THROW(Research::chooseSelectionResults(tooMany, held), BrimholtError) << "it could never end";
}

TEST_F(Researching, TheSelectionRollRecordsItsAdvancesInDieOrder) {
    usa().advances = {1};
    usa().researchedWeapons = true;
    usa().unselecteds = 2;
    // None of the refused rolls sends anything or changes the advances.
    EXPECT_FALSE(Research::settleSelectionRoll(*sending, {1, 2})) << "Jet Power is held";
    EXPECT_FALSE(Research::settleSelectionRoll(*sending, {2, 2}));
    EXPECT_FALSE(Research::settleSelectionRoll(*sending, {2})) << "two breakthroughs wait";
    EXPECT_TRUE(sending->sent.isEmpty());
    // The advances are appended in die order, not sorted, and the same order is sent.
    ASSERT_TRUE(Research::settleSelectionRoll(*sending, {4, 2}));
    EXPECT_EQ(usa().advances, (QVector<int>{1, 4, 2}));
    EXPECT_EQ(usa().unselecteds, 0);
    EXPECT_EQ(sending->sent, (QList<std::pair<int, QByteArray>>{{GM::advances, "4,2"}}));
    EXPECT_EQ(ui.gains, (QList<int>{Powers::usa})) << "the badges and prices repaint at once";
    EXPECT_EQ(Research::advancesGainedText({4, 2}),
              QStringLiteral("     Your researchers have developed Long Range Aircraft and Rockets!"));
}

TEST_F(Researching, EachAdvanceChangesItsPowersUnits) {
    using Check = std::function<bool(const QVector<int>& advances)>;
    // Looks up one unit type's stats under a given list of advances.
    const auto stat = [](int type, const QVector<int>& a) { return UnitStats::forType(type, a); };
    game().turnPhase = Phases::combatMovement;
    // An anti-aircraft gun of the usa in zone 4.
    auto gun = add<AntiAircraft>(UnitTypes::antiAircraft, Powers::usa, 4);
    zone(2)->owner = Powers::germany; // a german complex beside the eastern u.s.a., across the north sea
    zone(2)->complex = std::make_shared<IndustrialComplex>(0, 0);
    const std::tuple<int, const char*, Check> cases[] = {
        {Weaps::jetPower, "fighters defend at 5",
         [&](auto& a) { return stat(UnitTypes::fighter, a).defense == 5; }},
        {Weaps::rockets, "a gun fires a rocket",
         [&](auto& a) {
             // The rocket check reads the power's own advances as well as the list, so the list is
             // stored on usa first.
             usa().advances = a;
             return SpecialAttacks::mayLaunchRocket(*gun, zone(2), game());
         }},
        {Weaps::superSubmarines, "submarines attack at 3",
         [&](auto& a) { return stat(UnitTypes::submarine, a).attack == 3; }},
        {Weaps::longRangeAircraft, "fighters fly 6 and bombers 8",
         [&](auto& a) { return stat(UnitTypes::fighter, a).range == 6 && stat(UnitTypes::bomber, a).range == 8; }},
        {Weaps::industrialTechnology, "every price one less",
         [&](auto& a) {
             // Under industrial technology every unit type costs its base price less one.
             for (int t = 0; t < UnitTypes::count; ++t)
                 if (UnitStats::currentPrice(t, a) != unitStatTable[t].basePrice - 1) return false;
             return true;
         }},
        {Weaps::heavyBombers, "bombers roll three dice",
         [&](auto& a) {
             // The raid dice come from the game's state rather than the list, so usa's advances
             // are set first.
             usa().advances = a;
             return stat(UnitTypes::bomber, a).dice == 3 && SpecialAttacks::raidDice(game()) == 3;
         }},
    };
    // Each check must hold with only its own advance and fail with the other five, which
    // lackedAdvances({advance}) returns.
    for (const auto& [advance, what, holds] : cases) {
        EXPECT_TRUE(holds(QVector<int>{advance})) << what;
        EXPECT_FALSE(holds(Research::lackedAdvances({advance}))) << what << ": only its own advance";
    }
}

TEST_F(Researching, TheResearchWindowOpensOnlyWhileResearchIsPossibleOrUnsettled) {
    struct Case {
        const char* what;
        int phase, cash, dice, unselecteds;
        bool researched;
        int held;
        bool bought;
        bool opens;
    } cases[] = {
        {"a fresh turn", 0, 5, 0, 0, false, 0, false, true},
        {"too poor", 0, 4, 0, 0, false, 0, false, false},
        {"too poor, dice held", 0, 0, 2, 0, false, 0, false, true},
        {"a later phase", 1, 5, 0, 0, false, 0, false, false},
        {"rolled this turn", 0, 50, 0, 0, true, 0, false, false},
        {"breakthroughs wait", 0, 0, 0, 1, true, 4, false, true},
        {"units bought", 0, 50, 0, 0, false, 0, true, false},
        {"every advance held", 0, 50, 0, 0, false, 6, false, false},
    };
    for (const Case& c : cases) {
        game().turnPhase = c.phase;
        usa().cashOnHand = c.cash;
        usa().devDice = c.dice;
        usa().unselecteds = c.unselecteds;
        usa().researchedWeapons = c.researched;
        // Takes the first c.held of advances 1 to 6.
        usa().advances = QVector<int>{1, 2, 3, 4, 5, 6}.mid(0, c.held);
        usa().newUnits.clear();
        // Any purchased entry keeps the window closed.
        if (c.bought) usa().newUnits.append(usa().makePurchasedPiece(UnitTypes::tank));
        EXPECT_EQ(Research::mayOpen(game(), usa()), c.opens) << c.what;
        // Unsettled depends only on dice held or breakthroughs waiting, whatever the phase or
        // cash.
        EXPECT_EQ(Research::unsettled(usa()), c.dice > 0 || c.unselecteds > 0) << c.what;
    }
}

TEST(ResearchTexts, AsThePlayerReadsThem) {
    // This test has no fixture, so it builds the global world itself.
    BrimholtGlobals::buildWorld(mapData());
    // The opening text is 130 characters long.
    EXPECT_EQ(Research::openingText().size(), 130);
    EXPECT_TRUE(Research::openingText().startsWith(QStringLiteral("     Click the \"plus\" icon")));
    EXPECT_EQ(Research::rollingText(), QStringLiteral("Rolling\u2026"));
    EXPECT_EQ(Research::breakthroughText(1).sub, QStringLiteral("(Roll again to determine which one.)"));
    EXPECT_EQ(Research::breakthroughText(3).main, QStringLiteral("You have achieved 3\ntechnological breakthroughs!"));
    EXPECT_EQ(Research::breakthroughText(3).sub, QStringLiteral("(Roll again to determine which ones.)"));
    EXPECT_EQ(Research::announcementText(QStringLiteral("USA"), {1, 2, 3}),
              QStringLiteral("USA has developed Jet Power, Rockets, and Super Submarines!"));
    const char* titles[] = {"JET\nPOWER", "ROCKETS", "SUPER\nSUBMARINES", "LONG RANGE AIRCRAFT",
                            "INDUSTRIAL\nTECHNOLOGY", "HEAVY BOMBERS"};
    const char* badges[] = {"JET\nPOWER", "ROCKETS", "SUPER\nSUBMARINES", "LONG RANGE\nAIRCRAFT",
                            "INDUSTRIAL\nTECHNOLOGY", "HEAVY\nBOMBERS"};
    for (int a = 1; a <= Weaps::count; ++a) {
        EXPECT_EQ(Research::researchTitle(a), QString::fromLatin1(titles[a - 1])) << a;
        // Titles with a line break are the two-line ones: 1, 3 and 5.
        EXPECT_EQ(Research::titleHasTwoLines(a), a == 1 || a == 3 || a == 5) << a;
        // Badges also break 4 and 6 onto two lines, which their titles do not.
        EXPECT_EQ(Research::badgeLabel(a), QString::fromLatin1(badges[a - 1])) << a;
        EXPECT_FALSE(Research::description(a).isEmpty()) << a;
    }
}

TEST(ResearchTray, DiceFourARowAndTheScrollerForALongRoll) {
    // Dice sit in rows of four, 52 apart from x = 10. One row sits at y = 62, two rows start at
    // 36, three or more at 10. For example, die 16 of 17 is in the fifth row at 10 + 4 × 52 = 218.
    const std::tuple<int, int, QPointF> places[] = {
        {1, 0, {10, 62}},  {4, 3, {166, 62}},  {5, 0, {10, 36}},  {5, 3, {166, 36}},   {5, 4, {10, 88}},
        {8, 7, {166, 88}}, {9, 8, {10, 114}},  {12, 11, {166, 114}}, {13, 12, {10, 166}}, {17, 16, {10, 218}},
    };
    for (const auto& [count, i, want] : places) EXPECT_EQ(Research::diePlace(i, count), want) << count << " " << i;
    // Up to 12 dice, three rows, need no scrolling; each further row of up to four adds 52, so 13
    // to 16 give 52 and 21 gives 156.
    const std::pair<int, int> maxima[] = {{1, 0}, {12, 0}, {13, 52}, {16, 52}, {17, 104}, {20, 104}, {21, 156}};
    for (auto [count, want] : maxima) EXPECT_EQ(Research::scrollerMaximum(count), want) << count;
}

TEST_F(Researching, OtherCopiesApplyTheOutcomesTheyReceive) {
    usa().cashOnHand = 10;
    usa().advances = {1, 2, 3};
    // Two buys and a return: 10 − 5 − 5 + 5 leaves 5 and one die, and each change refreshes the
    // cash display once.
    ResearchMessages::receiveDiceChange(game(), nullptr, "1");
    ResearchMessages::receiveDiceChange(game(), nullptr, "1");
    ResearchMessages::receiveDiceChange(game(), nullptr, "-1");
    EXPECT_EQ(usa().devDice, 1);
    EXPECT_EQ(usa().cashOnHand, 5);
    EXPECT_EQ(ui.cashRefreshes, 3);
    // With three advances missing, one breakthrough waits for a selection.
    ResearchMessages::receiveBreakthroughs(game(), nullptr, "1");
    EXPECT_EQ(usa().unselecteds, 1);
    // The advance fills the waiting breakthrough and is appended after those held.
    ResearchMessages::receiveAdvances(game(), nullptr, "5");
    EXPECT_EQ(usa().advances, (QVector<int>{1, 2, 3, 5}));
    EXPECT_EQ(usa().unselecteds, 0);
    EXPECT_TRUE(sending->sent.isEmpty()) << "a receiver sends nothing back";
}

TEST_F(Researching, BadResearchBodiesAreRefusedWhole) {
    // The three receivers share one signature, so each case can carry its receiver as a plain
    // function pointer.
    const auto diceChange = ResearchMessages::receiveDiceChange;
    const auto sixes = ResearchMessages::receiveBreakthroughs;
    const auto advances = ResearchMessages::receiveAdvances;
    struct Case {
        const char* what;
        void (*receive)(GameInstance&, const std::shared_ptr<GamerProfile>&, const QByteArray&);
        QByteArray body;
        int cash, dice, unselecteds;
        bool researched;
        QVector<int> held;
    } cases[] = {
        {"a change of two dice", diceChange, "2", 50, 0, 0, false, {}},
        {"a change of minus two", diceChange, "-2", 50, 3, 0, false, {}},
        {"a die that cannot be paid for", diceChange, "1", 4, 0, 0, false, {}},
        {"a die returned that is not held", diceChange, "-1", 50, 0, 0, false, {}},
        {"dice after the research roll", diceChange, "0", 50, 0, 0, true, {}},
        {"a number with a plus", diceChange, "+1", 50, 0, 0, false, {}},
        {"a number with a blank", diceChange, " 1", 50, 0, 0, false, {}},
        {"no number", diceChange, "x", 50, 0, 0, false, {}},
        {"an empty body", diceChange, "", 50, 0, 0, false, {}},
        {"breakthroughs without dice", sixes, "0", 50, 0, 0, false, {}},
        {"a second research roll", sixes, "0", 50, 2, 0, true, {}},
        {"negative breakthroughs", sixes, "-1", 50, 2, 0, false, {}},
        {"more breakthroughs than dice", sixes, "3", 50, 2, 0, false, {}},
        {"more breakthroughs than missing advances", sixes, "2", 50, 4, 0, false, {1, 2, 3, 4, 5}},
        {"advances without breakthroughs", advances, "1", 50, 0, 0, true, {}},
        {"an advance 0", advances, "0", 50, 0, 1, true, {}},
        {"an advance 7", advances, "7", 50, 0, 1, true, {}},
        {"an advance held", advances, "2", 50, 0, 1, true, {2}},
        {"an advance twice", advances, "3,3", 50, 0, 2, true, {}},
        {"fewer advances than breakthroughs", advances, "3", 50, 0, 2, true, {}},
        {"more advances than breakthroughs", advances, "3,4", 50, 0, 1, true, {}},
        {"an empty field", advances, "3,,4", 50, 0, 3, true, {}},
        {"a blank in the list", advances, "3, 4", 50, 0, 2, true, {}},
        {"no advance", advances, "", 50, 0, 1, true, {}},
        {"a letter for an advance", advances, "1,x", 50, 0, 2, true, {}},
    };
    // Each case sets the state its body is judged against; the receiver must throw and leave every
    // field exactly as set.
    for (const Case& c : cases) {
        usa().cashOnHand = c.cash;
        usa().devDice = c.dice;
        usa().unselecteds = c.unselecteds;
        usa().researchedWeapons = c.researched;
        usa().advances = c.held;
        EXPECT_THROW(c.receive(game(), nullptr, c.body), ReadError) << c.what;
        EXPECT_EQ(usa().cashOnHand, c.cash) << c.what;
        EXPECT_EQ(usa().devDice, c.dice) << c.what;
        EXPECT_EQ(usa().unselecteds, c.unselecteds) << c.what;
        EXPECT_EQ(usa().researchedWeapons, c.researched) << c.what;
        EXPECT_EQ(usa().advances, c.held) << c.what;
    }
    // No refused advance list may reach the windows.
    EXPECT_TRUE(ui.gains.isEmpty());
}
