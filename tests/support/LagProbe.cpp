/*
 * Watches the event loop of the thread that calls startLagProbe, but only while BRIMHOLT_LAG_PROBE
 * is set. A 50 ms timer on that loop stamps lastBeat and logs any gap that reached the threshold.
 * A detached thread checks lastBeat every half threshold, and while the stamp is stale it signals
 * that thread so writeStack prints its stack. The call needs a QCoreApplication, which the timer
 * is parented to.
 */
#include "support/LagProbe.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
// Written by the timer and read by the watcher thread, in steady-clock ticks.
std::atomic<Clock::rep> lastBeat{0};
pthread_t guiThread;
// Standard error, unless the log file named under BRIMHOLT_LAG_LOG opens.
int out = STDERR_FILENO;

Clock::rep now() { return Clock::now().time_since_epoch().count(); }
long long msSince(Clock::rep then) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(now() - then)).count();
}

// Runs on the GUI thread when the watcher asks: writes where it is. Only
// calls that take no lock (the unwinder is loaded before the first one).
void writeStack(int) {
    void* frames[48];
    const int n = backtrace(frames, 48);
    backtrace_symbols_fd(frames, n, out);
    static const char end[] = "lag probe: -- end of stack\n";
    [[maybe_unused]] auto written = write(out, end, sizeof end - 1);
}
} // namespace

void startLagProbe(const char* who) {
    const QByteArray asked = qgetenv("BRIMHOLT_LAG_PROBE");
    if (asked.isEmpty()) return;
    bool number = false;
    // "2000" gives 2000 and "50" gives 100. A value that is not a number gives 1000.
    const int limitMs = std::max(100, asked.toInt(&number));
    const int thresholdMs = number ? limitMs : 1000;
    {
        // This is the call that loads the unwinder before any signal can arrive.
        void* warm[4];
        backtrace(warm, 4);
    }
    const QByteArray logFolder = qgetenv("BRIMHOLT_LAG_LOG");
    if (!logFolder.isEmpty()) {
        // One file per process, as folder/who-pid.log, appended to.
        const QByteArray path = logFolder + '/' + who + '-' + QByteArray::number(getpid()) + ".log";
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) out = fd;
    }
    guiThread = pthread_self();
    std::signal(SIGUSR2, writeStack);
    lastBeat = now();
    auto* beat = new QTimer(QCoreApplication::instance());
    const QByteArray name(who);
    QObject::connect(beat, &QTimer::timeout, [name, thresholdMs] {
        const long long held = msSince(lastBeat);
        if (held >= thresholdMs)
            dprintf(out, "lag probe: %s: event loop held %lld ms\n", name.constData(), held);
        lastBeat = now();
    });
    beat->start(50);
    std::thread([thresholdMs, name] {
        Clock::rep stalled = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(thresholdMs / 2));
            const Clock::rep beatAt = lastBeat;
            if (msSince(beatAt) < thresholdMs) continue;
            // stalled remembers the beat already reported, so the first report of a stall and each
            // later one read differently; the stack is written at every check while the stall
            // lasts.
            if (stalled != beatAt) {
                stalled = beatAt;
                dprintf(out, "lag probe: %s: event loop held over %d ms, at:\n", name.constData(), thresholdMs);
            } else {
                dprintf(out, "lag probe: %s: still held (%lld ms), at:\n", name.constData(), msSince(beatAt));
            }
            // The signal goes to the recorded thread alone, so the handler runs there and prints
            // that thread's stack.
            pthread_kill(guiThread, SIGUSR2);
        }
    }).detach();
}
