#pragma once
// The clock of the about box's flying logo: it repeats from its making until
// it is released, and only its period changes — five seconds of rest, then a
// step every 25 ms until the logo is back in its place.
#include <QTimer>

class QuillonCanvas;

class QuillonTimer : public QTimer {
    Q_OBJECT
public:
    static constexpr int restMs = 5000;
    static constexpr int stepMs = 25;

    explicit QuillonTimer(QuillonCanvas* owner);
    // The next tick comes after a rest.
    void wait();
    // One tick: the pace of a flight, and one step of it.
    void Event_Action();

    QuillonCanvas* const owner;
};
