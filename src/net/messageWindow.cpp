#include "net/messageWindow.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "app/blackBackground.h"
#include "app/gameAlert.h"
#include "core/GameMessages.h"
#include "game/ChatText.h"
#include "game/NetworkingGlobals.h"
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
#include <QTextCursor>
#include <QTextEdit>

namespace {

constexpr int titleStrip = 18;
constexpr int corner = 14;

QTextEdit* transcript(QWidget* parent) {
    auto* t = new QTextEdit(parent);
    t->setReadOnly(true);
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

messageWindow::messageWindow(const std::shared_ptr<GamerProfile>& partner)
    : QWidget(blackBackground::instance(), Qt::Tool | Qt::FramelessWindowHint), recip(partner),
      name(partner ? partner->userName : QString()) {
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
}

QString messageWindow::title() const {
    QString t = QStringLiteral("Messaging With: ") + name;
    if (!entryField->isEnabled()) t += QStringLiteral(" (No Longer Online)");
    return t;
}

void messageWindow::appendEntry(const QString& who, unsigned colour, const QString& text) {
    QTextCursor cursor(msgField->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat nameFormat;
    nameFormat.setForeground(QColor(QRgb(colour)));
    cursor.insertText(who + QStringLiteral(": "), nameFormat);
    QTextCharFormat plain;
    plain.setForeground(Qt::black);
    // insertText never reads markup: the text is shown exactly as sent.
    cursor.insertText(text + QLatin1Char('\n'), plain);
    msgField->verticalScrollBar()->setValue(msgField->verticalScrollBar()->maximum());
}

void messageWindow::showMessage(const QString& text) {
    appendEntry(name, partnerNameColour, ChatText::limited(text));
    WindowList::instance().show(this);
}

void messageWindow::partnerLeft() { recip.reset(); }

void messageWindow::bringToFront() {
    WindowList::instance().show(this);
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
        resize(std::max(at.x() + grabbedAt.x(), minWidth), std::max(at.y() + grabbedAt.y(), minHeight));
        return;
    }
    if (moving) {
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
    const int w = width(), h = height();
    // The transcript grows with the window; the entry field keeps its height
    // and follows the bottom edge; the box keeps to the bottom-left corner.
    entryField->setGeometry(1, h - (windowHeight - 179), w - 2, 120);
    msgField->setGeometry(1, 19, w - 2, h - windowHeight + 150);
    sendButton->move((w - sendButton->width()) / 2, h - (windowHeight - 312));
    box->move(13, h - (windowHeight - 313));
}

void messageWindow::closeEvent(QCloseEvent* event) {
    // The next message from this partner opens a fresh window.
    if (recip && recip->msgWin == this) recip->msgWin = nullptr;
    QWidget::closeEvent(event);
}
