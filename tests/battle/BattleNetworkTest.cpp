// A battle as one machine of a network game sees it: who conducts the
// defence, who passes a casualty choice on, and the defending players'
// withdrawal waivers.
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "battle/Die.h"
#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/GameMessageApply.h"
#include "pieces/Unit.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "support/BattleDice.h"
#include "support/WorldFixture.h"

#include <tuple>

using namespace WorldFixture;

namespace {

// Records what goes out; every message is delivered.
struct Wire : GameUi {
    // One entry per send, in order: the receiver's user name, the message kind and the body. The
    // tests compare these entries directly.
    QVector<std::tuple<QString, int, QByteArray>> sent;
    // Returning true makes every send count as delivered, so a battle never sees a failed send
    // here.
    bool sendToGamer(const std::shared_ptr<GamerProfile>& to, int kind, const QByteArray& body) override {
        sent.append({to->userName, kind, body});
        return true;
    }
};

// Builds a profile that plays the given powers; the tests give B, C and D a seat each and seat A
// as this machine.
std::shared_ptr<GamerProfile> player(const char* name, QVector<int> powers) {
    auto p = std::make_shared<GamerProfile>();
    p->userName = QString::fromLatin1(name);
    p->countries = std::move(powers);
    return p;
}

using BattleDice::faceFor;

} // namespace

// Germany attacks in the north sea 10. A plays the United States here; B the
// United Kingdom, C the Soviet Union, D Germany and Japan elsewhere.
class NetworkBattle : public World {
protected:
    // Each test starts in the combat phase of a game in progress, on Germany's turn, with this
    // machine playing as A. Registering the wire as the UI makes every message the battle sends
    // land in wire.sent.
    void SetUp() override {
        World::SetUp();
        BrimholtGlobals::game = std::make_shared<GameInstance>(true);
        game().status = GS::inProgress;
        game().turnPhase = Phases::combat;
        a = player("A", {Powers::usa});
        b = player("B", {Powers::britain});
        c = player("C", {Powers::soviet});
        d = player("D", {Powers::germany, Powers::japan});
        // The order matters. When B relays a choice, the test expects C, A, D, which is this list
        // reversed with B left out.
        game().players = {d, a, b, c};
        NetworkingGlobals::user = a;
        BrimholtGlobals::registerUi(&wire);
        setTurn(Powers::germany);
    }
    void TearDown() override {
        // SetUp sets the local user, so TearDown clears it again before the world is torn down.
        NetworkingGlobals::user.reset();
        World::TearDown();
    }
    // Making this zone the only conflict zone lets Battle::open accept it as the pending battle.
    Battle& open(int id) {
        game().conflictZones = {zone(id)};
        return Battle::open(zone(id));
    }
    // Each pip value is turned into the die face that gives it at this step. The faces go through
    // receiveRoll as an encoded dice message, so a roll takes the same path as dice arriving over
    // the network.
    void roll(int status, const QVector<int>& pips) {
        QVector<int> faces;
        for (int p : pips) faces.append(faceFor(status, p));
        Battle::current()->receiveRoll(BattleMessages::encodeDiceResults(status, faces));
    }
    Wire wire;
    std::shared_ptr<GamerProfile> a, b, c, d;
};

// Among the tie's units, two owners have three submarines each, and the tie goes to the lower
// power, Britain. With four of the same unit against two, the larger side, the United States,
// defends. On land zone 5, the expected defender is the Soviet Union, the land's owner, whatever
// the counts.
TEST_F(NetworkBattle, TheActiveDefenderHasMostUnitsAtSeaAndOwnsTheLand) {
    struct Case {
        const char* name;
        QStringList units;
        int zoneID, defender;
    };
    const Case cases[] = {
        {"a tie goes to the lower power",
         {"6~1~10~0~0~0~0~False", "4~2~10~0~0~0~0~False", "4~2~10~0~0~0~0~False", "4~2~10~0~0~0~0~False",
          "4~4~10~0~0~0~0~False", "4~4~10~0~0~0~0~False", "4~4~10~0~0~0~0~False", "4~0~10~0~0~0~0~False"},
         10, Powers::britain},
        {"the most units",
         {"6~1~10~0~0~0~0~False", "4~4~10~0~0~0~0~False", "4~4~10~0~0~0~0~False", "4~4~10~0~0~0~0~False",
          "4~4~10~0~0~0~0~False", "4~2~10~0~0~0~0~False", "4~2~10~0~0~0~0~False"},
         10, Powers::usa},
        {"the land's owner, whoever defends it",
         {"0~1~5~0~0~0~0~False", "0~2~5~0~0~0~0~False~~4"}, 5, Powers::soviet},
    };
    // The fixture builds one world per test, so each case tears it down and sets it up again
    // before placing its units.
    for (const Case& k : cases) {
        TearDown();
        SetUp();
        place(k.units);
        EXPECT_EQ(open(k.zoneID).activeDefender, k.defender) << k.name;
    }
}

// seniorCombatant gives -1 when no relay is needed, as for the active defender's own unit.
// Otherwise it gives the power through which a choice must pass. Once both British units are
// casualties, the Soviet Union takes that place. When A also plays the Soviet Union, the relay is
// no longer needed. The state is restored afterwards for the roll below.
TEST_F(NetworkBattle, AnAlliedChoiceGoesThroughTheSeniorCombatant) {
    place({"6~1~10~0~0~0~0~False",   // 1 German battleship attacks
           "6~2~10~0~0~0~0~False",   // 2 British battleship
           "4~2~10~0~0~0~0~False",   // 3 British submarine
           "2~4~10~0~0~0~0~False",   // 4 American fighter, played here
           "4~0~10~0~0~0~0~False"}); // 5 Soviet submarine
    Battle& battle = open(10);
    ASSERT_EQ(battle.activeDefender, Powers::britain);
    const auto fighter = game().getUnit(4);
    EXPECT_EQ(battle.seniorCombatant(*game().getUnit(2)), -1) << "the active defender's own unit";
    EXPECT_EQ(battle.seniorCombatant(*fighter), Powers::britain);
    game().getUnit(2)->isCasualty = true;
    game().getUnit(3)->isCasualty = true;
    EXPECT_EQ(battle.seniorCombatant(*fighter), Powers::soviet) << "the British are all behind the line";
    a->countries.append(Powers::soviet);
    EXPECT_EQ(battle.seniorCombatant(*fighter), -1) << "the Soviet Union is played here";
    a->countries = {Powers::usa};
    game().getUnit(2)->isCasualty = false;
    game().getUnit(3)->isCasualty = false;

    // A single pip of 1 gives the attacker one hit, for the defence to assign.
    roll(CS::attackerFire, {1});
    ASSERT_EQ(battle.attackHits, 1);
    EXPECT_FALSE(battle.canChooseCasualty(*game().getUnit(2))) << "not played here";
    // Choosing the American fighter here does not apply the hit. It sends "4," to B, the active
    // defender, and the trailing comma marks a choice that still has to be passed on.
    ASSERT_TRUE(battle.chooseCasualty(fighter));
    ASSERT_EQ(wire.sent.size(), 1);
    EXPECT_EQ(wire.sent[0], std::make_tuple(QStringLiteral("B"), int(GM::casualtyChoice), QByteArray("4,")));
    EXPECT_EQ(battle.attackHits, 1) << "applied only when it comes back";
    EXPECT_FALSE(battle.canChooseCasualty(*fighter)) << "one choice on its way at a time";
    // The plain body "4" is the choice coming back, and only this applies it, using up the one
    // hit.
    battle.receiveCasualtyChoice("4");
    EXPECT_EQ(battle.attackHits, 0);
    EXPECT_TRUE(fighter->isCasualty);
}

// Here B is this machine and the active defender. A relayed choice "3," is applied locally, then
// passed on as the plain "3" to every other player, with no comma.
TEST_F(NetworkBattle, TheSeniorCombatantPassesARelayedChoiceOn) {
    place({"6~1~10~0~0~0~0~False", "6~2~10~0~0~0~0~False", "2~4~10~0~0~0~0~False"});
    NetworkingGlobals::user = b;
    Battle& battle = open(10);
    roll(CS::attackerFire, {1});
    battle.receiveCasualtyChoice("3,");
    QStringList to;
    for (const auto& [name, kind, body] : wire.sent) {
        EXPECT_EQ(kind, GM::casualtyChoice);
        EXPECT_EQ(body, QByteArray("3"));
        to << name;
    }
    EXPECT_EQ(to, (QStringList{"C", "A", "D"})) << "everyone else, the last to join first";
    EXPECT_TRUE(game().getUnit(3)->isCasualty);
}

// A German battleship faces a British and a Soviet submarine. All three rolls miss, which opens
// the defenders' withdrawal decision. Each player with a defending submarine must waive once. A
// player without one, a second waiver from the same player and a roll are all refused while anyone
// is still deciding. The stage reaches defenderDone, and Attack comes back, only after C's waiver.
TEST_F(NetworkBattle, EveryDefendingPlayerWaivesBeforeTheAttackGoesOn) {
    place({"6~1~10~0~0~0~0~False", "4~2~10~0~0~0~0~False", "4~0~10~0~0~0~0~False"});
    Battle& battle = open(10);
    roll(CS::attackerFire, {6});
    roll(CS::defenderFire, {6, 6});
    ASSERT_EQ(battle.withdrawStatus, WS::defenderDecides);
    EXPECT_TRUE(b->hasDefendingSubs && c->hasDefendingSubs);
    EXPECT_FALSE(battle.localWithdrawableSubs()) << "A has no submarine here";
    EXPECT_THROW(battle.receiveWaiver("", a), ReadError) << "a player who does not decide";
    battle.receiveWaiver("", b);
    EXPECT_EQ(battle.withdrawStatus, WS::defenderDecides) << "C still decides";
    EXPECT_FALSE(battle.buttons[Battle::attackButton].enabled);
    EXPECT_THROW(battle.receiveWaiver("", b), ReadError) << "B has waived already";
    EXPECT_THROW(roll(CS::attackerFire, {1}), ReadError) << "no roll while submarines may withdraw";
    battle.receiveWaiver("", c);
    EXPECT_EQ(battle.withdrawStatus, WS::defenderDone);
    EXPECT_TRUE(battle.buttons[Battle::attackButton].enabled);
}

// GameMessageApply checks the sender against the role the message speaks for. Only the attacker's
// player may send the attacker's dice, and only the defence's player may send its dice and
// casualty choices. A relayed body ending in a comma must come from the chosen unit's own player,
// which rules out A for the British unit 2.
TEST_F(NetworkBattle, OnlyTheSideThatRollsOrIsHitSpeaksForIt) {
    place({"6~1~10~0~0~0~0~False", "6~2~10~0~0~0~0~False", "2~4~10~0~0~0~0~False"});
    Battle& battle = open(10);
    const QByteArray attack = BattleMessages::encodeDiceResults(CS::attackerFire, {0});
    EXPECT_THROW(GameMessageApply::apply(game(), b, GM::diceResults, attack), ReadError) << "the British do not attack";
    ASSERT_NO_THROW(GameMessageApply::apply(game(), d, GM::diceResults, attack));
    // The single attacker face 0 counts as one hit, leaving one casualty for the defence.
    ASSERT_EQ(battle.attackHits, 1);
    EXPECT_THROW(GameMessageApply::apply(game(), d, GM::casualtyChoice, "2"), ReadError) << "the attacker does not choose for the defence";
    EXPECT_THROW(GameMessageApply::apply(game(), a, GM::casualtyChoice, "2,"), ReadError) << "a relay comes from the unit's own player";
    // Both refused choices left the pending hit in place.
    EXPECT_EQ(battle.attackHits, 1);
    ASSERT_NO_THROW(GameMessageApply::apply(game(), b, GM::casualtyChoice, "2"));
    EXPECT_EQ(battle.attackHits, 0);
    const QByteArray defence = BattleMessages::encodeDiceResults(CS::defenderFire, {24, 44});
    EXPECT_THROW(GameMessageApply::apply(game(), d, GM::diceResults, defence), ReadError) << "the attacker does not defend";
    EXPECT_NO_THROW(GameMessageApply::apply(game(), b, GM::diceResults, defence));
}
