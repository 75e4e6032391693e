#pragma once
// The application object. Its notify() is the program's handler of last
// resort: no exception may unwind through Qt's event dispatch, so anything
// that escapes a handler ends here and is shown in a plain message box.
#include <QApplication>

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The plain box shown for an internal fault.
    static void showDebuggingAlert();
    static const QString debuggingAlertText;
    // Replaces the message box, for tests that provoke a fault.
    static inline void (*debuggingAlertHook)() = nullptr;
};
