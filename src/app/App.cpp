#include "app/App.h"

#include "core/BrimholtError.h"

#include <QMessageBox>
#include <cstdio>

const QString App::debuggingAlertText = QStringLiteral(
    "Debugging alert!  A thing has happened that shouldn't have!  Fix this problem (which I designate as 23B)!");

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Brimholt"));
}

bool App::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brimholt: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "brimholt: unknown exception\n");
    }
    showDebuggingAlert();
    return false;
}

void App::showDebuggingAlert() {
    if (debuggingAlertHook) return debuggingAlertHook();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Brimholt"), debuggingAlertText, QMessageBox::Ok);
    box.exec();
}
