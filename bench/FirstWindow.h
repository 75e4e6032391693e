#pragma once
// For the start-up benchmark's child programs: ends the program the moment
// its first window is exposed, so that the time from exec to exit is the
// time to the first visible window. Needs nothing but Qt.
#include <QEvent>
#include <QObject>
#include <QWindow>
#include <cstdlib>

namespace FirstWindow {

class ExitWhenExposed : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) std::_Exit(0);
        return false;
    }
};

// Watches every window of the application.
inline void exitWhenExposed(QObject& application) { application.installEventFilter(new ExitWhenExposed(&application)); }

} // namespace FirstWindow
