#pragma once
// A repeating timer that counts its ticks since the last start; the lobby's
// connection watchdog. Its owner handles action() and stops it.
#include <QTimer>

class CheckTimer : public QTimer {
    Q_OBJECT
public:
    explicit CheckTimer(QObject* parent = nullptr);
    // Counts from 0 again, repeating.
    void start();
    // One tick: the count goes up, then the owner hears of it.
    void Event_Action();
    int checks = 0;

Q_SIGNALS:
    void action();
};
