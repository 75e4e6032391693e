#pragma once
// The player's presses of the phase buttons just after the turn has passed.
// End Turn can be pressed again at once for the next power, so the second
// click of a double click, or a mouse that bounces, would throw away that
// power's whole turn, which no undo brings back. For the desktop's
// double-click interval after a press hands the turn on, the player's
// presses are refused; presses made by the game itself or replayed from
// another copy never come here.
#include <QtGlobal>

#include <functional>
#include <optional>

class TurnChangeGuard {
public:
    // Milliseconds on a steady clock; the default is the program's own.
    using Clock = std::function<qint64()>;
    TurnChangeGuard();

    // Whether a press by the player acts now.
    bool allowsPress() const;
    // A press has just handed the turn to another power.
    void turnPassed();

    // Replaceable so a test need not wait out the interval.
    Clock now;

private:
    std::optional<qint64> passedAt;
};
