/*
 * A dice tray that animates a roll with a timer of its own: animateDiceRoll makes the input
 * blocker exist, replaces the last timer and starts the new one. When the timer finishes,
 * rollComplete closes the blocker (unless dontRelease) and emits doneRolling. paintEvent draws the
 * tray's frame, then the dice, then the owner's drawing through the paint signal.
 */
#include "battlewindows/RollSurface.h"

#include "app/cheapTrickWindow.h"
#include "battlewindows/DieRollTimer.h"
#include "battle/Die.h"

#include <QPainter>

RollSurface::RollSurface(QWidget* parent) : QWidget(parent) {}

void RollSurface::animateDiceRoll(bool keepBlocker) {
    dontRelease = keepBlocker;
    dontShowDiceImmediately = false;
    // The blocker window is made to exist before the roll, and rollComplete later closes its
    // blocker.
    cheapTrickWindow::instance();
    // Each roll has a timer of its own; the last one has already stopped.
    if (myTimer) myTimer->deleteLater();
    myTimer = new DieRollTimer(this);
    myTimer->start();
}

bool RollSurface::isRolling() const { return myTimer && myTimer->isActive(); }

void RollSurface::rollComplete() {
    // With dontRelease the blocker stays up after this roll for the owner's next stage.
    if (!dontRelease) cheapTrickWindow::closeBlocker();
    Q_EMIT doneRolling();
}

void RollSurface::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.fillRect(rect(), QColor(255, 255, 255));
    g.setPen(QColor(50, 50, 50));
    g.drawLine(0, 0, width(), 0);
    g.drawLine(0, 0, 0, height());
    // Returning here skips both the dice and the paint signal, so owners draw no captions over a
    // bare tray.
    if (dontShowDiceImmediately) return;
    for (const auto& die : dice) die->drawSelf(g);
    Q_EMIT paint(g);
}
