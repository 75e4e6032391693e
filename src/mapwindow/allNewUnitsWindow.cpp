/*
 * A frameless tool window over the map window that shows every piece the power on turn has staged,
 * with a minus box under each during Purchase Units. A single guarded instance is kept: open
 * creates it when needed and shows it, and configureIfOpen lays it out again. configure places the
 * pieces, grows the window to fit them and redraws the backdrop once the window outgrows it. Minus
 * boxes, key presses and the pointer's moves are all passed on to the map window.
 */
#include "mapwindow/allNewUnitsWindow.h"

#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "core/BrimholtGlobals.h"
#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "mapwindow/mapWindow.h"
#include "pieces/GamePiece.h"
#include "widgets/CustomButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/PlusOrMinusBox.h"
#include "widgets/StandardLabel.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WindowCloseBox.h"
#include "world/CountryObj.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <cmath>

using namespace FrontEndKit;

namespace {
// WA_DeleteOnClose deletes the window on close, and this pointer then goes null, so the next open
// builds a fresh window.
QPointer<allNewUnitsWindow> theWindow;

constexpr int band = 17; // the border band that drags the window
constexpr int boxSide = 13;

// How far a minus box sits right of its piece's centre, by unit type.
int nudgeOf(int type) {
    switch (type) {
    case UnitTypes::infantry: return 8;
    case UnitTypes::fighter: return 3;
    case UnitTypes::bomber: return 7;
    case UnitTypes::antiAircraft: return 1;
    case UnitTypes::industrialComplex: return 2;
    default: return 0;
    }
}

QVector<std::shared_ptr<GamePiece>> staged() {
    const auto& power = BrimholtGlobals::turnTaker;
    // Empty when no power is on turn.
    return power ? power->newUnits : QVector<std::shared_ptr<GamePiece>>();
}

bool purchasePhase() {
    const auto& g = BrimholtGlobals::game;
    return g && g->turnPhase == Phases::purchaseUnits;
}
} // namespace

allNewUnitsWindow* allNewUnitsWindow::open() {
    if (!theWindow) theWindow = new allNewUnitsWindow;
    WindowList::instance().show(theWindow);
    return theWindow;
}

allNewUnitsWindow* allNewUnitsWindow::existing() { return theWindow; }

void allNewUnitsWindow::configureIfOpen() {
    if (theWindow) theWindow->configure();
}

allNewUnitsWindow::allNewUnitsWindow()
    : QWidget(mapWindow::existing(), Qt::Tool | Qt::FramelessWindowHint),
      dragging(this, [this](QPoint at) {
          // A press counts as a drag when it is within 17 pixels of any edge.
          return at.x() < band || at.x() > width() - band || at.y() < band || at.y() > height() - band;
      }) {
    setObjectName(QStringLiteral("allNewUnitsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The width is fixed, and only the height can grow, up to maximumHeight.
    setMinimumSize(windowWidth, windowHeight);
    setMaximumSize(windowWidth, maximumHeight);
    resize(windowWidth, windowHeight);
    MenuBar1::setMenuBarVisible(this, false);

    labelField = label(this, QStringLiteral("Units Purchased This Turn"), QRect(30, 30, 315, 30), 24,
                       Qt::AlignHCenter, false);
    unitCanvas = panel(this, QRect(30, 75, 315, 205), 40);
    connect(unitCanvas, &SunkenCanvas::paint, this, [this](QPainter& g) { unitCanvas_Paint(g); });
    dismissBox = new WindowCloseBox(this);
    dismissBox->setGeometry(0, 0, 16, 16);
    dismissBox->setFocusPolicy(Qt::NoFocus);
    connect(dismissBox, &CustomButton::action, this, &allNewUnitsWindow::dismissBox_Action);
    dismissBox->open();
    // One minus box exists from the start at index 0, and positionUnits adds more as it needs
    // them.
    addMinusBox()->move(75, 149);

    // Centred on the primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 2);
    configure();
}

PlusOrMinusBox* allNewUnitsWindow::addMinusBox() {
    // The boxes stand in window coordinates, over the panel.
    auto* box = new PlusOrMinusBox(this);
    const int index = int(minusBox.size());
    // It starts hidden at a placeholder place, and positionUnits moves and shows it.
    box->setGeometry(QRect(75, 149, boxSide, boxSide));
    box->setFocusPolicy(Qt::NoFocus);
    box->hide();
    // The index is captured at creation and matches the box's place in minusBox.
    connect(box, &CustomButton::action, this, [this, index] { minusBox_Action(index); });
    minusBox.append(box);
    return box;
}

void allNewUnitsWindow::configure() {
    positionUnits();
    adjustWindow();
    // The backdrop is redrawn only when missing or shorter than the window, never for a shrink.
    if (backdrop.isNull() || backdrop.height() < height()) drawBackdrop();
}

void allNewUnitsWindow::positionUnits() {
    const auto entries = staged();
    const bool buying = purchasePhase();
    const int pitch = buying ? buyingPitch : otherPitch;
    const int W = unitCanvas->width();
    int row = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        GamePiece& p = *entries[i];
        // A piece without its small picture gets a fresh rectangle and picture 0 before it is
        // measured.
        if (p.altIcon.isNull()) {
            p.altRect = KestRect();
            p.setAltIcon(0);
        }
        int x = 10;
        if (i > 0) {
            // The previous entry was already placed in this pass, so its rectangle gives the new
            // left edge.
            const KestRect& prev = entries[i - 1]->altRect;
            x = int(prev.left + prev.width + 5);
        }
        // A piece whose right edge would pass 10 pixels short of the canvas's right edge moves to
        // a new row starting at 10.
        if (x + p.altRect.width > W - 10) {
            ++row;
            x = 10;
        }
        const double centreLine = firstRow + row * pitch;
        p.altRect.setMidPoint(QPointF(x + p.altRect.width / 2.0, centreLine));
        if (!buying) continue;
        while (minusBox.size() <= i) addMinusBox();
        PlusOrMinusBox* box = minusBox[i];
        // The box is centred under the piece's middle, in window coordinates, plus the type's
        // nudge, and stands 22 pixels below the row's centre line.
        const double left = x + p.altRect.width / 2.0 + unitCanvas->x() - box->width() / 2.0 + nudgeOf(p.type);
        box->move(int(left), int(unitCanvas->y() + centreLine + 22));
        box->show();
        box->raise();
    }
    // Outside the purchase phase every box is hidden; inside it, only the boxes beyond the last
    // entry are.
    for (qsizetype j = buying ? entries.size() : 0; j < minusBox.size(); ++j) minusBox[j]->hide();
    unitCanvas->update();
}

void allNewUnitsWindow::adjustWindow() {
    const auto entries = staged();
    if (entries.isEmpty()) return;
    // The canvas needs 20 pixels below the last piece's centre, plus 15 for the minus boxes when
    // buying. With the canvas at y 75 and a last centre of 250 while buying, need is 285, the
    // canvas becomes 295 tall and the window 400, capped at maximumHeight.
    int need = int(entries.last()->altRect.midPoint().y() + 20);
    if (purchasePhase()) need += 15;
    // The window only grows while it is open, downwards.
    if (unitCanvas->height() < need + 10) {
        unitCanvas->resize(unitCanvas->width(), need + 10);
        resize(width(), std::min(unitCanvas->y() + unitCanvas->height() + 30, maximumHeight));
    }
}

void allNewUnitsWindow::drawBackdrop() {
    backdrop = QImage(width(), height(), QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(QColor(0xAA, 0xAA, 0xAA));
    QPainter g(&backdrop);
    BrimholtGlobals::drawFadingEdges(g);
}

void allNewUnitsWindow::unitCanvas_Paint(QPainter& g) {
    // Pieces still without a picture are skipped.
    for (const auto& piece : staged())
        if (!piece->altIcon.isNull()) piece->drawSelf(g, true);
}

void allNewUnitsWindow::minusBox_Action(int index) {
    // The strip's box of the same index returns the piece, shown or hidden.
    mapWindow* map = mapWindow::existing();
    // Pressing the strip's box runs its own action. With no box at that index, the map window's
    // handler is called directly.
    if (map && index < map->minusBox.size())
        map->minusBox[index]->press();
    else if (map)
        map->minusBox_Action(index);
}

void allNewUnitsWindow::dismissBox_Action() {
    // The box's status is put back to idle before the window closes.
    dismissBox->status = CustomButton::idle;
    close();
}

void allNewUnitsWindow::closeEvent(QCloseEvent* event) {
    // Closing the window enables the map window's more button again.
    if (mapWindow* map = mapWindow::existing()) map->moreButton->enable();
    QWidget::closeEvent(event);
}

void allNewUnitsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Activated and focused so that key presses reach this window.
    activateWindow();
    setFocus();
}

void allNewUnitsWindow::paintEvent(QPaintEvent*) {
    QPainter g(this);
    // The backdrop is drawn again when the window has grown since it was last made.
    if (backdrop.height() < height()) drawBackdrop();
    g.drawImage(0, 0, backdrop);
}

void allNewUnitsWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
    // Every key is accepted. Escape presses the close box, and any other key with a code goes to
    // the map window.
    const char16_t code = KeyCodes::codeOf(KeyCodes::keyString(event));
    if (code == KeyCodes::escape)
        dismissBox->visiblyPress();
    else if (code != 0)
        if (mapWindow* map = mapWindow::existing()) map->handleKeyDown(code);
}

void allNewUnitsWindow::mousePressEvent(QMouseEvent* event) {
    // A press outside the drag band is ignored, so it can pass on to the parent widget.
    if (dragging.press(event))
        event->accept();
    else
        event->ignore();
}

void allNewUnitsWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging.drag(event)) return;
    // A move not taken by a drag lets the map window's menu bar follow the pointer.
    if (mapWindow* map = mapWindow::existing()) menuBarFollowsPointer(map, event);
}

void allNewUnitsWindow::mouseReleaseEvent(QMouseEvent*) { dragging.release(); }
