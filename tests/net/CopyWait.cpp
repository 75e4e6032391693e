/*
 * Polls a condition in 250 ms slices until it holds, failing once any listed process stops or two
 * minutes pass.
 */
#include "net/CopyWait.h"

#include "net/LoopbackServer.h"

#include <QElapsedTimer>
#include <algorithm>

bool waitOnCopies(std::initializer_list<const QProcess*> copies, const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!waitFor(condition, 250)) {
        const bool oneEnded = std::any_of(copies.begin(), copies.end(),
                                          [](const QProcess* p) { return p->state() == QProcess::NotRunning; });
        // Checked only after a slice fails, so a condition already met wins over an ended process.
        if (oneEnded || waited.elapsed() > 120000) return false;
    }
    return true;
}
