#include "net/messageWindow.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "app/gameAlert.h"
#include "core/GameMessages.h"
#include "game/ChatText.h"
#include "game/NetworkingGlobals.h"
#include "mapwindow/MapWindowCanvas.h"
#include "mapwindow/mapWindow.h"
#include "net/ServerLink.h"
#include "widgets/CustomButton.h"
#include "widgets/FontChanger.h"
#include "widgets/KeyCodes.h"
#include "widgets/StandardCheckbox.h"
#include "widgets/WindowCloseBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

constexpr int titleStrip = 18;
constexpr int corner = 14;
// The entry field's designed height, and the room under it for the box and
// the Send button.
constexpr int entryHeight = 120;
constexpr int underEntry = 46;
// The mark on the first line of each entry in a transcript.
constexpr int entryBegins = 1;

QTextEdit* transcript(QWidget* parent) {
    auto* t = new QTextEdit(parent);
    t->setReadOnly(true);
    // Nothing to undo in a transcript: kept, the steps would outgrow its bound.
    t->document()->setUndoRedoEnabled(false);
    // Everything shown is plain text: a peer's message never becomes markup.
    t->setAcceptRichText(false);
    t->setFrameShape(QFrame::NoFrame);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setFocusPolicy(Qt::ClickFocus);
    t->viewport()->setAutoFillBackground(false);
    t->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    t->setFont(AppFonts::font(AppFonts::labelFont, 12));
    return t;
}

} // namespace

// The strangers' windows of the game launched here, the one written to last
// first. The top one stands at one spot over the map; the others wait hidden
// under it, as a covered window shows nothing anyway. A new top replaces one
// the player is not using once that has stood long enough to be read, so a
// crowd of strangers never makes the pile flicker or pull a window away from
// under the player's pointer.
struct messageWindow::StrangersPile : QObject {
    static constexpr int standsMs = 1500;

    static StrangersPile& instance() {
        // Never deleted: windows that go after the application still leave it.
        static auto* pile = new StrangersPile;
        return *pile;
    }

    StrangersPile() {
        stands.setSingleShot(true);
        stands.setInterval(standsMs);
        connect(&stands, &QTimer::timeout, this, [this] {
            if (!inUse(shown)) showTop();
        });
    }

    bool holds(const messageWindow* w) const { return std::find(order.begin(), order.end(), w) != order.end(); }
    // How many wait under the window on top, for its title.
    int beneath(const messageWindow* w) const { return w && w == shown ? int(order.size()) - 1 : 0; }

    // A stranger wrote to the window.
    void wrote(messageWindow* w) {
        const bool entering = !holds(w);
        order.removeAll(w);
        order.prepend(w);
        if (entering) {
            w->setAttribute(Qt::WA_ShowWithoutActivating);
            fitToSpot(w);
        }
        if (w == shown) return;
        if (!shown || (!stands.isActive() && !inUse(shown))) showTop();
        else if (entering) w->putAway();
        if (entering && shown) shown->update(); // its count beneath
    }

    // The player asked for the window (the Network menu): it goes on top now.
    void choose(messageWindow* w) {
        order.removeAll(w);
        order.prepend(w);
        showTop();
    }

    // Closed, or taken out by the player; the next one shows.
    void leave(messageWindow* w) {
        order.removeAll(w);
        order.removeAll(nullptr);
        if (QCoreApplication::closingDown()) return;
        if (w != shown) {
            if (shown) shown->update(); // its count beneath
            return;
        }
        shown = nullptr;
        if (w) w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        showTop();
    }

private:
    static bool inUse(const messageWindow* w) {
        // Read or answered: the player's, until the player lets it go.
        return w && (w->isActiveWindow() || !w->entryField->document()->isEmpty());
    }

    // Over the top right of the map, below the menu bar's band and above the
    // panels that stand over the map's bottom corners; a chat window's size,
    // or what the map leaves.
    static QRect spot() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        QRect area = desk;
        const mapWindow* map = mapWindow::existing();
        if (map && map->isVisible() && map->mapCanvas) {
            area = QRect(map->mapCanvas->mapToGlobal(QPoint(0, 0)), map->mapCanvas->size()) & desk;
            for (const QWidget* panel : {static_cast<const QWidget*>(map->miniCanvas),
                                         static_cast<const QWidget*>(map->productionChart)}) {
                if (!panel || !panel->isVisible()) continue;
                const QRect r(panel->mapToGlobal(QPoint(0, 0)), panel->size());
                if (r.intersects(area)) area.setBottom(std::min(area.bottom(), r.top() - 1));
            }
        }
        constexpr int margin = 8;
        area.setTop(std::max(area.top() + margin, desk.top() + MenuBar1::topBandRows));
        area.adjust(margin, 0, -margin, -margin);
        const QSize size(std::min(windowWidth, area.width()), std::min(windowHeight, area.height()));
        return QRect(QPoint(area.right() + 1 - size.width(), area.top()), size);
    }

    static void fitToSpot(messageWindow* w) {
        const QRect place = spot();
        w->setMinimumSize(std::min(minWidth, place.width()), std::min(minHeight, place.height()));
        w->setGeometry(place);
    }

    void showTop() {
        order.removeAll(nullptr);
        messageWindow* top = order.isEmpty() ? nullptr : order.first().data();
        if (top == shown) return;
        // The new top first, so the map never shows between the two.
        if (top) WindowList::instance().show(top);
        if (shown) shown->putAway();
        shown = top;
        if (top) stands.start();
    }

    QList<QPointer<messageWindow>> order;
    QPointer<messageWindow> shown;
    QTimer stands;
};

messageWindow::messageWindow(const std::shared_ptr<GamerProfile>& partner, Opened opened)
    : QWidget(blackBackground::instance(), Qt::Tool | Qt::FramelessWindowHint), recip(partner),
      name(partner ? partner->userName : QString()), placedByPlayer(opened == Opened::byPlayer) {
    setObjectName(QStringLiteral("messageWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setMinimumSize(minWidth, minHeight);
    resize(windowWidth, windowHeight);
    WindowList::setKind(this, WindowKind::floating);
    MenuBar1::setMenuBarVisible(this, false);

    entryField = new QPlainTextEdit(this);
    entryField->setGeometry(1, 179, 470, 120);
    entryField->setFrameShape(QFrame::NoFrame);
    entryField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    entryField->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    entryField->setFont(AppFonts::font(AppFonts::labelFont, 12));
    entryField->installEventFilter(this);
    msgField = transcript(this);
    msgField->setGeometry(1, 19, 470, 150);
    msgField->installEventFilter(this);

    sendButton = new CustomButton(QStringLiteral("Send"), this);
    sendButton->setGeometry(201, 312, 70, 20);
    sendButton->setFocusPolicy(Qt::NoFocus);
    dismissBox = new WindowCloseBox(this);
    dismissBox->setGeometry(0, 1, 17, 17);
    dismissBox->setFocusPolicy(Qt::NoFocus);
    box = new StandardCheckbox(QStringLiteral("Return key sends message"), this);
    // Wide enough for the caption in this system's label font.
    box->setGeometry(13, 313, 186, 20);
    box->setFocusPolicy(Qt::NoFocus);

    connect(sendButton, &CustomButton::opened, this, [this] {
        sendButton->normalShadowColor = 0x323232;
        sendButton->disabledColor = 0x787878;
        sendButton->disabledTxtColor = 0x000000;
        sendButton->feedbackColor = 0x78C8FA;
    });
    connect(box, &StandardCheckbox::opened, this, [this] {
        const App* app = App::instance();
        // The ordinary setter: the box's action gives the Send button its look.
        box->setChecked(app && app->msgWinCheckboxDefault);
        box_Action();
    });
    connect(entryField, &QPlainTextEdit::textChanged, this, &messageWindow::entryField_TextChange);
    connect(sendButton, &CustomButton::action, this, &messageWindow::sendButton_Action);
    connect(dismissBox, &CustomButton::action, this, &messageWindow::dismissBox_Action);
    connect(box, &StandardCheckbox::action, this, &messageWindow::box_Action);
    sendButton->open();
    sendButton->setEnabled(false);
    dismissBox->open();
    box->open();

    if (partner) partner->msgWin = this;
    if (opened == Opened::byStranger) return;

    // Beside the chat window in front, else at the left edge.
    const WindowList& list = WindowList::instance();
    QWidget* behind = list.count() > 0 ? list.frontMost() : nullptr;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (behind && behind != this && behind->objectName() == QLatin1String("messageWindow"))
        move(behind->x() + 25, behind->y() + 25);
    else
        move(screen.left() + 5, screen.top() + 40);
    WindowList::instance().show(this);
    entryField->setFocus();
}

messageWindow::~messageWindow() {
    if (recip && recip->msgWin == this) recip->msgWin = nullptr;
    StrangersPile::instance().leave(this);
}

QString messageWindow::title() const {
    QString t = QStringLiteral("Messaging With: ") + name;
    if (!entryField->isEnabled()) t += QStringLiteral(" (No Longer Online)");
    // The top of the strangers' pile tells what waits under it.
    if (const int more = StrangersPile::instance().beneath(this); more > 0)
        t += more == 1 ? QStringLiteral(" (1 more beneath)") : QStringLiteral(" (%1 more beneath)").arg(more);
    return t;
}

void messageWindow::appendEntry(const QString& who, unsigned colour, const QString& text) {
    QTextCursor cursor(msgField->document());
    cursor.movePosition(QTextCursor::End);
    // Its text may hold line ends: the first line is marked, so the oldest
    // are dropped an entry at a time.
    cursor.block().setUserState(entryBegins);
    QTextCharFormat nameFormat;
    nameFormat.setForeground(QColor(QRgb(colour)));
    cursor.insertText(who + QStringLiteral(": "), nameFormat);
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    // insertText never reads markup: the text is shown exactly as sent.
    cursor.insertText(text + QLatin1Char('\n'), plain);
    keepNewest();
    msgField->verticalScrollBar()->setValue(msgField->verticalScrollBar()->maximum());
}

void messageWindow::keepNewest() {
    QTextDocument* doc = msgField->document();
    if (doc->characterCount() <= ChatText::transcriptChars) return;
    const int over = doc->characterCount() - ChatText::transcriptCutToChars;
    // Whole entries after the note, enough to make room for it too. An entry
    // is far shorter than what goes, so the newest always stays.
    const int from = noted ? doc->begin().next().position() : 0;
    const int room = noted ? 0 : int(droppedNote.size()) + 1;
    QTextBlock keep = doc->findBlock(from + over + room - 1).next();
    while (keep.isValid() && keep.userState() != entryBegins) keep = keep.next();
    if (!keep.isValid()) return;
    QTextCursor cut(doc);
    cut.setPosition(from);
    cut.setPosition(keep.position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    if (noted) return;
    QTextCharFormat grey;
    grey.setForeground(QColor(QRgb(droppedNoteColour)));
    cut.setPosition(0);
    cut.insertText(QString(droppedNote) + QLatin1Char('\n'), grey);
    // The split leaves the entry's mark on the note's line.
    doc->begin().setUserState(-1);
    doc->begin().next().setUserState(entryBegins);
    noted = true;
}

void messageWindow::showMessage(const QString& text) {
    appendEntry(name, partnerNameColour, ChatText::limited(text));
    WindowList::instance().show(this);
}

void messageWindow::showStrangersMessage(const QString& text) {
    appendEntry(name, partnerNameColour, ChatText::limited(text));
    if (placedByPlayer) {
        // Where the player put it, in front, leaving the keyboard where it is.
        setAttribute(Qt::WA_ShowWithoutActivating);
        WindowList::instance().show(this);
    } else {
        StrangersPile::instance().wrote(this);
    }
}

void messageWindow::putAway() {
    hide();
    destroy();
}

void messageWindow::partnerLeft() { recip.reset(); }

void messageWindow::bringToFront() {
    if (StrangersPile::instance().holds(this)) StrangersPile::instance().choose(this);
    else WindowList::instance().show(this);
    activateWindow();
}

void messageWindow::entryField_TextChange() {
    // Longer messages are cut where the limit falls.
    const QString text = entryField->toPlainText();
    if (text.size() > ChatText::maxChars) {
        entryField->setPlainText(ChatText::limited(text));
        entryField->moveCursor(QTextCursor::End);
        QApplication::beep();
        return;
    }
    sendButton->setEnabled(!text.isEmpty());
}

void messageWindow::sendButton_Action() {
    sendButton->status = CustomButton::idle;
    if (!recip) {
        gameAlert::notify(name + QStringLiteral(" is no longer online."), QString(), -1);
        entryField->setEnabled(false);
        update();
    } else {
        const QString text = ChatText::limited(entryField->toPlainText());
        const QString own = NetworkingGlobals::user ? NetworkingGlobals::user->userName : QString();
        appendEntry(own, ownNameColour, text);
        ServerLink::instance().sendToGamer(recip, GM::chat, ChatText::encode(text));
    }
    entryField->clear();
}

void messageWindow::dismissBox_Action() {
    dismissBox->status = CustomButton::idle;
    close();
}

void messageWindow::box_Action() {
    setSendFace();
    sendButton->providePressableFeedback = box->isChecked();
    sendButton->update();
    App* app = App::instance();
    if (app && app->msgWinCheckboxDefault != box->isChecked()) {
        app->msgWinCheckboxDefault = box->isChecked();
        app->writePrefs();
    }
}

void messageWindow::setSendFace() {
    sendButton->pressableColor = box->isChecked() && isActiveWindow() ? 0x32C8FA : 0xAAAAAA;
    sendButton->update();
}

void messageWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) entryField->setFocus();
        setSendFace();
    }
}

bool messageWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const char16_t code = KeyCodes::codeOf(KeyCodes::keyString(key));
    if (code == KeyCodes::escape) {
        dismissBox->visiblyPress();
        return true;
    }
    if (watched == entryField && code == KeyCodes::returnKey && box->isChecked()) {
        if (sendButton->isEnabled()) sendButton->visiblyPress();
        return true; // no line break either way
    }
    return QWidget::eventFilter(watched, event);
}

void messageWindow::keyPressEvent(QKeyEvent* event) {
    if (KeyCodes::codeOf(KeyCodes::keyString(event)) == KeyCodes::escape) {
        dismissBox->visiblyPress();
        event->accept();
        return;
    }
    event->ignore();
}

void messageWindow::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    QPainter g(this);
    g.fillRect(rect(), QColor(0xD2A05F));
    g.fillRect(0, 0, w, titleStrip, QColor(0x6E3700));
    g.setPen(Qt::black);
    g.drawRect(0, 0, w - 1, h - 1);
    g.drawLine(0, titleStrip, w, titleStrip);
    g.drawLine(w - corner, h - corner, w, h - corner);
    g.drawLine(w - corner, h - corner, w - corner, h);
    g.fillRect(w - 13, h - 13, 12, 12, QColor(0xAAAAAA));
    QFont bold = AppFonts::font(AppFonts::labelFont, 12);
    bold.setBold(true);
    g.setFont(bold);
    const QString t = title();
    const int tw = g.fontMetrics().horizontalAdvance(t);
    g.drawText((w - tw) / 2, 14, t);
    g.setPen(QColor(0x646464));
    for (QWidget* field : {static_cast<QWidget*>(msgField), static_cast<QWidget*>(entryField)}) {
        const int b = field->y() + field->height();
        g.drawLine(1, b, w - 2, b);
    }
}

void messageWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (at.y() <= titleStrip) {
        moving = true;
        grabbedAt = at;
    } else if (at.x() > width() - corner && at.y() > height() - corner) {
        resizing = true;
        grabbedAt = QPoint(width() - at.x(), height() - at.y());
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void messageWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (resizing) {
        if (!placedByPlayer) {
            placedByPlayer = true;
            StrangersPile::instance().leave(this);
        }
        resize(std::max(at.x() + grabbedAt.x(), minWidth), std::max(at.y() + grabbedAt.y(), minHeight));
        return;
    }
    if (moving) {
        if (at == grabbedAt) return;
        // Moved by the player: out of the strangers' pile, to stay put.
        if (!placedByPlayer) {
            placedByPlayer = true;
            StrangersPile::instance().leave(this);
        }
        move(pos() + at - grabbedAt);
        return;
    }
    const bool inCorner = at.x() > width() - corner && at.y() > height() - corner;
    setCursor(inCorner ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
}

void messageWindow::mouseReleaseEvent(QMouseEvent*) {
    moving = resizing = false;
    unsetCursor();
}

void messageWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void messageWindow::layOut() {
    const int w = width(), h = height();
    // The transcript grows with the window; the entry field keeps its height
    // and follows the bottom edge; the box keeps to the bottom-left corner.
    // Only a stranger's window over a small map is lower than the least
    // height: there the entry field gives up height first.
    const int entry = std::max(24, entryHeight - std::max(0, minHeight - h));
    const int entryTop = h - underEntry - entry;
    entryField->setGeometry(1, entryTop, w - 2, entry);
    msgField->setGeometry(1, titleStrip + 1, w - 2, std::max(0, entryTop - 10 - (titleStrip + 1)));
    sendButton->move((w - sendButton->width()) / 2, h - (windowHeight - 312));
    box->move(13, h - (windowHeight - 313));
}

void messageWindow::closeEvent(QCloseEvent* event) {
    // The next message from this partner opens a fresh window.
    if (recip && recip->msgWin == this) recip->msgWin = nullptr;
    StrangersPile::instance().leave(this);
    QWidget::closeEvent(event);
}
