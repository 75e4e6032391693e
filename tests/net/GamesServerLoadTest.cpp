// The games server under loads of many users: its log stays a few MB an
// hour at most in all, however many clients fill their share or however fast
// they come and go, with every line left out summed, and one address's
// flood hides no one else's lines; log-ins from one address are throttled;
// and the users' lists cost about a line for each user told of each change,
// however many users change their titles or come and go, while every
// user's list stays right.
//
// The loads run a few seconds, scaled down; set BRIMHOLT_SERVER_LOAD to run
// them at full scale (996 clients, 2,800 log-ins a second, a minute each)
// and print the figures.
#include "GamesServer.h"
#include "LogBudget.h"
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"
#include "wire/RelayEnvelope.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Wire;

namespace {

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

// A relay to a user who is not online: the server drops it with a line.
QByteArray toNowhere(const QByteArray& from) {
    return encodeFrame(SM::relay, encodeRelayEnvelope({"999999", from, GM::chat, std::nullopt, QByteArray()}));
}

struct Log {
    QByteArray bytes;
    // The lines left out, by the words of their kind, over every summary.
    std::map<QString, qint64> leftOut;
    int summaries = 0;
    qint64 leftOutLines = 0;
};

Log readLog(const QString& file) {
    Log log;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) log.bytes = f.readAll();
    static const QRegularExpression summary(QStringLiteral("^… and (\\d+) more lines left out: (.*)$"));
    static const QRegularExpression part(QStringLiteral("^(\\d+) (.+)$"));
    for (const QByteArray& line : log.bytes.split('\n')) {
        const auto m = summary.match(QString::fromUtf8(line));
        if (!m.hasMatch()) continue;
        ++log.summaries;
        log.leftOutLines += m.captured(1).toLongLong();
        for (const QString& p : m.captured(2).split(QStringLiteral(", "))) {
            const auto n = part.match(p);
            if (n.hasMatch()) log.leftOut[n.captured(2)] += n.captured(1).toLongLong();
        }
    }
    return log;
}

// The most the log may hold after the seconds given: its burst, its rate,
// a summary each period, of a few hundred bytes at most, and the burst of
// debt the lines that say how a connection ended may run it into.
qint64 logBound(double seconds, double summaryPeriodSeconds) {
    return 2 * LogBudget::burstBytes + qint64(double(LogBudget::bytesPerHour) * seconds / 3600) +
           qint64(seconds / summaryPeriodSeconds + 2) * 300;
}

// Clients that each send the server, without pause, relays it drops with a
// line: every one of them at its share of the log. They read and drop what
// they are sent.
class NoisyClients {
public:
    NoisyClients(uint16_t port, int count, std::function<QByteArray(int)> from) {
        for (int i = 0; i < count; ++i) {
            const QByteArray address = from(i);
            const int fd = BlockingUser::connectTo(port, 0, address.constData());
            Wire::FrameReader reader;
            const QByteArray id = fd < 0 ? QByteArray() : BlockingUser::logIn(fd, "Noisy " + QByteArray::number(i), reader);
            if (id.isEmpty()) {
                if (fd >= 0) ::close(fd);
                continue;
            }
            clients.push_back({fd, toNowhere(id)});
        }
        thread = std::thread([this] {
            char buffer[64 * 1024];
            while (!stopping) {
                for (const Client& c : clients) {
                    BlockingUser::sendAll(c.fd, c.relay);
                    while (::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {}
                    ++relays;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~NoisyClients() {
        stopping = true;
        thread.join();
        for (const Client& c : clients) ::close(c.fd);
    }
    int loggedIn() const { return int(clients.size()); }
    std::atomic<qint64> relays{0};

private:
    struct Client {
        int fd;
        QByteArray relay;
    };
    std::vector<Client> clients;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// Users who log in and leave at once, one after another on each of a few
// threads, at most the log-ins a second given in all (0: as fast as the
// server takes them), from the loopback address given for each log-in.
class Churn {
public:
    Churn(uint16_t port, int perSecond, int threadCount = 4, std::function<QByteArray(int)> from = {}) {
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([this, port, t, perSecond, threadCount, from] {
                const auto start = std::chrono::steady_clock::now();
                for (int n = 0; !stopping; ++n) {
                    // Each thread keeps to its part of the pace.
                    if (perSecond > 0)
                        std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(n) * 1'000'000 * threadCount / perSecond));
                    const QByteArray address = from ? from(n) : QByteArray();
                    const int fd = BlockingUser::connectTo(port, 0, address.isEmpty() ? nullptr : address.constData());
                    if (fd < 0) continue;
                    Wire::FrameReader reader;
                    if (!BlockingUser::logIn(fd, "Churn " + QByteArray::number(t) + " " + QByteArray::number(n), reader).isEmpty())
                        ++logIns;
                    ::close(fd);
                }
            });
    }
    ~Churn() {
        stopping = true;
        for (std::thread& t : threads) t.join();
    }
    std::atomic<qint64> logIns{0};

private:
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
};

} // namespace

// One of many loopback addresses, for loads that pass the log's budget
// together where one address holds only its share.
QByteArray manyAddresses(int n) { return "127.0.4." + QByteArray::number(n % 200 + 1); }

TEST(GamesServerLoad, TheLogStaysWithinItsBudgetHoweverManyClientsFillTheirShareOrComeAndGo) {
    // Each load far past what the log takes, from many addresses: the log
    // holds its burst and its rate, and sums the rest.
    const int seconds = fullScale() ? 60 : 3;
    const int summaryMs = fullScale() ? 60'000 : 1000;
    struct Load {
        const char* what;
        std::function<std::function<qint64()>(uint16_t)> start; // what it did so far
    };
    std::unique_ptr<NoisyClients> noisy;
    std::unique_ptr<Churn> churn;
    const Load loads[] = {
        {"clients at their share",
         [&](uint16_t port) -> std::function<qint64()> {
             noisy = std::make_unique<NoisyClients>(port, fullScale() ? 996 : 200, manyAddresses);
             return [&] { return qint64(noisy->loggedIn()); };
         }},
        {"log-ins one after another",
         [&](uint16_t port) -> std::function<qint64()> {
             churn = std::make_unique<Churn>(port, 2800, 4, manyAddresses);
             return [&] { return churn->logIns.load(); };
         }},
    };
    for (const Load& load : loads) {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("server.log"));
        LoopbackServer server({QStringLiteral("--log-summary"), QString::number(summaryMs), QStringLiteral("--max-connections-per-address"),
                               QStringLiteral("1000"), QStringLiteral("--log-ins-per-minute"), QStringLiteral("1000000")},
                              0, logFile);
        ASSERT_TRUE(server.running()) << load.what;
        QElapsedTimer clock;
        clock.start();
        const auto done = load.start(server.port);
        waitFor([] { return false; }, seconds * 1000);
        const qint64 did = done();
        const double loaded = double(clock.elapsed()) / 1000;
        noisy.reset();
        churn.reset();
        // The last summary comes a period after the lines it sums.
        waitFor([] { return false; }, summaryMs + 500);
        const Log log = readLog(logFile);
        const double elapsed = double(clock.elapsed()) / 1000;
        EXPECT_GT(log.leftOutLines, 0) << load.what << ": the load did not reach the log's budget";
        EXPECT_LE(log.bytes.size(), logBound(elapsed, summaryMs / 1000.0)) << load.what;
        if (fullScale())
            std::cout << load.what << ": " << did << " in " << loaded << " s; " << log.bytes.size()
                      << " bytes of log, " << log.bytes.count('\n') << " lines, " << log.leftOutLines << " left out in "
                      << log.summaries << " summaries" << std::endl;
    }
}

TEST(GamesServerLoad, OneAddressFloodingTheLogHidesNoOneElsesLines) {
    // Connections from one address come and go as fast as the server takes
    // them, past the log's burst many times over were each its own source;
    // a user from elsewhere who logs in meanwhile is in the log.
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("1000"), QStringLiteral("--log-ins-per-minute"),
                           QStringLiteral("1000000")},
                          0, logFile);
    ASSERT_TRUE(server.running());
    auto churn = std::make_unique<Churn>(server.port, 0);
    // Until the flood alone has had the log's burst to fill.
    const qint64 linesPast = LogBudget::burstBytes / 20;
    ASSERT_TRUE(waitFor([&] { return churn->logIns.load() > linesPast; }, 60'000));
    BareClient bystander(server.port, QStringLiteral("127.0.0.2"));
    ASSERT_FALSE(bystander.logIn("Bystander").isEmpty());
    waitFor([] { return false; }, 200);
    churn.reset();
    const Log log = readLog(logFile);
    EXPECT_TRUE(log.bytes.contains("logged in as Bystander")) << log.bytes.size() << " bytes of log";
}

TEST(GamesServerLoad, LogInsFromOneAddressAreThrottledBeyondTheirBurstAndNoOneElsesAre) {
    // A burst of three log-ins (as many as the connections an address may
    // have), then one every three seconds: one who leaves and comes back waits.
    LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("3"), QStringLiteral("--log-ins-per-minute"),
                           QStringLiteral("20"), QStringLiteral("--log-in-deadline"), QStringLiteral("30000")});
    ASSERT_TRUE(server.running());
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<BareClient>> burst;
    for (int i = 0; i < 3; ++i) {
        burst.push_back(std::make_unique<BareClient>(server.port));
        ASSERT_FALSE(burst.back()->logIn("Burst " + QByteArray::number(i)).isEmpty()) << i;
    }
    burst.front().reset();
    ASSERT_TRUE(waitFor([&] { return burst.back()->listedUsers().size() == 2; }));
    BareClient waits(server.port);
    waits.sendFrame(SM::logIn, encodeLogIn({applicationID, "Waits"}));
    BareClient elsewhere(server.port, QStringLiteral("127.0.0.2"));
    ASSERT_FALSE(elsewhere.logIn("Elsewhere").isEmpty());
    EXPECT_FALSE(waits.take(SM::logInConfirmed, 0)) << "confirmed before another address, with seconds to wait";
    ASSERT_TRUE(waits.take(SM::logInConfirmed, 15'000));
    EXPECT_GE(clock.elapsed(), 2'500);
    EXPECT_TRUE(waits.connected());
}

TEST(GamesServerLoad, AThrottledLogInAndWhatCameBehindItAreAnsweredAtItsTurnWithNothingMoreSent) {
    // A client whose log-in waits for its address's turn sends a ping
    // behind it, with the log-in or while it waits, and then nothing: at its
    // turn it is logged in and the ping answered, both at once.
    LoopbackServer server({QStringLiteral("--max-connections-per-address"), QStringLiteral("3"), QStringLiteral("--log-ins-per-minute"),
                           QStringLiteral("20"), QStringLiteral("--log-in-deadline"), QStringLiteral("30000")});
    ASSERT_TRUE(server.running());
    const QByteArray ping = encodeFrame(SM::ping, QByteArray());
    const struct {
        const char* what;
        const char* from;
        bool pingWithTheLogIn;
    } cases[] = {{"a ping sent with the log-in", "127.0.0.21", true}, {"a ping sent while the log-in waits", "127.0.0.22", false}};
    for (const auto& c : cases) {
        // Its address's burst spent, one of its places is given up.
        std::vector<std::unique_ptr<BareClient>> burst;
        for (int i = 0; i < 3; ++i) {
            burst.push_back(std::make_unique<BareClient>(server.port, QString::fromLatin1(c.from)));
            ASSERT_FALSE(burst.back()->logIn(QByteArray(c.from) + " burst " + QByteArray::number(i)).isEmpty()) << c.what << ' ' << i;
        }
        const QByteArray left = burst.front()->serverID;
        burst.front().reset();
        ASSERT_TRUE(waitFor([&] {
            const auto& users = burst.back()->listedUsers();
            return std::none_of(users.begin(), users.end(), [&](const ListedUser& u) { return u.serverID == left; });
        })) << c.what;
        BareClient waits(server.port, QString::fromLatin1(c.from));
        ASSERT_TRUE(waits.take(SM::hello)) << c.what;
        const QByteArray logIn = encodeFrame(SM::logIn, encodeLogIn({applicationID, QByteArray(c.from) + " waits"}));
        waits.sendRaw(c.pingWithTheLogIn ? logIn + ping : logIn);
        if (!c.pingWithTheLogIn) {
            waitFor([] { return false; }, 300);
            waits.sendRaw(ping);
        }
        EXPECT_FALSE(waits.take(SM::pingReply, 300)) << c.what << ": answered while its log-in waits";
        ASSERT_TRUE(waits.take(SM::logInConfirmed, 15'000)) << c.what;
        EXPECT_TRUE(waits.take(SM::pingReply, 2000)) << c.what << ": the ping behind the log-in waits for more to come";
        EXPECT_TRUE(waits.connected()) << c.what;
    }
}

// Two players on threads of their own, one sending the other a move of a
// game's real size four times a second: how long the slowest took, away
// from the test's busy event loop.
class Moves {
public:
    explicit Moves(uint16_t port) {
        for (int i = 0; i < 2; ++i) {
            fds[i] = BlockingUser::connectTo(port);
            ids[i] = BlockingUser::logIn(fds[i], "Player " + QByteArray::number(i), readers[i]);
        }
        timeval wait{0, 100'000};
        setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        clock.start();
        sender = std::thread([this] {
            char buffer[64 * 1024];
            for (int n = 0; !stopping; ++n) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(250 * n));
                const QByteArray sent = QByteArray::number(clock.elapsed()).leftJustified(37, ' ');
                BlockingUser::sendAll(fds[0], encodeFrame(SM::relay, encodeRelayEnvelope({ids[1], ids[0], GM::chat, std::nullopt, sent})));
                ++moves;
                while (::recv(fds[0], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {}
            }
        });
        receiver = std::thread([this] {
            char buffer[64 * 1024];
            while (!sent || came < moves) {
                const ssize_t n = ::recv(fds[1], buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && sent && clock.elapsed() > stoppedAt + 30'000)) break;
                if (n < 0) continue;
                readers[1].append(QByteArray(buffer, int(n)));
                while (const auto frame = readers[1].next())
                    if (frame->kind == SM::relay) {
                        slowestMs = std::max<qint64>(slowestMs, clock.elapsed() - decodeRelayEnvelope(frame->body).body.trimmed().toLongLong());
                        ++came;
                    }
            }
        });
    }
    // Stops sending and waits for the moves under way.
    void stop() {
        stoppedAt = clock.elapsed();
        stopping = true;
        sender.join();
        sent = true;
        receiver.join();
    }
    ~Moves() {
        if (!stopping) stop();
        for (int fd : fds) ::close(fd);
    }
    QByteArray ids[2];
    std::atomic<int> moves{0}, came{0};
    std::atomic<qint64> slowestMs{0};

private:
    int fds[2];
    Wire::FrameReader readers[2];
    QElapsedTimer clock;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<qint64> stoppedAt{0};
    std::atomic<bool> stopping{false}, sent{false};
    std::thread sender, receiver;
};

// The processor time the process has used, in seconds.
double processorSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return f.size() > 12 ? double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK)) : 0;
}

TEST(GamesServerLoad, ListsCostALineForEachUserToldOfEachChangeAndStayRight) {
    // Users of the longest names and titles, each announcing a new title
    // every period, at its own moment in it; alone, and with two clients
    // from another address logging in and leaving as fast as the server
    // lets them. Those who come and go are no change to the users, or a
    // line and an id for the few online while the changes go out: the lists
    // stay within twice what the titles alone must cost. Two players beside
    // them exchange moves throughout, and none is lost.
    // Scaled down, as at full scale, far fewer users change in a list's
    // time than are online.
    const int count = fullScale() ? 996 : 200;
    const qint64 periodMs = fullScale() ? 30'000 : 10'000;
    const qint64 runMs = fullScale() ? 60'000 : 3000;
    struct Load {
        const char* what;
        bool churning;
        QStringList options;
    };
    const QStringList manyLogIns{QStringLiteral("--max-connections-per-address"), QStringLiteral("1000")};
    const Load loads[] = {
        {"titles alone", false, manyLogIns},
        {"with log-ins and leavings", true, manyLogIns},
        // The net changes alone keep the lists down, whatever the throttle.
        {"with log-ins and leavings unthrottled", true, manyLogIns + QStringList{QStringLiteral("--log-ins-per-minute"), QStringLiteral("1000000000")}},
    };
    for (const auto& [what, churning, options] : loads) {
        SCOPED_TRACE(what);
        LoopbackServer server(options);
        ASSERT_TRUE(server.running());
        std::vector<std::unique_ptr<BareClient>> users;
        const auto title = [](int user, int n) { return (QByteArray::number(user) + " " + QByteArray::number(n) + " ").leftJustified(maxTitleBytes, 't'); };
        for (int i = 0; i < count; ++i) {
            users.push_back(std::make_unique<BareClient>(server.port));
            ASSERT_FALSE(users.back()->logIn(QByteArray::number(i).leftJustified(maxUserNameBytes, 'n')).isEmpty()) << i;
            users.back()->sendFrame(SM::gameStatus, title(i, 0));
        }
        Moves moves(server.port);
        ASSERT_FALSE(moves.ids[1].isEmpty());
        const auto everyoneSeesEveryone = [&] {
            for (const auto& u : users)
                if (u->listedUsers().size() != count + 2 || u->listedUsers()[count - 1].title.isEmpty()) return false;
            return true;
        };
        ASSERT_TRUE(waitFor(everyoneSeesEveryone, 30000));
        waitFor([] { return false; }, 500);
        // The bytes of lists and changes from here on, and the least that tells
        // each user of each change: the changed user's line, once to everyone.
        qint64 before = 0;
        for (const auto& u : users) before += u->listBytes;
        const qint64 lineBytes = encodeUserList({{applicationID, users.back()->serverID, QByteArray(maxUserNameBytes, 'n'), title(count - 1, 1)}}).size() + 1;
        const double processorBefore = processorSeconds(server.process.processId());
        std::unique_ptr<Churn> churn;
        if (churning) churn = std::make_unique<Churn>(server.port, 0, 2, [](int) { return QByteArray("127.0.0.2"); });
        QElapsedTimer clock;
        clock.start();
        std::vector<int> changes(count, 0);
        qint64 changed = 0;
        while (clock.elapsed() < runMs) {
            const qint64 now = clock.elapsed();
            for (int i = 0; i < count; ++i)
                // User i changes at i / count of each period.
                if (now >= (changes[i] * count + i) * periodMs / count) {
                    users[i]->sendFrame(SM::gameStatus, title(i, ++changes[i]));
                    ++changed;
                }
            waitFor([] { return false; }, 5);
        }
        const double seconds = double(clock.elapsed()) / 1000;
        const qint64 logIns = churn ? churn->logIns.load() : 0;
        churn.reset();
        moves.stop();
        EXPECT_EQ(moves.came, moves.moves);
        const double processor = processorSeconds(server.process.processId()) - processorBefore;
        // Every user's list comes to name every user with its last title.
        QList<ListedUser> truth;
        for (int i = 0; i < count; ++i)
            truth.append({applicationID, users[i]->serverID, QByteArray::number(i).leftJustified(maxUserNameBytes, 'n'), title(i, changes[i])});
        for (int i = 0; i < 2; ++i) truth.append({applicationID, moves.ids[i], "Player " + QByteArray::number(i), QByteArray()});
        EXPECT_TRUE(waitFor([&] {
            return std::all_of(users.begin(), users.end(), [&](const auto& u) { return u->listedUsers() == truth; });
        }, 30000));
        qint64 after = 0;
        for (const auto& u : users) after += u->listBytes;
        const qint64 floor = changed * count * lineBytes;
        EXPECT_LE(after - before, 2 * floor);
        if (fullScale())
            std::cout << what << ": " << count << " users, " << changed << " titles, " << logIns << " log-ins in " << seconds << " s: "
                      << double(after - before) / seconds / 1e6 << " MB/s of lists against a floor of " << double(floor) / seconds / 1e6
                      << " MB/s; server processor " << 100 * processor / seconds << " %; slowest move " << moves.slowestMs << " ms"
                      << std::endl;
    }
}
