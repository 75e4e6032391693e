/*
 * Each function uses its hook or test value when one is set, and otherwise the clock, Qt or the
 * standard error.
 */
#include "widgets/WidgetKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace WidgetKit {

namespace {
std::optional<int64_t> testTicks;
}

int64_t ticks() {
    if (testTicks) return *testTicks;
    // Starts on the first call that does not return test ticks; 1500 ms elapsed gives 1500 × 60 /
    // 1000 = 90 ticks.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed() * ticksPerSecond / 1000;
}

void setTicksForTesting(std::optional<int64_t> now) { testTicks = now; }

void beep() {
    if (beepHook) return beepHook();
    QApplication::beep();
}

void waitTicks(int count) {
    if (waitHook) return waitHook(count);
    QEventLoop loop;
    // Ticks become milliseconds: 30 ticks wait 500 ms before the timer quits the nested loop.
    QTimer::singleShot(count * 1000 / ticksPerSecond, &loop, &QEventLoop::quit);
    loop.exec();
}

void reportFault(const char* what) {
    if (faultReport) return faultReport(what);
    std::fprintf(stderr, "brimholt: %s\n", what);
}

void reportLayoutError(const QString& message) {
    if (layoutErrorHook) return layoutErrorHook(message);
    std::fprintf(stderr, "brimholt: %s\n", qPrintable(message));
    // A test run has nobody to close the box: fail loudly rather than hang.
    if (QStandardPaths::isTestModeEnabled()) std::abort();
#ifndef NDEBUG
    // With NDEBUG unset, the box waits for the player, and exit(1) then ends the main event loop
    // with code 1.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Brimholt"), message, QMessageBox::Ok);
    box.exec();
    QCoreApplication::exit(1);
#endif
}

} // namespace WidgetKit
