#pragma once
// The games server as a real process on loopback, and bare clients that speak
// the wire protocol directly, for tests of the server and of the program's
// own connection. Everything runs on the test's event loop.
#include "wire/GamesServerFrame.h"
#include "wire/ServerMessages.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <memory>

// Spins the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms = 5000);
// Spins the event loop until the condition holds, for as long as progress
// (a count that grows while the work moves, such as bytes that came) keeps
// growing: however slowly a busy machine moves the work, it is waited for,
// and the wait ends once nothing has moved for stillMs.
bool waitWhileMoving(const std::function<bool()>& condition, const std::function<qint64()>& progress, int stillMs = 10000);

// A figure of a process's memory from /proc/PID/status ("VmRSS:" for what
// it uses now, "VmHWM:" for the most it has used, "VmSize:" for its address
// space), in KiB; none when it cannot be read, so that no check of memory
// passes with nothing measured.
std::optional<qint64> processStatusKiB(qint64 pid, const char* field);

class LoopbackServer {
public:
    // With addressSpaceKiB, the server runs under that limit on its address
    // space (ulimit -v), as a host short of memory would run it; with a log
    // file, its log goes there.
    explicit LoopbackServer(const QStringList& extraArguments = {}, qint64 addressSpaceKiB = 0, const QString& logFile = QString());
    // The server's address space now, from /proc, in KiB.
    qint64 addressSpaceKiB() const { return statusKiB("VmSize:"); }
    // A figure of the server's memory (processStatusKiB); a figure that
    // cannot be read fails the test that asks.
    qint64 statusKiB(const char* field) const;
    ~LoopbackServer();
    bool running() const { return port != 0; }
    void kill();
    uint16_t port = 0;
    QProcess process;
};

class BareClient {
public:
    // Connects from the given loopback address (127.0.0.1 unless told).
    explicit BareClient(uint16_t port, const QString& from = QString());
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    bool closedByServer();
    void sendFrame(int kind, const QByteArray& body);
    void sendRaw(const QByteArray& bytes);
    // Logs in and waits for the confirmation; the server id given.
    QByteArray logIn(const QByteArray& name, int appID = Wire::applicationID);
    // The next frame of the kind (others are kept), or none in time.
    std::optional<Wire::Frame> take(int kind, int ms = 5000);
    // The users as the lists and changes received so far give them, waiting
    // for them to name count users.
    QList<Wire::ListedUser> userListOf(int count, int ms = 5000);
    const QList<Wire::ListedUser>& listedUsers() const { return listed; }
    // The line of the user as it last came, in a list or in changes; empty
    // when none has come.
    QByteArray listedLine(const QByteArray& serverID) const { return lines.value(serverID); }
    // Follows the users through one frame as a copy does: a whole list
    // replaces them, changes change them. False for a frame of another kind.
    static bool follow(QList<Wire::ListedUser>& users, const Wire::Frame& frame);
    // Answers every acknowledged game message at once.
    bool autoAck = false;
    // Answers with an acknowledgement of this kind instead (0: the right one).
    int ackKind = 0;
    QList<Wire::Frame> frames;
    // Bytes read from the server so far, whole frames or not.
    qint64 bytesRead = 0;
    // Of them, the bytes of lists and changes of the users, with their heads.
    qint64 listBytes = 0;
    QByteArray serverID;
    QTcpSocket socket;

private:
    void read();
    Wire::FrameReader reader;
    QList<Wire::ListedUser> listed;
    QMap<QByteArray, QByteArray> lines;
};
