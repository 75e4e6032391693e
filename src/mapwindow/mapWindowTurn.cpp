// The main game window's turn: the phase buttons, the banner and symbol of
// the power on turn, the menus and the undo of the last action.
#include "mapwindow/mapWindow.h"

#include "battlewindows/logWindow.h"

#include "battle/Battle.h"

#include "app/WindowList.h"
#include "app/cheapTrickWindow.h"
#include "core/BrimholtGlobals.h"
#include "game/GameInstance.h"
#include "game/Phases.h"
#include "game/Research.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/Pictures.h"
#include "frontend/viewRulesWindow.h"
#include "research/advancesWindow.h"
#include "mapwindow/MapMenuRules.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/PhaseRules.h"
#include "mapwindow/allNewUnitsWindow.h"
#include "pieces/Carrier.h"
#include "pieces/LandUnit.h"
#include "pieces/Transport.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <utility>

using namespace BrimholtGlobals;

void mapWindow::phaseButton_Action(int i) {
    const std::shared_ptr<GameInstance> g = game;
    if (!g) return;
    const std::pair turnBefore{g->turnCount, g->whoseTurn};
    Phases::press(*g, i);
    // End Turn that passed the turn (and did not win the game) starts the
    // wait in which the player's presses are refused.
    if (game == g && std::pair{g->turnCount, g->whoseTurn} != turnBefore) turnChangeGuard.turnPassed();
}

void mapWindow::phaseChanging(int i) {
    if (i < 0 || i >= phaseButton.size()) return;
    if (i < Phases::endTurn) phaseButton[i]->setAsCurrent();
    // Ending the turn presses Purchase Units for the next power, which sets
    // the purchase panel for it; left alone here, the panel keeps out of the
    // frame that shows the new turn's map. If the turn does not pass (the
    // game is won), phaseEntered sets it.
    if (i != Phases::endTurn) {
        setBuyButtonStatuses();
        updateStagingArea();
    }
    // Every phase button closes the list of purchases.
    if (moreButton->isCurrentButton)
        if (allNewUnitsWindow* w = allNewUnitsWindow::existing()) w->close();
    if (i != Phases::combatMovement) {
        if (view.disembarker) clearDisembarker();
        if (view.selectedUnit) toggleSelectedStatus(view.selectedUnit, true);
    }
    if (i == Phases::placeNewUnits) updateButtonStatuses();
}

void mapWindow::phaseEntered() {
    if (game && game->turnPhase == Phases::endTurn) {
        setBuyButtonStatuses();
        updateStagingArea();
    }
    symbolCanv->update();
    turnCanv->update();
    updateButtonStatuses();
}

void mapWindow::updateButtonStatuses() {
    GameInstance* g = game.get();
    if (!g || phaseButton.size() < Phases::count) return;
    const int phase = g->turnPhase;
    for (int j = 0; j < Phases::count; ++j)
        if (j != phase) phaseButton[j]->disable();
    phaseButton[Phases::combat]->setCaption(QString::fromLatin1(PhaseRules::captions[Phases::combat]));
    if (!g->turnIsLocal()) return;
    if (turnTaker && phase >= Phases::combatMovement && phase <= Phases::nonCombatMovement) {
        turnTaker->checkForAirbornePlanes();
        if (phase == Phases::combatMovement && turnTaker->hasProblemPlanes()) return;
    }
    // The loss of stranded defending fighters is chosen first.
    if (phase == Phases::combat && g->strandedFighterZone && g->strandedFighterZone->hasStrandedFighters()) return;
    for (int j = std::max(phase, 0); j < Phases::count; ++j)
        if (j != phase || phase == Phases::combat) phaseButton[j]->updateStatus(false);
}

void mapWindow::phaseButton_StatusUpdate(int i) {
    GameInstance* g = game.get();
    if (!g) return;
    PhaseRules::State s;
    s.turnPhase = g->turnPhase;
    s.battlesPending = !g->conflictZones.isEmpty();
    s.combatStatus = g->combatStatus;
    if (turnTaker) {
        for (const auto& plane : turnTaker->airbornes)
            if (!plane.expired()) s.planesAirborne = true;
        s.unitsToPlace = !turnTaker->newUnits.isEmpty();
        s.researchUnsettled = Research::unsettled(*turnTaker);
    }
    if (!PhaseRules::enables(i, s)) return;
    phaseButton[i]->enable();
    if (i == Phases::combat && PhaseRules::showsNextBattle(s))
        phaseButton[i]->setCaption(QString::fromLatin1(PhaseRules::nextBattleCaption));
}

namespace {
// The shadow along the bottom and right edges of the banner and the symbol.
void drawCanvasShadow(QPainter& g, int w, int h) {
    QPen pen(QColor(0x64, 0x64, 0x64));
    pen.setWidth(2);
    g.setPen(pen);
    g.drawLine(0, h - 2, w, h - 2);
    g.drawLine(w - 2, 0, w - 2, h);
}
} // namespace

void mapWindow::turnCanv_Paint(QPainter& g) {
    const int w = turnCanv->width();
    const int h = turnCanv->height();
    // The canvas is opaque: with no power on turn it shows the window's face.
    if (!turnTaker || !game) return g.fillRect(0, 0, w, h, QColor(windowFace));
    g.fillRect(0, 0, w, h, QColor::fromRgb(turnTaker->mapColor));
    drawCanvasShadow(g, w, h);
    QFont font = AppFonts::font(AppFonts::contentFont, 12);
    font.setBold(true);
    g.setFont(font);
    g.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    const QString name = PhaseRules::bannerName(turnTaker->countryName);
    const QString turn = PhaseRules::bannerTurn(game->turnCount);
    g.drawText(QPointF((w - metrics.horizontalAdvance(name)) / 2, 19), name);
    g.drawText(QPointF((w - metrics.horizontalAdvance(turn)) / 2, 34), turn);
}

void mapWindow::symbolCanv_Paint(QPainter& g) {
    const int w = symbolCanv->width();
    const int h = symbolCanv->height();
    if (!turnTaker || !game) return g.fillRect(0, 0, w, h, QColor(windowFace));
    g.fillRect(0, 0, w, h, QColor::fromRgb(turnTaker->mapColor));
    g.drawImage(4, 4, nationalSymbol(game->whoseTurn, 84));
    drawCanvasShadow(g, w, h);
}

// --- Menus.

namespace {
bool isUnitAction(const QString& name) {
    for (const char* item : {"SplitOption", "StrategicBomb", "UnloadTransport", "UnloadOne", "UnloadBoth",
                             "BombardOrNot", "DeclareIntendedMove", "RocketAttack"})
        if (name == QLatin1String(item)) return true;
    return false;
}
} // namespace

bool mapWindow::handlesMenuItem(const QString& name) const {
    for (const char* item : MapMenuRules::handledItems)
        if (name == QLatin1String(item)) return true;
    return false;
}

void mapWindow::enableMenuItems() {
    GameInstance* g = game.get();
    if (!g || cheapTrickWindow::isOpen()) return;
    MenuBar1& menus = MenuBar1::instance();
    MapMenuRules::State s;
    s.networked = g->networked;
    s.hosting = hostsGame();
    s.status = g->status;
    s.changed = g->changed;
    s.hasFile = !g->myFile.isEmpty();
    s.autoSavesExist = autoSaveFilesExist();
    s.undoable = lastActionUndoable();
    s.canSkipBattle = g->canSkipBattle();
    s.turnPhase = g->turnPhase;
    if (turnTaker) {
        for (const auto& plane : turnTaker->airbornes)
            if (!plane.expired()) ++s.airbornePlanes;
        s.onlyAirborneIsSelected = s.airbornePlanes == 1 && view.selectedUnit &&
                                   turnTaker->airbornes.first().lock() == view.selectedUnit;
    }
    const auto result = MapMenuRules::evaluate(s);
    for (auto it = result.captions.cbegin(); it != result.captions.cend(); ++it)
        if (QAction* a = menus.item(it.key())) a->setText(it.value());
    for (const QString& name : result.enabled)
        if (QAction* a = menus.item(name)) a->setEnabled(true);

    // The Unit Action entries in their standard state, then the selected
    // unit's one action.
    if (QAction* a = menus.item(QStringLiteral("SplitSelection"))) a->setEnabled(false);
    if (QAction* a = menus.item(QStringLiteral("UnloadTransport"))) a->setVisible(true);
    if (QAction* a = menus.item(QStringLiteral("UnloadOneOrBoth"))) a->setVisible(false);
    if (QAction* a = menus.item(QStringLiteral("BombardOrNot"))) {
        a->setText(QStringLiteral("Exclude From Amphibious Assault"));
        a->setShortcut(QKeySequence());
    }
    if (QAction* a = menus.item(QStringLiteral("DeclareIntendedMove"))) {
        a->setText(QStringLiteral("Declare Intended Move"));
        a->setShortcut(QKeySequence(qtShortcut(QStringLiteral("Cmd+I"))));
    }
    QAction* offered = view.selectedUnit ? validUnitAction(view.selectedUnit) : nullptr;
    if (offered) offered->setEnabled(true);
    // The entries inside the two submenus answer only while their submenu is
    // the one offered, or their shortcuts would act on any piece.
    for (int i = 0; i < menus.arrayCount(QStringLiteral("SplitOption")); ++i)
        menus.item(QStringLiteral("SplitOption"), i)->setEnabled(offered && offered == menus.item(QStringLiteral("SplitSelection")));
    for (const char* name : {"UnloadOne", "UnloadBoth"})
        if (QAction* a = menus.item(QString::fromLatin1(name)))
            a->setEnabled(offered && offered == menus.item(QStringLiteral("UnloadOneOrBoth")));
    // "Cancel Intended Move" takes Command-X from Cut while it shows, or
    // neither would answer the key.
    if (QAction* cut = menus.item(QStringLiteral("EditCut")))
        if (QAction* declare = menus.item(QStringLiteral("DeclareIntendedMove"))) {
            const QKeySequence cutKeys(qtShortcut(QStringLiteral("Cmd+X")));
            cut->setShortcut(declare->shortcut() == cutKeys ? QKeySequence() : cutKeys);
        }
}

bool mapWindow::menuAction(const QString& name, int index) {
    if (!game) return false;
    if (name == QLatin1String("UndoGameAction")) return undoGameAction();
    if (name.startsWith(QLatin1String("File"))) {
        fileMenuAction(name);
    } else if (name == QLatin1String("Preferences")) {
        prefsButton->visiblyPress();
    } else if (name == QLatin1String("ReviewRules")) {
        WindowList::instance().show(viewRulesWindow::instance());
        return true;
    } else if (name == QLatin1String("ViewWeaponsAdvances")) {
        // An open overview comes to the front as it was built.
        WindowList::instance().show(advancesWindow::instance());
        return true;
    } else if (name == QLatin1String("SkipToBattle")) {
        // The other battle when two are pending, else the player chooses.
        std::shared_ptr<MapZone> zone;
        if (QAction* item = MenuBar1::instance().item(name)) {
            bool ok = false;
            const int id = item->data().toInt(&ok);
            if (ok && id >= 0 && id < territories.size()) zone = territories[id];
        }
        logWindow::changeBattle(zone);
    } else if (name == QLatin1String("NextPlane")) {
        nextPlane();
    } else if (isUnitAction(name)) {
        if (name == QLatin1String("SplitOption")) {
            splitOption(index);
        } else if (name == QLatin1String("StrategicBomb")) {
            bombComplex();
        } else if (name == QLatin1String("RocketAttack")) {
            view.rocketMode = true;
            mapCanvas->update();
            refreshMoveFeedback();
        } else if (name.startsWith(QLatin1String("Unload"))) {
            chooseDisembarker(name);
        } else if (name == QLatin1String("DeclareIntendedMove")) {
            declareIntendedMove();
        } else if (name == QLatin1String("BombardOrNot")) {
            const auto ship = view.selectedUnit;
            toggleSelectedStatus(ship, true);
            if (Battle* battle = Battle::current()) battle->addOrDropBombarder(ship);
        }
        return true;
    }
    // The other entries come with the windows and moves they act through.
    return false;
}

void mapWindow::nextPlane() {
    if (!turnTaker || turnTaker->airbornes.isEmpty()) return;
    const auto& planes = turnTaker->airbornes;
    qsizetype next = 0;
    if (view.selectedUnit) {
        qsizetype p = -1;
        for (qsizetype i = 0; i < planes.size(); ++i)
            if (planes[i].lock() == view.selectedUnit) p = i;
        if (view.disembarker) clearDisembarker();
        if (view.selectedUnit) toggleSelectedStatus(view.selectedUnit, false);
        next = p + 1 < planes.size() ? p + 1 : 0;
    }
    if (const auto plane = planes[next].lock()) toggleSelectedStatus(plane, true);
}

void mapWindow::splitOption(int index) {
    const auto stack = std::dynamic_pointer_cast<LandUnit>(view.selectedUnit);
    if (!stack || !stack->selectPart(index + 1)) return;
    drawMap(false, false);
}
