#pragma once
// The timer that animates one roll in a dice tray: twelve ticks of 150 ms.
// Ticks 1 to 11 show tumbling faces; tick 12 shows every result and ends the
// roll. Each timer counts its own ticks, so two trays never share a count.
#include <QPointer>
#include <QTimer>

class RollSurface;

class DieRollTimer : public QTimer {
    Q_OBJECT
public:
    static constexpr int periodMs = 150;
    static constexpr int ticksPerRoll = 12;

    explicit DieRollTimer(RollSurface* surface);

    // One tick; the timer calls it, tests call it directly.
    void Event_Action();
    // Ticks taken in this roll, 0 while none has.
    int frame() const { return frames; }

private:
    QPointer<RollSurface> mySurface;
    int frames = 0;
};
