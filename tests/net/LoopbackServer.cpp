/*
 * Runs the games server as a child process on loopback and drives bare TCP clients against it for
 * tests. The server binds port 0, and the port it reports on its first output line is kept; its
 * memory figures are read from /proc. A BareClient reads on its socket's readyRead signal, splits
 * the bytes into frames, can answer acknowledged relays, follows the user list, and queues every
 * frame for take to pull by kind. All waiting spins the test thread's event loop, which is the
 * only place clients receive data.
 */
#include "net/LoopbackServer.h"

#include "core/BrimholtError.h"
#include "game/NetworkingGlobals.h"
#include "wire/RelayEnvelope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

// The condition is checked before the clock, so a condition already true returns true even with ms
// 0; each round processes events for up to 20 ms, then sleeps 200 µs.
bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(200);
    }
    return true;
}

bool waitWhileMoving(const std::function<bool()>& condition, const std::function<qint64()>& progress, int stillMs) {
    QElapsedTimer still;
    still.start();
    qint64 before = progress();
    while (!condition()) {
        // Any change in progress restarts the still clock: with stillMs 10000, bytes arriving
        // every 9 s keep the wait going however long the whole takes.
        if (const qint64 now = progress(); now != before) {
            before = now;
            still.restart();
        } else if (still.elapsed() > stillMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(200);
    }
    return true;
}

LoopbackServer::LoopbackServer(const QStringList& extraArguments, qint64 addressSpaceKiB, const QString& logFile) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/brimholt-server");
    // The server's log is not read while it runs; left in a pipe it would
    // fill it and stall the server.
    process.setStandardErrorFile(logFile.isEmpty() ? QProcess::nullDevice() : logFile);
    // Port 0 lets the system choose a free port, which the server then reports.
    const QStringList arguments = QStringList{QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                                              QStringLiteral("--port"), QStringLiteral("0")} +
                                  extraArguments;
    // In the shell command, $0 is the program and "$@" the arguments; ulimit -v takes KiB.
    if (addressSpaceKiB > 0)
        // The shell sets the limit and becomes the server: the process is the server's own.
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(addressSpaceKiB), program} +
                          arguments);
    else
        process.start(program, arguments);
    // On a failed start the port stays 0, so running() is false.
    if (!process.waitForStarted(5000)) return;
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // Reads for up to 5 s until a newline arrives; a line ending "port 40123" gives 40123, and
    // text that does not parse as a number leaves the port 0.
    while (!line.contains('\n') && clock.elapsed() < 5000) {
        process.waitForReadyRead(100);
        line += process.readAllStandardOutput();
    }
    const qsizetype at = line.lastIndexOf("port ");
    if (at >= 0) port = uint16_t(line.mid(at + 5).trimmed().toUInt());
}

LoopbackServer::~LoopbackServer() { kill(); }

std::optional<qint64> processStatusKiB(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) {
            bool ok = false;
            // simplified() collapses the tab and spaces, so "VmRSS:\t  1234 kB" splits into
            // "VmRSS:", "1234", "kB".
            const qint64 kiB = line.simplified().split(' ').value(1).toLongLong(&ok);
            if (ok) return kiB;
        }
    return std::nullopt;
}

qint64 LoopbackServer::statusKiB(const char* field) const {
    const std::optional<qint64> kiB = processStatusKiB(process.processId(), field);
    // ADD_FAILURE fails the test without stopping it; the caller gets 0.
    if (!kiB) ADD_FAILURE() << "the server's " << field << " could not be read from /proc";
    return kiB.value_or(0);
}

void LoopbackServer::kill() {
    // Waits up to 5 s for the killed process to finish, so it is reaped before the QProcess goes
    // away.
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
}

BareClient::BareClient(uint16_t port, const QString& from) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
    // Binding before connecting fixes the address the server sees the connection come from.
    if (!from.isEmpty()) socket.bind(QHostAddress(from));
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    socket.waitForConnected(5000);
}

void BareClient::read() {
    const QByteArray bytes = socket.readAll();
    bytesRead += bytes.size();
    reader.append(bytes);
    while (auto frame = reader.next()) {
        if (autoAck && frame->kind == SM::relay) {
            const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(frame->body);
            if (NetworkingGlobals::requiresAcknowledgement(e.kind)) {
                // The acknowledgement goes back to the relay's sender from this client's serverID;
                // only game actions carry an iteration, 0 when the relay had none.
                const int kind = ackKind ? ackKind : e.kind;
                const std::optional<uint16_t> iteration =
                    NetworkingGlobals::isGameActionMsg(kind) ? std::optional<uint16_t>(e.iteration.value_or(0)) : std::nullopt;
                const Wire::RelayEnvelope ack{e.sender, serverID, 47, std::nullopt, Wire::encodeAckBody({kind, iteration})};
                sendFrame(SM::relay, Wire::encodeRelayEnvelope(ack));
            }
        }
        if (follow(listed, *frame)) {
            listBytes += Wire::lengthBytes + Wire::kindBytes + frame->body.size();
            // A whole list resets the lines; changes only add, replace or remove them.
            if (frame->kind == SM::userList) lines.clear();
            for (const QByteArray& line : frame->body.split('\n')) {
                // A user's line names it second; a leaving is its id alone.
                const qsizetype comma = line.indexOf(',');
                if (comma < 0) lines.remove(line);
                else lines.insert(line.mid(comma + 1, line.indexOf(',', comma + 1) - comma - 1), line);
            }
        }
        frames.append(*frame);
    }
}

bool BareClient::follow(QList<Wire::ListedUser>& users, const Wire::Frame& frame) {
    if (frame.kind == SM::userList) users = Wire::decodeUserList(frame.body);
    else if (frame.kind == SM::userChanges) Wire::applyUserChanges(users, Wire::decodeUserChanges(frame.body));
    else return false;
    return true;
}

bool BareClient::closedByServer() {
    return waitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
}

void BareClient::sendFrame(int kind, const QByteArray& body) { sendRaw(Wire::encodeFrame(kind, body)); }

void BareClient::sendRaw(const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
}

// Scans oldest first and removes only the first frame of the kind; the others stay queued.
std::optional<Wire::Frame> BareClient::take(int kind, int ms) {
    std::optional<Wire::Frame> found;
    waitFor(
        [&] {
            for (qsizetype i = 0; i < frames.size(); ++i)
                if (frames[i].kind == kind) {
                    found = frames.takeAt(i);
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

QByteArray BareClient::logIn(const QByteArray& name, int appID) {
    // The greeting is waited for and dropped so it does not stay in frames.
    take(SM::hello);
    sendFrame(SM::logIn, Wire::encodeLogIn({appID, name}));
    const auto confirmed = take(SM::logInConfirmed);
    // With no confirmation, serverID keeps its earlier value and an empty id is returned.
    if (!confirmed) return QByteArray();
    serverID = Wire::decodeLogInConfirmed(confirmed->body).serverID;
    return serverID;
}

QList<Wire::ListedUser> BareClient::userListOf(int count, int ms) {
    // The list is returned as it stands even when the count is never reached.
    waitFor([&] { return listed.size() == count; }, ms);
    return listed;
}
