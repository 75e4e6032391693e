/*
 * Shared behaviour for the three battle windows, which stand as children of the main game window.
 * Each window paints a cached backdrop. A left press in its edge band records pressOffset, and
 * later moves carry the whole group by the pointer's travel. Transparent BattleCanvas children
 * pass presses they don't handle up to their window, so dragging also works through a canvas. Keys
 * go to the board's close box (Escape) or to the map, and groupButton gives the windows' buttons a
 * common look.
 */
#include "battlewindows/BattleGroupWindow.h"

#include "battlewindows/battleBoard.h"
#include "battlewindows/combatPalette.h"
#include "battlewindows/logWindow.h"
#include "core/Pictures.h"
#include "frontend/FrontEndKit.h"
#include "mapwindow/mapWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/WindowCloseBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

BattleCanvas::BattleCanvas(QWidget* parent, QRect at, std::function<void(QPainter&)> painter)
    : QWidget(parent), painter(std::move(painter)) {
    setGeometry(at);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void BattleCanvas::paintEvent(QPaintEvent*) {
    QPainter g(this);
    painter(g);
}

// A right click, or a Control-click with the left button, goes to contextMenu when one is set. A
// left click goes to pressed. Anything else is ignored, so Qt passes it on to the parent window,
// where a press in the band starts a drag.
void BattleCanvas::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (contextMenu && (event->button() == Qt::RightButton || (control && event->button() == Qt::LeftButton))) {
        contextMenu(at);
    } else if (pressed && event->button() == Qt::LeftButton) {
        pressed(at);
    } else {
        event->ignore();
    }
}

// The parent is the main game window, so the group stands inside it. WA_DeleteOnClose destroys a
// window when it closes, and existing() lookups find only the windows still open.
BattleGroupWindow::BattleGroupWindow(const char* name, QSize size, int band)
    : QWidget(&mapWindow::instance()), band(band) {
    setObjectName(QString::fromLatin1(name));
    setFixedSize(size);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_DeleteOnClose);
}

bool BattleGroupWindow::inBand(QPoint at) const {
    // For example, with band 8 and a width of 200, presses at x below 8 or above 192 count, and
    // likewise for y.
    return at.x() < band || at.x() > width() - band || at.y() < band || at.y() > height() - band;
}

QVector<BattleGroupWindow*> BattleGroupWindow::members() {
    QVector<BattleGroupWindow*> out;
    if (auto* b = battleBoard::existing()) out << b;
    if (auto* p = combatPalette::existing()) out << p;
    if (auto* l = logWindow::existing()) out << l;
    return out;
}

void BattleGroupWindow::moveGroup(QPoint delta) {
    move(pos() + delta);
    for (auto* w : members())
        if (w != this) w->move(w->pos() + delta);
}

QRect BattleGroupWindow::shownArea(const QWidget* map) {
    // The screen's geometry is mapped into the map's coordinates and intersected with its rect,
    // which leaves only the part of the map that lies on its screen.
    QRect shown = map->rect();
    if (const QScreen* screen = map->screen())
        shown &= QRect(map->mapFromGlobal(screen->geometry().topLeft()), screen->geometry().size());
    return shown;
}

QPoint BattleGroupWindow::keptInside(QRect wanted, QRect area) {
    // For example, with an area from 0 to 799 and a window at left 700, 200 wide: min(700, 600) =
    // 600. When the window is wider than the area, the max with the area's left edge wins, so the
    // window's left edge lines up with the area's.
    const int x = std::max(area.left(), std::min(wanted.left(), area.right() + 1 - wanted.width()));
    const int y = std::max(area.top(), std::min(wanted.top(), area.bottom() + 1 - wanted.height()));
    return QPoint(x, y);
}

void BattleGroupWindow::raiseGroup() {
    for (auto* w : members())
        if (w != this) w->raise();
    // This window is raised last, so it ends on top of the other two.
    raise();
}

void BattleGroupWindow::composeBackdrop(QPainter& g) { BrimholtGlobals::drawCombatWindowBackground(g); }

void BattleGroupWindow::ensureBackdrop() {
    // The backdrop is composed only once: the black fill, then composeBackdrop (which a subclass
    // may override). It is never rebuilt, and the constructor fixes the window's size.
    if (!backdrop.isNull()) return;
    backdrop = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(Qt::black);
    QPainter g(&backdrop);
    composeBackdrop(g);
}

void BattleGroupWindow::paintEvent(QPaintEvent*) {
    ensureBackdrop();
    QPainter g(this);
    g.drawImage(0, 0, backdrop);
}

void BattleGroupWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && inBand(at)) {
        // The press is not passed on to QWidget here, so a drag press goes no further.
        pressOffset = at;
        return;
    }
    QWidget::mousePressEvent(event);
}

void BattleGroupWindow::mouseMoveEvent(QMouseEvent* event) {
    // The menu bar follows the main game window's setting, which these
    // windows stand on.
    if (auto* map = mapWindow::existing()) FrontEndKit::menuBarFollowsPointer(map, event);
    // x >= 0 marks a drag under way, because release resets pressOffset to (-1,-1). Moving by
    // position minus pressOffset keeps the pressed point under the pointer.
    if (pressOffset.x() >= 0 && (event->buttons() & Qt::LeftButton))
        moveGroup(event->position().toPoint() - pressOffset);
}

void BattleGroupWindow::mouseReleaseEvent(QMouseEvent*) { pressOffset = {-1, -1}; }

void BattleGroupWindow::enterEvent(QEnterEvent*) {
    // Only while the group is in front: a dialog or an alert stays on top.
    if (QApplication::activeModalWidget()) return;
    raiseGroup();
}

void BattleGroupWindow::keyPressEvent(QKeyEvent* event) {
    const char16_t code = KeyCodes::codeOf(KeyCodes::keyString(event));
    auto* board = battleBoard::existing();
    // Escape presses the board's close box only while that box is visible. Every other key, and
    // Escape at other times, goes to the map. The event is always accepted, so it never reaches
    // the parent.
    if (code == KeyCodes::escape && board && board->dismissBox->isVisible()) {
        board->dismissBox->visiblyPress();
    } else if (auto* map = mapWindow::existing()) {
        map->handleKeyDown(code);
    }
    event->accept();
}

CustomButton* BattleGroupWindow::groupButton(QWidget* parent, const QString& caption, QRect at, QRgb shadow,
                                             bool greyWhenOff) {
    auto* b = new CustomButton(caption, parent);
    b->setGeometry(at);
    b->setFocusPolicy(Qt::NoFocus);
    // The handler is connected before open() is called, so it is already in place when opened is
    // emitted. It sets both shadow colours to the one given, and with greyWhenOff it sets the
    // disabled colours too.
    QObject::connect(b, &CustomButton::opened, b, [b, shadow, greyWhenOff] {
        b->normalShadowColor = shadow;
        b->pressedShadowColor = shadow;
        if (greyWhenOff) {
            b->disabledColor = 0x787878;
            b->disabledTxtColor = 0x000000;
        }
    });
    b->open();
    return b;
}
