/*
 * Animates one roll for a tray. Each 150 ms tick counts a frame, tumbles every die with the ticks
 * still to go, and repaints the tray. Frame 12 stops the timer, resets the count to zero and calls
 * rollComplete.
 */
#include "battlewindows/DieRollTimer.h"

#include "battlewindows/RollSurface.h"
#include "battle/Die.h"

DieRollTimer::DieRollTimer(RollSurface* surface) : QTimer(surface), mySurface(surface) {
    setInterval(periodMs);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &DieRollTimer::Event_Action);
}

void DieRollTimer::Event_Action() {
    // mySurface is a QPointer, so it reads null once the tray is destroyed, and the timer then
    // stops without touching it.
    if (!mySurface) {
        stop();
        return;
    }
    ++frames;
    // For example, frame 1 passes 11 to tumble and frame 12 passes 0.
    for (const auto& die : mySurface->dice) die->tumble(ticksPerRoll - frames);
    mySurface->update();
    if (frames >= ticksPerRoll) {
        stop();
        frames = 0;
        mySurface->rollComplete();
    }
}
