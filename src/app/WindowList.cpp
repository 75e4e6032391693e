#include "app/WindowList.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
const char* const kindProperty = "brimholtWindowKind";
} // namespace

WindowList& WindowList::instance() {
    static WindowList* list = new WindowList; // lives as long as the application
    return *list;
}

WindowList::WindowList() {
    if (qApp) {
        setParent(qApp);
        qApp->installEventFilter(this);
    }
}

QWidget* WindowList::at(int index) const {
    if (index < 0 || index >= windows.size()) return nullptr;
    return windows[index];
}

QWidget* WindowList::frontMost() const {
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible()) return window;
    return nullptr;
}

int WindowList::indexOf(const QWidget* window) const {
    for (int i = 0; i < windows.size(); ++i)
        if (windows[i] == window) return i;
    return -1;
}

void WindowList::show(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    // A window that takes no keyboard (the backdrop) is never activated.
    if (kind(window) != WindowKind::floating && !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        window->activateWindow();
    bringToFront(window);
}

void WindowList::bringToFront(QWidget* window) {
    if (!tracked(window)) return;
    const int from = indexOf(window);
    if (from >= 0) {
        windows.removeAt(from);
    } else {
        // However it enters the list (shown, activated, or brought forward
        // while already on the screen), it leaves when it is destroyed.
        connect(window, &QObject::destroyed, this, [this, window] {
            for (int i = windows.size() - 1; i >= 0; --i)
                if (windows[i].isNull() || windows[i] == window) windows.removeAt(i);
        });
    }
    windows.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    const int myLevel = level(window);
    int to = 0;
    while (to < windows.size() && level(windows[to]) > myLevel) ++to;
    windows.insert(to, window);
}

WindowKind WindowList::kind(const QWidget* window) {
    const QVariant marked = window->property(kindProperty);
    if (marked.isValid()) return static_cast<WindowKind>(marked.toInt());
    if (window->windowModality() != Qt::NonModal) return WindowKind::movableModal;
    if (window->windowType() == Qt::Tool) return WindowKind::floating;
    if (window->windowFlags() & Qt::FramelessWindowHint) return WindowKind::plainBox;
    return WindowKind::document;
}

void WindowList::setKind(QWidget* window, WindowKind kind) { window->setProperty(kindProperty, static_cast<int>(kind)); }


void WindowList::clear() { windows.clear(); }

int WindowList::level(const QWidget* window) {
    switch (kind(window)) {
    case WindowKind::movableModal: return 2;
    case WindowKind::floating: return 1;
    default: return 0;
    }
}

bool WindowList::tracked(const QWidget* window) const {
    if (!window || !window->isWindow()) return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

void WindowList::passFocusOn(const QWidget* closing) {
    for (const QPointer<QWidget>& window : std::as_const(windows))
        if (window && window != closing && window->isVisible() && kind(window) != WindowKind::floating) {
            window->activateWindow();
            return;
        }
}

void WindowList::noteActivation() {
    // Sent to the active window and to the floating panels it owns alike:
    // the application's own account says which one has the keyboard.
    QWidget* active = QApplication::activeWindow();
    if (!active || active == keyboardNow || !tracked(active)) return;
    keyboardBefore = keyboardNow;
    keyboardNow = active;
    Q_EMIT keyboardMoved();
}

void WindowList::forgetActivationOf(const QWidget* window) {
    if (window && window == keyboardNow && keyboardBefore) keyboardNow = keyboardBefore;
}

bool WindowList::giveBackTheKeyboard(const QWidget* closing) {
    QWidget* before = keyboardBefore;
    if (closing != keyboardNow || !before || before == closing || !before->isVisible() || frontMost() != before)
        return false;
    before->activateWindow();
    return true;
}

bool WindowList::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide && watched->isWidgetType()) {
        // A window that had the keyboard hands it on, so the panel in front
        // or the shortcuts act at once; the window manager would give it to
        // the main window below a floating panel. A dialog has let the
        // keyboard go to nothing by the time it is hidden; another program's
        // focus is never taken.
        auto* window = static_cast<QWidget*>(watched);
        if (!tracked(window) || QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
        if (!giveBackTheKeyboard(window) && kind(window) == WindowKind::movableModal &&
            !QApplication::activeWindow())
            passFocusOn(window);
        return false;
    }
    if (type == QEvent::WindowActivate) noteActivation();
    if (type != QEvent::Show && type != QEvent::WindowActivate) return false;
    if (!watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!tracked(window)) return false;
    bringToFront(window);
    return false;
}
