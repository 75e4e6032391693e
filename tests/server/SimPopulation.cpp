#include "SimPopulation.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

QString bytes(int64_t n) {
    if (n >= MiB) return QStringLiteral("%1M").arg(double(n) / MiB, 0, 'f', n % MiB ? 2 : 0);
    if (n >= KiB) return QStringLiteral("%1K").arg(double(n) / KiB, 0, 'f', n % KiB ? 1 : 0);
    return QString::number(n);
}

QString seconds(int64_t ms) { return QStringLiteral("%1 s").arg(double(ms) / 1000, 0, 'f', ms % 1000 ? 2 : 0); }

// A reader of that many bytes a second: a little every tick of the clock,
// or a step at a time, never more than 64 KiB at once. Rounded up, so a
// reader at the floor is never a byte below it.
ReaderPlan reading(int64_t perSecond, int64_t step, int64_t stepMs, int64_t receiveBuffer) {
    ReaderPlan r;
    r.receiveBuffer = receiveBuffer;
    if (step == 0) {
        r.periodMs = stepMs;
        r.step = (perSecond * stepMs + 999) / 1000;
    } else {
        r.step = step;
        r.periodMs = step * 1000 / perSecond;
    }
    return r;
}

} // namespace

uint64_t SimRandom::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int64_t SimRandom::in(int64_t lo, int64_t hi) { return lo + int64_t(next() % uint64_t(hi - lo + 1)); }

QString ReaderPlan::describe() const {
    QString s = periodMs > 50 ? QStringLiteral("reads %1 every %2").arg(bytes(step), seconds(periodMs))
                              : QStringLiteral("reads %1/s").arg(bytes(bytesPerSecond()));
    s += QStringLiteral(" (buffer %1)").arg(bytes(receiveBuffer));
    if (stopsAfterMs >= 0) s += QStringLiteral(", stops %1 after it comes").arg(seconds(stopsAfterMs));
    return s;
}

QString HostilePlan::describe() const {
    QStringList what;
    const QString targets = floodsPlayers && floodsHostiles ? QStringLiteral("the players and a hostile")
                            : floodsPlayers                ? QStringLiteral("the players")
                                                           : QStringLiteral("a hostile");
    if (has(floodsEarly)) what << QStringLiteral("floods players with the longest relays before they name each other, %1/s").arg(bytes(floodBytesPerSecond));
    else if (has(floodsLong)) what << QStringLiteral("floods %1 with the longest relays, %2/s").arg(targets, bytes(floodBytesPerSecond));
    else if (has(floodsTiny)) what << QStringLiteral("floods %1 with 1-byte relays, %2/s").arg(targets, bytes(floodBytesPerSecond));
    if (has(pings)) what << QStringLiteral("pings %1/s").arg(pingsPerSecond);
    if (has(namesPlayers)) what << QStringLiteral("names players");
    if (has(asksToJoin)) what << QStringLiteral("asks to join %1/s").arg(asksPerSecond);
    if (has(churns)) what << QStringLiteral("comes and goes every %1 from %2 addresses").arg(seconds(staysMs)).arg(addresses);
    what << reader.describe();
    return QStringLiteral("from %1: ").arg(seconds(startsAt)) + what.join(QStringLiteral(", "));
}

Population Population::of(uint64_t seed) {
    SimRandom random(seed);
    Population p;
    p.seed = seed;
    p.stepMs = random.chance(25) ? 5 : 10;
    p.activeMs = random.in(10, 18) * 1000;

    // Now and then the server's caps far lower than its own, so that they
    // are reached within a short run.
    ServerSettings& s = p.settings;
    if (random.chance(25)) s.maxRelay = 256 * KiB;
    if (random.chance(30)) s.maxTotalInput = random.chance(60) ? 4 * MiB : 16 * MiB;
    if (random.chance(20)) s.maxOutput = 1 * MiB;
    if (random.chance(15)) s.maxTotalOutput = 64 * KiB;

    static const char* const names[] = {"Alba", "Brann", "Cora", "Dunmore", "Esk"};
    const int players = int(random.in(2, 5));
    for (int i = 0; i < players; ++i) {
        PlayerPlan player;
        player.name = names[i];
        // At or above the floor, a little at a time or in steps of at most
        // 64 KiB; the floor itself often.
        static const int64_t rates[] = {32 * KiB, 32 * KiB, 32 * KiB, 48 * KiB, 64 * KiB, 128 * KiB, 512 * KiB, 2 * MiB};
        static const int64_t buffers[] = {64 * KiB, 128 * KiB, 256 * KiB, 512 * KiB};
        const int64_t rate = random.pick(rates);
        const int64_t step = random.chance(40) ? random.in(16, 64) * KiB : 0;
        player.reader = reading(rate, step, p.stepMs, random.pick(buffers));
        player.connectsAt = random.in(0, 300);
        player.namesAt = random.in(300, 3000);
        player.thinkMs = random.in(50, 1000);
        static const int savedGames[] = {0, 2, 5};
        player.savedGamePercent = random.pick(savedGames);
        p.players.push_back(player);
    }

    const int hostiles = random.chance(10) ? 0 : int(random.in(1, 6));
    for (int i = 0; i < hostiles; ++i) {
        using H = HostilePlan;
        H h;
        h.startsAt = random.in(0, 4000);
        if (random.chance(15)) {
            h.traits |= H::floodsEarly;
            h.startsAt = random.in(0, 200);
            h.floodsPlayers = true;
            h.floodBytesPerSecond = random.in(128, 768) * KiB;
        } else if (random.chance(35)) {
            h.traits |= random.chance(50) ? H::floodsLong : H::floodsTiny;
            h.floodsPlayers = random.chance(60);
            h.floodsHostiles = !h.floodsPlayers || random.chance(40);
            h.floodBytesPerSecond = h.has(H::floodsLong) ? random.in(128, 768) * KiB : random.in(4, 48) * KiB;
        }
        if (random.chance(20)) {
            h.traits |= H::pings;
            h.pingsPerSecond = int(random.in(50, 1000));
        }
        if (random.chance(35)) h.traits |= H::namesPlayers;
        // One in a game of its own asks to join others' more often.
        if (random.chance(h.has(H::namesPlayers) ? 70 : 35)) {
            h.traits |= H::asksToJoin;
            h.asksPerSecond = int(random.in(1, 20));
        }
        if (random.chance(25)) {
            h.traits |= H::churns;
            h.addresses = int(random.in(1, 20));
            h.staysMs = random.in(100, 2000);
        }
        if (h.traits == 0) {
            h.traits = H::asksToJoin;
            h.asksPerSecond = 2;
        }
        // Some stop reading (at once or later), some read slowly, the rest
        // read well.
        const int how = int(random.in(1, 100));
        if (how <= 25) {
            // Early, so that some are found to take nothing within the run.
            h.startsAt = std::min<int64_t>(h.startsAt, random.in(0, 1500));
            h.reader = reading(64 * KiB, 0, p.stepMs, random.chance(50) ? 64 * KiB : 256 * KiB);
            // Long enough to hear who is online, or a while longer.
            h.reader.stopsAfterMs = random.chance(30) ? 300 : random.in(300, 3000);
        } else if (how <= 45) {
            h.reader = reading(16 * KiB, 64 * KiB, p.stepMs, 256 * KiB);
        } else {
            h.reader = reading(random.in(64, 512) * KiB, 0, p.stepMs, 256 * KiB);
        }
        p.hostiles.push_back(h);
    }
    return p;
}

QString Population::summary() const {
    QStringList who;
    for (const PlayerPlan& player : players)
        who << QStringLiteral("%1 %2, names at %3").arg(QString::fromLatin1(player.name), player.reader.describe(), seconds(player.namesAt));
    QStringList them;
    for (const HostilePlan& h : hostiles) them << h.describe();
    QStringList caps;
    const ServerSettings defaults;
    if (settings.maxRelay != defaults.maxRelay) caps << QStringLiteral("longest relay %1").arg(bytes(settings.maxRelay));
    if (settings.maxTotalInput != defaults.maxTotalInput) caps << QStringLiteral("input %1").arg(bytes(settings.maxTotalInput));
    if (settings.maxOutput != defaults.maxOutput) caps << QStringLiteral("output %1 each").arg(bytes(settings.maxOutput));
    if (settings.maxTotalOutput != defaults.maxTotalOutput) caps << QStringLiteral("output %1 in all").arg(bytes(settings.maxTotalOutput));
    return QStringLiteral("%1 players [%2]; %3 hostiles [%4]; steps of %5 ms, %6 active%7")
        .arg(players.size())
        .arg(who.join(QStringLiteral("; ")))
        .arg(hostiles.size())
        .arg(them.join(QStringLiteral("; ")))
        .arg(stepMs)
        .arg(seconds(activeMs))
        .arg(caps.isEmpty() ? QString() : QStringLiteral("; caps: ") + caps.join(QStringLiteral(", ")));
}
