#pragma once
// Where a whole game stands while the random player plays it: the seed, the
// round, the power on turn and the last actions taken, for the message of a
// failure, so that the game can be played again to the same point.
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>
#include <string>

struct PlayLog {
    uint64_t seed = 0;
    int round = 0;
    int power = 0;
    QStringList lastActions;
    QMap<QString, int> kinds; // actions taken, by their first word
    qsizetype largestSave = 0; // bytes of the largest game saved on the way
    static constexpr int kept = 60;

    void note(const QString& action) {
        ++kinds[action.section(QLatin1Char(' '), 0, 0)];
        lastActions.append(QStringLiteral("round %1 power %2: %3").arg(round).arg(power).arg(action));
        if (lastActions.size() > kept) lastActions.removeFirst();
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
