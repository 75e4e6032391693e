/*
 * A repeating timer: each timeout adds one to checks, then emits action(); start() zeroes the
 * count.
 */
#include "net/CheckTimer.h"

CheckTimer::CheckTimer(QObject* parent) : QTimer(parent) {
    connect(this, &QTimer::timeout, this, &CheckTimer::Event_Action);
}

void CheckTimer::start() {
    checks = 0;
    setSingleShot(false);
    QTimer::start();
}

void CheckTimer::Event_Action() {
    ++checks;
    Q_EMIT action();
}
