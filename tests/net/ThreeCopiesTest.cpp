// A network game played through on three copies of the program (see
// ThreeCopies.h): after each action every copy's game must save the same bytes.
#include "net/ThreeCopies.h"

#include "battle/Battle.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/NetworkingGlobals.h"
#include "game/Research.h"
#include "game/SpecialAttacks.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "net/messageWindow.h"
#include "net/networkWindow.h"
#include "pieces/Carrier.h"
#include "pieces/Unit.h"
#include "widgets/CustomButton.h"
#include "widgets/SunkenCanvas.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QPlainTextEdit>
#include <QTextEdit>

TEST_F(ThreeCopies, ARoundOfEveryKindOfActionKeepsEveryCopyInStep) {
    launch();
    GameInstance& g = game();
    ASSERT_EQ(g.players.size(), 3);
    EXPECT_TRUE(sameBytes()) << "after the launch";

    // Chat: Dan answers what Ann writes in her chat window.
    auto* chat = new messageWindow(profileOf(peers[0]));
    chat->entryField->setPlainText(QStringLiteral("Good luck"));
    chat->sendButton_Action();
    EXPECT_TRUE(peers[0].waitFor([&] { return chat->msgField->toPlainText().contains(QStringLiteral("heard: Good luck")); }));

    // Purchases, a return and a split.
    map->buyButton_Action(UnitTypes::infantry);
    map->buyButton_Action(UnitTypes::infantry);
    map->buyButton_Action(UnitTypes::tank);
    map->buyButton_Action(UnitTypes::antiAircraft);
    EXPECT_TRUE(sameBytes()) << "after the purchases";
    const auto& staged = BrimholtGlobals::turnTaker->newUnits;
    ASSERT_EQ(staged.size(), 3);
    map->minusBox_Action(int(staged.size()) - 1);
    EXPECT_EQ(staged.size(), 2);
    EXPECT_TRUE(sameBytes()) << "after a return";

    // Research: a die, a six, and the selection names Rockets.
    ASSERT_TRUE(Research::buyDie(g));
    EXPECT_TRUE(sameBytes()) << "after a research die";
    ASSERT_EQ(Research::settleResearchRoll(g, {6}), 1);
    ASSERT_TRUE(Research::settleSelectionRoll(g, {Weaps::rockets}));
    EXPECT_TRUE(BrimholtGlobals::turnTaker->advances.contains(Weaps::rockets));
    EXPECT_TRUE(sameBytes()) << "after the breakthrough";

    // The host reverts to a board made for the round.
    revertToCraftedBoard(dataFolder.filePath(QStringLiteral("crafted.brhsg")));
    ASSERT_TRUE(peersDo([&] { return g.status == GS::inProgress; }));
    EXPECT_TRUE(sameBytes()) << "after the revert";
    ASSERT_TRUE(gameGoesOn());

    // Combat Movement.
    map->phaseButton_Action(Phases::combatMovement);
    EXPECT_TRUE(sameBytes()) << "in Combat Movement";
    // The carrier declares where it will be.
    const auto carrier = unitIn(Z::marianas, UnitTypes::carrier, Powers::soviet);
    ASSERT_TRUE(carrier);
    select(carrier);
    ASSERT_TRUE(map->menuAction(QStringLiteral("DeclareIntendedMove"), 0));
    const auto midway = pointIn(*MapZone::byID(Z::midway));
    ASSERT_TRUE(midway);
    map->updateMovePath(*midway);
    map->recordPromise(false);
    EXPECT_EQ(std::static_pointer_cast<Carrier>(carrier)->promisedDest.lock(), MapZone::byID(Z::midway));
    EXPECT_TRUE(sameBytes()) << "after an intended move";
    // The infantry land on the Carolines from their transport.
    const auto transport = unitIn(Z::marianas, UnitTypes::transport, Powers::soviet);
    ASSERT_TRUE(transport);
    select(transport);
    ASSERT_TRUE(map->menuAction(QStringLiteral("UnloadTransport"), 0));
    ASSERT_TRUE(map->view.disembarker);
    move(transport, {Z::carolines});
    EXPECT_TRUE(sameBytes()) << "after the landing";
    // A bomber flies to Japan through its guns and bombs its complex.
    std::shared_ptr<Unit> bomber;
    for (const auto& u : MapZone::byID(Z::sovietFarEast)->occupants)
        if (u->type == UnitTypes::bomber && !bomber) bomber = u;
    select(bomber);
    move(bomber, {Z::seaOfJapan, Z::japan});
    EXPECT_TRUE(sameBytes()) << "after the flight past the guns";
    if (bomber->zone.lock()) {
        select(bomber);
        ASSERT_TRUE(map->menuAction(QStringLiteral("StrategicBomb"), 0));
        EXPECT_TRUE(sameBytes()) << "after the raid";
    }
    // The gun fires its rocket at Japan.
    const auto gun = unitIn(Z::sovietFarEast, UnitTypes::antiAircraft, Powers::soviet);
    select(gun);
    ASSERT_TRUE(SpecialAttacks::mayLaunchRocket(*gun, MapZone::byID(Z::japan), g));
    map->launchRocketAttack(MapZone::byID(Z::japan));
    EXPECT_TRUE(BrimholtGlobals::turnTaker->launchedRocketAttack);
    EXPECT_TRUE(sameBytes()) << "after the rocket";
    // The infantry of the Far East march into Manchuria.
    const auto stack = unitIn(Z::sovietFarEast, UnitTypes::infantry, Powers::soviet);
    select(stack);
    move(stack, {Z::manchuria});
    EXPECT_TRUE(sameBytes()) << "after the march";
    ASSERT_TRUE(gameGoesOn());

    // Combat: three battles.
    map->phaseButton_Action(Phases::combat);
    EXPECT_TRUE(sameBytes()) << "in Combat";
    while (Battle* b = Battle::current()) {
        const auto zone = b->zone;
        if (zone->ID == Z::carolines)
            for (const auto& ship : MapZone::byID(Z::marianas)->occupants)
                if (ship->type == UnitTypes::battleship) {
                    // Dropped from the bombardment and taken back.
                    EXPECT_TRUE(b->addOrDropBombarder(ship));
                    EXPECT_TRUE(b->addOrDropBombarder(ship));
                }
        fight(zone->ID == Z::manchuria ? MapZone::byID(Z::sovietFarEast) : nullptr);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gameGoesOn());
        // The next battle, unless stranded fighters wait: then the board closes.
        std::shared_ptr<MapZone> next;
        for (const auto& z : g.conflictZones)
            if (z != zone && !next && !g.strandedFighterZone) next = z;
        const qsizetype alertsBefore = told.size();
        ASSERT_TRUE(b->dismissOrReset(next));
        EXPECT_TRUE(sameBytes()) << "after the battle at " << zone->getName().toStdString();
        ASSERT_TRUE(gameGoesOn());
        if (next) continue;
        // The board has closed: the phase buttons are looked at again, and
        // stranded fighters come first.
        map->updateButtonStatuses();
        if (zone->ID == Z::marshalls) {
            // The Japanese fighter has lost its carrier and is lost at sea;
            // the alert closes here when Eve answers it.
            ASSERT_GT(told.size(), alertsBefore);
            EXPECT_TRUE(told.last().contains(QStringLiteral("fighter"))) << told.last().toStdString();
            EXPECT_FALSE(unitIn(Z::marshalls, UnitTypes::fighter, Powers::japan));
            EXPECT_TRUE(sameBytes()) << "after the fighter was lost";
        }
        ASSERT_TRUE(gameGoesOn());
        if (g.conflictZones.isEmpty()) break;
        map->phaseButton_Action(Phases::combat);
        EXPECT_TRUE(sameBytes()) << "at the next battle";
    }
    EXPECT_TRUE(g.conflictZones.isEmpty());
    EXPECT_TRUE(unitIn(Z::sovietFarEast, UnitTypes::infantry, Powers::soviet)) << "back from Manchuria";

    // Non-Combat Movement: the bomber flies home; then the flight is undone.
    map->phaseButton_Action(Phases::nonCombatMovement);
    EXPECT_TRUE(sameBytes()) << "in Non-Combat Movement";
    std::shared_ptr<Unit> flier = bomber->zone.lock() ? bomber : unitIn(Z::sovietFarEast, UnitTypes::bomber, Powers::soviet);
    ASSERT_TRUE(flier);
    select(flier);
    if (flier->zone.lock()->ID == Z::japan)
        move(flier, {Z::seaOfJapan, Z::sovietFarEast});
    else
        move(flier, {Z::yakut});
    EXPECT_TRUE(sameBytes()) << "after the bomber's flight";
    ASSERT_TRUE(map->menuAction(QStringLiteral("UndoGameAction"), 0));
    EXPECT_TRUE(sameBytes()) << "after the undo";
    ASSERT_TRUE(gameGoesOn());

    // Placement of the pieces bought.
    map->phaseButton_Action(Phases::placeNewUnits);
    EXPECT_TRUE(sameBytes()) << "in Place New Units";
    bool split = false;
    for (int slot = 0; slot < map->divBox.size() && !split; ++slot)
        if (!map->divBox[slot]->isHidden()) {
            map->divBox_Action(slot);
            split = staged.size() == 3;
        }
    EXPECT_TRUE(split);
    EXPECT_TRUE(sameBytes()) << "after a split";
    const auto russia = pointIn(*MapZone::byID(0));
    ASSERT_TRUE(russia);
    while (!staged.isEmpty()) {
        const qsizetype before = staged.size();
        const QPoint from = staged.first()->area.midPoint().toPoint();
        ASSERT_TRUE(map->moneySpendCanvas_MouseDown(from));
        const QPoint to = (*russia + QPointF(map->mapCanvas->pos() - map->moneySpendCanvas->pos())).toPoint();
        map->moneySpendCanvas_MouseDrag(to);
        map->moneySpendCanvas_MouseUp(to);
        ASSERT_LT(staged.size(), before);
        EXPECT_TRUE(sameBytes()) << "after a placement";
    }
    map->phaseButton_Action(Phases::endTurn);
    EXPECT_EQ(g.whoseTurn, Powers::germany);
    EXPECT_TRUE(sameBytes()) << "after the turn";
    ASSERT_TRUE(gameGoesOn());

    // A copy killed in the middle of Germany's turn ends the game here.
    map->phaseButton_Action(Phases::combatMovement);
    peers[0].process.kill();
    EXPECT_TRUE(waitFor([] { return !BrimholtGlobals::game; }, 10000));
    const QString danLost = QStringLiteral("Communication with the player \"Dan\" has been interrupted.");
    EXPECT_TRUE(told.contains(danLost));
    EXPECT_TRUE(lobby->isVisible());
    EXPECT_TRUE(lobby->backButton->isEnabled());
    // Eve's copy ends the game too, and leaves her a way out of the lobby.
    EXPECT_TRUE(peerShows(peers[1], "alerts", danLost));
    EXPECT_TRUE(peerShows(peers[1], "game", QStringLiteral("none")));
    EXPECT_TRUE(peerShows(peers[1], "mainMenu", QStringLiteral("enabled")));
}
