#include "screens/QuillonTimer.h"

#include "screens/QuillonCanvas.h"

QuillonTimer::QuillonTimer(QuillonCanvas* owner) : owner(owner) {
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &QuillonTimer::Event_Action);
    wait();
    start();
}

void QuillonTimer::wait() { setInterval(restMs); }

void QuillonTimer::Event_Action() {
    // The step that lands the logo sets the rest again, after this.
    setInterval(stepMs);
    owner->move();
}
