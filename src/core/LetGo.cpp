#include "core/LetGo.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>

namespace LetGo {

void withTheApplication(void (*routine)()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Asked from any thread that keeps something of its own.
    static QMutex guard;
    static QHash<void (*)(), QPointer<QCoreApplication>> registered;
    const QMutexLocker locked(&guard);
    QPointer<QCoreApplication>& with = registered[routine];
    if (with == app) return;
    qAddPostRoutine(routine);
    with = app;
}

} // namespace LetGo
