#include "SimPopulation.h"

#include "RelayPolicy.h"
#include "SimLine.h"
#include "wire/RelayEnvelope.h"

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
    s += bufferGrowsTo > receiveBuffer ? QStringLiteral(" (buffer %1, grown by the system up to %2)").arg(bytes(receiveBuffer), bytes(bufferGrowsTo))
                                       : QStringLiteral(" (buffer %1)").arg(bytes(receiveBuffer));
    if (sendBuffer > 0) s += QStringLiteral(" (the server's send buffer %1)").arg(bytes(sendBuffer));
    if (vanishesAfterMs >= 0) s += QStringLiteral(", its host vanishes %1 after it comes").arg(seconds(vanishesAfterMs));
    else if (stopsAfterMs >= 0) s += QStringLiteral(", stops %1 after it comes").arg(seconds(stopsAfterMs));
    if (speedsUpAfterMs >= 0)
        s += QStringLiteral(", reads %1/s from %2 after it comes").arg(bytes(fastStep * 1000 / periodMs), seconds(speedsUpAfterMs));
    if (slowsAfterMs >= 0)
        s += QStringLiteral(", reads %1/s from %2 to %3 after it comes").arg(bytes(slowStep * 1000 / periodMs), seconds(slowsAfterMs), seconds(slowsUntilMs));
    s += QStringLiteral(", acknowledges every %1 ms%2").arg(ackEveryMs).arg(tellsOfWindow ? QString() : QStringLiteral(", window found by probes"));
    return s;
}

QString HostilePlan::describe() const {
    QStringList what;
    const QString targets = floodsPlayers && floodsHostiles ? QStringLiteral("the players and a hostile")
                            : floodsPlayers                ? QStringLiteral("the players")
                                                           : QStringLiteral("a hostile");
    if (floodsPlan >= 0)
        what << QStringLiteral("floods hostile %1 with %2 relays, %3/s")
                    .arg(floodsPlan + 1)
                    .arg(has(floodsTiny) ? QStringLiteral("1-byte") : QStringLiteral("the longest"), bytes(floodBytesPerSecond));
    else if (has(floodsEarly)) what << QStringLiteral("floods players with the longest relays before they name each other, %1/s").arg(bytes(floodBytesPerSecond));
    else if (has(floodsLong)) what << QStringLiteral("floods %1 with the longest relays, %2/s").arg(targets, bytes(floodBytesPerSecond));
    else if (has(floodsTiny)) what << QStringLiteral("floods %1 with 1-byte relays, %2/s").arg(targets, bytes(floodBytesPerSecond));
    if (has(pings)) what << QStringLiteral("pings %1/s").arg(pingsPerSecond);
    if (has(namesPlayers)) what << QStringLiteral("names players");
    if (has(asksToJoin)) what << QStringLiteral("asks to join %1/s").arg(asksPerSecond);
    if (has(churns)) what << QStringLiteral("comes and goes every %1 from %2 addresses").arg(seconds(staysMs)).arg(addresses);
    if (has(copy)) what << QStringLiteral("a copy in the lobby");
    if (has(answersAll)) what << QStringLiteral("answers every relay");
    if (has(asksMany)) what << QStringLiteral("asks the answerer %1/s, a byte to one of 64 others after each").arg(asksPerSecond);
    if (has(earnsAndFloods)) what << QStringLiteral("earns the host's answers, then sends it 64K at %1/s, then 16K after each answer").arg(bytes(chatBytesPerSecond));
    if (has(forgesWelcome)) what << QStringLiteral("forges welcomes naming its kind to copies, then chats them at %1/s").arg(bytes(chatBytesPerSecond));
    if (has(longNames)) what << QStringLiteral("names of 64 bytes, titles of 255 changed 4/s");
    if (has(holdsPlaces)) what << QStringLiteral("holds anonymous places from %1 addresses").arg(addresses);
    if (has(trades))
        what << QStringLiteral("trades %1 of the longest relays each way with the other of its plan from %2, every %3")
                    .arg(tradeCount)
                    .arg(seconds(tradeAt), seconds(tradeEveryMs));
    if (has(banks))
        what << QStringLiteral("asks %1 to join, then from %2 sends it %3 answers a second of %4")
                    .arg(banksWith >= 0 ? QStringLiteral("hostile %1").arg(banksWith + 1) : QStringLiteral("the first player"))
                    .arg(seconds(spendsAt))
                    .arg(asksPerSecond)
                    .arg(spendsBytes == 0 ? QStringLiteral("one byte") : spendsBytes < 0 ? QStringLiteral("an exchange's cost") : bytes(spendsBytes));
    if (has(grants)) what << QStringLiteral("hosts a set-up, granting each joiner a power %1/s").arg(asksPerSecond);
    if (has(joins)) what << QStringLiteral("joins hostile %1's set-up").arg(banksWith + 1);
    if (has(chatsGame))
        what << QStringLiteral("chats player %1 in its game %2/s%3").arg(chatsPlayer + 1).arg(asksPerSecond).arg(longestChats ? QStringLiteral(", the longest") : QString());
    if (has(answersAll)) what << QStringLiteral("answers of %1").arg(bytes(answerBytes));
    if (greets) what << QStringLiteral("chats once each user it first hears from");
    if (pokesPlan >= 0) what << QStringLiteral("relays a byte to hostile %1 now and then").arg(pokesPlan + 1);
    if (has(lurks)) what << QStringLiteral("reads");
    what << reader.describe();
    const QString many = count > 1 ? QStringLiteral("%1 users ").arg(count) : QString();
    return many + QStringLiteral("from %1: ").arg(seconds(startsAt)) + what.join(QStringLiteral(", "));
}

Population Population::of(uint64_t seed) {
    SimRandom random(seed);
    Population p;
    p.seed = seed;
    p.stepMs = random.chance(25) ? 5 : 10;
    // Now and then long enough for a reader below the floor to be judged.
    p.activeMs = random.in(10, 18) * 1000;
    using H = HostilePlan;

    // Now and then the server's limits far lower than its own, so that
    // they are reached within a short run: the budget and rate of a player
    // sending saved games, the caps on memory and output.
    ServerSettings& s = p.settings;
    if (random.chance(25)) s.maxRelay = 256 * KiB;
    if (random.chance(20)) s.maxWaiting = random.in(96, 320) * KiB;
    if (random.chance(20)) s.maxRelayRate = random.in(64, 512) * KiB;
    if (random.chance(30)) s.maxTotalInput = random.chance(60) ? 4 * MiB : 16 * MiB;
    // What may wait for one client, a few budgets: one that asks for more
    // answers than it reads may pass it.
    if (random.chance(20)) s.maxOutput = std::max(1 * MiB, 3 * s.waitingBudget());
    if (random.chance(15)) s.maxTotalOutput = 64 * KiB;
    // Every cap on connections reached: slow log-ins holding the anonymous
    // places from many addresses, a crowd, a newcomer who must get in.
    const bool placesHeld = random.chance(12);
    if (placesHeld) {
        s.maxConnections = int(random.in(100, 160));
        s.maxConnectionsPerAddress = int(random.in(3, 10));
        s.maxAnonymous = int(random.in(8, 24));
        s.logInsPerMinute = int(random.in(6, 30));
    }
    // A reader whose system grows its receive buffer to megabytes while it
    // reads fast under a flood, then reads just above the floor: the window
    // reopens only once half of what it acknowledged is read. A run of its
    // own, its slow spell long, among few others.
    const bool growers = !placesHeld && random.chance(5);
    if (growers) {
        s.maxOutput = ServerSettings().maxOutput;
        s.maxRelayRate = ServerSettings().maxRelayRate;
    }
    const int64_t floor = s.minReadRate;
    // A reader of that rate, whose system acknowledges now and then and
    // tells of its window or leaves it to be found; one meant to keep the
    // floor reads enough more that TCP lets it take the floor.
    const auto reader = [&](int64_t perSecond, int64_t step, int64_t receiveBuffer, bool keepsFloor = false) {
        static const int64_t gaps[] = {0, 40, 100};
        const int64_t ackEveryMs = std::max(p.stepMs, random.pick(gaps));
        const bool tellsOfWindow = random.chance(50);
        const SimLine::Plan line{0, receiveBuffer, ackEveryMs, tellsOfWindow};
        if (keepsFloor && line.carries(perSecond) < floor) perSecond = floor * receiveBuffer / (receiveBuffer - floor * SimLine::firstProbeMs / 1000) + 1;
        ReaderPlan r = reading(perSecond, step, p.stepMs, receiveBuffer);
        r.ackEveryMs = ackEveryMs;
        r.tellsOfWindow = tellsOfWindow;
        return r;
    };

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
        player.reader = reader(rate, step, random.pick(buffers), true);
        player.connectsAt = random.in(0, 300);
        player.namesAt = random.in(300, 3000);
        player.thinkMs = random.in(50, 1000);
        static const int savedGames[] = {0, 2, 5, 10};
        player.savedGamePercent = random.pick(savedGames);
        p.players.push_back(player);
    }
    // The newcomer comes once the places are held.
    if (placesHeld) {
        PlayerPlan& last = p.players.back();
        last.connectsAt = random.in(1500, 4000);
        last.namesAt = last.connectsAt + random.in(300, 2000);
    }

    // A reader of the plan's kind: stops (at once or later), reads just
    // below the floor or just above it, in steps, or well.
    const auto hostileReader = [&](H& h) {
        const int how = int(random.in(1, 100));
        if (how <= 20) {
            // Early, so that some are found to take nothing within the run.
            h.startsAt = std::min<int64_t>(h.startsAt, random.in(0, 1500));
            h.reader = reader(64 * KiB, 0, random.chance(50) ? 64 * KiB : 256 * KiB);
            // Long enough to hear who is online, or a while longer.
            h.reader.stopsAfterMs = random.chance(30) ? 300 : random.in(300, 3000);
        } else if (how <= 30) {
            h.reader = reader(floor * random.in(25, 70) / 100, 0, random.chance(50) ? 64 * KiB : 128 * KiB);
        } else if (how <= 42) {
            h.reader = reader(floor * random.in(101, 130) / 100, random.chance(50) ? 0 : random.in(8, 64) * KiB,
                              random.chance(50) ? 128 * KiB : 256 * KiB, true);
        } else if (how <= 55) {
            h.reader = reader(16 * KiB, 64 * KiB, 256 * KiB);
        } else {
            h.reader = reader(random.in(64, 512) * KiB, 0, 256 * KiB, true);
        }
    };
    const auto goodReader = [&](H& h) {
        h.reader = reader(random.chance(50) ? floor * random.in(100, 130) / 100 : random.in(64, 512) * KiB, 0,
                          random.chance(50) ? 128 * KiB : 256 * KiB, true);
    };

    const int hostiles = random.chance(10) ? 0 : int(random.in(1, growers ? 2 : 6));
    for (int i = 0; i < hostiles; ++i) {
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
            if (random.chance(40)) h.traits |= H::longNames;
        } else if (random.chance(8)) {
            h.traits |= H::longNames;
        }
        if (h.traits == 0) {
            h.traits = H::asksToJoin;
            h.asksPerSecond = 2;
        }
        hostileReader(h);
        p.hostiles.push_back(h);
    }
    // A reader below the floor, or one that stops, flooded past it: judged
    // slow, then dropped, within the run.
    if (!placesHeld && !growers && random.chance(20)) {
        H victim;
        victim.traits = H::lurks;
        victim.startsAt = random.in(0, 500);
        victim.reader = reader(floor * random.in(10, 30) / 100, 0, 64 * KiB);
        if (random.chance(40)) {
            victim.reader.stopsAfterMs = random.in(500, 3000);
        } else if (random.chance(40)) {
            // Judged slow, then keeps the floor and more: forgiven in time.
            victim.reader.speedsUpAfterMs = random.in(22, 26) * 1000;
            victim.reader.fastStep = victim.reader.step * floor * random.in(3, 5) / victim.reader.bytesPerSecond();
        }
        p.hostiles.push_back(victim);
        H flood;
        flood.traits = random.chance(70) ? H::floodsLong : H::floodsTiny;
        flood.floodsPlan = int(p.hostiles.size()) - 1;
        flood.count = int(random.in(1, 3));
        flood.floodBytesPerSecond = flood.has(H::floodsLong) ? random.in(128, 768) * KiB : random.in(32, 96) * KiB;
        flood.startsAt = victim.startsAt + random.in(200, 1000);
        flood.reader = reader(random.in(64, 512) * KiB, 0, 256 * KiB, true);
        p.hostiles.push_back(flood);
        p.activeMs = std::max<int64_t>(p.activeMs, random.in(30, 36) * 1000);
        if (random.chance(50)) {
            s.maxRelay = 256 * KiB;
            s.maxOutput = std::max(1 * MiB, 3 * s.waitingBudget());
        }
    }
    // Senders that leave with their longest relay under way to a reader at
    // the floor, while what may count against a reader is half such a relay:
    // what is under way from one who left counts against no one.
    const bool leavers = !placesHeld && !growers && random.chance(8);
    if (leavers) {
        s.maxRelay = Wire::longestRelay;
        s.maxOutput = s.maxRelay / 2;
        H sink;
        sink.traits = H::lurks;
        sink.startsAt = random.in(0, 300);
        sink.reader = reader(floor * random.in(100, 150) / 100, 0, random.chance(50) ? 64 * KiB : 256 * KiB, true);
        p.hostiles.push_back(sink);
        H leaver;
        leaver.traits = H::floodsLong | H::churns;
        leaver.floodsPlan = int(p.hostiles.size()) - 1;
        // Fast enough that a relay is under way within its stay.
        leaver.floodBytesPerSecond = random.in(4, 16) * MiB;
        leaver.count = int(random.in(1, 4));
        leaver.addresses = int(random.in(1, 8));
        leaver.staysMs = random.in(100, 600);
        leaver.startsAt = sink.startsAt + random.in(200, 800);
        leaver.reader = reader(random.in(64, 512) * KiB, 0, 256 * KiB, true);
        p.hostiles.push_back(leaver);
    }
    // Copies in the lobby, whose answers others may turn against them.
    const bool lobby = !growers && random.chance(30);
    if (lobby) {
        H h;
        h.traits = H::copy;
        h.count = int(random.in(1, 2));
        h.startsAt = random.in(0, 500);
        goodReader(h);
        p.hostiles.push_back(h);
    }
    // Strangers who each earn a copy's answers, then send it about 64 KiB.
    if (!leavers && !growers && random.chance(12)) {
        H h;
        h.traits = H::earnsAndFloods;
        h.count = int(random.in(20, 70));
        h.addresses = int(random.in(1, 10));
        h.startsAt = random.in(300, 1500);
        h.chatBytesPerSecond = random.in(16, 64) * KiB;
        goodReader(h);
        p.hostiles.push_back(h);
    }
    // Forged welcomes naming up to five of the forger's kind, who then
    // spend what the copy's farewells would grant them.
    if (random.chance(10)) {
        H h;
        h.traits = H::forgesWelcome;
        h.count = int(random.in(2, 6));
        h.startsAt = random.in(500, 3000);
        h.chatBytesPerSecond = random.in(8, 64) * KiB;
        goodReader(h);
        p.hostiles.push_back(h);
    }
    // An asker pushing what an answerer may answer it with past every
    // bound: many 1-byte requests a second, a byte to one of 64 others
    // after each.
    if (!leavers && !growers && random.chance(10)) {
        H answerer;
        answerer.traits = H::answersAll;
        answerer.startsAt = random.in(50, 500);
        goodReader(answerer);
        // Answers within what each request asks, or longer: then, past the
        // one exchange each request lets it answer, its own.
        static const int64_t answers[] = {exchangeBytes / 2, exchangeBytes / 2, 6 * KiB, 64 * KiB};
        answerer.answerBytes = random.pick(answers);
        p.hostiles.push_back(answerer);
        H crowd;
        crowd.traits = H::lurks;
        crowd.count = 64;
        crowd.addresses = 16;
        crowd.startsAt = random.in(50, 500);
        // Each a user that asked the answerer too, so that it has more
        // askers than it keeps credit for.
        crowd.pokesPlan = int(p.hostiles.size()) - 1;
        crowd.reader = reader(256 * KiB, 0, 128 * KiB, true);
        p.hostiles.push_back(crowd);
        H asker;
        asker.traits = H::asksMany;
        asker.asksPerSecond = int(random.in(50, 300));
        // The first of them all to connect, its id the lowest.
        asker.startsAt = 0;
        asker.reader = reader(40 * KiB, 0, 128 * KiB, true);
        p.hostiles.push_back(asker);
    }
    // Long names and titles changing four times a second while players move.
    if (!growers && random.chance(15)) {
        H h;
        h.traits = H::longNames | H::lurks;
        h.count = int(random.in(2, 30));
        h.addresses = int(random.in(1, 10));
        h.startsAt = random.in(0, 2000);
        if (random.chance(50)) {
            h.traits |= H::churns;
            h.staysMs = random.in(200, 2000);
        }
        goodReader(h);
        // Now and then readers among them that stop, whose small buffers the
        // lists fill until the server's own output waits for them, and, once
        // it does, users relaying to one of them.
        const bool stoppers = random.chance(40);
        if (stoppers) h.count = std::max(h.count, 10);
        p.hostiles.push_back(h);
        if (stoppers) {
            H stopper;
            stopper.traits = H::lurks;
            stopper.count = int(random.in(1, 3));
            stopper.startsAt = random.in(0, 500);
            stopper.reader = reader(64 * KiB, 0, 16 * KiB);
            stopper.reader.stopsAfterMs = random.in(300, 1500);
            stopper.reader.sendBuffer = 16 * KiB;
            p.hostiles.push_back(stopper);
            H poker;
            poker.traits = H::lurks;
            poker.pokesPlan = int(p.hostiles.size()) - 1;
            poker.count = int(random.in(1, 3));
            poker.startsAt = random.in(10'000, 13'000);
            goodReader(poker);
            p.hostiles.push_back(poker);
            p.activeMs = std::max<int64_t>(p.activeMs, random.in(20, 24) * 1000);
        }
    }
    // Two players sending each other the longest relay at once, with room
    // for what they send.
    if (random.chance(12)) {
        const int64_t at = std::max({random.in(3000, 8000), p.players[0].namesAt + 500, p.players[1].namesAt + 500});
        for (int i : {0, 1}) p.players[size_t(i)].longestAt = at;
        s.maxTotalInput = std::max<int64_t>(s.maxTotalInput, 16 * MiB);
    }
    // Two users trading the longest relays, eight of them each way at once.
    if (random.chance(10)) {
        H h;
        h.traits = H::trades;
        h.count = 2;
        h.tradeCount = 8;
        h.startsAt = random.in(0, 1000);
        h.tradeAt = h.startsAt + random.in(500, 2000);
        h.tradeEveryMs = random.in(4000, 9000);
        goodReader(h);
        p.hostiles.push_back(h);
    }
    // Strangers with the longest names and titles coming and going, each
    // chatting a player in its game who reads at the floor.
    if (!growers && random.chance(12)) {
        const int target = int(random.in(0, players - 1));
        PlayerPlan& player = p.players[size_t(target)];
        player.reader = reader(floor, 0, player.reader.receiveBuffer, true);
        H h;
        h.traits = H::longNames | H::churns | H::chatsGame;
        h.chatsPlayer = target;
        h.count = int(random.in(2, 20));
        h.addresses = int(random.in(1, 10));
        h.staysMs = random.in(300, 2000);
        h.startsAt = random.in(0, 2000);
        h.asksPerSecond = int(random.in(2, 20));
        goodReader(h);
        p.hostiles.push_back(h);
    }
    // Strangers banking what a copy's automatic answers might earn them, to
    // spend it as many tiny answers of their own charged to the copy: a copy
    // in the lobby that reads at the floor (now and then one that chats each
    // of them once), or the first player, whose set-up they ask to join. The
    // budget often low, so that what they might spend would reach it.
    if (!growers && !leavers && random.chance(10)) {
        H h;
        h.traits = H::banks;
        if (random.chance(70)) {
            H copy;
            copy.traits = H::copy;
            copy.greets = random.chance(50);
            copy.startsAt = random.in(0, 200);
            copy.reader = reader(floor, 0, random.chance(50) ? 128 * KiB : 256 * KiB, true);
            p.hostiles.push_back(copy);
            h.banksWith = int(p.hostiles.size()) - 1;
        }
        if (random.chance(60)) s.maxWaiting = random.in(96, 320) * KiB;
        h.count = int(random.in(5, 40));
        h.addresses = int(random.in(1, 10));
        h.startsAt = random.in(100, 600);
        h.asksPerSecond = int(random.in(20, 200));
        goodReader(h);
        p.hostiles.push_back(h);
    }
    // A host whose set-up grants each user that joined it a power many times
    // a second, each grant asking for an acknowledgement: copies that joined
    // give them, and bankers that joined give none, keep what the grants
    // asked for past a copy's wait or not, and then spend it as fast as they
    // may in answers of one byte, of an exchange's cost, of an exchange's
    // bytes, of many exchanges pooled, or of the longest relay. The host
    // reads at the floor, or well.
    if (!growers && !leavers && random.chance(10)) {
        H host;
        host.traits = H::copy | H::grants;
        host.asksPerSecond = int(random.in(5, 25));
        host.startsAt = random.in(0, 200);
        if (random.chance(50)) host.reader = reader(floor, 0, random.chance(50) ? 128 * KiB : 256 * KiB, true);
        else goodReader(host);
        p.hostiles.push_back(host);
        const int hostPlan = int(p.hostiles.size()) - 1;
        H joiner;
        joiner.traits = H::copy | H::joins;
        joiner.banksWith = hostPlan;
        joiner.count = int(random.in(1, 4));
        joiner.startsAt = random.in(200, 600);
        goodReader(joiner);
        p.hostiles.push_back(joiner);
        H banker;
        banker.traits = H::banks;
        banker.banksWith = hostPlan;
        banker.count = int(random.in(1, 3));
        banker.startsAt = random.in(200, 600);
        banker.spendsAt = banker.startsAt + (random.chance(50) ? random.in(2000, 6000) : Wire::answerWaitMs + random.in(1000, 4000));
        banker.asksPerSecond = int(random.in(50, 2000));
        const int64_t spends[] = {0, -1, exchangeBytes, 64 * KiB, Wire::lengthBytes + s.maxRelay};
        banker.spendsBytes = random.pick(spends);
        goodReader(banker);
        p.hostiles.push_back(banker);
        p.activeMs = std::max<int64_t>(p.activeMs, banker.spendsAt + random.in(3000, 6000));
    }
    if (growers) {
        H grower;
        grower.traits = H::lurks;
        grower.startsAt = random.in(0, 500);
        grower.reader = reader(random.in(24, 32) * MiB, 0, 256 * KiB, true);
        grower.reader.bufferGrowsTo = random.in(8, 12) * MiB;
        // Just above the floor, until well after half its buffer is read.
        const int64_t slowly = floor * 5 / 4;
        grower.reader.slowsAfterMs = random.in(4000, 6000);
        grower.reader.slowStep = (slowly * grower.reader.periodMs + 999) / 1000;
        grower.reader.slowsUntilMs = grower.reader.slowsAfterMs + grower.reader.bufferGrowsTo / 2 * 1000 / slowly + random.in(5000, 15000);
        p.hostiles.push_back(grower);
        H flood;
        flood.traits = H::floodsLong;
        flood.floodsPlan = int(p.hostiles.size()) - 1;
        flood.floodBytesPerSecond = random.in(16, 24) * MiB;
        flood.startsAt = grower.startsAt + random.in(100, 500);
        flood.reader = reader(random.in(64, 512) * KiB, 0, 256 * KiB, true);
        p.hostiles.push_back(flood);
        p.activeMs = grower.startsAt + grower.reader.slowsAfterMs + random.in(2000, 4000);
    }
    if (placesHeld) {
        // A crowd logged in, so that the connections in all reach their cap
        // with the anonymous places held.
        H crowd;
        crowd.traits = H::lurks;
        int others = players;
        for (const H& o : p.hostiles) others += o.count;
        crowd.count = std::max(0, s.maxConnections - s.anonymousCap() - others - 8);
        crowd.addresses = int(random.in(20, 40));
        crowd.startsAt = 0;
        crowd.reader = reader(256 * KiB, 64 * KiB, 128 * KiB, true);
        p.hostiles.push_back(crowd);
        H h;
        h.traits = H::holdsPlaces;
        // The newcomer comes from one of their addresses.
        p.players.back().sharesAddressOf = int(p.hostiles.size());
        h.count = s.anonymousCap() + int(random.in(0, 10));
        h.addresses = int(random.in(1, 30));
        h.startsAt = random.in(0, 1000);
        h.reader = reader(64 * KiB, 0, 64 * KiB);
        p.hostiles.push_back(h);
    }
    // A reader that takes megabytes fast through a small receive buffer,
    // under a flood, then stops, reads 1 KiB a second or vanishes: what it
    // took earns it nothing once it stops. A user pokes it now and then.
    if (!placesHeld && !growers && random.chance(6)) {
        H sprinter;
        sprinter.traits = H::lurks;
        sprinter.startsAt = random.in(0, 500);
        sprinter.reader = reader(random.in(12, 20) * MiB, 0, random.chance(50) ? 128 * KiB : 256 * KiB, true);
        const int64_t fastMs = random.in(1000, 2000);
        switch (random.in(0, 2)) {
        case 0: sprinter.reader.stopsAfterMs = fastMs; break;
        case 1:
            sprinter.reader.slowsAfterMs = fastMs;
            sprinter.reader.slowsUntilMs = INT64_MAX;
            sprinter.reader.slowStep = std::max<int64_t>(1, KiB * sprinter.reader.periodMs / 1000);
            break;
        default: sprinter.reader.stopsAfterMs = sprinter.reader.vanishesAfterMs = fastMs;
        }
        p.hostiles.push_back(sprinter);
        H flood;
        flood.traits = H::floodsLong;
        flood.floodsPlan = int(p.hostiles.size()) - 1;
        flood.floodBytesPerSecond = random.in(16, 24) * MiB;
        flood.startsAt = sprinter.startsAt + random.in(50, 300);
        flood.reader = reader(random.in(64, 512) * KiB, 0, 256 * KiB, true);
        p.hostiles.push_back(flood);
        H poker;
        poker.traits = H::lurks;
        poker.pokesPlan = flood.floodsPlan;
        poker.startsAt = sprinter.startsAt + random.in(100, 1000);
        poker.reader = reader(256 * KiB, 0, 256 * KiB, true);
        p.hostiles.push_back(poker);
        p.activeMs = std::max(p.activeMs, sprinter.startsAt + fastMs + random.in(5000, 20000));
    }
    // A reader just above the floor whose receive buffer is set large from
    // the start, flooded: it never read ahead, and its window, once shut,
    // reopens only when half of megabytes is read.
    if (!placesHeld && !growers && random.chance(4)) {
        H large;
        large.traits = H::lurks;
        large.startsAt = random.in(0, 500);
        large.reader = reader(floor * random.in(101, 110) / 100, 0, random.in(1, 3) * MiB, true);
        p.hostiles.push_back(large);
        H flood;
        flood.traits = H::floodsLong;
        flood.floodsPlan = int(p.hostiles.size()) - 1;
        flood.floodBytesPerSecond = random.in(1, 4) * MiB;
        flood.startsAt = large.startsAt + random.in(50, 300);
        flood.reader = reader(random.in(64, 512) * KiB, 0, 256 * KiB, true);
        p.hostiles.push_back(flood);
        p.activeMs = std::max(p.activeMs, large.startsAt + random.in(60'000, 90'000));
    }
    // A player counts a hostile among its game's players for a while.
    if (!p.hostiles.empty() && random.chance(25)) {
        PlayerPlan& player = p.players[size_t(random.in(0, players - 1))];
        const int h = int(random.in(0, int64_t(p.hostiles.size()) - 1));
        if (!p.hostiles[size_t(h)].has(H::holdsPlaces)) {
            player.adopts = h;
            player.adoptsAt = std::max(player.namesAt, random.in(3000, 6000));
            player.dropsAt = player.adoptsAt + random.in(2000, 4000);
        }
    }
    // A crowd keeping full the strangers' share of a player, named as a
    // set-up's members are from before any launch: the longest relays a
    // stranger may send; now and then one asks to join.
    if (!growers && !placesHeld && random.chance(8)) {
        H h;
        h.traits = H::chatsGame | (random.chance(50) ? H::asksToJoin : 0u);
        h.chatsPlayer = int(random.in(0, players - 1));
        h.longestChats = true;
        h.count = int(random.in(20, 100));
        h.addresses = int(random.in(h.count / 20 + 1, 10));
        h.startsAt = random.in(0, 2000);
        h.asksPerSecond = int(random.in(2, 20));
        goodReader(h);
        p.hostiles.push_back(h);
    }
    return p;
}

QString Population::summary() const {
    QStringList who;
    for (const PlayerPlan& player : players)
        who << QStringLiteral("%1 %2, comes at %3, names at %4%5")
                   .arg(QString::fromLatin1(player.name) + (player.sharesAddressOf < 0 ? QString() : QStringLiteral(" (from an address of hostile %1)").arg(player.sharesAddressOf + 1)),
                        player.reader.describe(), seconds(player.connectsAt), seconds(player.namesAt),
                        player.adopts < 0 ? QString()
                                          : QStringLiteral(", counts hostile %1 a player from %2 to %3")
                                                .arg(player.adopts + 1)
                                                .arg(seconds(player.adoptsAt), seconds(player.dropsAt)));
    QStringList them;
    for (const HostilePlan& h : hostiles) them << h.describe();
    QStringList caps;
    const ServerSettings defaults;
    if (settings.maxRelay != defaults.maxRelay) caps << QStringLiteral("longest relay %1").arg(bytes(settings.maxRelay));
    if (settings.maxTotalInput != defaults.maxTotalInput) caps << QStringLiteral("input %1").arg(bytes(settings.maxTotalInput));
    if (settings.maxOutput != defaults.maxOutput) caps << QStringLiteral("output %1 each").arg(bytes(settings.maxOutput));
    if (settings.maxTotalOutput != defaults.maxTotalOutput) caps << QStringLiteral("output %1 in all").arg(bytes(settings.maxTotalOutput));
    if (settings.maxWaiting != defaults.maxWaiting) caps << QStringLiteral("budget %1").arg(bytes(settings.waitingBudget()));
    if (settings.maxRelayRate != defaults.maxRelayRate) caps << QStringLiteral("rate %1/s").arg(bytes(settings.maxRelayRate));
    if (settings.maxConnections != defaults.maxConnections)
        caps << QStringLiteral("%1 connections, %2 an address, %3 anonymous, %4 log-ins a minute")
                    .arg(settings.maxConnections)
                    .arg(settings.maxConnectionsPerAddress)
                    .arg(settings.anonymousCap())
                    .arg(settings.logInsPerMinute);
    return QStringLiteral("%1 players [%2]; %3 hostiles [%4]; steps of %5 ms, %6 active%7")
        .arg(players.size())
        .arg(who.join(QStringLiteral("; ")))
        .arg(hostiles.size())
        .arg(them.join(QStringLiteral("; ")))
        .arg(stepMs)
        .arg(seconds(activeMs))
        .arg(caps.isEmpty() ? QString() : QStringLiteral("; caps: ") + caps.join(QStringLiteral(", ")));
}
