/*
 * allowsPress refuses presses while less than the desktop's double-click interval has passed on
 * the clock since turnPassed was last called. Before the first pass, every press acts.
 */
#include "mapwindow/TurnChangeGuard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>

namespace {
qint64 steadyMilliseconds() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
} // namespace

TurnChangeGuard::TurnChangeGuard() : now(steadyMilliseconds) {}

bool TurnChangeGuard::allowsPress() const {
    if (!passedAt) return true;
    // Read each time: the player may change the desktop's setting meanwhile.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return now() - *passedAt >= interval;
}

void TurnChangeGuard::turnPassed() { passedAt = now(); }
