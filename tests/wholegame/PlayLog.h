#pragma once
// Where a whole game stands while the random player plays it: the seed, the
// round, the power on turn and the last actions taken, for the message of a
// failure, so that the game can be played again to the same point.
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>

// The longest one kind of action took: in the processor time of the thread
// (what the program computed, however busy the machine is) and on the clock.
struct Slowest {
    double cpuMs = 0;
    double wallMs = 0;
    QString where;
    void note(double cpu, double wall, const QString& at) {
        if (cpu <= cpuMs) return;
        cpuMs = cpu;
        wallMs = wall;
        where = at;
    }
    void note(const Slowest& other) { note(other.cpuMs, other.wallMs, other.where); }
    std::string describe() const {
        return QStringLiteral("%1 ms (%2 ms on the clock) at %3").arg(cpuMs, 0, 'f', 1).arg(wallMs, 0, 'f', 1)
            .arg(where).toStdString();
    }
};

// Milliseconds of the thread's processor time and of a steady clock.
inline std::pair<double, double> clocksNow() {
    timespec cpu{}, wall{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    clock_gettime(CLOCK_MONOTONIC, &wall);
    return {cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, wall.tv_sec * 1e3 + wall.tv_nsec / 1e6};
}

struct PlayLog {
    uint64_t seed = 0;
    int round = 0;
    int power = 0;
    QStringList lastActions;
    QMap<QString, int> kinds; // actions taken, by their first word
    qsizetype largestSave = 0; // bytes of the largest game saved on the way
    Slowest slowestPress;      // a phase button's press
    Slowest slowestNonCombat;  // the press of Non-Combat Movement, which catalogues the carriers' moves
    Slowest slowestLanding;    // a fighter's move in Non-Combat Movement, to its end
    static constexpr int kept = 60;

    void note(const QString& action) {
        ++kinds[action.section(QLatin1Char(' '), 0, 0)];
        lastActions.append(QStringLiteral("round %1 power %2: %3").arg(round).arg(power).arg(action));
        if (lastActions.size() > kept) lastActions.removeFirst();
    }
    // Where the game stands, for the slowest actions.
    QString where(const QString& action) const {
        return QStringLiteral("seed %1, round %2, power %3: %4").arg(seed).arg(round).arg(power).arg(action);
    }
    std::string describe() const {
        QString s = QStringLiteral("seed %1, round %2, power %3\nlast actions:\n").arg(seed).arg(round).arg(power);
        for (const QString& a : lastActions) s += QStringLiteral("  ") + a + QLatin1Char('\n');
        return s.toStdString();
    }
};

// A broken rule of the game found by the player or the checks.
class GameFault : public std::runtime_error {
public:
    explicit GameFault(const QString& what) : std::runtime_error(what.toStdString()) {}
};
