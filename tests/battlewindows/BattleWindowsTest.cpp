// The battle windows over the main game window on the shipped world: the
// board, the palette and the log opening and moving together, the palette's
// buttons through a battle, casualties chosen by clicks, the choice dialog,
// a retreat, and the log's buttons once a battle is decided.
#include "battlewindows/BattleWindows.h"
#include "battlewindows/RollSurface.h"
#include "battlewindows/battleBoard.h"
#include "battlewindows/battleChoiceDlog.h"
#include "battlewindows/combatPalette.h"
#include "battle/Battle.h"
#include "battle/BattleMessages.h"
#include "battle/Die.h"
#include "battle/NarratedBattleLog.h"
#include "battlewindows/logWindow.h"

#include "app/WindowUi.h"
#include "app/cheapTrickWindow.h"
#include "core/StandardGlobals.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "support/BattleDice.h"
#include "support/ShippedWorldWindows.h"
#include "support/TestSupport.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"
#include "widgets/StandardListbox.h"
#include "widgets/WindowCloseBox.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using BattleDice::faceFor;

// A roll from another machine with these pips, animated here like any roll.
void received(int status, const QVector<int>& pips) {
    // Turns each pip into the die face for that status and hands the encoded roll to the battle as
    // though another machine sent it. It then ends the tray's animation at once, so the roll's
    // result is applied without waiting for the tray's timer.
    QVector<int> faces;
    for (int p : pips) faces.append(faceFor(status, p));
    Battle::current()->receiveRoll(BattleMessages::encodeDiceResults(status, faces));
    combatPalette::existing()->rollArea->rollComplete();
}

// Finds a territory of the shipped world by its exact name, or returns nullptr when none has it.
std::shared_ptr<MapZone> zoneNamed(const QString& name) {
    for (const auto& z : BrimholtGlobals::territories)
        if (z->getName() == name) return z;
    return nullptr;
}

// Runs battles on the shipped world with the main window up. Each test starts in Germany's combat
// phase with a fixed random seed.
class BattleWindowsTest : public ShippedWorld::GameOnTheMap {
protected:
    void SetUp() override {
        // The battle windows are installed before the map fixture's SetUp and uninstalled after
        // its TearDown, so they exist for the whole life of the game window.
        BattleWindows::install();
        GameOnTheMap::SetUp();
        // If the map fixture failed fatally, there is no game to set up.
        if (HasFatalFailure()) return;
        GameInstance& g = game();
        g.whoseTurn = Powers::germany;
        BrimholtGlobals::turnTaker = BrimholtGlobals::country(Powers::germany);
        g.turnPhase = Phases::combat;
        // A fixed seed makes rolls from the tray the same on every run.
        StandardGlobals::seedRandom(7);
    }
    void TearDown() override {
        // The game is ended first, then the battle windows are closed, and only then is the map
        // fixture torn down.
        if (BrimholtGlobals::game) BrimholtGlobals::game->terminate(true);
        battleBoard::closeGroup();
        GameOnTheMap::TearDown();
        BattleWindows::uninstall();
        BrimholtGlobals::turnTaker.reset();
    }
    static GameInstance& game() { return *BrimholtGlobals::game; }
    // Only counts above 1 pass a count string, so a single unit gets std::nullopt. The unit is
    // placed on the zone's base point for the current map scale and appended to allUnits, so the
    // game knows it.
    std::shared_ptr<Unit> put(int type, int owner, const std::shared_ptr<MapZone>& zone, int count = 1) {
        auto u = BrimholtGlobals::instantiateUnit(type, owner, 0, 0, 1, 0, false,
                                                  count > 1 ? std::optional(QString::number(count)) : std::nullopt);
        u->placeOnMap(zone->basePoint[BrimholtGlobals::mapSize], zone, nullptr);
        game().allUnits.append(u);
        return u;
    }
    // A German attack on Karelia, whose Soviet defenders are cleared first.
    Battle& landBattle(int tanks = 3) {
        // Clears Karelia, then places one Soviet infantry, a Soviet fighter and a stack of German
        // tanks there. Karelia was entered from two zones, so a retreat has to ask where to go.
        // Karelia is the only pending battle.
        karelia = zoneNamed(QStringLiteral("Karelia S.S.R."));
        // The loop walks a copy of the occupant list, so destroying units cannot disturb it.
        for (const auto& u : QVector<std::shared_ptr<Unit>>(karelia->occupants)) u->destroySelf();
        put(UnitTypes::infantry, Powers::soviet, karelia, 1);
        put(UnitTypes::fighter, Powers::soviet, karelia);
        put(UnitTypes::tank, Powers::germany, karelia, tanks);
        karelia->invadedFrom = {zoneNamed(QStringLiteral("Finland")), zoneNamed(QStringLiteral("Eastern Europe"))};
        game().conflictZones = {karelia};
        return Battle::open(karelia);
    }
    // Ends the roll under way as the tray's timer would.
    static void finishRoll() {
        RollSurface* tray = combatPalette::existing()->rollArea;
        // Asserting that the tray is rolling makes a press that started no roll fail here, rather
        // than leave the loop below stuck.
        ASSERT_TRUE(tray->isRolling());
        tray->rollComplete();
    }
    static QPoint centreOf(const Unit& u) {
        // The centre of the unit's rectangle on the board, truncated to whole pixels, which is
        // where a player's click lands.
        return QPoint(int(u.altRect.left + u.altRect.width / 2), int(u.altRect.top + u.altRect.height / 2));
    }
    std::shared_ptr<MapZone> karelia;
};

TEST_F(BattleWindowsTest, TheThreeWindowsOpenTogetherAndMoveAsOne) {
    landBattle();
    battleBoard* board = battleBoard::existing();
    combatPalette* palette = combatPalette::existing();
    logWindow* log = logWindow::existing();
    ASSERT_TRUE(board && palette && log);
    EXPECT_TRUE(board->isVisible());
    // The tests' screen is 800 pixels wide, too narrow for the group: every
    // window stays whole on it, the palette's Defend button too.
    const QRect shown = BattleGroupWindow::shownArea(board->parentWidget());
    // Each window's whole frame must lie inside the shown area.
    for (const QWidget* w : {static_cast<QWidget*>(board), static_cast<QWidget*>(palette), static_cast<QWidget*>(log)})
        EXPECT_TRUE(shown.contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_TRUE(shown.contains(palette->defendButton->geometry().translated(palette->pos())));
    const QPoint paletteOffset = palette->pos() - board->pos(), logOffset = log->pos() - board->pos();
    const QPoint before = board->pos();
    // Moving the log moves the whole group by the same amount, and the palette and log keep their
    // offsets from the board.
    log->moveGroup(QPoint(-20, 30));
    EXPECT_EQ(board->pos(), before + QPoint(-20, 30));
    EXPECT_EQ(palette->pos() - board->pos(), paletteOffset);
    EXPECT_EQ(log->pos() - board->pos(), logOffset);
    // The edge bands that start a drag: 17 pixels on the board, 15 on the others.
    EXPECT_TRUE(board->inBand(QPoint(16, 200)));
    EXPECT_FALSE(board->inBand(QPoint(17, 200)));
    EXPECT_TRUE(board->inBand(QPoint(454, 200)));
    EXPECT_FALSE(board->inBand(QPoint(453, 200)));
    EXPECT_TRUE(log->inBand(QPoint(14, 200)));
    EXPECT_FALSE(log->inBand(QPoint(15, 200)));
    EXPECT_TRUE(log->inBand(QPoint(200, 456)));
    EXPECT_FALSE(log->inBand(QPoint(200, 455)));
    // A name split in two shows on two lines.
    Battle::current()->log.zoneName = QStringLiteral("Anglo-Egyptian") + QChar(13) + QStringLiteral("Sudan Territory");
    // The carriage return in the stored name is shown as a newline in the log's name label.
    log->refresh();
    EXPECT_EQ(log->zoneNameField->text(), QStringLiteral("Anglo-Egyptian\nSudan Territory"));
}

TEST(BattleGroupPlaces, AWindowMovesOnlyAsFarAsItsAreaNeeds) {
    const QRect area(0, 0, 800, 600);
    const struct {
        QRect wanted;
        QPoint at;
    } cases[] = {
        {{300, 100, 470, 470}, {300, 100}},  // inside: where it was wanted
        {{345, 0, 470, 470}, {330, 0}},      // over the right edge
        {{280, 475, 600, 230}, {200, 370}},  // over the right and bottom edges
        {{-5, 50, 340, 470}, {0, 50}},       // over the left edge
        {{100, 100, 900, 700}, {0, 0}},      // larger than the area
    };
    // Each rectangle is moved only as far as needed. {345, 0, 470, 470} ends at 815, 15 past 800,
    // so x becomes 330. {280, 475, 600, 230} ends at 880 and 705, so it moves to 200, 370. A
    // rectangle larger than the area is pinned at 0, 0.
    for (const auto& c : cases) EXPECT_EQ(BattleGroupWindow::keptInside(c.wanted, area), c.at) << c.wanted.x();
}

TEST_F(BattleWindowsTest, AttackTakeCasualtiesDefendAndWinWithClicks) {
    Battle& battle = landBattle(6);
    combatPalette* palette = combatPalette::existing();
    battleBoard* board = battleBoard::existing();
    EXPECT_TRUE(palette->attackButton->isVisible());
    EXPECT_TRUE(palette->attackButton->isEnabled());
    EXPECT_FALSE(palette->defendButton->isEnabled());
    EXPECT_FALSE(palette->bombardButton->isVisible());
    EXPECT_TRUE(board->dismissBox->isVisible()); // before the first roll

    // A click with no hits pending takes nothing.
    board->combatantCanv_MouseDown(centreOf(*battle.defenders.first()));
    // The Soviet infantry and fighter placed by landBattle are both still there.
    EXPECT_EQ(battle.defenders.size(), 2);

    // At most 20 rounds are fought. Each round presses whichever of Attack or Defend is enabled,
    // so the two sides alternate as the battle allows.
    for (int round = 0; round < 20 && !battle.decided(); ++round) {
        if (palette->attackButton->isEnabled()) {
            palette->attackButton->press();
        } else {
            ASSERT_TRUE(palette->defendButton->isEnabled()) << round;
            palette->defendButton->press();
        }
        finishRoll();
        // Casualties are chosen by clicking the units that show.
        for (int guard = 0; guard < 10 && (battle.attackHits > 0 || battle.defenseHits > 0); ++guard) {
            if (battle.attackHits > 0) {
                std::shared_ptr<Unit> target;
                // Targets the last defender not yet a casualty, so no click lands on a unit that
                // is already a casualty.
                for (const auto& u : battle.defenders)
                    if (!u->isCasualty) target = u;
                ASSERT_TRUE(target);
                board->combatantCanv_MouseDown(centreOf(*target));
            } else {
                // Hits scored by the defence are taken by clicking the first attacker.
                board->combatantCanv_MouseDown(centreOf(*battle.attackers.first()));
            }
        }
        EXPECT_EQ(battle.attackHits, 0);
        EXPECT_EQ(battle.defenseHits, 0);
    }
    ASSERT_TRUE(battle.decided());
    EXPECT_EQ(game().combatStatus, CS::decided);
    logWindow* log = logWindow::existing();
    EXPECT_TRUE(log->dismissButton->isVisible()); // the only battle
    EXPECT_FALSE(log->nextButton->isVisible());
    EXPECT_TRUE(board->dismissBox->isVisible());
    // The decided log's canvas is 244 pixels tall. The next-battle test shows it back at 274 on a
    // fresh board.
    EXPECT_EQ(log->logCanvas->height(), 244);
    log->dismissButton->press();
    // Flushes the pending deferred deletes, so the dismissed windows are gone before existing() is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(battleBoard::existing(), nullptr);
    EXPECT_EQ(combatPalette::existing(), nullptr);
    EXPECT_EQ(logWindow::existing(), nullptr);
    EXPECT_EQ(game().combatStatus, CS::noBattle);
}

TEST_F(BattleWindowsTest, ADefenderBehindTheLineCannotBeClickedAgain) {
    Battle& battle = landBattle(1);
    combatPalette* palette = combatPalette::existing();
    battleBoard* board = battleBoard::existing();
    received(CS::attackerFire, {1});
    ASSERT_EQ(battle.attackHits, 1);
    const auto infantry = battle.defenders.first();
    const QPoint where = centreOf(*infantry);
    // The transport strip takes no defender, the casualty line nothing.
    board->transportCanv_MouseDown(where);
    EXPECT_FALSE(infantry->isCasualty);
    board->combatantCanv_MouseDown(where);
    // The same point on the combatant canvas takes the infantry, uses up the one hit and enables
    // Defend.
    ASSERT_TRUE(infantry->isCasualty);
    EXPECT_EQ(battle.casualties.size(), 1);
    EXPECT_EQ(battle.attackHits, 0);
    EXPECT_TRUE(palette->defendButton->isEnabled());
    // No hit left: its old place takes nothing more.
    board->combatantCanv_MouseDown(where);
    EXPECT_EQ(battle.casualties.size(), 1);
}

TEST_F(BattleWindowsTest, TheChoiceDialogListsKeysAndDoubleClick) {
    landBattle();
    const auto a = zoneNamed(QStringLiteral("Finland")), b = zoneNamed(QStringLiteral("Eastern Europe"));
    QStringList rows;
    // The hook runs test code against the open dialog in place of waiting for a user. Here it
    // records the listed zones, checks that OK stays disabled until a row is chosen, and accepts
    // row 1 with a double-click.
    battleChoiceDlog::modalHook = [&](battleChoiceDlog& d) {
        for (int i = 0; i < d.zoneList->rowCount(); ++i) rows << d.zoneList->cell(i, 0);
        EXPECT_FALSE(d.okButton->isEnabled());
        d.handleKey(13); // Return with nothing chosen: nothing
        EXPECT_TRUE(d.isVisible());
        d.zoneList->setListIndex(1);
        EXPECT_TRUE(d.okButton->isEnabled());
        d.zoneList_DoubleClick();
    };
    // Row 1 is the second zone passed in, Eastern Europe.
    EXPECT_EQ(battleChoiceDlog::chooseRetreatZone({a, b}), b);
    EXPECT_EQ(rows, QStringList({"Finland", "Eastern Europe"}));
    // In the dialog's own modal loop the choice outlives the dialog's end.
    battleChoiceDlog::modalHook = nullptr;
    // The zero-delay timer fires once the dialog's real modal loop is running, and presses OK from
    // inside it.
    QTimer::singleShot(0, [] {
        auto* d = dynamic_cast<battleChoiceDlog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->zoneList->setListIndex(1);
        d->okButton->press();
    });
    EXPECT_EQ(battleChoiceDlog::chooseRetreatZone({a, b}), b);
    battleChoiceDlog::modalHook = [](battleChoiceDlog& d) {
        d.zoneList->setListIndex(0);
        d.handleKey(27); // Escape: nothing, whatever is selected
    };
    // Escape returns nullptr even with a row selected.
    EXPECT_EQ(battleChoiceDlog::chooseRetreatZone({a, b}), nullptr);
    // The battles listed: every pending one but the one on the board.
    const auto other = zoneNamed(QStringLiteral("Finland"));
    // Karelia, the battle on the board, sits between the other two. The list leaves it out and
    // keeps the order of the rest.
    game().conflictZones = {other, karelia, b};
    rows.clear();
    battleChoiceDlog::modalHook = [&](battleChoiceDlog& d) {
        for (int i = 0; i < d.zoneList->rowCount(); ++i) rows << d.zoneList->cell(i, 0);
        d.cancelButton->press();
    };
    EXPECT_EQ(battleChoiceDlog::chooseBattleZone(karelia), nullptr);
    EXPECT_EQ(rows, QStringList({"Finland", "Eastern Europe"}));
    battleChoiceDlog::modalHook = nullptr;
}

TEST_F(BattleWindowsTest, RetreatAsksWhereWhenTwoZonesWereEnteredFrom) {
    Battle& battle = landBattle();
    combatPalette* palette = combatPalette::existing();
    received(CS::attackerFire, {6, 6, 6});
    received(CS::defenderFire, {6, 6});
    ASSERT_TRUE(palette->retreatButton->isEnabled());
    int asked = 0;
    battleChoiceDlog::modalHook = [&](battleChoiceDlog& d) {
        ++asked;
        d.cancelButton->press();
    };
    // The first press is cancelled in the dialog, and the battle stays undecided.
    palette->retreatButton->press();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(battle.decided()); // cancelled: nothing happened
    const auto finland = zoneNamed(QStringLiteral("Finland"));
    battleChoiceDlog::modalHook = [&](battleChoiceDlog& d) {
        d.zoneList->setListIndex(0);
        d.okButton->press();
    };
    const auto tanks = battle.attackers.first();
    // Row 0 is Finland, the first of Karelia's invadedFrom zones, so the tanks retreat there.
    palette->retreatButton->press();
    battleChoiceDlog::modalHook = nullptr;
    EXPECT_EQ(game().combatStatus, CS::decided);
    EXPECT_EQ(tanks->zone.lock(), finland);
    // The tanks must sit either inside Finland's outline or exactly on its scale-1 base point.
    EXPECT_TRUE(finland->containsPoint(tanks->area.midPoint()) || tanks->area.midPoint().toPoint() ==
                                                                          finland->basePoint[1].toPoint());
}

TEST_F(BattleWindowsTest, ARetreatStandsInOneStackPerTypeBesideEachOther) {
    karelia = zoneNamed(QStringLiteral("Karelia S.S.R."));
    const auto finland = zoneNamed(QStringLiteral("Finland"));
    for (const auto& u : QVector<std::shared_ptr<Unit>>(karelia->occupants)) u->destroySelf();
    put(UnitTypes::infantry, Powers::soviet, karelia, 1);
    const auto tanks = std::static_pointer_cast<LandUnit>(put(UnitTypes::tank, Powers::germany, karelia, 3));
    const auto infantry = std::static_pointer_cast<LandUnit>(put(UnitTypes::infantry, Powers::germany, karelia, 2));
    const auto moreTanks = put(UnitTypes::tank, Powers::germany, karelia);
    const auto moreInfantry = put(UnitTypes::infantry, Powers::germany, karelia);
    karelia->invadedFrom = {finland};
    game().conflictZones = {karelia};
    Battle::open(karelia);
    // Seven pips, one for each German piece (3 + 2 + 1 + 1), all misses. Then a single missing pip
    // for the one Soviet infantry, which leaves the attacker free to retreat.
    received(CS::attackerFire, {6, 6, 6, 6, 6, 6, 6});
    received(CS::defenderFire, {6});
    combatPalette::existing()->retreatButton->press();
    ASSERT_EQ(game().combatStatus, CS::decided);
    // The retreat merges each type into one stack: 3 + 1 tanks and 2 + 1 infantry. The loose units
    // are removed from the game.
    EXPECT_EQ(tanks->count, 4);
    EXPECT_EQ(infantry->count, 3);
    EXPECT_FALSE(game().allUnits.contains(moreTanks));
    EXPECT_FALSE(game().allUnits.contains(moreInfantry));
    const QPoint base = finland->basePoint[BrimholtGlobals::mapSize].toPoint();
    EXPECT_EQ(tanks->area.midPoint().toPoint(), base);
    const QPoint beside = infantry->area.midPoint().toPoint() - base;
    // The tank stack sits on Finland's base point, and the infantry stack is 30 pixels from it,
    // counting horizontal and vertical distance together.
    EXPECT_EQ(beside.manhattanLength(), 30) << "the second stack 30 pixels from the first";
    if (const QString folder = qEnvironmentVariable("BRIMHOLT_BATTLE_PICTURES"); !folder.isEmpty()) {
        // The map once the board is dismissed, the two stacks in Finland.
        ASSERT_TRUE(Battle::current()->dismissOrReset(nullptr));
        mapWindow::existing()->showBattleZone(*finland);
        mapWindow::existing()->grab().save(folder + QStringLiteral("/retreat.png"));
    }
}

} // namespace

namespace {

// With BRIMHOLT_BATTLE_PICTURES set to a folder, writes what the player sees:
// the windows after a decided battle with another pending, and the dialog.
TEST_F(BattleWindowsTest, PicturesForALook) {
    const QString folder = qEnvironmentVariable("BRIMHOLT_BATTLE_PICTURES");
    // The test only writes files, so without the variable it is skipped rather than passed.
    if (folder.isEmpty()) GTEST_SKIP() << "set BRIMHOLT_BATTLE_PICTURES to write the pictures";
    Battle& battle = landBattle(6);
    const auto finland = zoneNamed(QStringLiteral("Finland"));
    const auto europe = zoneNamed(QStringLiteral("Eastern Europe"));
    // With two other battles pending, the decided log offers Skip, and pressing it opens the
    // choice dialog that the hook photographs and cancels.
    game().conflictZones = {karelia, finland, europe};
    combatPalette* palette = combatPalette::existing();
    for (int round = 0; round < 20 && !battle.decided(); ++round) {
        if (palette->attackButton->isEnabled()) palette->attackButton->press();
        else if (palette->defendButton->isEnabled()) palette->defendButton->press();
        else break;
        finishRoll();
        for (int guard = 0; guard < 10 && (battle.attackHits > 0 || battle.defenseHits > 0); ++guard) {
            // Clicks the first unit still standing on whichever side has hits to take.
            const auto& side = battle.attackHits > 0 ? battle.defenders : battle.attackers;
            for (const auto& u : side)
                if (!u->isCasualty) {
                    battleBoard::existing()->combatantCanv_MouseDown(centreOf(*u));
                    break;
                }
        }
        // Only the first round is photographed as the battle under way.
        if (round == 0) mapWindow::existing()->grab().save(folder + QStringLiteral("/battle-under-way.png"));
    }
    mapWindow::existing()->grab().save(folder + QStringLiteral("/battle-decided.png"));
    battleChoiceDlog::modalHook = [&](battleChoiceDlog& d) {
        d.zoneList->setListIndex(1);
        d.grab().save(folder + QStringLiteral("/choice-dialog.png"));
        d.cancelButton->press();
    };
    logWindow::existing()->skipButton->press();
    battleChoiceDlog::modalHook = nullptr;
}

} // namespace

namespace {


// Which of the palette's four buttons can be pressed right now.
struct Shown {
    bool bombard, attack, retreat, defend; // pressable
};

Shown pressable() {
    const combatPalette* p = combatPalette::existing();
    // A button counts only if it is both visible and enabled.
    const auto can = [](const CustomButton* b) { return b->isVisible() && b->isEnabled(); };
    return {can(p->bombardButton), can(p->attackButton), can(p->retreatButton), can(p->defendButton)};
}

// A landing from the North Sea with a German battleship there. The battle opens with one
// bombarder, and Bombard is the only fire button.
TEST_F(BattleWindowsTest, ThePalettesButtonsFollowALandingWithBombardment) {
    const auto uk = zoneNamed(QStringLiteral("United Kingdom"));
    const auto northSea = zoneNamed(QStringLiteral("North Sea"));
    for (const auto& u : QVector<std::shared_ptr<Unit>>(uk->occupants)) u->destroySelf();
    for (const auto& u : QVector<std::shared_ptr<Unit>>(northSea->occupants)) u->destroySelf();
    put(UnitTypes::infantry, Powers::britain, uk, 2);
    put(UnitTypes::infantry, Powers::germany, uk, 3);
    put(UnitTypes::battleship, Powers::germany, northSea);
    uk->invadedFrom = {northSea};
    uk->amphibAssaultFrom = {northSea};
    game().conflictZones = {uk};
    Battle& battle = Battle::open(uk);
    ASSERT_EQ(battle.bombarders.size(), 1);
    const combatPalette* p = combatPalette::existing();
    EXPECT_FALSE(p->attackButton->isVisible()); // the two share one place
    EXPECT_TRUE(pressable().bombard);
    EXPECT_FALSE(pressable().defend);
    // Once the bombardment has rolled, its button hides and Attack takes its place. The
    // bombardment's result becomes the log's first row.
    received(CS::bombardment, {6});
    Shown now = pressable();
    EXPECT_FALSE(p->bombardButton->isVisible());
    EXPECT_TRUE(now.attack);
    EXPECT_FALSE(now.defend);
    EXPECT_FALSE(now.retreat);
    EXPECT_EQ(logWindow::currentLog()->theRows.first().mainText,
              QStringLiteral("Naval bombardment in support of the attack yields 0 hits."));
    received(CS::attackerFire, {6, 6, 6});
    now = pressable();
    EXPECT_FALSE(now.attack);
    EXPECT_TRUE(now.defend);
    received(CS::defenderFire, {6, 6});
    now = pressable();
    EXPECT_TRUE(now.attack);
    EXPECT_FALSE(now.retreat) << "units landed from the sea have nowhere to retreat to";
    EXPECT_FALSE(now.defend);
    EXPECT_FALSE(battleBoard::existing()->dismissBox->isVisible()); // only before the first roll and after the end
}

// A German transport and battleship attack a British battleship at sea. A transport taken as a
// casualty can be chosen only in the board's transport strip.
TEST_F(BattleWindowsTest, AnAttackingTransportIsChosenInTheStrip) {
    const auto northSea = zoneNamed(QStringLiteral("North Sea"));
    for (const auto& u : QVector<std::shared_ptr<Unit>>(northSea->occupants)) u->destroySelf();
    const auto transport = put(UnitTypes::transport, Powers::germany, northSea);
    const auto battleship = put(UnitTypes::battleship, Powers::germany, northSea);
    put(UnitTypes::battleship, Powers::britain, northSea);
    northSea->invadedFrom = {zoneNamed(QStringLiteral("Baltic Sea"))};
    game().conflictZones = {northSea};
    Battle& battle = Battle::open(northSea);
    battleBoard* board = battleBoard::existing();
    const QPoint inStrip = centreOf(*transport);
    board->transportCanv_MouseDown(inStrip); // no hit pending: nothing
    EXPECT_EQ(battle.attackers.size(), 2);
    received(CS::attackerFire, {6});
    received(CS::defenderFire, {1});
    ASSERT_EQ(battle.defenseHits, 1);
    board->combatantCanv_MouseDown(inStrip); // the strip's place on the other canvas: nothing
    EXPECT_EQ(battle.attackers.size(), 2);
    // With one defence hit pending, a click in the strip takes the transport, leaving the
    // battleship as the only attacker and no hit.
    board->transportCanv_MouseDown(inStrip);
    EXPECT_EQ(battle.attackers.size(), 1);
    EXPECT_EQ(battle.attackers.first(), battleship);
    EXPECT_EQ(battle.defenseHits, 0);
}

} // namespace

namespace {

TEST_F(BattleWindowsTest, NextBattleSetsTheBoardUpForTheOtherBattle) {
    Battle& first = landBattle(1);
    const auto finland = zoneNamed(QStringLiteral("Finland"));
    for (const auto& u : QVector<std::shared_ptr<Unit>>(finland->occupants)) u->destroySelf();
    put(UnitTypes::infantry, Powers::soviet, finland);
    put(UnitTypes::tank, Powers::germany, finland);
    game().conflictZones = {karelia, finland};
    // The defenders hold: no hit from the tank, two from the defence.
    received(CS::attackerFire, {6});
    received(CS::defenderFire, {1, 1});
    ASSERT_TRUE(first.decided());
    // The decided battle's last roll stays in the tray until the next battle starts.
    ASSERT_FALSE(combatPalette::existing()->rollArea->dice.isEmpty()) << "the last roll stays in the tray";
    logWindow* log = logWindow::existing();
    EXPECT_TRUE(log->nextButton->isVisible());
    EXPECT_FALSE(log->dismissButton->isVisible());
    EXPECT_FALSE(log->skipButton->isVisible()); // two battles: Next leads to the only other
    EXPECT_EQ(log->logCanvas->height(), 244);
    // Next opens the Finland battle in the same windows. Karelia leaves the pending list, the
    // canvas returns to 274 pixels, the log starts empty with Finland's name, Attack is enabled
    // and the tray is emptied.
    log->nextButton->press();
    Battle* second = Battle::current();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->zone, finland);
    EXPECT_EQ(game().conflictZones, (QVector<std::shared_ptr<MapZone>>{finland}));
    EXPECT_EQ(logWindow::existing(), log); // the same windows, set up afresh
    EXPECT_FALSE(log->nextButton->isVisible());
    EXPECT_EQ(log->logCanvas->height(), 274);
    EXPECT_TRUE(logWindow::currentLog()->theRows.isEmpty());
    EXPECT_EQ(logWindow::currentLog()->zoneName, QStringLiteral("Finland"));
    EXPECT_TRUE(combatPalette::existing()->attackButton->isEnabled());
    EXPECT_TRUE(combatPalette::existing()->rollArea->dice.isEmpty()) << "the first battle's dice leave the tray";
}

} // namespace

#include <QKeyEvent>

namespace {

TEST_F(BattleWindowsTest, EscapeInAnyOfTheThreePressesTheCloseBoxAndLeavesTheBattlePending) {
    landBattle();
    ASSERT_TRUE(battleBoard::existing()->dismissBox->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape sent to the log window closes all three windows and the battle, sets the status back
    // to no battle, and leaves Karelia pending.
    QCoreApplication::sendEvent(logWindow::existing(), &escape);
    // The deferred deletes must run before the windows can be seen to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Battle::current(), nullptr);
    EXPECT_EQ(battleBoard::existing(), nullptr);
    EXPECT_EQ(logWindow::existing(), nullptr);
    EXPECT_EQ(game().combatStatus, CS::noBattle);
    EXPECT_EQ(game().conflictZones, (QVector<std::shared_ptr<MapZone>>{karelia})) << "not fought: still pending";
}

} // namespace

namespace {

// Submarines on both sides: after a round in which nothing hits, the attacker may withdraw
// submarines first and then the defender decides. Clicking the message panel waives each side's
// turn in order.
TEST_F(BattleWindowsTest, AClickOnTheMessagePanelWaivesTheSubmarinesWithdrawal) {
    const auto northSea = zoneNamed(QStringLiteral("North Sea"));
    for (const auto& u : QVector<std::shared_ptr<Unit>>(northSea->occupants)) u->destroySelf();
    put(UnitTypes::submarine, Powers::germany, northSea);
    put(UnitTypes::transport, Powers::britain, northSea);
    put(UnitTypes::submarine, Powers::britain, northSea);
    northSea->invadedFrom = {zoneNamed(QStringLiteral("Baltic Sea"))};
    game().conflictZones = {northSea};
    Battle& battle = Battle::open(northSea);
    received(CS::attackerFire, {6});
    received(CS::defenderFire, {6, 6});
    // Both sides missed, so the attacker is the first to decide on withdrawing submarines.
    ASSERT_EQ(battle.withdrawStatus, WS::attackerFirst);
    const NarratedBattleLog* log = logWindow::currentLog();
    EXPECT_EQ(log->mainMsg, QStringLiteral("Attacker: You may now withdraw submarines, if") + QChar(13) +
                                QStringLiteral("you wish (or click here to waive and continue)."));
    logWindow::existing()->msgCanvas_MouseDown();
    EXPECT_EQ(battle.withdrawStatus, WS::defenderDecides);
    logWindow::existing()->msgCanvas_MouseDown(); // hot seat: one click for every defender
    EXPECT_EQ(battle.withdrawStatus, WS::defenderDone);
    EXPECT_TRUE(combatPalette::existing()->attackButton->isEnabled());
    // Once both sides have waived, another click leaves the status unchanged.
    logWindow::existing()->msgCanvas_MouseDown(); // nothing left to waive
    EXPECT_EQ(battle.withdrawStatus, WS::defenderDone);
}

} // namespace

#include "app/MenuBar1.h"
#include <QAction>

namespace {

// The Skip To Battle menu item, before any roll. With exactly one other battle pending, it names
// that battle and goes to it directly.
TEST_F(BattleWindowsTest, SkipToBattleIsOfferedBeforeTheFirstRollAndGoesStraightToTheOtherBattle) {
    landBattle();
    const auto finland = zoneNamed(QStringLiteral("Finland"));
    for (const auto& u : QVector<std::shared_ptr<Unit>>(finland->occupants)) u->destroySelf();
    put(UnitTypes::infantry, Powers::soviet, finland);
    put(UnitTypes::tank, Powers::germany, finland);
    game().conflictZones = {karelia, finland};
    // Refreshes the menu items from the game's state, including the item's text and whether it is
    // enabled.
    mapWindow::existing()->enableMenuItems();
    QAction* skip = MenuBar1::instance().item(QStringLiteral("SkipToBattle"));
    ASSERT_TRUE(skip);
    EXPECT_TRUE(skip->isEnabled());
    EXPECT_EQ(skip->text(), QStringLiteral("Skip To Battle For Finland"));
    // Acting on the item puts the Karelia battle aside and opens the battle for Finland.
    mapWindow::existing()->menuAction(QStringLiteral("SkipToBattle"), 0);
    ASSERT_TRUE(Battle::current());
    EXPECT_EQ(Battle::current()->zone, finland);
    EXPECT_EQ(game().conflictZones.size(), 2) << "the battle put aside stays pending";
    // With three battles pending the item asks which.
    game().conflictZones.append(zoneNamed(QStringLiteral("Eastern Europe")));
    mapWindow::existing()->enableMenuItems();
    EXPECT_TRUE(skip->isEnabled());
    // With two other battles pending, the item shows generic text and carries no data, so choosing
    // it has to ask which battle.
    EXPECT_EQ(skip->text(), QStringLiteral("Skip to Battle…"));
    EXPECT_FALSE(skip->data().isValid());
}

} // namespace
