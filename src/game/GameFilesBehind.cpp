// The writer thread: file work the player need not wait for, done one job at
// a time in the order handed over, with its failures told back on the thread
// that handed it over.
#include "game/GameFiles.h"

#include "core/FilesBehind.h"

#include <QCoreApplication>
#include <QPointer>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace GameFiles {

namespace {

using Tell = std::function<void(const QString&)>;

struct Job {
    std::function<QString()> work;
    Tell tell;
};

struct Failure {
    QString why;
    Tell tell;
};

class Writer {
public:
    ~Writer() { stop(); }

    void hand(Job job) {
        std::unique_lock lock(mutex);
        if (!thread.joinable()) thread = std::thread([this] { run(); });
        jobs.push_back(std::move(job));
        ++pending;
        wake.notify_one();
    }

    // Waits for the jobs handed over so far; the failures they left come back.
    std::vector<Failure> finish() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return pending == 0; });
        return std::exchange(failures, {});
    }

    std::vector<Failure> takeFailures() {
        std::lock_guard lock(mutex);
        return std::exchange(failures, {});
    }

    bool busy() {
        std::lock_guard lock(mutex);
        return pending > 0;
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            wake.notify_one();
        }
        if (thread.joinable()) thread.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return; // stopping, with nothing left to write
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            QString why = job.work();
            lock.lock();
            if (!why.isEmpty()) {
                failures.push_back({std::move(why), std::move(job.tell)});
                tellFromEventLoop();
            }
            --pending;
            if (pending == 0) done.notify_all();
        }
    }

    // Asks the application's thread to tell the failures when it next
    // returns to its event loop.
    void tellFromEventLoop();

    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<Job> jobs;
    std::vector<Failure> failures;
    int pending = 0;
    bool stopping = false;
    std::thread thread;
};

Writer& writer() {
    static Writer w;
    return w;
}

void tellAll(std::vector<Failure> failures) {
    for (Failure& f : failures)
        if (f.tell) f.tell(f.why);
}

void Writer::tellFromEventLoop() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { tellAll(writer().takeFailures()); }, Qt::QueuedConnection);
}

// The program's folders wait for the writer and count what it has yet to
// write through this.
class FoldersSeeTheWriter final : public FilesBehind {
public:
    void finish() override { finishWriting(); }
    bool pending() override { return writingBehind(); }
};

// When the program ends, what was handed over is still written; a failure
// can only be printed then.
void finishAtExit() {
    for (const Failure& f : writer().finish()) std::fprintf(stderr, "%s\n", qPrintable(f.why));
}

} // namespace

void writeBehind(std::function<QString()> job, std::function<void(const QString&)> tell) {
    if (!QCoreApplication::instance()) {
        if (const QString why = job(); !why.isEmpty() && tell) tell(why);
        return;
    }
    // Once for each application (its post routines run once).
    static QPointer<QCoreApplication> registeredWith;
    if (registeredWith != QCoreApplication::instance()) {
        qAddPostRoutine(finishAtExit);
        registeredWith = QCoreApplication::instance();
    }
    // Before the first file is handed over, so that no road that writes
    // behind (the program, a test, a benchmark, a tool) can leave the
    // folders blind to it.
    static FoldersSeeTheWriter seen;
    BrimholtGlobals::registerFilesBehind(&seen);
    writer().hand({std::move(job), std::move(tell)});
}

void finishWriting() { tellAll(writer().finish()); }

bool writingBehind() { return writer().busy(); }

} // namespace GameFiles
