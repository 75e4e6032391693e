// The main game window's purchase panel: the buy buttons with their prices,
// the cash box, the weapons-development button, the staging strip of the
// pieces bought this turn with its minus and divide boxes, the drag of a
// bought piece onto the map, and the production chart beside the panel.
// What decides (prices, cash, the list of bought pieces, where a piece may
// go) is the model's; this shows it and forwards the clicks.
#include "mapwindow/mapWindow.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/GameMessages.h"
#include "core/GameUi.h"
#include "core/PictureResources.h"
#include "core/Pictures.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "game/Purchases.h"
#include "game/Research.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/PurchasePanel.h"
#include "mapwindow/allNewUnitsWindow.h"
#include "pieces/LandUnit.h"
#include "pieces/Unit.h"
#include "pieces/UnitStats.h"
#include "research/weapDevWindow.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/PlusOrMinusBox.h"
#include "widgets/SunkenCanvas.h"
#include "world/CountryObj.h"
#include "world/MapZone.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

using namespace BrimholtGlobals;
using namespace PurchasePanel;

namespace {

// The power whose cash and prices a machine shows on another player's turn:
// the local player's own, when he plays exactly one.
std::shared_ptr<CountryObj> localPlayersPower() {
    // Yields a power only when the local user plays exactly one and its number lies in
    // 0..Powers::playable-1; a user with powers {0, 3}, or with none, gets null, and the cash box
    // then shows "--" on turns that are not his.
    const auto& user = NetworkingGlobals::user;
    if (!user || user->countries.size() != 1) return nullptr;
    const int p = user->countries.first();
    return p >= 0 && p < Powers::playable ? country(p) : nullptr;
}

// A picture's silhouette in one colour.
QImage silhouette(const QImage& picture, QColor colour) {
    // Converting to premultiplied ARGB first lets SourceIn paint the colour only where the picture
    // has alpha, scaled by it, so transparent pixels stay transparent and the shape keeps its soft
    // edges.
    QImage s = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&s);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(s.rect(), colour);
    return s;
}

// The complex's picture on its buy button: its small icon cut to 30 × 30,
// made once instead of at every paint of the button.
QImage complexBuyPicture() {
    // The statics persist across calls; the image is rebuilt on the first call and whenever
    // SmallComplexIcon returns an image with another cacheKey, so a replaced icon is picked up
    // without rebuilding on every paint.
    static QImage made;
    static qint64 madeFrom = 0;
    const QImage& icon = SmallComplexIcon();
    if (made.isNull() || madeFrom != icon.cacheKey()) {
        made = QImage(30, 30, QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::transparent);
        QPainter c(&made);
        c.drawImage(QPoint(-5, -3), icon);
        madeFrom = icon.cacheKey();
    }
    return made;
}

} // namespace

// --- Building the panel.

void mapWindow::buildPurchasePanel() {
    // One button per unit type, appended in type order, so buyButton[type] is the button for that
    // type; buyButton_Paint, buyButton_StatusUpdate and panelFace all index it by type.
    for (int type = 0; type < UnitTypes::count; ++type) {
        auto* b = new CustomButton(moneySpendCanvas);
        b->setGeometry(QRect(buyButtonPlace(type), QSize(buyButtonSide, buyButtonSide)));
        b->setEnabled(false);
        b->dataValue = unitStatTable[type].basePrice;
        b->setToolTip(buyButtonToolTip(type));
        // Each lambda captures its own type by value, so every button reports only its own type to
        // the shared handlers.
        connect(b, &CustomButton::paint, this, [this, type](QPainter& g) { buyButton_Paint(type, g); });
        connect(b, &CustomButton::action, this, [this, type] { buyButton_Action(type); });
        connect(b, &CustomButton::statusUpdate, this, [this, type](bool) { buyButton_StatusUpdate(type); });
        buyButton.append(b);
    }
    weapDevButton = new CustomButton(moneySpendCanvas);
    weapDevButton->setGeometry(QRect(QPoint(214, 55), QSize(86, 36)));
    weapDevButton->setEnabled(false);
    connect(weapDevButton, &CustomButton::paint, this, [this](QPainter& g) { weapDevButton_Paint(g); });
    connect(weapDevButton, &CustomButton::action, this, [this] { weapDevButton_Action(); });
    moreButton = new CustomButton(QStringLiteral("\u2026"), moneySpendCanvas);
    moreButton->setGeometry(QRect(QPoint(280, 110), QSize(20, 20)));
    moreButton->hide();
    connect(moreButton, &CustomButton::action, this, [this] { moreButton_Action(); });
    // This first minus box exists from the start because updateStagingArea gives each further box
    // the geometry of minusBox.last(); it must be there before the strip grows.
    auto* minus = new PlusOrMinusBox(moneySpendCanvas);
    minus->setGeometry(QRect(QPoint(16, boxTop), QSize(boxSide, boxSide)));
    minus->hide();
    connect(minus, &CustomButton::action, this, [this] { minusBox_Action(0); });
    minusBox.append(minus);
    moneyCanv = new MapWindowCanvas(moneySpendCanvas);
    // Without a cleared background the box must cover itself; moneyCanv_Paint fills its whole rect
    // before drawing anything else.
    moneyCanv->setAttribute(Qt::WA_OpaquePaintEvent); // the box fills its square
    moneyCanv->setGeometry(QRect(QPoint(239, 6), QSize(36, 36)));
    moneyCanv->onPaint = [this](QPainter& g) { moneyCanv_Paint(g); };
    // Two divide boxes are made up front; updateStagingArea adds more through addDivBox when the
    // strip has more divisible stacks.
    for (int slot = 0; slot < 2; ++slot) addDivBox();
    connect(moneySpendCanvas, &SunkenCanvas::paint, this, [this](QPainter& g) { moneySpendCanvas_Paint(g); });
    // The strip's presses, and the drags and release of the same gesture,
    // which come to the panel wherever the pointer goes.
    connect(moneySpendCanvas, &SunkenCanvas::mouseDown, this, [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) stripDragging = moneySpendCanvas_MouseDown(e->position().toPoint());
    });
    connect(moneySpendCanvas, &SunkenCanvas::mouseDrag, this, [this](QMouseEvent* e) {
        if (stripDragging && (e->buttons() & Qt::LeftButton)) moneySpendCanvas_MouseDrag(e->position().toPoint());
    });
    connect(moneySpendCanvas, &SunkenCanvas::mouseUp, this, [this](QMouseEvent* e) {
        // Other buttons' releases are ignored; the flag is cleared before the handler runs, so the
        // gesture ends even if the drop does nothing.
        if (!stripDragging || e->button() != Qt::LeftButton) return;
        stripDragging = false;
        moneySpendCanvas_MouseUp(e->position().toPoint());
    });
}

// The captured index is the box's position in divBox at creation, which divBox_Action uses to find
// it again; its x and dataValue are placeholders until updateStagingArea moves it and stores the
// strip entry it divides.
CustomButton* mapWindow::addDivBox() {
    auto* d = new CustomButton(moneySpendCanvas);
    const int index = int(divBox.size());
    d->setGeometry(QRect(QPoint(73, boxTop), QSize(boxSide, boxSide)));
    d->hide();
    connect(d, &CustomButton::paint, this, [this, d](QPainter& g) { divBox_Paint(*d, g); });
    connect(d, &CustomButton::action, this, [this, index] { divBox_Action(index); });
    divBox.append(d);
    return d;
}

// --- The buy buttons.

void mapWindow::buyButton_Paint(int type, QPainter& g) {
    GameInstance* gi = game.get();
    if (!gi) return;
    QImage picture;
    // Unit types below the complex use the current power's icon, with whoseTurn clamped into
    // range; the large icon is taken when it is exactly 30 wide or the small one is narrower than
    // 30. Small 24 and large 40 pick the large, which is then scaled to 30.
    if (type < UnitTypes::industrialComplex) {
        const int p = std::clamp(gi->whoseTurn, 0, Powers::playable - 1);
        const QImage& small = unitIcons[type][p][0][0];
        const QImage& large = unitIcons[type][p][0][1];
        picture = (large.width() == 30 || small.width() < 30) ? large : small;
    } else {
        picture = complexBuyPicture();
    }
    if (picture.isNull() || picture.width() <= 0) return;
    // A disabled button shows the picture as a flat grey shape instead of in colour.
    if (!buyButton[type]->isEnabled()) picture = silhouette(picture, QColor(0x64, 0x64, 0x64));
    // Square pictures fill 30 × 30 at (3, 3); others are scaled to width 30 and centred
    // vertically. A 40 × 20 picture gives h = 15 and a top of (30 - 15) / 2 + 3 = 10.
    if (picture.width() == picture.height()) {
        g.drawImage(QRect(3, 3, 30, 30), picture);
    } else {
        const int h = int(picture.height() * (30.0 / picture.width()));
        g.drawImage(QRect(3, (30 - h) / 2 + 3, 30, h), picture);
    }
}

// A button is on only on the local player's turn, in the purchase phase, with a turnTaker that
// canBuy the type; the button is touched only when its state really changes.
void mapWindow::buyButton_StatusUpdate(int type) {
    GameInstance* g = game.get();
    const bool on = g && turnTaker && g->turnIsLocal() && g->turnPhase == Phases::purchaseUnits &&
                    turnTaker->canBuy(type);
    if (buyButton[type]->isEnabled() != on) {
        buyButton[type]->setEnabled(on);
        buyButton[type]->update();
    }
}

void mapWindow::setBuyButtonStatuses() {
    // While the weapons-development button shows fired, only the buy buttons are refreshed;
    // weapDevButton_Action resets it to idle before calling here so its enabling is recomputed.
    for (CustomButton* b : buyButton) b->updateStatus(false);
    // While its window is open (the button shows fired) it keeps its state.
    if (weapDevButton->status == CustomButton::fired) return;
    GameInstance* g = game.get();
    // Qt repaints it when the state changes; its look follows nothing else here.
    weapDevButton->setEnabled(g && turnTaker && Research::mayOpen(*g, *turnTaker));
}

// Nothing changes when the model refuses the buy. On success the strip is laid out again, the list
// window follows if the more button is current, buy buttons are re-evaluated, and the phase
// buttons switch to placing, with ending the turn disabled.
void mapWindow::buyButton_Action(int type) {
    GameInstance* g = game.get();
    if (!g || !Purchases::buy(*g, type)) return;
    updateStagingArea();
    if (moreButton->isCurrentButton) allNewUnitsWindow::configureIfOpen();
    setBuyButtonStatuses();
    phaseButton[Phases::placeNewUnits]->enable();
    phaseButton[Phases::endTurn]->disable();
}

// index is the strip entry given back; once no bought piece remains, placing is disabled and
// ending the turn enabled again, the reverse of buyButton_Action.
void mapWindow::minusBox_Action(int index) {
    GameInstance* g = game.get();
    if (!g || !Purchases::giveBack(*g, index)) return;
    updateStagingArea();
    if (moreButton->isCurrentButton) allNewUnitsWindow::configureIfOpen();
    setBuyButtonStatuses();
    if (turnTaker->newUnits.isEmpty()) {
        phaseButton[Phases::placeNewUnits]->disable();
        phaseButton[Phases::endTurn]->enable();
    }
}

// --- The cash box and the weapons-development button.

void mapWindow::moneyCanv_Paint(QPainter& g) {
    // The box is white only on the local turn in the purchase phase, grey otherwise; the number
    // shown is the turn taker's cash on a local turn, else the local player's single power's, else
    // "--", centred horizontally on baseline 24.
    GameInstance* gi = game.get();
    const bool local = gi && gi->turnIsLocal();
    const bool active = local && gi->turnPhase == Phases::purchaseUnits;
    const QRect r = moneyCanv->rect();
    g.fillRect(r, active ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xB4, 0xB4, 0xB4));
    g.setPen(Qt::black);
    g.drawRect(r.adjusted(0, 0, -1, -1));
    if (!gi) return;
    QString text = QStringLiteral("--");
    if (local && turnTaker)
        text = QString::number(turnTaker->cashOnHand);
    else if (const auto own = localPlayersPower())
        text = QString::number(own->cashOnHand);
    const QFont f = AppFonts::font(AppFonts::contentFont, 16);
    g.setFont(f);
    g.setPen(active ? QColor(Qt::black) : QColor(0x64, 0x64, 0x64));
    const double w = QFontMetricsF(f).horizontalAdvance(text);
    g.drawText(QPointF(std::floor((r.width() - w) / 2), 24), text);
}

void mapWindow::weapDevButton_Paint(QPainter& g) {
    // Two lines, each centred on the button's width, on baselines 15 and 29.
    g.setPen(weapDevButton->isEnabled() ? QColor(Qt::black) : QColor::fromRgb(weapDevButton->disabledTxtColor));
    const QFontMetricsF m(g.font());
    const int w = weapDevButton->width();
    for (const auto& [text, baseline] : {std::pair{QStringLiteral("Weapons"), 15},
                                         std::pair{QStringLiteral("Development"), 29}})
        g.drawText(QPointF(std::floor((w - m.horizontalAdvance(text)) / 2), baseline), text);
}

// Resetting the status to idle clears the fired state that makes setBuyButtonStatuses leave this
// button alone, so its enabling is recomputed after the window opens.
void mapWindow::weapDevButton_Action() {
    weapDevWindow::openResearch();
    weapDevButton->status = CustomButton::idle;
    setBuyButtonStatuses();
    weapDevButton->update();
    moneyCanv->update();
    moneySpendCanvas->update();
}

// --- The staging strip.

void mapWindow::updateStagingArea() {
    // Each bought piece becomes a StripEntry of its type, size and divisibility, laid out within
    // the width up to the more button less fitMargin; pieces are positioned and minus boxes moved
    // only on a local turn, and phase is -1 without a game.
    GameInstance* g = game.get();
    const bool local = g && turnTaker && g->turnIsLocal();
    const int phase = g ? g->turnPhase : -1;
    const auto& entries = turnTaker ? turnTaker->newUnits : QVector<std::shared_ptr<GamePiece>>();
    QVector<StripEntry> strip;
    for (qsizetype i = 0; i < entries.size(); ++i)
        strip.append({entries[i]->type, QSize(int(entries[i]->area.width), int(entries[i]->area.height)),
                      turnTaker->isDivisible(int(i))});
    stripLayout = layoutStrip(strip, phase, local, moreButton->x() - fitMargin);
    if (local) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            entries[i]->area.setStartPoint(stripLayout.topLeft[i]);
            if (phase != Phases::purchaseUnits) continue;
            // Boxes are added until one exists per entry; each copies the last box's geometry and
            // captures its own index for minusBox_Action.
            while (minusBox.size() <= i) {
                auto* box = new PlusOrMinusBox(moneySpendCanvas);
                const int index = int(minusBox.size());
                box->setGeometry(minusBox.last()->geometry());
                connect(box, &CustomButton::action, this, [this, index] { minusBox_Action(index); });
                minusBox.append(box);
            }
            minusBox[i]->move(stripLayout.minusLeft[i], minusBox[i]->y());
        }
    }
    // A minus box shows only on a local purchase phase, for an existing entry the layout fits;
    // boxes beyond the entries stay hidden.
    for (qsizetype j = 0; j < minusBox.size(); ++j)
        minusBox[j]->setVisible(local && phase == Phases::purchaseUnits && j < entries.size() && stripLayout.fits[j]);
    moreButton->setVisible(stripLayout.moreShown);
    // All divide boxes are hidden first, then one per layout place is moved, given the strip entry
    // index that divBox_Action passes to Purchases::split, and shown as the layout says.
    for (CustomButton* d : divBox) d->hide();
    for (qsizetype d = 0; d < stripLayout.divideBoxes.size(); ++d) {
        // As many divide boxes as divisible stacks, whatever their number.
        CustomButton* box = d < divBox.size() ? divBox[d] : addDivBox();
        const auto& place = stripLayout.divideBoxes[d];
        box->move(place.left, boxTop);
        box->dataValue = place.entry;
        box->setVisible(place.shown);
    }
    // The panel repaints when its own drawing changes, and always while the
    // strip shows pieces: a stack's count grows within one piece. The controls
    // that show the power and the phase always do: the buy buttons its pieces,
    // the cash box its cash and whether it is spent now. They are opaque, so
    // the panel's repaint leaves them as they are; the others repaint
    // themselves.
    const PanelFace face = panelFace();
    // paintedPanelFace is what the last panel paint used, so an unchanged face with no strip
    // pieces skips the repaint.
    if (face.stripDrawn || face != paintedPanelFace) moneySpendCanvas->update();
    moneyCanv->update();
    for (CustomButton* b : buyButton) b->update();
}

// Prices come from the turn taker on a local turn, otherwise from the local player's single power,
// otherwise from base prices; stripDrawn stops at the first drawn entry.
mapWindow::PanelFace mapWindow::panelFace() const {
    PanelFace face;
    GameInstance* gi = game.get();
    const bool local = gi && gi->turnIsLocal();
    const std::shared_ptr<CountryObj> pricing = local ? turnTaker : localPlayersPower();
    for (int type = 0; type < buyButton.size(); ++type)
        face.prices.append(pricing ? pricing->currentPrice(type) : unitStatTable[type].basePrice);
    if (local && turnTaker)
        for (int i = 0; i < turnTaker->newUnits.size() && !face.stripDrawn; ++i) face.stripDrawn = stripEntryDrawn(i);
    return face;
}

bool mapWindow::stripEntryDrawn(int index) const {
    // An entry is drawn only if it is below drawnEntries and the current layout has a fits flag
    // for it that is true.
    return index < drawnEntries && index < stripLayout.fits.size() && stripLayout.fits[index];
}

void mapWindow::moneySpendCanvas_Paint(QPainter& g) {
    // Recording the face before drawing lets updateStagingArea compare against exactly what this
    // paint shows.
    paintedPanelFace = panelFace();
    const QFont f = AppFonts::font(AppFonts::labelFont, labelTextSize);
    const QFontMetricsF m(f);
    g.setFont(f);
    g.setPen(Qt::black);
    auto centredUnder = [&](const QWidget* w, const QString& text, int baseline) {
        const double x = std::floor(w->x() + (w->width() - m.horizontalAdvance(text)) / 2);
        g.drawText(QPointF(x, w->y() + w->height() + baseline), text);
    };
    for (int type = 0; type < buyButton.size(); ++type)
        centredUnder(buyButton[type], QString::number(paintedPanelFace.prices[type]), priceBaseline);
    centredUnder(moneyCanv, QStringLiteral("IPCs"), captionBaseline);
    if (!paintedPanelFace.stripDrawn) return;
    const auto& entries = turnTaker->newUnits;
    for (int i = 0; i < entries.size(); ++i) {
        if (!stripEntryDrawn(i)) continue;
        // The piece being dragged is drawn black, so the window snapshot taken at the press shows
        // where it came from.
        if (entries[i] == dragUnit)
            entries[i]->drawBlack(g);
        else
            entries[i]->drawSelf(g, false);
    }
}

void mapWindow::divBox_Paint(CustomButton& box, QPainter& g) {
    const int w = box.width(), h = box.height();
    // The box looks pressed only while held with the pointer over it.
    const bool down = box.status == CustomButton::held && box.mouseOver;
    g.fillRect(QRect(0, 0, w, h), down ? QColor(0x78, 0x78, 0x78) : QColor(0xC8, 0xC8, 0xC8));
    g.setPen(QColor(0x64, 0x64, 0x64));
    g.drawRect(QRect(0, 0, w - 1, h - 1));
    // The diagonal runs bottom-left to top-right, inset by f on each side; a 15-pixel box gives f
    // = 4 and a line from (4, h - 5) to (10, 4).
    const int f = w / 3 - 1;
    g.setPen(Qt::black);
    g.drawLine(f, h - f - 1, w - f - 1, f);
}

void mapWindow::divBox_Action(int slot) {
    GameInstance* g = game.get();
    // slot is checked against divBox before its dataValue, the strip entry index, is read.
    if (!g || slot < 0 || slot >= divBox.size() || !Purchases::split(*g, divBox[slot]->dataValue.toInt())) return;
    updateStagingArea();
    if (moreButton->isCurrentButton) allNewUnitsWindow::configureIfOpen();
}

void mapWindow::moreButton_Action() {
    // Marking the button current is what makes later buys, give-backs, splits and placements
    // reconfigure the open list window.
    moreButton->setAsCurrent();
    allNewUnitsWindow::open();
}

// --- Dragging a bought piece onto the map.

bool mapWindow::moneySpendCanvas_MouseDown(QPoint at) {
    GameInstance* g = game.get();
    // Pieces can be picked up only on the local player's turn in the placement phase; for
    // overlapping drawn pieces the loop keeps the last, the later in the list.
    if (!g || !turnTaker || !haveMap() || !g->turnIsLocal() || g->turnPhase != Phases::placeNewUnits) return false;
    const auto& entries = turnTaker->newUnits;
    std::shared_ptr<GamePiece> hit;
    // Only what the strip draws can be picked up; where pieces overlap the
    // later one wins.
    for (int i = 0; i < entries.size(); ++i)
        if (stripEntryDrawn(i) && entries[i]->area.contains(QPointF(at))) hit = entries[i];
    if (!hit) return false;
    if (view.selectedUnit) toggleSelectedStatus(view.selectedUnit, true);
    dragUnit = hit;
    // The strip paints the dragged piece as its silhouette, so the snapshot
    // shows the hole it left.
    winCopy = grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    fauxWinCanvas->setGeometry(rect());
    fauxWinCanvas->show();
    fauxWinCanvas->raise();
    const QPointF mid = dragUnit->area.midPoint();
    // The pointer's offset from the piece's middle keeps the grip point under the pointer while
    // dragging.
    dragOffset = QPointF(at) - mid;
    // From here the piece's area is in window coordinates, the frame MouseDrag and the faux canvas
    // work in, not the strip's.
    dragUnit->area.left += moneySpendCanvas->x();
    dragUnit->area.top += moneySpendCanvas->y();
    ringZone.reset();
    return true;
}

std::shared_ptr<MapZone> mapWindow::zoneUnderStripPointer(QPoint at, std::shared_ptr<MapZone>& producing) const {
    // The strip point is moved into window coordinates and then into the map canvas's; producing
    // is left non-null only where validForNewUnit accepts the dragged piece, while the zone itself
    // is returned either way.
    const QPointF onCanvas = QPointF(moneySpendCanvas->pos() + at - mapCanvas->pos());
    const auto zone = view.zoneClicked(onCanvas, false);
    producing.reset();
    if (zone && dragUnit && !zone->validForNewUnit(*dragUnit, producing)) producing.reset();
    return zone;
}

void mapWindow::moneySpendCanvas_MouseDrag(QPoint at) {
    if (!dragUnit) return;
    // The new middle is the pointer in window coordinates less the grip offset; no move, no work.
    const QPointF p = QPointF(moneySpendCanvas->pos() + at) - dragOffset;
    if (p == dragUnit->area.midPoint()) return;
    std::shared_ptr<MapZone> producing;
    zoneUnderStripPointer(at, producing);
    // The ring moves only when the producing zone changes: the old one is erased, then a new one
    // drawn, and ringZone remembers which zone carries it.
    if (ringZone && ringZone != producing) {
        drawPlacementRing(*ringZone, false);
        ringZone.reset();
    }
    if (producing && !ringZone) {
        drawPlacementRing(*producing, true);
        ringZone = producing;
    }
    // The repaint rect is padded 5 pixels each side horizontally and 10 vertically; both the old
    // and the new area are invalidated so no trace is left.
    auto grown = [this] {
        const KestRect& a = dragUnit->area;
        return QRect(int(a.left) - 5, int(a.top) - 10, int(a.width) + 10, int(a.height) + 20);
    };
    fauxWinCanvas->update(grown());
    dragUnit->area.setMidPoint(p);
    fauxWinCanvas->update(grown());
}

void mapWindow::drawPlacementRing(const MapZone& zone, bool draw) {
    if (winCopy.isNull() || map.isNull()) return;
    const double d = zone.symbolDiameter();
    const double side = d + 6;
    // The square is 6 pixels wider than the zone's symbol, so the ring sits 3 pixels outside it;
    // mapSize is clamped to 0..3 to index basePoint.
    const QPointF corner = zone.basePoint[std::clamp(mapSize, 0, 3)] - QPointF(d / 2 + 3, d / 2 + 3);
    const QPointF at = convertToCanvCoords(corner) + QPointF(mapCanvas->pos());
    const QRectF square(at, QSizeF(side, side));
    QPainter p(&winCopy);
    // The ring belongs to the map: nothing of it lands on the panels.
    p.setClipRect(mapCanvas->geometry());
    if (draw) {
        QPen pen(QColor(200, 0, 0));
        pen.setWidth(2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(square);
    } else {
        // Erasing copies the same square back from the map image into the snapshot instead of
        // drawing anything.
        p.drawImage(square, map, QRectF(corner, QSizeF(side, side)));
    }
    p.end();
    fauxWinCanvas->update(square.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void mapWindow::moneySpendCanvas_MouseUp(QPoint at) {
    GameInstance* g = game.get();
    if (!dragUnit || !g || !turnTaker) return;
    std::shared_ptr<MapZone> producing;
    const auto zone = zoneUnderStripPointer(at, producing);
    // Placement is attempted only over a zone that has a producing zone for the piece; the spot is
    // the pointer's, converted to map coordinates.
    if (zone && producing) {
        // The piece goes where the pointer is, not where the icon's middle was.
        const QPointF point = convertToMapCoords(QPointF(moneySpendCanvas->pos() + at - mapCanvas->pos()));
        const int index = int(turnTaker->newUnits.indexOf(dragUnit));
        if (Purchases::place(*g, index, zone, producing, point, QSizeF(map.size())) && moreButton->isCurrentButton)
            allNewUnitsWindow::configureIfOpen();
    }
    // The drag state is cleared whether or not the piece was placed, so a failed drop returns the
    // piece to the strip when it is laid out again.
    dragUnit.reset();
    winCopy = QImage();
    ringZone.reset();
    fauxWinCanvas->hide();
    updateStagingArea();
    // The unplaceable check runs only if the same game is still loaded after the placement.
    if (game.get() == g && turnTaker) turnTaker->checkForUnplaceableUnits(true);
    updateButtonStatuses();
}

void mapWindow::newUnitPlaced(const std::shared_ptr<GamePiece>& piece) {
    // Only pieces that are Units get layered; the map is redrawn either way.
    if (auto unit = std::dynamic_pointer_cast<Unit>(piece)) view.updateUnitLayering(unit);
    drawMap(false, false);
}

// --- The production chart.

void mapWindow::productionChart_Paint(QPainter& g) {
    const int w = productionChart->width(), h = productionChart->height();
    // Two 2-pixel lines along the bottom and right edges frame the chart.
    g.fillRect(QRect(0, 0, w, h), QColor(0xD2, 0xA0, 0x5F));
    QPen pen(QColor(0x32, 0x32, 0x32));
    pen.setWidth(2);
    g.setPen(pen);
    g.drawLine(0, h - 2, w, h - 2);
    g.drawLine(w - 2, 0, w - 2, h);
    QFont f = AppFonts::font(AppFonts::contentFont, 14);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::black);
    const QString title = QStringLiteral("National Production Chart");
    g.drawText(QPointF(std::floor((w - QFontMetricsF(f).horizontalAdvance(title)) / 2), 16), title);
    f.setBold(false);
    g.setFont(f);
    const QFontMetricsF m(f);
    // Nothing below the title is drawn until the last playable power exists.
    if (!countries[Powers::playable - 1]) return;
    int largest = 0;
    for (int j = 0; j < Powers::playable; ++j) largest = std::max(largest, country(j)->getIncome());
    // The scale comes from the largest income, so every bar is drawn with the same pixels per IPC.
    const int ppi = chartPixelsPerIPC(largest);
    for (int j = 0; j < Powers::playable; ++j) {
        const int income = country(j)->getIncome();
        const int top = 28 + chartRowPitch * j;
        g.drawImage(QPoint(3, 25 + chartRowPitch * j), nationalSymbol(j, 21));
        g.setPen(QColor(0x32, 0x32, 0x32));
        g.drawRect(QRect(chartTrackLeft, top, 169, 14)); // 170 x 15 with the pen
        g.fillRect(QRect(chartTrackLeft, top, 169, 14), Qt::white);
        // A bar is ppi × income wide; with ppi 2 and income 30 it covers 60 pixels, and the
        // label's right edge ends at the bar's end.
        if (income > 0) g.fillRect(QRect(chartTrackLeft, top, ppi * income, 14), QColor::fromRgb(country(j)->mapColor));
        g.setPen(Qt::black);
        const QString label = QString::number(income);
        g.drawText(QPointF(chartTrackLeft + ppi * income - m.horizontalAdvance(label), 40 + chartRowPitch * j), label);
    }
    g.setPen(Qt::black);
    for (int j = 0; j < Powers::playable; ++j) {
        // Each power gets a short tick at its chartReferenceIncome entry, on the same scale as the
        // bars.
        const int x = chartTrackLeft + ppi * chartReferenceIncome[j];
        g.drawLine(x, 26 + chartRowPitch * j, x, 31 + chartRowPitch * j);
    }
}
