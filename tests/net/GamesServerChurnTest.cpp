// Connections that come and go, or close while the server is not reading
// them, leave no place taken: once they stop, the server holds only the
// connections that are there, and a newcomer gets in at once.
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"
#include "ServerSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

using namespace Wire;

namespace {

bool fullScale() { return qEnvironmentVariableIsSet("BRIMHOLT_SERVER_LOAD"); }

// The connections the log tells of: those opened and those gone, whether
// written line by line or summed among the lines left out.
struct Ledger {
    qint64 opened = 0, gone = 0;
};

Ledger ledgerOf(const QString& logFile) {
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray log = file.readAll();
    // A line still being written is counted once it is whole.
    log.truncate(log.lastIndexOf('\n') + 1);
    static const QRegularExpression opened(QStringLiteral("^connection \\d+: opened from "));
    static const QRegularExpression gone(QStringLiteral("^connection \\d+: gone$"));
    static const QRegularExpression summed(QStringLiteral("(\\d+) (opened|gone)(,|$)"));
    Ledger ledger;
    for (const QByteArray& bytes : log.split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        if (opened.match(line).hasMatch()) ++ledger.opened;
        else if (gone.match(line).hasMatch()) ++ledger.gone;
        else if (line.startsWith(QStringLiteral("… and ")))
            for (auto m = summed.globalMatch(line.mid(line.indexOf(QStringLiteral(": ")))); m.hasNext();) {
                const auto part = m.next();
                (part.captured(2) == QStringLiteral("opened") ? ledger.opened : ledger.gone) += part.captured(1).toLongLong();
            }
    }
    return ledger;
}

// The kinds of the frames that came to a connection since it was last
// looked at, read without waiting.
QList<int> kindsWaiting(int fd, Wire::FrameReader& reader) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) reader.append(QByteArray(buffer, int(n)));
    QList<int> kinds;
    while (auto frame = reader.next()) kinds << frame->kind;
    return kinds;
}

} // namespace

TEST(GamesServerChurn, ConnectionsThatCloseWhileUnreadFreeTheirPlacesAndANewcomerGetsInAtOnce) {
    // Twenty strangers (fifty with BRIMHOLT_SERVER_LOAD) from a thousand
    // addresses each leave after a few relays and come back at once, for
    // 3 s (30 s), past the log-ins their addresses may have, on a server
    // with room for them as its loop sees them. Then, as they stop, two
    // kinds of connection the server does not read close too: a stranger
    // held back past its budget by a reader that keeps the floor, and two
    // whose log-ins wait for their address's turn (one log-in every 10 s,
    // the deadline far off), with more sent behind them. Within 3 s the
    // server holds only the two readers still there, as its log counts
    // them, and a newcomer from a fresh address logs in at once and is told
    // of those two alone.
    const int churners = fullScale() ? 50 : 20;
    const int churnMs = fullScale() ? 30'000 : 3000;
    // Room for each stranger four times, and the test's own few: a server
    // whose loop lags behind the churn holds a stranger's connection given
    // up, and often the one before it, not yet seen closed (the system tells
    // of the close only once the bytes before it are read), beside the next
    // waiting for its log-in to be read: up to 61 connections at once from
    // twenty strangers and the test's own on two busy cores. A server full
    // of users logged in refuses a newcomer at once, as it should; it is not
    // what this test is about.
    const int places = 4 * churners + 10;
    constexpr int perAddress = 4;
    // The shell looks at the sockets it does not read every 250 ms: a
    // connection that closed is let go at the next look, well within this
    // on a busy machine, and long before a waiting log-in's turn (10 s).
    constexpr qint64 boundMs = 3000;
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    LoopbackServer server({QStringLiteral("--max-connections"), QString::number(places), QStringLiteral("--max-anonymous"),
                           QString::number(places), QStringLiteral("--max-connections-per-address"), QString::number(perAddress),
                           QStringLiteral("--log-ins-per-minute"), QStringLiteral("6"), QStringLiteral("--log-in-deadline"),
                           QStringLiteral("60000"), QStringLiteral("--log-summary"), QStringLiteral("100")},
                          0, logFile);
    ASSERT_TRUE(server.running());
    PacedUser reader(server.port, "Reader", PacedUser::asFastAsItCan, 0, "127.0.0.2");
    PacedUser::Reading atTheFloor;
    atTheFloor.from = "127.0.0.3";
    atTheFloor.receiveBuffer = 64 * 1024;
    PacedUser slow(server.port, "Slow reader", 48 * 1024, atTheFloor);
    ASSERT_FALSE(reader.serverID().isEmpty() || slow.serverID().isEmpty());

    auto churn = std::make_unique<LargeRelays>(server.port, QList<QByteArray>(churners, reader.serverID()), 1024,
                                               FloodOptions{true, nullptr, 5, 1000});
    waitFor([] { return false; }, churnMs);
    const int cameBack = churn->cameBack();

    // It reads nothing: it goes with what it was sent unread, and its
    // system resets the connection. (A close that waits behind bytes the
    // server has not taken reaches it only once the server takes them.)
    auto held = std::make_unique<PacedUser>(server.port, "Held", PacedUser::neverReads, 0, "127.0.0.4");
    ASSERT_FALSE(held->serverID().isEmpty());
    held->relay(slow.serverID(), 1000, BlockingUser::bodyFilling(ServerSettings().maxRelay));
    // Something it leaves unread, past what its log-in took in.
    reader.relay(held->serverID(), 1, 100);
    // An address that has had its burst of log-ins: the next waits its
    // turn. The first of them stays until the waiting come, or the address,
    // left without a connection among the churn's many, would be forgotten,
    // and its log-ins with it.
    const char* throttled = "127.0.0.5";
    std::unique_ptr<BareClient> early;
    for (int i = 0; i < perAddress; ++i) {
        auto client = std::make_unique<BareClient>(server.port, QString::fromLatin1(throttled));
        ASSERT_FALSE(client->logIn("Early " + QByteArray::number(i)).isEmpty()) << i;
        if (i == 0) early = std::move(client);
    }
    // Greeted, and then nothing: the log-ins wait. (One refused at once, as
    // the address's places given up are not yet seen free, tries again.)
    std::vector<int> waiting(2, -1);
    std::vector<Wire::FrameReader> waitingReaders(2);
    std::vector<QList<int>> kinds(2);
    for (int i = 0; i < 2; ++i) {
        for (int attempt = 0; attempt < 10 && !kinds[i].contains(SM::hello); ++attempt) {
            if (waiting[i] >= 0) ::close(waiting[i]);
            waiting[i] = BlockingUser::connectTo(server.port, 0, throttled);
            ASSERT_GE(waiting[i], 0) << i;
            const QByteArray logIn = encodeFrame(SM::logIn, encodeLogIn({applicationID, "Waiting " + QByteArray::number(i)}));
            BlockingUser::sendAll(waiting[i], logIn);
            waitingReaders[i] = Wire::FrameReader();
            kinds[i].clear();
            waitFor([&] { return (kinds[i] += kindsWaiting(waiting[i], waitingReaders[i])).contains(SM::hello); }, 1000);
        }
        ASSERT_TRUE(kinds[i].contains(SM::hello)) << "waiting " << i << " never greeted";
    }
    early.reset();
    const auto readWaiting = [&] {
        for (int i = 0; i < 2; ++i) kinds[i] += kindsWaiting(waiting[i], waitingReaders[i]);
    };
    waitFor([] { return false; }, 300);
    readWaiting();
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(kinds[i].contains(SM::logInConfirmed)) << "the log-in of waiting " << i << " was taken";
    // Then more than the server takes in of a connection it does not read
    // (a chunk), and little more, so the close behind it gets through. They
    // have read what came, so they close rather than reset.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(BlockingUser::sendAll(waiting[i], encodeFrame(SM::ping, QByteArray()).repeated(80 * 1024 / 6))) << i;
    waitFor([] { return false; }, 300);
    readWaiting();
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(kinds[i].contains(SM::pingReply)) << "waiting " << i << " was read";

    churn.reset();
    held.reset();
    for (int fd : waiting) ::close(fd);
    QElapsedTimer sinceStop;
    sinceStop.start();
    Ledger ledger;
    const bool settled = waitFor([&] {
        ledger = ledgerOf(logFile);
        return ledger.opened - ledger.gone == 2;
    }, int(boundMs));
    const qint64 settledMs = sinceStop.elapsed();
    std::cout << churners << " strangers came back " << cameBack << " times; " << ledger.opened << " connections opened, "
              << ledger.gone << " gone, " << settledMs << " ms after the last closed\n";
    EXPECT_TRUE(settled) << ledger.opened - ledger.gone << " connections held rather than the 2 there";
    EXPECT_GT(cameBack, 0);

    QElapsedTimer clock;
    clock.start();
    BareClient newcomer(server.port, QStringLiteral("127.0.0.250"));
    const QByteArray n = newcomer.logIn("Newcomer");
    const qint64 logInMs = clock.elapsed();
    ASSERT_FALSE(n.isEmpty());
    std::cout << "a newcomer logged in within " << logInMs << " ms\n";
    // Quick as a log-in on a busy machine, far from a throttled one's turn.
    EXPECT_LT(logInMs, 1000);
    QList<QByteArray> names;
    for (const ListedUser& u : newcomer.userListOf(3)) names << u.userName;
    EXPECT_EQ(names, QList<QByteArray>({"Reader", "Slow reader", "Newcomer"}));
    EXPECT_FALSE(reader.closed());
    EXPECT_FALSE(slow.closed());
}
