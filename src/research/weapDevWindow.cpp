/*
 * Runs weapons research for the power on turn as a modal dialog: execute fits the controls to the
 * power's stage, shows the window, and closes it once the show ends. Before the research roll the
 * plus and minus boxes buy and return dice through Research; Roll Dice places and animates the
 * dice in rollArea, and rollArea_DoneRolling settles the roll and either finishes or leaves Roll
 * Dice enabled for a selection roll. Each step sets message and subMessage, which msgCanvas
 * paints, and refreshPurchasePanel keeps the map in step. Hiding the window ends the show.
 */
#include "research/weapDevWindow.h"

#include "app/MenuBar1.h"
#include "battlewindows/RollSurface.h"
#include "battle/Die.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "game/Research.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "research/advanceMarker.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/PlusOrMinusBox.h"
#include "widgets/StandardLabel.h"
#include "widgets/StateStoringScroller.h"
#include "widgets/SunkenCanvas.h"
#include "widgets/WindowCloseBox.h"
#include "world/CountryObj.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

using namespace FrontEndKit;

namespace {

// Cleared when the window is deleted on close, so instance builds a fresh one for the next
// opening.
QPointer<weapDevWindow> theWindow;

// A plain surface its owner paints.
class PaintedCanvas : public QWidget {
public:
    PaintedCanvas(QWidget* parent, QRect at, std::function<void(QPainter&)> paint)
        : QWidget(parent), onPaint(std::move(paint)) {
        setGeometry(at);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        onPaint(g);
    }

private:
    std::function<void(QPainter&)> onPaint;
};

// The dark edge along the bottom and right of a painted panel.
void drawPanelShadow(QPainter& g, int w, int h) {
    QPen pen{QColor(0x323232)};
    pen.setWidth(2);
    g.setPen(pen);
    g.drawLine(0, h - 1, w, h - 1);
    g.drawLine(w - 1, 0, w - 1, h);
}

// A black label in the content font, right-aligned, on several lines.
StandardLabel* contentLabel(QWidget* parent, const QString& text, QRect at, int pixelSize, bool bold) {
    // On the badges these labels lie over, clicks pass through them and the text cannot be
    // selected.
    auto* l = new StandardLabel(text, parent);
    l->setGeometry(at);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    l->useContent = true;
    l->open();
    return l;
}

// Null when no game is running; each caller checks it before use.
GameInstance* currentGame() { return BrimholtGlobals::game.get(); }

} // namespace

weapDevWindow* weapDevWindow::instance() {
    if (!theWindow) theWindow = new weapDevWindow;
    return theWindow;
}

weapDevWindow* weapDevWindow::existing() { return theWindow; }

void weapDevWindow::openResearch() {
    // Without a power on turn or a game no window is made or shown.
    if (!BrimholtGlobals::turnTaker || !BrimholtGlobals::game) return;
    instance()->execute();
    // Hidden by a game message, the window may leave research unsettled.
    if (mapWindow* map = mapWindow::existing()) map->updateButtonStatuses();
}

// The predicate given to PanelWindow is true only for points within dragBand of one of the four
// edges.
weapDevWindow::weapDevWindow()
    : PanelWindow(mapWindow::existing(), Qt::Dialog, [](QPoint at) {
          return at.x() < dragBand || at.x() > windowWidth - dragBand || at.y() < dragBand ||
                 at.y() > windowHeight - dragBand;
      }) {
    setObjectName(QStringLiteral("weapDevWindow"));
    // Deleted once closed; the close that execute sends after the show is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(windowWidth, windowHeight);
    setFocusPolicy(Qt::StrongFocus);
    MenuBar1::setMenuBarVisible(this, false);
    face = fadedFace(windowWidth, windowHeight);

    // Made in this order, a later control above an earlier one.
    buttonCanvas = panel(this, QRect(112, 480, 100, 40), 20);
    okButton = button(this, QStringLiteral("OK"), QRect(122, 491, 80, 20));
    okButton->providePressableFeedback = true;
    connect(okButton, &CustomButton::opened, this, [this] { okButton->pressableColor = 0xAABEDC; });
    dismissBox = new WindowCloseBox(this);
    dismissBox->setGeometry(0, 0, 16, 16);
    dismissBox->setFocusPolicy(Qt::NoFocus);
    controlCanvas = panel(this, QRect(30, 100, 264, 285), 40);
    rollArea = new RollSurface(this);
    rollArea->setGeometry(45, 115, 233, 166);
    scroller = new StateStoringScroller(Qt::Vertical, this);
    scroller->setGeometry(263, 116, 16, 165);
    // Empty range and disabled until a roll; configureScroller sets both from the number of dice.
    scroller->setRange(0, 0);
    scroller->setSingleStep(26);
    scroller->setPageStep(113);
    scroller->setTracking(true);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setEnabled(false);
    rollButton = button(this, QStringLiteral("Roll Dice"), QRect(122, 296, 80, 20));
    minusBox = new PlusOrMinusBox(this);
    minusBox->setGeometry(127, 342, 13, 13);
    plusBox = new PlusOrMinusBox(this);
    plusBox->isPlusBox = true;
    plusBox->setGeometry(184, 342, 13, 13);
    diceCanv = new PaintedCanvas(this, QRect(144, 331, 36, 36), [this](QPainter& g) { diceCanv_Paint(g); });
    labelField.resize(2);
    labelField[1] = label(this, QStringLiteral("# of Dice"), QRect(112, 369, 100, 11), 9, Qt::AlignHCenter, false);
    techCanvas = new PaintedCanvas(this, QRect(309, 30, 245, 490), [this](QPainter& g) { techCanvas_Paint(g); });
    techOption.resize(Weaps::count);
    nameField.resize(Weaps::count);
    descripField.resize(Weaps::count);
    // Badge i lies at 40 + 80i, so from 40 to 440 down the tech panel with 10 pixels between
    // badges, and carries advance i + 1.
    for (int i : {1, 2, 3, 4, 5, 0}) {
        const int top = 40 + 80 * i;
        auto* badge = new advanceMarker(this);
        badge->setGeometry(319, top, advanceMarker::largeWidth, advanceMarker::largeHeight);
        badge->ID = i + 1;
        techOption[i] = badge;
        // The labels lie on the badge; a two-line title pushes the
        // description down.
        const bool twoLines = Research::titleHasTwoLines(i + 1);
        nameField[i] = contentLabel(badge, Research::researchTitle(i + 1), QRect(70, 5, 150, twoLines ? 28 : 12), 12, true);
        // Both layouts end the description at 65 of the badge's 70: 37 + 28 or 23 + 42.
        const int descriptionTop = twoLines ? 37 : 23;
        descripField[i] = contentLabel(badge, Research::description(i + 1),
                                       QRect(60, descriptionTop, 160, twoLines ? 28 : 42), 10, false);
    }
    msgCanvas = new PaintedCanvas(this, QRect(30, 400, 264, 65), [this](QPainter& g) { msgCanvas_Paint(g); });
    labelField[0] = label(this, QStringLiteral("Weapons\nDevelopment"), QRect(30, 30, 264, 60), 24,
                          Qt::AlignHCenter, true);

    // The layout's states; execute fits them to the power.
    okButton->open();
    rollButton->open();
    minusBox->open();
    plusBox->open();
    dismissBox->open();
    // Plus stays enabled so dice can be bought; execute or a purchase opens roll and minus.
    okButton->disable();
    rollButton->disable();
    minusBox->disable();

    connect(okButton, &CustomButton::action, this, &weapDevWindow::okButton_Action);
    connect(dismissBox, &CustomButton::action, this, &weapDevWindow::dismissBox_Action);
    connect(rollButton, &CustomButton::action, this, &weapDevWindow::rollButton_Action);
    connect(minusBox, &CustomButton::action, this, &weapDevWindow::minusBox_Action);
    connect(plusBox, &CustomButton::action, this, &weapDevWindow::plusBox_Action);
    connect(rollArea, &RollSurface::doneRolling, this, &weapDevWindow::rollArea_DoneRolling);
    connect(scroller, &StateStoringScroller::valueChange, this, &weapDevWindow::scroller_ValueChanged);
    // Every key stops here: none reaches another window. Escape presses the
    // close box while it is shown, Return an enabled OK.
    escapeButton = dismissBox;
    returnButton = okButton;
}

void weapDevWindow::execute() {
    centreOnScreen(this);
    const CountryObj* power = BrimholtGlobals::turnTaker.get();
    message = Research::openingText();
    subMessage.clear();
    // With researchedWeapons set the window opens straight to the selection roll, reporting
    // power->unselecteds as the breakthroughs to choose.
    if (power && power->researchedWeapons) {
        // Breakthroughs wait: the window cannot be left before they are chosen.
        plusBox->hide();
        minusBox->hide();
        dismissBox->hide();
        rollButton->enable();
        reportSuccess(power->unselecteds);
    } else if (power) {
        // Roll Dice is offered only together with minus, when Research::mayReturnDie allows.
        if (Research::mayReturnDie(*power)) {
            minusBox->enable();
            rollButton->enable();
        }
        if (!Research::mayBuyDie(*power)) plusBox->disable();
    }
    // Kept through the show: a handler may close the window under it.
    const QPointer<weapDevWindow> self(this);
    runModal(*this, modalHook);
    // A close sent by the program is not spontaneous, so closeEvent passes it on and the window is
    // deleted.
    if (self && !self->isHidden()) self->hide();
    if (self) self->close();
}

// Called after every change of held dice or advances.
void weapDevWindow::refreshPurchasePanel() {
    if (mapWindow* map = mapWindow::existing()) {
        map->moneyCanv->update();
        map->setBuyButtonStatuses();
        // Research left unsettled holds the turn in Purchase Units.
        map->updateButtonStatuses();
    }
}

// Repaints the large badges, which fill with the turn taker's colour for each advance it now
// holds.
void weapDevWindow::refreshBadges() {
    for (advanceMarker* badge : techOption) badge->update();
}

// A refused purchase changes nothing; after one, roll and minus open, and plus closes once no
// further die may be bought.
void weapDevWindow::plusBox_Action() {
    GameInstance* game = currentGame();
    if (!game || !Research::buyDie(*game)) return;
    diceCanv->update();
    refreshPurchasePanel();
    rollButton->enable();
    minusBox->enable();
    if (!Research::mayBuyDie(*BrimholtGlobals::turnTaker)) plusBox->disable();
}

// The mirror of plusBox_Action: plus reopens when buying is allowed again, and once no die may be
// returned minus and roll both close.
void weapDevWindow::minusBox_Action() {
    GameInstance* game = currentGame();
    if (!game || !Research::returnDie(*game)) return;
    diceCanv->update();
    refreshPurchasePanel();
    if (Research::mayBuyDie(*BrimholtGlobals::turnTaker)) plusBox->enable();
    if (!Research::mayReturnDie(*BrimholtGlobals::turnTaker)) {
        minusBox->disable();
        rollButton->disable();
    }
}

void weapDevWindow::dismissBox_Action() {
    dismissBox->status = CustomButton::idle;
    // Before the research roll every die held comes back.
    GameInstance* game = currentGame();
    if (game && BrimholtGlobals::turnTaker && !BrimholtGlobals::turnTaker->researchedWeapons) {
        Research::returnAllDice(*game);
        refreshPurchasePanel();
    }
    // Hiding ends runModal in execute, which then closes the window.
    hide();
}

void weapDevWindow::closeEvent(QCloseEvent* event) {
    // A close from the window system while shown acts as the close box when that box is shown and
    // enabled and is otherwise ignored, so during a roll or a pending selection the window stays.
    if (event->spontaneous() && isVisible()) {
        event->ignore();
        // The close box hides the window, which ends the show; execute closes it.
        if (dismissBox->isVisibleTo(this) && dismissBox->isEnabled()) dismissBox_Action();
        return;
    }
    PanelWindow::closeEvent(event);
}

void weapDevWindow::okButton_Action() {
    // OK returns no dice, and it is enabled only when rollArea_DoneRolling finishes the research.
    okButton->status = CustomButton::idle;
    hide();
}

void weapDevWindow::rollButton_Action() {
    const CountryObj* power = BrimholtGlobals::turnTaker.get();
    if (!power) return;
    const bool selection = power->researchedWeapons;
    // Each stage has its own Research check; a refused roll does nothing.
    if (selection ? !Research::mayRollSelection(*power) : !Research::mayRollResearch(*power)) return;
    // Once the research roll starts, dice can no longer be bought, returned or given back through
    // the close box.
    if (!selection) {
        dismissBox->hide();
        plusBox->hide();
        minusBox->hide();
    }
    dice = Research::rollDice(*power);
    // Each die's place comes from its index and the total, before the list is handed to rollArea.
    for (int i = 0; i < dice.size(); ++i) dice[i]->p = Research::diePlace(i, int(dice.size()));
    rollArea->dice = dice;
    // The bar is put back at the top before the animation, so dice start at their unscrolled
    // places.
    configureScroller();
    message = Research::rollingText();
    subMessage.clear();
    msgCanvas->update();
    rollArea->animateDiceRoll(false);
}

void weapDevWindow::rollArea_DoneRolling() {
    GameInstance* game = currentGame();
    const CountryObj* power = BrimholtGlobals::turnTaker.get();
    if (!game || !power) return;
    QVector<int> pips;
    for (const auto& die : dice) pips.append(die->value);
    bool finished = true;
    if (!power->researchedWeapons) {
        // Read before settling, so they describe the power as it stood before the roll.
        const int missing = Research::missingAdvances(*power);
        const QVector<int> lacked = Research::lackedAdvances(power->advances);
        const int n = Research::settleResearchRoll(*game, pips);
        if (n < 0) {
            // Not sent: the dice are still held, and the roll may be made again.
            message = Research::openingText();
            subMessage.clear();
            dismissBox->show();
            plusBox->show();
            minusBox->show();
            msgCanvas->update();
            return;
        }
        // n counts breakthroughs: none finishes the research; fewer than the missing advances
        // leaves Roll Dice enabled for a selection roll; as many or more grants every lacked
        // advance. With 2 missing, n = 1 asks for a selection and n = 3 grants both.
        if (n == 0) {
            message = Research::noBreakthroughText();
        } else if (n < missing) {
            reportSuccess(n);
            finished = false;
        } else {
            reportAdvancesGained(lacked);
        }
    } else {
        // A selection that does not settle repeats the breakthrough message and leaves Roll Dice
        // enabled; a settled one reports the pips as the advances gained.
        if (!Research::settleSelectionRoll(*game, pips)) {
            reportSuccess(power->unselecteds);
            msgCanvas->update();
            return;
        }
        reportAdvancesGained(pips);
    }
    diceCanv->update();
    msgCanvas->update();
    refreshPurchasePanel();
    // Only a finished research stops further rolls and opens OK and the close box.
    if (finished) {
        dismissBox->show();
        rollButton->disable();
        okButton->enable();
    }
}

void weapDevWindow::reportSuccess(int n) {
    const Research::Message m = Research::breakthroughText(n);
    message = m.main;
    subMessage = m.sub;
}

void weapDevWindow::reportAdvancesGained(const QVector<int>& advances) {
    message = Research::advancesGainedText(advances);
    refreshBadges();
    refreshPurchasePanel();
}

void weapDevWindow::configureScroller() {
    // oldValue first, so that putting the bar back at the top moves no die.
    scroller->oldValue = 0;
    scroller->setValue(0);
    // A maximum of 0 leaves the bar disabled.
    const int maximum = Research::scrollerMaximum(int(dice.size()));
    scroller->setEnabled(maximum > 0);
    scroller->setMaximum(maximum);
}

// The shift is the old value less the new: moving the bar from 0 to 26 moves every die up 26
// pixels.
void weapDevWindow::scroller_ValueChanged() { scrollDice(scroller->oldValue - scroller->value()); }

void weapDevWindow::scrollDice(int delta) {
    for (const auto& die : dice) die->p.ry() += delta;
    update();
    rollArea->update();
}

void weapDevWindow::diceCanv_Paint(QPainter& g) {
    const CountryObj* power = BrimholtGlobals::turnTaker.get();
    // Once researchedWeapons is set the field turns grey and shows "--"; before, it shows the
    // power's devDice, 0 without a power.
    const bool rolled = power && power->researchedWeapons;
    const int w = diceCanv->width(), h = diceCanv->height();
    g.fillRect(0, 0, w, h, rolled ? QColor(0xB4B4B4) : QColor(Qt::white));
    g.setPen(Qt::black);
    g.drawRect(0, 0, w - 1, h - 1);
    const QFont font = AppFonts::font(AppFonts::contentFont, 16);
    g.setFont(font);
    const QString text = rolled ? QStringLiteral("--") : QString::number(power ? power->devDice : 0);
    g.setPen(rolled ? QColor(0x646464) : QColor(Qt::black));
    g.drawText(QPointF((w - QFontMetricsF(font).horizontalAdvance(text)) / 2.0, 24), text);
}

void weapDevWindow::techCanvas_Paint(QPainter& g) {
    const int w = techCanvas->width(), h = techCanvas->height();
    g.fillRect(0, 0, w, h, QColor(0xD2A05F));
    drawPanelShadow(g, w, h);
}

void weapDevWindow::msgCanvas_Paint(QPainter& g) {
    const int w = msgCanvas->width(), h = msgCanvas->height();
    g.fillRect(0, 0, w, h, QColor(0x6E3700));
    drawPanelShadow(g, w, h);
    g.setPen(Qt::black);
    // A message starting with a space is a paragraph to wrap; any other is drawn line by line,
    // centred.
    if (message.startsWith(QLatin1Char(' ')))
        drawMultiLine(g);
    else
        drawCentered(g);
    if (!subMessage.isEmpty()) drawSubMsg(g);
}

void weapDevWindow::drawCentered(QPainter& g) {
    const QFont font = AppFonts::font(AppFonts::contentFont, 14);
    g.setFont(font);
    const QFontMetricsF metrics(font);
    const int w = msgCanvas->width();
    // Baselines fall at 16k + d: a single line at 35, two lines at 28 and 44, and with a sub
    // message the first line at 20, clear of the sub message at 56.
    const int d = !subMessage.isEmpty() ? 4 : message.contains(QLatin1Char('\n')) ? 12 : 19;
    const QStringList lines = message.split(QLatin1Char('\n'));
    for (int k = 1; k <= lines.size(); ++k) {
        const QString& line = lines[k - 1];
        g.drawText(QPointF((w - metrics.horizontalAdvance(line)) / 2, 16 * k + d), line);
    }
}

namespace {
// The height of the text wrapped to the width.
double wrappedHeight(const QFont& font, const QString& text, int width) {
    // A 10000-pixel-high box leaves the height unbounded, so the result is the full wrapped
    // height.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}
} // namespace

int weapDevWindow::paragraphSize() const {
    const int wrapWidth = msgCanvas->width() - 2 * paragraphMargin;
    int size = 13;
    // Text taking more than 32 pixels at size 13 starts at 12.
    if (wrappedHeight(AppFonts::font(AppFonts::contentFont, size), message, wrapWidth) > 32) size = 12;
    // Three lines fit the panel; a longer text shrinks, but never below a
    // size that can still be read.
    while (size > smallestParagraphSize) {
        const QFont font = AppFonts::font(AppFonts::contentFont, size);
        if (wrappedHeight(font, message, wrapWidth) <= 3 * QFontMetricsF(font).height()) break;
        --size;
    }
    return size;
}

void weapDevWindow::drawMultiLine(QPainter& g) {
    const int w = msgCanvas->width(), h = msgCanvas->height();
    const QFont font = AppFonts::font(AppFonts::contentFont, paragraphSize());
    g.setFont(font);
    const QFontMetricsF metrics(font);
    const double wrapped = wrappedHeight(font, message, w - 2 * paragraphMargin);
    const int baseline = int(metrics.height() + (h - wrapped) / 2 - 3);
    // The box's top puts the first line's baseline there.
    g.drawText(QRectF(paragraphMargin, baseline - metrics.ascent(), w - 2 * paragraphMargin, h), Qt::TextWordWrap,
               message);
}

void weapDevWindow::drawSubMsg(QPainter& g) {
    const QFont font = AppFonts::font(AppFonts::contentFont, 10);
    g.setFont(font);
    // Centred across the panel at a fixed baseline of 56, below the message lines.
    g.drawText(QPointF((msgCanvas->width() - QFontMetricsF(font).horizontalAdvance(subMessage)) / 2, 56), subMessage);
}
