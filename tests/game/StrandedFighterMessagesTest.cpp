// The stranded-fighter messages another copy sends: a body that names no
// such zone or fighter, or a sender not on turn, changes nothing.
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/GamerProfile.h"
#include "game/StrandedFighterMessages.h"
#include "pieces/Unit.h"
#include "support/WorldFixture.h"

using namespace WorldFixture;

namespace {
class StrandedMessages : public World {};
} // namespace

TEST_F(StrandedMessages, TheStrandedZoneIsASeaZoneOrNone) {
    StrandedFighterMessages::receiveStrandedZone(game(), nullptr, "8");
    EXPECT_EQ(game().strandedFighterZone, zone(8));
    for (const QByteArray& bad : {QByteArray("5"), QByteArray("99"), QByteArray("-2"), QByteArray("x"), QByteArray(""),
                                  QByteArray(" 8"), QByteArray("8,")}) {
        EXPECT_THROW(StrandedFighterMessages::receiveStrandedZone(game(), nullptr, bad), ReadError) << bad.constData();
        EXPECT_EQ(game().strandedFighterZone, zone(8)) << bad.constData();
    }
    StrandedFighterMessages::receiveStrandedZone(game(), nullptr, "-1");
    EXPECT_EQ(game().strandedFighterZone, nullptr);
}

TEST_F(StrandedMessages, AFighterMustBeStrandedAndTheSenderOnTurn) {
    place({"2~1~8~0.2~0.2~0~0~False"}); // unit 1: a German fighter over the Baltic
    game().strandedFighterZone = zone(8);
    const auto stranger = std::make_shared<GamerProfile>();
    const std::pair<QByteArray, const char*> kills[] = {
        {"2,1", "no such unit"}, {"1", "no count"}, {"1,0", "a count of none"}, {"1,x", "a count not a number"},
    };
    for (const auto& [body, why] : kills)
        EXPECT_THROW(StrandedFighterMessages::receiveLostFighter(game(), nullptr, body), ReadError) << why;
    EXPECT_THROW(StrandedFighterMessages::receiveLostFighter(game(), stranger, "1,1"), ReadError)
        << "a player not on turn";
    EXPECT_THROW(StrandedFighterMessages::receiveSelectFighter(game(), stranger, "1"), ReadError);
    game().strandedFighterZone = zone(10);
    EXPECT_THROW(StrandedFighterMessages::receiveLostFighter(game(), nullptr, "1,1"), ReadError)
        << "a fighter elsewhere";
    EXPECT_EQ(game().allUnits.size(), 1);
}

TEST_F(StrandedMessages, APlaneOnTurnWithNowhereToLandIsLostOnEveryCopy) {
    // Germany's own fighter over the North Sea in Non-Combat Movement, its
    // carrier sunk: the copy on turn loses it, and the others must follow.
    place({"2~1~10~0.2~0.2~0~4~False", "2~1~1~0.3~0.3~0~0~False"}); // units 1 (at sea) and 2 (at home)
    setTurn(Powers::germany);
    game().turnPhase = Phases::combatMovement;
    EXPECT_THROW(StrandedFighterMessages::receiveLostFighter(game(), nullptr, "1,1"), ReadError)
        << "not before Non-Combat Movement";
    game().turnPhase = Phases::nonCombatMovement;
    EXPECT_THROW(StrandedFighterMessages::receiveLostFighter(game(), nullptr, "2,1"), ReadError)
        << "a fighter on friendly ground";
    StrandedFighterMessages::receiveLostFighter(game(), nullptr, "1,1");
    ASSERT_EQ(game().allUnits.size(), 1);
    EXPECT_EQ(game().allUnits[0]->ID, 2);
}
