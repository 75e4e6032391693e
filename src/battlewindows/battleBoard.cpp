/*
 * Keeps the single battle board window and paints the current battle onto its backdrop and three
 * child canvases. The board is reached through instance(), which builds it on first use and places
 * it so the log and the palette fit beside it and below it. layOutBattle hands the battle's units
 * to BoardLayout for their positions and then calls refresh to repaint. Painting and clicks both
 * read Battle::current() on each call and do nothing when there is no battle. A press on the
 * combatant or transport canvas is mapped to a unit by CasualtyClick and passed to the battle as a
 * casualty choice.
 */
#include "battlewindows/battleBoard.h"

#include "battlewindows/combatPalette.h"
#include "battle/Battle.h"
#include "battlewindows/geometry/CasualtyClick.h"
#include "battlewindows/logWindow.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "pieces/Transport.h"
#include "pieces/Unit.h"
#include "widgets/WindowCloseBox.h"

#include <QMouseEvent>
#include <algorithm>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// A guarded pointer, so it becomes null by itself once the board is deleted, and instance() then
// builds a fresh one.
QPointer<battleBoard> theBoard;

// The layout's bands follow the backdrop drawn here.
static_assert(BoardLayout::defenderBarCentre == battleBoard::windowSize - 71);
// Compile-time check that the casualty strip plus a 16-pixel margin ends exactly at the window's
// right edge, so the layout constants and the window size cannot drift apart.
static_assert(BoardLayout::casualtyLineLeft + BoardLayout::stripWidth + 16 == battleBoard::windowSize);

// Red frames both side bars and fills the attacker's column badges; dark blue fills the defender's
// badges.
const QColor red(200, 0, 0);
const QColor darkBlue(0, 50, 120);

} // namespace

battleBoard& battleBoard::instance() {
    if (!theBoard) theBoard = new battleBoard();
    return *theBoard;
}

battleBoard* battleBoard::existing() { return theBoard.data(); }

// The local guarded copy means nothing is closed when the board was already deleted, and the
// accessor is cleared before close() runs.
void battleBoard::closeWindow() {
    QPointer<battleBoard> going = theBoard;
    theBoard = nullptr;
    if (going) going->close();
}

// The close box sits hidden in the top-left corner; layOutBattle and refresh show it while the
// battle's dismissBoxShown flag is set.
battleBoard::battleBoard() : BattleGroupWindow("battleBoard", QSize(windowSize, windowSize), 17) {
    dismissBox = new WindowCloseBox(this);
    dismissBox->setGeometry(0, 0, 16, 16);
    dismissBox->setFocusPolicy(Qt::NoFocus);
    dismissBox->hide();
    connect(dismissBox, &CustomButton::action, this, &battleBoard::dismissBox_Action);
    using BoardLayout::Canvas;
    using BoardLayout::canvasTop;
    // Each canvas paints through paintCanvas with its own Canvas tag; only the combatant and
    // transport canvases react to presses, and the casualty line ignores them.
    auto* combatants = new BattleCanvas(this, QRect(BoardLayout::combatantsLeft, canvasTop, BoardLayout::canvasWidth,
                                                    BoardLayout::canvasHeight),
                                        [this](QPainter& g) { paintCanvas(g, Canvas::combatants); });
    combatants->pressed = [this](QPoint p) { combatantCanv_MouseDown(p); };
    combatantCanv = combatants;
    deadCanv = new BattleCanvas(this, QRect(BoardLayout::casualtyLineLeft, canvasTop, BoardLayout::stripWidth,
                                            BoardLayout::canvasHeight),
                                [this](QPainter& g) { paintCanvas(g, Canvas::casualtyLine); });
    auto* transports = new BattleCanvas(this, QRect(BoardLayout::transportsLeft, canvasTop, BoardLayout::stripWidth,
                                                    BoardLayout::canvasHeight),
                                        [this](QPainter& g) { paintCanvas(g, Canvas::transports); });
    transports->pressed = [this](QPoint p) { transportCanv_MouseDown(p); };
    transportCanv = transports;
    // The whole group centred over the main window, which covers the
    // screen: the log stands 345 pixels left of the board, the palette 65
    // left of it and 235 below its bottom. On a screen too small for the
    // group each window is kept on it (the palette and the log then stand
    // over the board's edges).
    const QRect shown = shownArea(parentWidget());
    const int groupWidth = 345 + 65 + 470, groupHeight = windowSize + 5 + 230;
    // Example: on a 1920x1080 area, x = left + (1920-880)/2 + 345 = left + 865 and y = top +
    // (1080-705)/2 = top + 187; the max keeps the board at least 345 pixels in, so the log keeps
    // its room on a narrow screen.
    const QPoint wanted(shown.left() + std::max(345, (shown.width() - groupWidth) / 2 + 345),
                        shown.top() + std::max(0, (shown.height() - groupHeight) / 2));
    move(keptInside(QRect(wanted, size()), shown));
}

// Closes the palette and the log before the board, then gives keyboard focus back to the map
// canvas when a map window exists.
void battleBoard::closeGroup() {
    combatPalette::closeWindow();
    logWindow::closeWindow();
    closeWindow();
    if (auto* map = mapWindow::existing()) {
        if (map->mapCanvas) map->mapCanvas->setFocus();
    }
}

// Draws the shared background, the two bar lines from 15 pixels below the top to 16 above the
// bottom, the side labels over them, and the casualty caption image.
void battleBoard::composeBackdrop(QPainter& g) {
    BrimholtGlobals::drawCombatWindowBackground(g);
    g.setPen(Qt::black);
    g.drawLine(BoardLayout::attackerBarCentre, 15, BoardLayout::attackerBarCentre, height() - 16);
    g.drawLine(BoardLayout::defenderBarCentre, 15, BoardLayout::defenderBarCentre, height() - 16);
    drawSideLabels(g);
    g.drawImage(BoardLayout::casualtyCaptionLeft, BoardLayout::casualtyCaptionTop, CasuLabel());
}

// For each side, draws a red-edged black bar 34 pixels wide from y 99 to 371, centred on that
// side's bar line, and caps it top and bottom with black triangles outlined in red. Antialiasing
// is switched off only between save and restore, so the label image is drawn with the painter's
// own settings.
void battleBoard::drawSideLabels(QPainter& g) {
    for (int side = 0; side < 2; ++side) {
        const int a = side == 0 ? BoardLayout::attackerBarCentre : BoardLayout::defenderBarCentre;
        g.save();
        g.setRenderHint(QPainter::Antialiasing, false);
        g.fillRect(a - 17, 99, 34, 272, red);
        g.fillRect(a - 15, 99, 30, 272, Qt::black);
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::black);
        const QPoint lower[] = {{a + 17, 371}, {a, 382}, {a - 17, 371}};
        const QPoint upper[] = {{a, 88}, {a + 17, 99}, {a - 17, 99}};
        g.drawPolygon(lower, 3);
        g.drawPolygon(upper, 3);
        g.setPen(QPen(red, 2));
        g.drawLine(a + 15, 371, a, 380);
        g.drawLine(a - 17, 371, a - 2, 380);
        g.drawLine(a, 88, a + 15, 97);
        g.drawLine(a - 2, 88, a - 17, 97);
        g.restore();
        g.drawImage(a - 15, 100, side == 0 ? AttLabel() : DefLabel());
    }
}

// Each call draws the battle as it stands now, at the positions held in each unit's altRect as
// layOutBattle set them; painting moves nothing.
void battleBoard::paintCanvas(QPainter& g, BoardLayout::Canvas which) {
    Battle* battle = Battle::current();
    if (!battle) return;
    using BoardLayout::Canvas;
    if (which == Canvas::combatants) {
        // The bands are h high and separated by one-pixel lines at y = i*(h+1)-1; for example, 3
        // bands with h = 100 give lines at 100 and 201.
        const int h = BoardLayout::colHeight(battle->numCols);
        const int w = BoardLayout::canvasWidth;
        g.setPen(Qt::black);
        for (int i = 1; i < battle->numCols; ++i) g.drawLine(16, i * (h + 1) - 1, 310, i * (h + 1) - 1);
        for (int side = 0; side < 2; ++side) {
            // Badge columns sit either side of the centre, at x = w/2-64 for the attacker and
            // w/2+30 for the defender; each badge is 34 pixels square and centred vertically in
            // band k.
            const int x = side == 0 ? int(w / 2.0 - 64) : int(w / 2.0 + 30);
            for (int k = 0; k < battle->numCols; ++k) {
                const int y = int(k * h + h / 2.0 - 17);
                g.setPen(Qt::NoPen);
                g.setBrush(side == 0 ? red : darkBlue);
                g.setRenderHint(QPainter::Antialiasing, true);
                g.drawRoundedRect(QRectF(x, y, 34, 34), 4, 4);
                g.setRenderHint(QPainter::Antialiasing, false);
                g.drawImage(x, y, BrimholtGlobals::columnLabels[side][k]);
            }
        }
        // Transports are drawn on their own strip and defender casualties on the casualty line, so
        // both are skipped here; bombarders always go on this canvas.
        for (const auto& u : battle->attackers)
            if (!dynamic_cast<Transport*>(u.get())) u->drawSelf(g, true);
        for (const auto& u : battle->defenders)
            if (!u->isCasualty) u->drawSelf(g, true);
        for (const auto& u : battle->bombarders) u->drawSelf(g, true);
    } else if (which == Canvas::casualtyLine) {
        // Shrunk to the line's width, the count badge with it.
        for (const auto& u : battle->casualties) {
            // Scaling about the unit's own corner keeps that corner fixed while the picture
            // shrinks by casualtyScale; smooth transforms are used only when it actually shrinks.
            const QPointF corner = u->altRect.startPoint();
            const double s = BoardLayout::casualtyScale(*u);
            g.save();
            g.translate(corner);
            g.scale(s, s);
            g.translate(-corner);
            g.setRenderHint(QPainter::SmoothPixmapTransform, s < 1);
            u->drawSelf(g, true);
            g.restore();
        }
    } else {
        // The transport strip shows only the attacking side's transports.
        for (const auto& u : battle->attackers)
            if (dynamic_cast<Transport*>(u.get())) u->drawSelf(g, true);
    }
}

// The turn falls back to 0 without a game, and positionUnits uses it to tell the attacking side.
// Casualty bands run from 1 to 5 whatever numCols is, and empty ones are skipped.
void battleBoard::layOutBattle(Battle& battle) {
    const int h = BoardLayout::colHeight(battle.numCols);
    const int turn = BrimholtGlobals::game ? BrimholtGlobals::game->whoseTurn : 0;
    BoardLayout::layoutBoard(battle.attackers, battle.defenders, battle.bombarders, battle.numCols, h, turn);
    for (int v = 1; v <= 5; ++v) BoardLayout::layoutCasualtyBand(battle.casualties, v, h);
    dismissBox->setVisible(battle.dismissBoxShown);
    refresh();
}

// Repaints the board's own backdrop as well as the three canvases, and keeps the close box in step
// with the battle when one is current.
void battleBoard::refresh() {
    update();
    combatantCanv->update();
    deadCanv->update();
    transportCanv->update();
    if (Battle* battle = Battle::current()) dismissBox->setVisible(battle->dismissBoxShown);
}

// Ignored while the dice are rolling, so no casualty is chosen in the middle of a roll. The Board
// value pairs both sides with their pending hit counts for the hit test.
void battleBoard::combatantCanv_MouseDown(QPoint at) {
    Battle* battle = Battle::current();
    if (!battle || battle->rolling()) return;
    const CasualtyClick::Board board{battle->attackers, battle->defenders, battle->attackHits, battle->defenseHits};
    if (auto unit = CasualtyClick::unitAt(BoardLayout::Canvas::combatants, at, board)) battle->chooseCasualty(unit);
}

// Works like the combatant press, but hit-tests against the positions on the transport canvas.
void battleBoard::transportCanv_MouseDown(QPoint at) {
    Battle* battle = Battle::current();
    if (!battle || battle->rolling()) return;
    const CasualtyClick::Board board{battle->attackers, battle->defenders, battle->attackHits, battle->defenseHits};
    if (auto unit = CasualtyClick::unitAt(BoardLayout::Canvas::transports, at, board)) battle->chooseCasualty(unit);
}

// Resets the box's pressed look before asking the battle to dismiss or reset, with no unit given.
void battleBoard::dismissBox_Action() {
    dismissBox->status = CustomButton::idle;
    if (Battle* battle = Battle::current()) battle->dismissOrReset(nullptr);
}
