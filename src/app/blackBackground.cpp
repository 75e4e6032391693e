#include "app/blackBackground.h"

#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/WindowList.h"
#include "game/GameInstance.h"

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#if defined(BRIMHOLT_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#define BRIMHOLT_DISPLAY_FILLS 1
#endif

namespace {
QPointer<blackBackground> theBackdrop;

QWidget* windowNamed(const char* name) {
    const WindowList& list = WindowList::instance();
    for (int i = 0; i < list.count(); ++i)
        if (QWidget* w = list.at(i); w && w->objectName() == QLatin1String(name)) return w;
    return nullptr;
}
} // namespace

const char* const blackBackground::battleWindowNames[3] = {"battleBoard", "combatPalette", "logWindow"};
bool blackBackground::battleBeingFought() {
    return BrimholtGlobals::game && BrimholtGlobals::game->combatStatus != CS::noBattle;
}

blackBackground* blackBackground::instance() {
    if (!theBackdrop) {
        theBackdrop = new blackBackground;
        theBackdrop->eventOpen();
    }
    return theBackdrop;
}

bool blackBackground::exists() { return !theBackdrop.isNull(); }

// It never takes the keyboard: a click on the black or on the menu bar it
// holds would otherwise move the keyboard to it, and the window manager, which
// raises what it activates, would lift it over the window in front, with
// nothing to undo that while a menu holds the pointer.
blackBackground::blackBackground()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("blackBackground"));
    WindowList::setKind(this, WindowKind::plainBox);
    setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    resize(600, 400);
    setMouseTracking(true);

    keepInBackTimer.setInterval(5);
    keepInBackTimer.setSingleShot(true);
    connect(&keepInBackTimer, &QTimer::timeout, this, &blackBackground::keepInBackTimer_Action);
    windowLayeringManager.setInterval(200);
    connect(&windowLayeringManager, &QTimer::timeout, this, &blackBackground::windowLayeringManager_Action);
    windowLayeringManager.start();
    if (qApp) qApp->installEventFilter(this);
}

bool blackBackground::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::MouseButtonPress) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::MouseButtonPress && widget->window() == this) {
        // The window manager raises a window that is clicked, keyboard or
        // not: a press on the black or on the bar here stands for the
        // activation that brings the backdrop forward.
        eventActivate();
        return false;
    }
    // Qt shows the window on the desktop right after this event.
    if (type == QEvent::Show) takeOwnerInFront(widget);
    if (filledByTheDisplay && widget->parentWidget() == this && !widget->isWindow())
        paintOnlyWhileABarShows(widget, type == QEvent::Show);
    return false;
}

void blackBackground::takeOwnerInFront(QWidget* window) {
    if (!window->isWindow() || window == this || window->windowModality() == Qt::WindowModal) return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet && type != Qt::Drawer) return;
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    if (QWindow* owner = handle->transientParent(); owner && owner != windowHandle()) return;
    const WindowList& list = WindowList::instance();
    for (int i = 0; i < list.count(); ++i) {
        QWidget* w = list.at(i);
        if (!w || w == this || w == window || !w->isVisible() || WindowList::kind(w) == WindowKind::floating ||
            !w->windowHandle())
            continue;
        handle->setTransientParent(w->windowHandle());
        return;
    }
}

bool blackBackground::letTheDisplayFillIt() {
#ifdef BRIMHOLT_DISPLAY_FILLS
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return false;
    const auto window = static_cast<xcb_window_t>(winId());
    if (!filledByTheDisplay) {
        const uint32_t black = screen->black_pixel;
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &black);
    }
    // Whatever was painted goes: the server fills the whole window again.
    xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
    xcb_flush(connection);
    return true;
#else
    return false;
#endif
}

void blackBackground::keepOutOfTheWindowCycle() {
#ifdef BRIMHOLT_DISPLAY_FILLS
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    };
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom("_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE || skipPager == XCB_ATOM_NONE) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    // The window manager owns the state of a mapped window: it is asked.
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = static_cast<xcb_window_t>(winId());
    ask.type = state;
    ask.data.data32[0] = 1; // add
    ask.data.data32[1] = skipTaskbar;
    ask.data.data32[2] = skipPager;
    ask.data.data32[3] = 1; // from an application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(connection);
#endif
}

void blackBackground::paintOnlyWhileABarShows(QWidget* child, bool shown) {
    if (shown) {
        setUpdatesEnabled(true);
        return;
    }
    for (const QObject* other : children())
        if (other != child && other->isWidgetType() && !static_cast<const QWidget*>(other)->isWindow() &&
            static_cast<const QWidget*>(other)->isVisible())
            return;
    setUpdatesEnabled(false);
    giveBackTheBuffer();
}

void blackBackground::giveBackTheBuffer() {
    // The display fills the window again; the buffer painted into goes.
    // An update asked for before painting stopped sizes it again, so this
    // follows each update too.
    QBackingStore* store = backingStore();
    if (!store || store->size().width() * store->size().height() <= 1) return;
    store->resize(QSize(1, 1));
    letTheDisplayFillIt();
}

void blackBackground::eventOpen() {
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    filledByTheDisplay = letTheDisplayFillIt();
    if (filledByTheDisplay) setUpdatesEnabled(false);
    MenuBar1::setMenuBarVisible(this, false);
    MenuBar1::instance().attachShortcutsTo(this);
}

bool blackBackground::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) eventActivate();
    // Hidden, it was not clicked: the windows keep their places.
    if (event->type() == QEvent::Hide) keepInBackTimer.stop();
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::UpdateRequest && filledByTheDisplay && !updatesEnabled()) giveBackTheBuffer();
    return handled;
}

bool blackBackground::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef BRIMHOLT_DISPLAY_FILLS
    // Once mapped, the window manager has the window and owns its state.
    if (eventType == "xcb_generic_event_t" &&
        (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_MAP_NOTIFY)
        keepOutOfTheWindowCycle();
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

void blackBackground::closeEvent(QCloseEvent* event) {
    if (MenuBar1::quitInsteadOfDesktopClose(event)) return;
    QWidget::closeEvent(event);
}

void blackBackground::eventActivate() {
    // Word of an activation can come after the backdrop was hidden.
    if (!isVisible()) return;
    if (App::instance() && App::instance()->reactivating) return;
    if (WindowList::instance().count() < 2) return;
    keepInBackTimer.start();
}

void blackBackground::keepInBackTimer_Action() {
    const WindowList& list = WindowList::instance();
    QList<QWidget*> behindFirst;
    for (int i = list.count() - 1; i >= 0; --i) {
        QWidget* window = list.at(i);
        if (window && window != this && window->isVisible()) behindFirst.append(window);
    }
    // A click on the black chooses no window: the keyboard stays where it
    // was, with a floating panel in front too, which showing the windows
    // again would not activate.
    const QPointer<QWidget> hadTheKeyboard = QApplication::activeWindow();
    for (QWidget* window : behindFirst) WindowList::instance().show(window);
    if (hadTheKeyboard && hadTheKeyboard != this && hadTheKeyboard->isVisible()) hadTheKeyboard->activateWindow();
}

void blackBackground::windowLayeringManager_Action() {
    if (App::instance() && App::instance()->reactivating) return;
    WindowList& list = WindowList::instance();
    QWidget* front = list.frontMost();
    if (!front) return;
    // The front floating window is shown again, a chat window excepted.
    if (WindowList::kind(front) == WindowKind::floating && !front->inherits("messageWindow")) list.show(front);

    if (!battleBeingFought()) return;
    QList<QWidget*> battleWindows;
    for (const char* name : battleWindowNames)
        if (QWidget* w = windowNamed(name)) battleWindows.append(w);
    if (!battleWindows.contains(front)) return;
    if (battleWindows.contains(list.at(1)) && battleWindows.contains(list.at(2))) return;
    for (QWidget* w : battleWindows)
        if (w != front) list.show(w);
    list.show(front);
}

void blackBackground::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    eventMouseMove(p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

void blackBackground::eventMouseMove(int x, int y) {
    const WindowList& list = WindowList::instance();
    QWidget* front = list.frontMost();
    // The splash keeps the menu bar hidden wherever the pointer goes.
    if (front && front->inherits("aboutBox")) {
        auto* dismissBox = front->findChild<QWidget*>(QStringLiteral("dismissBox"));
        if (!dismissBox || !dismissBox->isVisible()) {
            MenuBar1::setMenuBarVisible(this, false);
            MenuBar1::setMenuBarVisible(front, false);
            return;
        }
    }
    const bool altHeld = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    MenuBar1::followPointer(this, mapToGlobal(QPoint(x, y)), altHeld);
    const BarEdge edge = MenuBar1::menuBarEdge(this);
    for (int i = 0; i < list.count(); ++i) {
        QWidget* window = list.at(i);
        if (!window || WindowList::kind(window) == WindowKind::floating) continue;
        MenuBar1::setMenuBarEdge(window, edge);
        break;
    }
}
