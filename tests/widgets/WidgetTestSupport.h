#pragma once
// Helpers for the widget tests: synthetic mouse and key events, pictures of
// a widget, and hooks that keep the kit's beeps, waits and fatal reports in
// the test.
#include "widgets/WidgetKit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void pressAt(QWidget* w, QPoint at) { sendMouse(w, QEvent::MouseButtonPress, at); }
inline void dragTo(QWidget* w, QPoint at) { sendMouse(w, QEvent::MouseMove, at); }
inline void releaseAt(QWidget* w, QPoint at) { sendMouse(w, QEvent::MouseButtonRelease, at); }

// Sends a key press; the key's text is taken from `text` (may be empty).
inline bool sendKey(QWidget* widget, int qtKey, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// A close from the desktop, as the window manager's close button or Alt+F4
// asks for it: through the window's handle, so it arrives spontaneous.
// Whether the window let itself be closed.
inline bool closeFromDesktop(QWidget* window) {
    window->winId();
    QCloseEvent event;
    QApplication::sendEvent(window->windowHandle(), &event);
    return event.isAccepted();
}

// The widget as drawn, on a white ground.
inline QImage picture(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QRgb pixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Counts beeps, skips the visible press's wait and records fatal layout
// reports for one test.
class KitHooks {
public:
    KitHooks() {
        WidgetKit::beepHook = [this] { ++beeps; };
        WidgetKit::waitHook = [this](int ticks) {
            waited += ticks;
            if (duringWait) duringWait();
        };
        WidgetKit::layoutErrorHook = [this](const QString& message) { layoutErrors << message; };
    }
    ~KitHooks() {
        WidgetKit::beepHook = nullptr;
        WidgetKit::waitHook = nullptr;
        WidgetKit::layoutErrorHook = nullptr;
        WidgetKit::setTicksForTesting(std::nullopt);
    }
    int beeps = 0;
    int waited = 0;
    std::function<void()> duringWait;
    QStringList layoutErrors;
};
