#include "app/cheapTrickWindow.h"

#include "app/MenuBar1.h"
#include "app/WindowList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

namespace {
// Made once and hidden between uses: opening it again costs no new window of
// the desktop's before the next frame.
QPointer<cheapTrickWindow> blocker;
// Posted below the priority of a window's repaint: the window itself goes up
// after the frame that the caller is about to paint.
constexpr int afterTheNextFrame = Qt::LowEventPriority - 1;
const QEvent::Type putUpEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

cheapTrickWindow* cheapTrickWindow::instance() {
    if (!blocker) blocker = new cheapTrickWindow;
    if (!blocker->open) {
        // Input is swallowed from now. Showing the window and changing the
        // pointer take the desktop most of a millisecond, and nothing of it
        // is seen sooner: both follow once the frame the caller is about to
        // paint (a move's first, say) is on the screen.
        blocker->open = true;
        blocker->eventOpen();
        QCoreApplication::postEvent(blocker, new QEvent(putUpEvent), afterTheNextFrame);
    }
    return blocker;
}

bool cheapTrickWindow::isOpen() { return blocker && blocker->open; }

bool cheapTrickWindow::inFront() {
    if (!isOpen()) return false;
    // Not yet up, it is as good as in front: it goes up over what is there.
    return !blocker->isVisible() || WindowList::instance().frontMost() == blocker;
}

void cheapTrickWindow::closeBlocker() {
    // Hidden rather than closed: a close lets go of its window of the
    // desktop, which the next move would wait for before its first frame.
    if (!isOpen()) return;
    blocker->putAway();
    blocker->hide();
}

bool cheapTrickWindow::event(QEvent* event) {
    if (event->type() != putUpEvent) return QWidget::event(event);
    // Closed meanwhile, it stays down; up already, it stays where it is.
    if (!open || isVisible()) return true;
    setCursor(Qt::WaitCursor);
    // The window has no pixels to hover over, so the wait cursor is the
    // application's while the blocker is open.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursorSet = true;
    WindowList::instance().show(this);
    return true;
}

cheapTrickWindow::cheapTrickWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("cheapTrickWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Nothing to see: one pixel in the corner, which lies off the screen.
    setMask(QRegion(0, 0, 1, 1));
    // Nor anything to paint: filling the background of a window larger than
    // the screen, on each opening, held the first frame of the window behind
    // it (the game's, when it opens) for tens of milliseconds.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Nor a buffer to paint into: one the window's size (larger than the
    // screen) was kept for the rest of the run after the first move.
    setUpdatesEnabled(false);
    resize(600, 400);
}

cheapTrickWindow::~cheapTrickWindow() { release(); }

void cheapTrickWindow::release() {
    qApp->removeEventFilter(this);
    // Only the wait cursor this blocker set, once.
    if (waitCursorSet) QGuiApplication::restoreOverrideCursor();
    waitCursorSet = false;
}

void cheapTrickWindow::eventOpen() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setGeometry(screen.left() - 50, screen.top() - 50, screen.width() + 100, screen.height() + 100);
    MenuBar1::setMenuBarVisible(this, false);
    qApp->installEventFilter(this);
}

void cheapTrickWindow::keyPressEvent(QKeyEvent* event) { event->accept(); }

void cheapTrickWindow::closeEvent(QCloseEvent* event) {
    putAway();
    event->accept();
}

void cheapTrickWindow::putAway() {
    open = false;
    setCursor(Qt::ArrowCursor);
    release();
}

bool cheapTrickWindow::mayPass(QObject* receiver, QEvent::Type type) const {
    // Menu shortcuts reach their actions, which are no widgets.
    if (type == QEvent::Shortcut && !receiver->isWidgetType()) return QApplication::activeModalWidget() != nullptr;
    // Windows hand their input on to their widgets, which are judged below.
    if (!receiver->isWidgetType()) return true;
    QWidget* window = static_cast<QWidget*>(receiver)->window();
    // A modal window opened while the blocker is up keeps its input.
    return window != this && window->windowModality() != Qt::NonModal;
}

bool cheapTrickWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (mayPass(watched, event->type())) return false;
        // Swallowed; an override accepted keeps shortcuts from acting too.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return true;
    default:
        return false;
    }
}
