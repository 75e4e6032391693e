// Start-up of the program from exec to its first visible window beside a
// bare Qt Widgets program showing one window (bench_bare_window), both on a
// virtual display of their own (Xvfb; headless offscreen where it is not
// installed). Both are started afresh, in turns, as many times as the
// benchmark runs; the medians are reported. Goal: the program within twice
// the bare window.
#include "FirstWindow.h"
#include "app/App.h"
#include "app/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Milliseconds from the spawn of the program to its exit; negative when it
// failed.
double timeRun(const std::string& program, const char* argument) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (argument) argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string self;

// An Xvfb display started for the run; its name, or empty when there is no
// Xvfb to start.
class VirtualDisplay {
public:
    VirtualDisplay() {
        // On a busy machine Xvfb now and then dies as it starts (another
        // server taking the same display); then another is started.
        for (int attempt = 0; attempt < 5 && name.empty(); ++attempt) start();
    }
    ~VirtualDisplay() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid_t pid = 0;
    std::string name;

private:
    void start() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const bool started =
            posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (started && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        // Running, and its socket there.
        const bool up = started && !number.empty() && waitpid(pid, nullptr, WNOHANG) == 0 &&
                        QFileInfo::exists(QString::fromStdString("/tmp/.X11-unix/X" + number));
        if (up) {
            name = ":" + number;
            return;
        }
        if (started && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = 0;
    }
};

} // namespace

static void StartupToFirstWindow(benchmark::State& state) {
    const std::string bare = QFileInfo(QString::fromStdString(self)).dir().filePath("bench_bare_window").toStdString();
    if (!QFileInfo::exists(QString::fromStdString(bare))) {
        state.SkipWithError("no bench_bare_window beside this program");
        return;
    }
    std::vector<double> bareTimes, programTimes;
    for (auto _ : state) {
        const double b = timeRun(bare, nullptr);
        const double p = timeRun(self, "--child");
        if (b < 0 || p < 0) {
            state.SkipWithError("a start-up failed");
            return;
        }
        bareTimes.push_back(b);
        programTimes.push_back(p);
    }
    state.counters["bare_ms"] = median(bareTimes);
    state.counters["program_ms"] = median(programTimes);
    state.counters["ratio"] = median(programTimes) / median(bareTimes);
    state.SetLabel(qgetenv("QT_QPA_PLATFORM").toStdString());
}
BENCHMARK(StartupToFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--child") == 0)
        return Program::run(1, argv, [](App& app) { FirstWindow::exitWhenExposed(app); });
    self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    // Headless, with the user's folders set aside and no copy already
    // running to hand over to.
    QTemporaryDir home;
    const VirtualDisplay display;
    if (display.name.empty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DISPLAY");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display.name.c_str());
    }
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("USER", ("startup-bench-" + std::to_string(getpid())).c_str());
    qunsetenv("WAYLAND_DISPLAY");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
