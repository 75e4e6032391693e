#include "core/GameMessages.h"
#include "pieces/Carrier.h"
#include "pieces/Fighter.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {

struct LostFightersUi : GameUi {
    QStringList lost;
    QVector<int> selected;
    void gameAlertAnnounceLostFighter(const QString& message, const QString& explanation, Unit&) override {
        lost << message + QStringLiteral(" | ") + explanation;
    }
    void toggleSelectedStatus(Unit& unit, bool) override { selected << unit.ID; }
};

class StrandedFighters : public World {
protected:
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::registerUi(&ui);
        setTurn(Powers::germany);
    }
    LostFightersUi ui;
};

} // namespace

TEST_F(StrandedFighters, OnlyDefendingFightersInTheAirAreStranded) {
    // In the north sea: a British and an American fighter in the air, a
    // German one (the power on turn) and a British one aboard a carrier.
    place({"2~2~10~0.1~0.1~0~0~False", "2~4~10~0.1~0.1~0~0~False", "2~1~10~0.1~0.1~0~0~False",
           "7~2~10~0.1~0.1~0~0~False", "2~2~10~0.1~0.1~0~0~False~~0"});
    EXPECT_FALSE(zone(0)->strandedFighterCheck().has_value()) << "a land zone has none";
    const auto stranded = zone(10)->strandedFighterCheck();
    ASSERT_TRUE(stranded.has_value());
    ASSERT_EQ(stranded->size(), 2);
    EXPECT_EQ((*stranded)[0]->ID, 1);
    EXPECT_EQ((*stranded)[1]->ID, 2);
    EXPECT_EQ(game().strandedFighterZone, zone(10));
    // A zone with none clears the record, whichever zone it was.
    zone(8)->strandedFighterCheck();
    EXPECT_EQ(game().strandedFighterZone, nullptr);
}

TEST_F(StrandedFighters, AFreeCarrierSlotOffersTheFightersInTurn) {
    place({"2~2~10~0.1~0.1~0~0~False", "2~4~10~0.1~0.1~0~0~False", "7~1~10~0.1~0.1~0~0~False"});
    EXPECT_TRUE(zone(10)->hasStrandedFighters());
    zone(10)->selectNextStrandedFighter(std::nullopt);
    zone(10)->selectNextStrandedFighter(std::nullopt);
    ASSERT_EQ(ui.selected.size(), 3);
    EXPECT_EQ(ui.selected[1], ui.selected[0] == 1 ? 2 : 1);
    EXPECT_EQ(ui.selected[2], ui.selected[0]);
    EXPECT_TRUE(ui.lost.isEmpty());
}

TEST_F(StrandedFighters, WithNowhereToLandEachIsLostWithItsExplanation) {
    // The north sea's only neighbours are home zones of the Allies and
    // Germany, none of them islands: no landing place for British fighters.
    place({"2~2~10~0.1~0.1~0~0~False", "2~2~10~0.1~0.1~0~0~False"});
    EXPECT_FALSE(zone(10)->hasStrandedFighters());
    ASSERT_EQ(ui.lost.size(), 2);
    EXPECT_EQ(ui.lost[0], QStringLiteral("A British fighter is lost at sea! | The loss of one or more aircraft carriers "
                                         "in battle has left 2 defending fighters stranded in the air, with nowhere "
                                         "to land.  This one (shown in red) is one of them."));
    EXPECT_TRUE(game().allUnits.isEmpty());
    EXPECT_EQ(game().strandedFighterZone, nullptr);
}

TEST_F(StrandedFighters, TheLossMessageNamesTheZoneAsPlayersReadIt) {
    place({"2~1~10~0.1~0.1~0~0~False", "2~1~11~0.1~0.1~0~0~False"});
    const auto overSea = std::dynamic_pointer_cast<Fighter>(game().allUnits[0]);
    const auto overLand = std::dynamic_pointer_cast<Fighter>(game().allUnits[1]);
    EXPECT_TRUE(game().killStrandedPlane(overSea, 1));
    EXPECT_TRUE(game().killStrandedPlane(overLand, 1));
    ASSERT_EQ(ui.lost.size(), 2);
    EXPECT_TRUE(ui.lost[0].startsWith(
        QStringLiteral("A German fighter flying over the North Sea has run out of fuel and is lost at sea! | ")));
    EXPECT_EQ(ui.lost[1], QStringLiteral("A German fighter flying over Poland has run out of fuel and crashed! | The "
                                         "loss of one or more aircraft carriers in battle has left this fighter "
                                         "(shown in red) unable to reach a legal landing site."));
}

TEST_F(StrandedFighters, OnlyAnIslandOfTheirOwnSideIsALandingPlace) {
    // The United Kingdom made an island next to the north sea: held by
    // Britain the fighter is offered it; neutral, nobody could land there,
    // so the fighter is lost instead of holding the turn for ever.
    zone(2)->isIsland = true;
    place({"2~2~10~0.1~0.1~0~0~False"});
    EXPECT_TRUE(zone(10)->hasStrandedFighters());
    EXPECT_TRUE(ui.lost.isEmpty());
    zone(2)->owner = Powers::neutral;
    EXPECT_FALSE(zone(10)->hasStrandedFighters());
    EXPECT_EQ(ui.lost.size(), 1);
    EXPECT_TRUE(game().allUnits.isEmpty());
}
