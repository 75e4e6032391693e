// The set-up of a network game and the stranded fighters of a round, played
// on three copies: the optional rules and the powers released and taken again
// reach every copy and the launched game; a stranded fighter is offered to
// its owner on another copy, and a lost one's alert closes everywhere when its
// owner answers it.
#include "net/ThreeCopies.h"

#include "app/gameAlert.h"
#include "battle/Battle.h"
#include "core/GameMessages.h"
#include "frontend/chooseRulesWindow.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/SetupMessages.h"
#include "mapwindow/mapWindow.h"
#include "net/ServerLink.h"
#include "net/networkWindow.h"
#include "pieces/Fighter.h"
#include "pieces/Unit.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/StandardLabel.h"
#include "world/MapZone.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace {

class ThreeCopiesLobby : public ThreeCopies {
protected:
    // Both peers, started at once, join the game set up here together and
    // take their powers.
    void join() {
        ASSERT_TRUE(BrimholtGlobals::game);
        GameInstance& setUp = game();
        for (Peer& peer : peers) startPeer(peer);
        for (Peer& peer : peers)
            EXPECT_TRUE(peer.waitFor([&] {
                const auto p = profileOf(peer);
                return p && setUp.players.contains(p) && !p->countries.isEmpty();
            })) << peer.name << " did not join";
        EXPECT_TRUE(everyCopyShows("powers", ",,,Eve,Dan"));
    }

    // What the copy shows that no saved game holds (see the peer): the alert
    // in front, the optional rules and who holds each power.
    static QByteArray reportLine(const char* key) {
        const auto& g = BrimholtGlobals::game;
        const QByteArray k(key);
        if (k == "alert") {
            const gameAlert* alert = gameAlert::current();
            return alert ? alert->messageField->text().toUtf8() : QByteArray();
        }
        if (!g) return QByteArray();
        if (k == "rules") return SetupMessages::encodeOptionalRules({g->dontLimitComplexes, g->noEconVictory});
        QByteArrayList holders;
        for (int p = 0; p < Powers::playable; ++p) {
            const auto holder = g->controllerOf(p);
            holders.append(holder ? holder->userName.toUtf8() : QByteArray());
        }
        return holders.join(',');
    }

    // Every peer shows what the host shows (or the value given), once what
    // another peer sent it has arrived.
    ::testing::AssertionResult everyCopyShows(const char* key, std::optional<QByteArray> value = std::nullopt) {
        const QByteArray want = value ? *value : reportLine(key);
        std::string why;
        for (Peer& peer : peers)
            for (int attempt = 0;; ++attempt) {
                const QByteArray got = peerReportLine(peer, key);
                if (got == want) break;
                if (attempt == 20) {
                    why += std::string(" ") + peer.name + " shows \"" + got.toStdString() + "\"";
                    break;
                }
                waitFor([] { return false; }, 100);
            }
        if (why.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << key << " should be \"" << want.toStdString() << "\":" << why;
    }

    // Opens Optional Rules in its own modal run and answers it as the player
    // would, ticking the boxes asked for first.
    void chooseRules(bool tickComplexes, bool tickEconVictory, bool ok) {
        QTimer::singleShot(0, [&] {
            chooseRulesWindow* d = chooseRulesWindow::existing();
            ASSERT_TRUE(d);
            if (tickComplexes) d->unlimitedComplexBox->setChecked(!d->unlimitedComplexBox->isChecked());
            if (tickEconVictory) d->noEconVictoryBox->setChecked(!d->noEconVictoryBox->isChecked());
            (ok ? d->okButton : d->cancelButton)->press();
        });
        lobby->optionalRulesButton->press();
        // The dialog is gone once the event that closed it is done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(chooseRulesWindow::existing());
    }
};

} // namespace

TEST_F(ThreeCopiesLobby, TheRulesAndThePowersChosenInTheSetUpReachEveryCopyAndTheLaunchedGame) {
    lobby->newButton->press();
    ASSERT_TRUE(BrimholtGlobals::game);
    GameInstance& setUp = game();
    ASSERT_TRUE(lobby->optionalRulesButton->isEnabled());

    // Optional Rules: a rule chosen before the others join reaches them with
    // the game; then Cancel keeps the rules, OK with nothing ticked sends
    // them unchanged, OK after ticking the other sends both.
    chooseRules(true, false, true);
    join();
    ASSERT_TRUE(gameGoesOn());
    EXPECT_TRUE(everyCopyShows("rules", "True,False"));
    chooseRules(false, true, false);
    EXPECT_EQ(reportLine("rules"), "True,False");
    chooseRules(false, false, true);
    EXPECT_TRUE(everyCopyShows("rules", "True,False"));
    chooseRules(false, true, true);
    EXPECT_TRUE(setUp.dontLimitComplexes && setUp.noEconVictory);
    EXPECT_TRUE(everyCopyShows("rules", "True,True"));

    // Ann takes three powers and gives Britain up again: Eve takes it. Eve
    // gives Japan up: Dan takes it.
    for (int p : {Powers::soviet, Powers::germany, Powers::britain}) lobby->countryBox[p]->setChecked(true);
    EXPECT_TRUE(everyCopyShows("powers", "Ann,Ann,Ann,Eve,Dan"));
    lobby->countryBox[Powers::britain]->setChecked(false);
    EXPECT_TRUE(everyCopyShows("powers", "Ann,Ann,,Eve,Dan"));
    EXPECT_FALSE(lobby->launchButton->isEnabled());
    tell(peers[1], "take " + QByteArray::number(Powers::britain));
    EXPECT_TRUE(peers[1].waitFor([&] { return setUp.controllerOf(Powers::britain) == profileOf(peers[1]); }));
    tell(peers[1], "release " + QByteArray::number(Powers::japan));
    EXPECT_TRUE(peers[1].waitFor([&] { return !setUp.controllerOf(Powers::japan); }));
    EXPECT_TRUE(everyCopyShows("powers", "Ann,Ann,Eve,,Dan"));
    tell(peers[0], "take " + QByteArray::number(Powers::japan));
    EXPECT_TRUE(peers[0].waitFor([&] { return setUp.controllerOf(Powers::japan) == profileOf(peers[0]); }));
    EXPECT_TRUE(everyCopyShows("powers", "Ann,Ann,Eve,Dan,Dan"));
    ASSERT_TRUE(gameGoesOn());

    // The launched game carries the rules and the powers on every copy.
    ASSERT_TRUE(lobby->launchButton->isEnabled());
    lobby->launchButton->press();
    ASSERT_TRUE(peersDo([] { return BrimholtGlobals::game && BrimholtGlobals::game->status == GS::inProgress; }));
    GameInstance& g = game();
    EXPECT_TRUE(g.dontLimitComplexes && g.noEconVictory);
    EXPECT_TRUE(everyCopyShows("rules", "True,True"));
    EXPECT_TRUE(everyCopyShows("powers", "Ann,Ann,Eve,Dan,Dan"));
    EXPECT_TRUE(sameBytes()) << "after the launch";
}

TEST_F(ThreeCopiesLobby, AStrandedFighterIsOfferedToItsOwnerOnAnotherCopyAndALostOnesAlertClosesEverywhere) {
    launch();
    GameInstance& g = game();
    // Japanese carriers, each with its fighter, off the Marianas, next to
    // Japan's Caroline Islands, and off the Marshall Islands, with no island
    // near; Soviet submarines, which cannot hit planes, fight both.
    clearZones({Z::carolines, Z::marianas, Z::marshalls});
    using namespace UnitTypes;
    addUnit(infantry, Powers::japan, Z::carolines, QStringLiteral("1"));
    for (int zone : {Z::marianas, Z::marshalls}) {
        addUnit(carrier, Powers::japan, zone);
        addUnit(fighter, Powers::japan, zone, QStringLiteral("0"));
        for (int i = 0; i < 8; ++i) addUnit(submarine, Powers::soviet, zone);
        // They came from Midway, where they may withdraw to.
        MapZone::byID(zone)->invadedFrom = {MapZone::byID(Z::midway)};
    }
    g.conflictZones = {MapZone::byID(Z::marianas), MapZone::byID(Z::marshalls)};
    revertTo(dataFolder.filePath(QStringLiteral("stranded.brhsg")));
    ASSERT_TRUE(peersDo([&] { return g.status == GS::inProgress; }));
    EXPECT_TRUE(sameBytes()) << "after the revert";
    map->phaseButton_Action(Phases::combatMovement);
    map->phaseButton_Action(Phases::combat);
    EXPECT_TRUE(sameBytes()) << "in Combat";

    for (int battles = 0; battles < 2; ++battles) {
        ASSERT_TRUE(gameGoesOn());
        Battle* b = Battle::current();
        ASSERT_TRUE(b);
        const auto zone = b->zone;
        fight();
        if (HasFatalFailure()) return;
        const auto plane = unitIn(zone->ID, fighter, Powers::japan);
        ASSERT_TRUE(plane) << "the fighter fell in the battle";
        ASSERT_FALSE(unitIn(zone->ID, carrier, Powers::japan)) << "the carrier was not sunk";
        // The board closes: the stranded fighter comes before the next battle.
        const qsizetype alertsBefore = told.size();
        ASSERT_TRUE(b->dismissOrReset(nullptr));
        ASSERT_TRUE(gameGoesOn());
        map->updateButtonStatuses();
        if (zone->ID == Z::marianas) {
            // Offered to Eve, who lands it on the Carolines.
            EXPECT_EQ(g.strandedFighterZone, zone);
            letPeersPlay();
            EXPECT_TRUE(peers[1].waitFor([&] { return plane->zone.lock() == MapZone::byID(Z::carolines) && !g.strandedFighterZone; }));
            EXPECT_TRUE(sameBytes()) << "after the fighter landed";
        } else {
            // Lost at sea: Eve's answer closes the alert here and on Dan's copy.
            ASSERT_GT(told.size(), alertsBefore);
            EXPECT_TRUE(told.last().contains(QStringLiteral("fighter"))) << told.last().toStdString();
            EXPECT_FALSE(unitIn(zone->ID, fighter, Powers::japan));
            EXPECT_TRUE(everyCopyShows("alert", QByteArray()));
            EXPECT_TRUE(sameBytes()) << "after the fighter was lost";
        }
        ASSERT_TRUE(gameGoesOn());
        if (g.conflictZones.isEmpty()) break;
        map->phaseButton_Action(Phases::combat);
    }
    ASSERT_TRUE(gameGoesOn());
    EXPECT_TRUE(g.conflictZones.isEmpty());
    EXPECT_TRUE(unitIn(Z::carolines, fighter, Powers::japan)) << "landed";
    EXPECT_FALSE(unitIn(Z::marshalls, fighter, Powers::japan)) << "lost";
    map->phaseButton_Action(Phases::nonCombatMovement);
    EXPECT_EQ(g.turnPhase, Phases::nonCombatMovement);
    EXPECT_TRUE(sameBytes()) << "in Non-Combat Movement";
}
