/*
 * Shows the running narration of the battle on the board in a window left of the board, with the
 * battle zone's name above it and a message panel below. The window is a single instance reached
 * through instance(), which builds it on first use. Every painter and refresh reads
 * Battle::current()'s log each time and keeps no copy of it. refresh() applies the log's state to
 * the zone label, the button layout, the scroll bar and the visible buttons. The panel's buttons
 * and its context menu send the board to another battle through Battle::dismissOrReset.
 */
#include "battlewindows/logWindow.h"

#include "app/MenuBar1.h"
#include "battlewindows/BattleWindows.h"
#include "battlewindows/battleBoard.h"
#include "battlewindows/battleChoiceDlog.h"
#include "battle/Battle.h"
#include "battle/NarratedBattleLog.h"
#include "game/GameGlobals.h"
#include "game/GameInstance.h"
#include "widgets/CustomButton.h"
#include "widgets/StandardLabel.h"
#include "world/MapZone.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace {

// Becomes null once the window is destroyed, so instance() then builds a new one.
QPointer<logWindow> theLog;

// These are the panel's place and size while the log shows no buttons; refresh moves the panel up
// by buttonsRoom when it does.
constexpr int panelTop = 375;
constexpr int panelWidth = 290;
constexpr int panelHeight = 70;
// The paragraph form shrinks to fit the panel, never below this.
constexpr int smallestReadable = 8;

QFont labelFont(int pixels, bool bold = false) { return CombatLogEntry::font(pixels, bold); }

// A button of the message panel, hidden until the battle is decided.
CustomButton* logButton(logWindow* log, const QString& caption, QRect at, QRgb shadow) {
    CustomButton* b = BattleGroupWindow::groupButton(log, caption, at, shadow, false);
    b->hide();
    return b;
}

// The left edge is cut to whole pixels: a 100-pixel text in the 290-pixel panel starts at x 95.
void drawCentred(QPainter& g, const QString& text, int y, int width) {
    const double w = QFontMetricsF(g.font()).horizontalAdvance(text);
    g.drawText(QPointF(int((width - w) / 2), y), text);
}

} // namespace

logWindow& logWindow::instance() {
    if (!theLog) theLog = new logWindow();
    return *theLog;
}

logWindow* logWindow::existing() { return theLog.data(); }

// The pointer is cleared before close(), so instance() and existing() no longer return the window
// while it closes.
void logWindow::closeWindow() {
    QPointer<logWindow> going = theLog;
    theLog = nullptr;
    if (going) going->close();
}

// Null when no battle is running; every caller then draws nothing or returns early.
NarratedBattleLog* logWindow::currentLog() {
    Battle* battle = Battle::current();
    return battle ? &battle->log : nullptr;
}

logWindow::logWindow() : BattleGroupWindow("logWindow", QSize(windowWidth, windowHeight), 15) {
    logCanvas = new BattleCanvas(this, QRect(27, 90, CombatLogEntry::width, NarratedBattleLog::logCanvasHeight),
                           [this](QPainter& g) { paintRows(g); });
    headerCanvas = new BattleCanvas(this, QRect(25, 25, 290, 53), [this](QPainter& g) { paintHeader(g); });
    zoneNameField = new StandardLabel(QString(), headerCanvas);
    zoneNameField->useContent = true;
    zoneNameField->open();
    zoneNameField->setFont(NarratedBattleLog::zoneNameFont());
    // The label is a child of headerCanvas, which stands at (25, 25), so the window point (45, 26)
    // becomes (20, 1) here.
    zoneNameField->setGeometry(45 - 25, 26 - 25, 250, 48);
    zoneNameField->setAlignment(Qt::AlignCenter);
    zoneNameField->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    auto* panel = new BattleCanvas(this, QRect(25, panelTop, panelWidth, panelHeight), [this](QPainter& g) { paintPanel(g); });
    panel->pressed = [this](QPoint) { msgCanvas_MouseDown(); };
    panel->contextMenu = [this](QPoint at) { msgCanvas_ConstructContextualMenu(at); };
    msgCanvas = panel;
    skipButton = logButton(this, QStringLiteral("Skip to Battle…"), QRect(25, 425, 100, 20), 0x000000);
    dismissButton =
        logButton(this, QStringLiteral("Dismiss Battle Board"), QRect(104, 425, 130, 20), 0x000000);
    nextButton = logButton(this, QStringLiteral("Next Battle"), QRect(240, 425, 75, 20), 0x323232);
    connect(skipButton, &CustomButton::action, this, &logWindow::skipButton_Action);
    connect(dismissButton, &CustomButton::action, this, &logWindow::dismissButton_Action);
    connect(nextButton, &CustomButton::action, this, &logWindow::nextButton_Action);
    scroller = new QScrollBar(Qt::Vertical, this);
    scroller->setGeometry(299, 89, 16, 281);
    // The range stays empty until adjustScroller sets it from the log's height.
    scroller->setRange(0, 0);
    scroller->setSingleStep(20);
    scroller->setPageStep(267);
    connect(scroller, &QScrollBar::valueChanged, this, &logWindow::scroller_ValueChanged);
    // Left of the board, 5 pixels apart, tops level, on the screen.
    const battleBoard& board = battleBoard::instance();
    move(keptInside(QRect(QPoint(board.x() - width() - 5, board.y()), size()), shownArea(parentWidget())));
}

void logWindow::refresh() {
    NarratedBattleLog* log = currentLog();
    if (!log) return;
    // Lines are kept with carriage returns; the label breaks at newlines.
    zoneNameField->setText(QString(log->zoneName).replace(QChar(13), QLatin1Char('\n')));
    // buttonsLayout records the layout last applied, so the shift happens once per change and
    // repeated refreshes do not shrink the log canvas again. When the buttons appear, the log
    // canvas loses buttonsRoom of height and the panel moves up by the same amount; when they go,
    // both move back.
    if (log->buttonsShown != buttonsLayout) {
        buttonsLayout = log->buttonsShown;
        const int shift = buttonsLayout ? -NarratedBattleLog::buttonsRoom : NarratedBattleLog::buttonsRoom;
        logCanvas->resize(logCanvas->width(), logCanvas->height() + shift);
        msgCanvas->move(msgCanvas->x(), msgCanvas->y() + shift);
    }
    // The buttons appear only on the local player's turn, and only those the log asks for.
    const bool turnHere = BrimholtGlobals::game && BrimholtGlobals::game->turnIsLocal();
    dismissButton->setVisible(log->buttonsShown && turnHere && log->buttons.dismiss);
    nextButton->setVisible(log->buttonsShown && turnHere && log->buttons.next);
    skipButton->setVisible(log->buttonsShown && turnHere && log->buttons.skip);
    // This comes after the resize because the scroll range depends on the log canvas's new height.
    adjustScroller();
    update();
    logCanvas->update();
    msgCanvas->update();
}

void logWindow::adjustScroller() {
    NarratedBattleLog* log = currentLog();
    scroller->resize(scroller->width(), logCanvas->height() + 2);
    scroller->setPageStep(scroller->height() - 20);
    const int max = log ? log->maxScroll(logCanvas->height()) : 0;
    // Blocking the signal keeps scroller_ValueChanged from firing during setMaximum and setValue,
    // so scrolling happens once, through the explicit scrollTo below. Each refresh jumps the log
    // to its end.
    QSignalBlocker quiet(scroller);
    scroller->setMaximum(max);
    scroller->setValue(max);
    // The rows follow the bar even when its value did not change (a log just
    // restored keeps the places it was saved at until then).
    if (log) log->scrollTo(max);
    logCanvas->update();
}

void logWindow::scroller_ValueChanged(int value) {
    if (NarratedBattleLog* log = currentLog()) log->scrollTo(value);
    logCanvas->update();
}

void logWindow::paintEvent(QPaintEvent* event) {
    BattleGroupWindow::paintEvent(event);
    QPainter g(this);
    const QRect c = logCanvas->geometry();
    // The white box reaches 19 pixels past the canvas's width so the scroll bar's column is
    // covered too; the two dark lines frame its top and left edges, 2 pixels outside the canvas.
    g.fillRect(c.left() - 2, c.top() - 2, c.width() + 19, c.height() + 3, Qt::white);
    g.setPen(QColor(0x32, 0x32, 0x32));
    g.drawLine(c.left() - 2, c.top() - 2, c.left() - 2, c.top() + c.height());
    g.drawLine(c.left() - 2, c.top() - 2, c.left() + c.width() + 16, c.top() - 2);
}

void logWindow::paintRows(QPainter& g) {
    if (NarratedBattleLog* log = currentLog())
        for (const auto& row : log->theRows) row.drawSelf(g);
}

void logWindow::paintHeader(QPainter& g) {
    const int w = headerCanvas->width(), h = headerCanvas->height();
    g.fillRect(0, 0, w, h, QColor(0x6E3700));
    g.setPen(QColor(0x32, 0x32, 0x32));
    g.drawLine(0, h - 1, w - 1, h - 1);
    g.drawLine(w - 1, 0, w - 1, h - 1);
}

void logWindow::paintPanel(QPainter& g) {
    const int w = msgCanvas->width(), h = msgCanvas->height();
    g.fillRect(0, 0, w, h, QColor(0x6E3700));
    g.setPen(QColor(0x32, 0x32, 0x32));
    g.drawLine(0, h - 1, w - 1, h - 1);
    g.drawLine(w - 1, 0, w - 1, h - 1);
    NarratedBattleLog* log = currentLog();
    const GameInstance* game = BrimholtGlobals::game.get();
    if (!log || !game) return;
    g.setPen(Qt::black);
    // Once the battle is decided, the main message is drawn bold.
    const bool decided = game->combatStatus == CS::decided;
    if (!log->casualtyMsg.isEmpty()) {
        g.setFont(labelFont(14, true));
        const double tw = QFontMetricsF(g.font()).horizontalAdvance(log->casualtyMsg);
        const int x = int((w - tw) / 2);
        g.drawText(QPointF(x, 20), log->casualtyMsg);
        g.drawLine(x, 23, w - x - 1, 23);
    }
    if (!log->mainMsg.isEmpty()) {
        // The hint line shows only when the local player could pick another battle: the battle is
        // set up and there are at least two conflict zones. With the hint, the main message lines
        // move up 8 pixels to make room for it at y 56.
        const bool hint = game->turnIsLocal() && game->combatStatus == CS::setUp && game->conflictZones.size() >= 2;
        // The message lines are separated by carriage returns, and only the first two are drawn.
        const QStringList lines = log->mainMsg.split(QChar(13));
        if (lines.size() >= 2) {
            g.setFont(labelFont(12, decided));
            drawCentred(g, lines[0], hint ? 20 : 28, w);
            drawCentred(g, lines[1], hint ? 36 : 44, w);
        } else {
            g.setFont(labelFont(decided ? 12 : 14, decided));
            // A single main line sits at y 35, or moves up to 20 when a sub-message is drawn below
            // it.
            drawCentred(g, lines[0], log->subMsg.isEmpty() ? 35 : 20, w);
        }
        if (hint) {
            g.setFont(labelFont(9));
            drawCentred(g, BattleNarration::skipHint(), 56, w);
        }
    }
    if (!log->subMsg.isEmpty()) {
        // A leading space marks the sub-message as a paragraph rather than a single centred line.
        if (log->subMsg.startsWith(QLatin1Char(' '))) {
            // A paragraph: wrapped, shrinking to fit the panel but staying
            // readable.
            const int wrap = w - 8;
            // Sizes 10, 9 and 8 are tried in turn; the first whose wrapped text ends within the
            // panel is used, and at 8 the text is drawn whether it fits or not. Text wider than
            // two wrapped lines starts at baseline 37 instead of 44. The box top is that baseline
            // minus the ascent, so the first line lands on it.
            for (int size = 10; size >= smallestReadable; --size) {
                const QFont f = labelFont(size);
                const QFontMetricsF m(f);
                const int first = m.horizontalAdvance(log->subMsg) > 2 * wrap ? 37 : 44;
                const QRectF box(4, first - m.ascent(), wrap, 1000);
                const QRectF need = m.boundingRect(box, Qt::TextWordWrap, log->subMsg);
                if (need.bottom() <= h || size == smallestReadable) {
                    g.setFont(f);
                    g.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, log->subMsg);
                    break;
                }
            }
        } else {
            g.setFont(labelFont(12));
            drawCentred(g, log->subMsg, 45, w);
        }
    }
}

// A click on the panel waives the submarine withdrawal when the battle allows it; otherwise it
// does nothing.
void logWindow::msgCanvas_MouseDown() {
    Battle* battle = Battle::current();
    if (battle && battle->canWaiveSubWithdrawal()) battle->waiveSubWithdrawal();
}

// Returns false when no menu was shown. The menu copies the SkipToBattle item's text, and the
// item's data, when valid, is read as an index into territories. A missing or out-of-range index
// leaves the zone null, so changeBattle asks the player for one.
bool logWindow::msgCanvas_ConstructContextualMenu(QPoint at) {
    GameInstance* game = BrimholtGlobals::game.get();
    if (!game || !game->canSkipBattle()) return false;
    QAction* item = MenuBar1::instance().item(QStringLiteral("SkipToBattle"));
    if (!item) return false;
    QMenu menu(this);
    QAction* copy = menu.addAction(item->text());
    const QVariant tag = item->data();
    if (menu.exec(msgCanvas->mapToGlobal(at)) == copy) {
        std::shared_ptr<MapZone> zone;
        if (tag.isValid()) {
            const int id = tag.toInt();
            if (id >= 0 && id < BrimholtGlobals::territories.size()) zone = BrimholtGlobals::territories[id];
        }
        changeBattle(zone);
    }
    return true;
}

// With no zone given, the player chooses one in battleChoiceDlog. Battle::current() is looked up
// again after the choice, so the call goes to whichever battle is current then. When the choice is
// cancelled, the board's own zone is shown again.
void logWindow::changeBattle(const std::shared_ptr<MapZone>& given) {
    Battle* battle = Battle::current();
    if (!battle) return;
    const std::shared_ptr<MapZone> onBoard = battle->zone;
    std::shared_ptr<MapZone> zone = given;
    if (!zone) zone = battleChoiceDlog::chooseBattleZone(onBoard);
    if (zone) {
        if (Battle* still = Battle::current()) still->dismissOrReset(zone);
    } else if (onBoard) {
        BattleWindows::showBattleZone(*onBoard);
    }
}

void logWindow::skipButton_Action() { changeBattle(nullptr); }

void logWindow::dismissButton_Action() {
    if (Battle* battle = Battle::current()) battle->dismissOrReset(nullptr);
}

// Moves to the first conflict zone that is not this battle's own; this needs at least two conflict
// zones.
void logWindow::nextButton_Action() {
    Battle* battle = Battle::current();
    GameInstance* game = BrimholtGlobals::game.get();
    if (!battle || !game || game->conflictZones.size() < 2) return;
    const auto& zones = game->conflictZones;
    battle->dismissOrReset(zones[0] == battle->zone ? zones[1] : zones[0]);
}
