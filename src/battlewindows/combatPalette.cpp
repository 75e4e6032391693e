/*
 * Keeps the single combat palette window, which shows the dice of the current battle's rolls and
 * the four action buttons. Like the board, it is reached through a guarded pointer that instance()
 * refills. Its constructor calls battleBoard::instance() for its position, so building the palette
 * also builds the board. showButtons mirrors the battle's button flags, and animateRoll copies and
 * positions the battle's dice, sets up the scroll bar and starts the animation. The doneRolling
 * signal hands the roll back to the battle and triggers the automatic save.
 */
#include "battlewindows/combatPalette.h"

#include "battlewindows/RollSurface.h"
#include "battlewindows/battleBoard.h"
#include "battlewindows/battleChoiceDlog.h"
#include "battle/Battle.h"
#include "battlewindows/geometry/DiceLayout.h"
#include "battle/Die.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "widgets/CustomButton.h"
#include "widgets/StateStoringScroller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

namespace {

QPointer<combatPalette> thePalette;

// A palette button, off until the battle's flags turn it on.
CustomButton* paletteButton(combatPalette* palette, const QString& caption, QRect at, QRgb shadow) {
    CustomButton* b = BattleGroupWindow::groupButton(palette, caption, at, shadow, true);
    b->setEnabled(false);
    return b;
}

} // namespace

combatPalette& combatPalette::instance() {
    if (!thePalette) thePalette = new combatPalette();
    return *thePalette;
}

combatPalette* combatPalette::existing() { return thePalette.data(); }

void combatPalette::closeWindow() {
    QPointer<combatPalette> going = thePalette;
    thePalette = nullptr;
    if (going) going->close();
}

combatPalette::combatPalette() : BattleGroupWindow("combatPalette", QSize(windowWidth, windowHeight), 15) {
    // Attack and Naval Bombardment share the same left position; the battle's shown flags decide
    // which one is visible.
    defendButton = paletteButton(this, QStringLiteral("Defend"), QRect(516, 185, 60, 20), 0x323232);
    retreatButton = paletteButton(this, QStringLiteral("Retreat"), QRect(210, 185, 60, 20), 0x000000);
    rollArea = new RollSurface(this);
    rollArea->setGeometry(25, 25, 550, 134);
    bombardButton =
        paletteButton(this, QStringLiteral("Naval Bombardment"), QRect(26, 185, 130, 20), 0x000000);
    attackButton = paletteButton(this, QStringLiteral("Attack"), QRect(26, 185, 60, 20), 0x000000);
    // The bar steps 52 pixels per arrow and 500 per page; each roll resets its maximum to the
    // overflow, and it stays hidden until the dice overflow.
    scroller = new StateStoringScroller(Qt::Horizontal, this);
    scroller->setGeometry(26, 158, 549, 16);
    scroller->setRange(0, 100);
    scroller->setSingleStep(52);
    scroller->setPageStep(500);
    scroller->hide();
    connect(scroller, &StateStoringScroller::valueChange, this, &combatPalette::scroller_ValueChanged);
    connect(bombardButton, &CustomButton::action, this, &combatPalette::bombardButton_Action);
    connect(attackButton, &CustomButton::action, this, &combatPalette::attackButton_Action);
    connect(defendButton, &CustomButton::action, this, &combatPalette::defendButton_Action);
    connect(retreatButton, &CustomButton::action, this, &combatPalette::retreatButton_Action);
    connect(rollArea, &RollSurface::doneRolling, this, &combatPalette::rollArea_DoneRolling);
    connect(rollArea, &RollSurface::paint, this, &combatPalette::drawLabels);
    // Centred under the board, 5 pixels below it, on the screen.
    const battleBoard& board = battleBoard::instance();
    // Example: a 600-wide palette under a 470-wide board at x = 500 gets x = 500 - (600-470)/2 =
    // 435, and its top is 5 pixels below the board's bottom.
    const QPoint wanted(board.x() - (width() - board.width()) / 2, board.y() + board.height() + 5);
    move(keptInside(QRect(wanted, size()), shownArea(parentWidget())));
}

void combatPalette::showButtons(Battle& battle) {
    // The array follows the order of the battle's button entries: bombard, attack, defend,
    // retreat.
    CustomButton* const buttons[] = {bombardButton, attackButton, defendButton, retreatButton};
    for (int i = 0; i < Battle::buttonCount; ++i) {
        const auto& state = battle.buttons[i];
        buttons[i]->setVisible(state.shown);
        // enable and disable are called only on a change, so an unchanged button is left alone.
        if (state.enabled && !buttons[i]->isEnabled()) buttons[i]->enable();
        if (!state.enabled && buttons[i]->isEnabled()) buttons[i]->disable();
    }
}

void combatPalette::dropDiceOfEarlierBattle(const Battle& battle) {
    // Clears the tray only when the battle has no dice and the tray still holds some.
    if (!battle.dice().isEmpty() || rollArea->dice.isEmpty()) return;
    rollArea->dice.clear();
    rollArea->update();
}

void combatPalette::animateRoll(Battle& battle) {
    const auto& dice = battle.dice();
    rollArea->dice = dice;
    // A positive result means the dice run past the tray and need the bar; otherwise its negation
    // is the spare room by which the defender's dice are moved right.
    const int overflow = DiceLayout::positionDice(dice, rollArea->width());
    const bool defenderFire = BrimholtGlobals::game && BrimholtGlobals::game->combatStatus == CS::defenderFire;
    // Signals are blocked so the resets below do not fire scroller_ValueChanged and shift the
    // fresh dice a second time.
    QSignalBlocker quiet(scroller);
    scroller->oldValue = 0;
    scroller->setValue(0);
    if (overflow > 0) {
        scroller->setMaximum(overflow);
        scroller->show();
        // For defender fire, the bar starts at its right end and the dice shift left by the
        // overflow; oldValue records that shift.
        if (defenderFire) {
            scroller->setValue(overflow);
            DiceLayout::scrollDice(dice, -overflow);
            scroller->oldValue = overflow;
        }
    } else {
        scroller->hide();
        // The defender's dice stand against the right edge.
        if (defenderFire) DiceLayout::scrollDice(dice, -overflow);
    }
    rollArea->animateDiceRoll(false);
}

void combatPalette::scroller_ValueChanged() {
    // The dice move by oldValue minus the new value, so raising the bar from 0 to 52 shifts them
    // 52 pixels left.
    DiceLayout::scrollDice(rollArea->dice, scroller->oldValue - scroller->value());
    rollArea->update();
}

void combatPalette::drawLabels(QPainter& g) {
    const auto* game = BrimholtGlobals::game.get();
    // No captions are drawn on an empty tray, without a game, or once the combat is decided.
    if (rollArea->dice.isEmpty() || !game || game->combatStatus == CS::decided) return;
    QFont f = g.font();
    f.setPixelSize(10);
    g.setFont(f);
    g.setPen(QColor(50, 50, 50));
    const QFontMetricsF m(f);
    // The captions are measured with the painter's 10-pixel font, so their placement matches the
    // drawn text; the second line is optional.
    const auto caps = DiceLayout::captions(rollArea->dice, game->combatStatus == CS::defenderFire,
                                           [&m](const QString& t) { return m.horizontalAdvance(t); });
    for (const auto& c : caps) {
        g.drawText(c.x1, c.baseline1, c.line1);
        if (!c.line2.isEmpty()) g.drawText(c.x2, c.baseline2, c.line2);
    }
}

void combatPalette::bombardButton_Action() {
    if (Battle* b = Battle::current()) b->roll(CS::bombardment);
}
void combatPalette::attackButton_Action() {
    if (Battle* b = Battle::current()) b->roll(CS::attackerFire);
}
void combatPalette::defendButton_Action() {
    if (Battle* b = Battle::current()) b->roll(CS::defenderFire);
}

// A single retreat zone is used directly and several go to the player; with none, nothing happens.
void combatPalette::retreatButton_Action() {
    Battle* battle = Battle::current();
    if (!battle) return;
    const auto zones = battle->retreatZones();
    if (zones.isEmpty()) return;
    std::shared_ptr<MapZone> destination = zones.first();
    if (zones.size() > 1) {
        destination = battleChoiceDlog::chooseRetreatZone(zones);
        if (!destination) return; // cancelled: nothing happens
    }
    // The battle is looked up again because the modal dialog ran an event loop during which the
    // current battle may have changed.
    if (Battle* still = Battle::current()) still->retreat(destination);
}

void combatPalette::rollArea_DoneRolling() {
    Battle* battle = Battle::current();
    if (!battle) return;
    // rollComplete runs before the save, so the save includes the roll's outcome.
    battle->rollComplete();
    // The host writes the automatic save after every roll, whoever rolled.
    GameInstance* g = BrimholtGlobals::game.get();
    if (g && g->makesAutoSaves()) g->autoSave();
}
