/*
 * Tests the per-power country record: its name and map colour by index, income from the zones held
 * now, turn rollover, a cash ceiling taken from the saved-game format, buying and returning
 * research dice, research rolls and the advances they grant to units, notices to other players,
 * purchases and how often research autosaves. Most tests use the World fixture, which supplies
 * power(n), zone(n), game(), setTurn and startFreshGame. The TEST cases build the world themselves
 * and put a GameInstance subclass in BrimholtGlobals::game, then reset it so later tests do not
 * inherit it. Two local subclasses capture UI notices and report every power as not locally
 * controlled.
 */
#include "core/NiceMemoryBlock.h"
#include "game/SavedGameFormat.h"
#include "pieces/Bomber.h"
#include "pieces/Fighter.h"
#include "pieces/Submarine.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
// Records each notice as "icon message", so a test can compare the exact sequence; the second
// string argument is dropped.
struct AnnounceUi : GameUi {
    QStringList notices;
    void eventManagerNotify(const QString& message, const QString&, int icon) override {
        notices << QStringLiteral("%1 %2").arg(icon).arg(message);
    }
};

// A network game played on another machine.
struct RemoteGame : GameInstance {
    RemoteGame() : GameInstance(true) {}
    // Answers false for every power; the announcement test relies on this to get a notice for each
    // power's advances.
    bool locallyControlled(int) const override { return false; }
};
} // namespace

TEST(CountryObjMade, NamesAndColoursByIndex) {
    // Index 6 is expected to have no name but a sea colour, and index 9 keeps its index with
    // colour 0.
    const CountryObj germany(1), sea(6), nobody(9);
    EXPECT_EQ(germany.countryName, QStringLiteral("Germany"));
    EXPECT_EQ(germany.adjective, QStringLiteral("German"));
    EXPECT_EQ(germany.mapColor, 0x87847Bu);
    EXPECT_TRUE(sea.countryName.isEmpty());
    EXPECT_EQ(sea.mapColor, 0x1082FCu);
    EXPECT_EQ(nobody.index, 9);
    EXPECT_EQ(nobody.mapColor, 0u);
}

TEST_F(World, IncomeFromTheZonesHeldNow) {
    // Starting income of powers 0 to 4 on the fixture map; power 5 earns nothing.
    const int income[] = {11, 13, 8, 11, 12};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(power(p)->getIncome(), income[p]) << p;
    EXPECT_EQ(power(5)->getIncome(), 0);
    // Handing zone 5 to Germany raises its income from 13 to 16 at once, so income follows current
    // ownership rather than a stored figure.
    zone(5)->owner = 1;
    EXPECT_EQ(power(1)->getIncome(), 16) << "taken this turn, counted now";
    power(1)->cashOnHand = 100;
    // getStartingCash overwrites cashOnHand with the income, so 100 becomes 16.
    power(1)->getStartingCash();
    EXPECT_EQ(power(1)->cashOnHand, 16) << "replaced, not added";
}

TEST_F(World, IncomeOnlyWhileTheCapitalIsHeld) {
    auto soviets = power(0);
    soviets->cashOnHand = 2;
    soviets->researchedWeapons = soviets->launchedRocketAttack = true;
    // With the Soviet capital, zone 0, held by Germany, rollTurn adds nothing but still clears
    // both flags; once it is given back, the income of 11 arrives: 2 + 11 = 13.
    zone(0)->owner = 1;
    soviets->rollTurn();
    EXPECT_EQ(soviets->cashOnHand, 2);
    EXPECT_FALSE(soviets->researchedWeapons || soviets->launchedRocketAttack);
    zone(0)->owner = 0;
    soviets->rollTurn();
    EXPECT_EQ(soviets->cashOnHand, 13);
}

TEST_F(World, CashStopsAtWhatASavedGameHolds) {
    // Income and a captured capital's treasury come in up to the most a
    // power's record holds; a power that saves for ever can still be saved.
    const int most = SavedGameFormat::largestCash;
    // Each case either rolls Germany's turn (capturedCash -1) or fills the Soviet treasury and
    // lets Germany take zone 0; the cash must stop at largestCash, e.g. most - 3 plus 10 gives
    // most, not most + 7, and saving must not throw.
    const struct {
        const char* what;
        int cash;
        int capturedCash; // -1: the turn's income instead
        int want;
    } cases[] = {
        {"income to the top", most - 10, -1, most},
        {"income past the top", most - 3, -1, most},
        {"income at the top", most, -1, most},
        {"a treasury past the top", most - 5, 20, most},
        {"a treasury at the top", most, most, most},
    };
    for (const auto& c : cases) {
        // Restores the starting holdings so each case begins from the same world.
        startFreshGame();
        setTurn(1);
        power(1)->cashOnHand = c.cash;
        if (c.capturedCash < 0) {
            power(1)->rollTurn(); // Germany's income is 10
        } else {
            power(0)->cashOnHand = c.capturedCash;
            zone(0)->changeHands(); // Germany takes Moscow
        }
        EXPECT_EQ(power(1)->cashOnHand, c.want) << c.what;
        NiceMemoryBlock out;
        EXPECT_NO_THROW(power(1)->save(out)) << c.what;
    }
    // Dice given back bring no more than the record holds either.
    power(1)->cashOnHand = most;
    // Returning a die at the ceiling would push cash past it, so the call is refused and the cash
    // stays at most.
    power(1)->devDice = 1;
    EXPECT_FALSE(power(1)->buyDevDice(-1));
    EXPECT_EQ(power(1)->cashOnHand, most);
}

// Dice cost 5 each: 5 cash buys one, 10 more buy two, and returning all three refunds 15.
TEST_F(World, BuyingAndReturningResearchDice) {
    auto soviets = power(0);
    soviets->cashOnHand = 5;
    // Cleared so the test can see which calls mark the game as changed.
    game().changed = false;
    EXPECT_TRUE(soviets->buyDevDice(0));
    EXPECT_FALSE(game().changed) << "nothing to give back";
    EXPECT_TRUE(soviets->buyDevDice(1));
    EXPECT_EQ(soviets->devDice, 1);
    EXPECT_EQ(soviets->cashOnHand, 0);
    EXPECT_TRUE(game().changed);
    EXPECT_FALSE(soviets->buyDevDice(1)) << "no money left";
    EXPECT_FALSE(soviets->buyDevDice(-2)) << "only one die to return";
    EXPECT_EQ(soviets->devDice, 1);
    EXPECT_EQ(soviets->cashOnHand, 0);
    soviets->cashOnHand = 10;
    EXPECT_TRUE(soviets->buyDevDice(2));
    // A count of 0 gives back every die held: three dice at 5 each bring cash from 0 to 15.
    EXPECT_TRUE(soviets->buyDevDice(0));
    EXPECT_EQ(soviets->devDice, 0);
    EXPECT_EQ(soviets->cashOnHand, 15);
    // The most negative int is refused and leaves the cash as it was.
    EXPECT_FALSE(soviets->buyDevDice(-2147483647 - 1)) << "a count from a message may be anything";
    EXPECT_EQ(soviets->cashOnHand, 15);
}

// storeDevSixes spends every die; with two advances held and argument 0 it sets researchedWeapons,
// with none held and argument 1 it leaves one to choose later, and with 1, 3, 5, 6 held and
// argument 2 it appends the missing 2 and 4 in ascending order.
TEST_F(World, ResearchRollOutcomes) {
    auto soviets = power(0);
    soviets->advances = {1, 2};
    soviets->devDice = 3;
    ASSERT_TRUE(soviets->storeDevSixes(0));
    EXPECT_EQ(soviets->devDice, 0);
    EXPECT_TRUE(soviets->researchedWeapons);
    EXPECT_EQ(soviets->unselecteds, 0);
    soviets->advances = {};
    ASSERT_TRUE(soviets->storeDevSixes(1));
    EXPECT_EQ(soviets->unselecteds, 1);
    soviets->advances = {1, 3, 5, 6};
    ASSERT_TRUE(soviets->storeDevSixes(2));
    EXPECT_EQ(soviets->advances, (QVector<int>{1, 3, 5, 6, 2, 4})) << "every missing advance, in order";
    EXPECT_EQ(soviets->unselecteds, 0);
}

TEST_F(World, AdvancesChangeOnlyTheirOwnUnits) {
    // Four units; per the assertions below, the first three carry power 0's advances and the last
    // belongs to another power.
    place({"2~0~0~0~0~0~0~False", "3~0~0~0~0~0~0~False", "4~0~8~0~0~0~0~False", "2~2~2~0~0~0~0~False"});
    auto& units = game().allUnits;
    units[0]->defense = 5; // already jet-powered: set, not raised
    // Advances 1 and 4 set the fighter's range to 6 and the bomber's to 8, and set rather than
    // raise fighter defense, so 5 stays 5; the submarine changes only with advance 3, attack to 3,
    // defense staying 2.
    ASSERT_TRUE(power(0)->recordAdvances(QVector<int>{1, 4}));
    EXPECT_EQ(power(0)->advances, (QVector<int>{1, 4}));
    EXPECT_EQ(units[0]->defense, 5);
    EXPECT_EQ(units[0]->range, 6);
    EXPECT_EQ(units[1]->range, 8);
    EXPECT_EQ(units[2]->attack, 2) << "super submarines not gained";
    EXPECT_EQ(units[3]->defense, 4) << "another power's fighter";
    EXPECT_EQ(units[3]->range, 4);
    ASSERT_TRUE(power(0)->recordAdvances(QVector<int>{3}));
    EXPECT_EQ(units[2]->attack, 3);
    EXPECT_EQ(units[2]->defense, 2);
    // A unit made later takes the advances of its owner.
    auto fighter = BrimholtGlobals::instantiateUnit(UnitTypes::fighter, 0);
    EXPECT_EQ(fighter->defense, 5);
    EXPECT_EQ(fighter->range, 6);
}

TEST_F(World, AdvancesRefusedUnlessNewAndReal) {
    auto soviets = power(0);
    soviets->advances = {2};
    soviets->unselecteds = 1;
    // Each list is refused whole: 0 and 7 lie outside the advances, 2 is held, 4 is doubled, and
    // in {1, -1} the valid 1 is not kept either; advances and unselecteds stay put.
    const QVector<int> refused[] = {{0}, {7}, {2}, {4, 4}, {1, -1}};
    for (const auto& list : refused) {
        EXPECT_FALSE(soviets->recordAdvances(list)) << list.value(0);
        EXPECT_EQ(soviets->advances, QVector<int>{2});
        EXPECT_EQ(soviets->unselecteds, 1);
    }
    EXPECT_TRUE(soviets->recordAdvances(QVector<int>{4, 1}));
    EXPECT_EQ(soviets->advances, (QVector<int>{2, 4, 1})) << "in list order";
    // With no list, every missing advance is granted in ascending order.
    EXPECT_TRUE(soviets->recordAdvances());
    EXPECT_EQ(soviets->advances, (QVector<int>{2, 4, 1, 3, 5, 6}));
}

TEST(Announcements, OtherPlayersAreToldWhatWasDeveloped) {
    // Notices name each advance, joining two with "and" and three with commas and "and", with the
    // power's index as the icon.
    BrimholtGlobals::buildWorld(mapData());
    AnnounceUi ui;
    BrimholtGlobals::registerUi(&ui);
    BrimholtGlobals::game = std::make_shared<RemoteGame>();
    power(1)->recordAdvances(QVector<int>{1});
    power(3)->recordAdvances(QVector<int>{2, 6});
    power(4)->recordAdvances(QVector<int>{1, 2, 3});
    EXPECT_EQ(ui.notices, (QStringList{"1 Germany has developed Jet Power!",
                                       "3 Japan has developed Rockets and Heavy Bombers!",
                                       "4 USA has developed Jet Power, Rockets, and Super Submarines!"}));
    // Unregistering and resetting the game keep later tests free of this UI and game.
    BrimholtGlobals::registerUi(nullptr);
    BrimholtGlobals::game.reset();
}

TEST_F(World, APurchaseBelongsToItsBuyer) {
    setTurn(2);
    // A tank comes back as a Unit owned by the buyer; an industrial complex keeps its type.
    auto piece = power(4)->makePurchasedPiece(UnitTypes::tank);
    EXPECT_EQ(std::dynamic_pointer_cast<Unit>(piece)->owner, 4);
    EXPECT_EQ(power(4)->makePurchasedPiece(UnitTypes::industrialComplex)->type, UnitTypes::industrialComplex);
}

TEST(ResearchSaves, EachOutcomeIsSavedOnce) {
    // Counts autoSave calls instead of saving.
    struct CountingGame : GameInstance {
        CountingGame() : GameInstance(false) {}
        int saves = 0;
        void autoSave() override { ++saves; }
    };
    BrimholtGlobals::buildWorld(mapData());
    auto counting = std::make_shared<CountingGame>();
    BrimholtGlobals::game = counting;
    power(0)->advances = {1, 2, 3, 4};
    // Two sixes with two advances missing grant both and autosave once; recordAdvances with a list
    // saves again, but recordAdvances with no list does not.
    power(0)->storeDevSixes(2);
    EXPECT_EQ(counting->saves, 1) << "everything missing granted, saved once";
    power(1)->recordAdvances(QVector<int>{1});
    EXPECT_EQ(counting->saves, 2);
    power(1)->recordAdvances();
    EXPECT_EQ(counting->saves, 2) << "the roll that granted it saves";
    BrimholtGlobals::game.reset();
}
