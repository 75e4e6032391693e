#pragma once
// What the network benchmarks share: the games server as a process on a free
// loopback port, and a bare client that speaks the wire protocol on the
// benchmark's event loop.
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <functional>
#include <optional>

namespace NetBench {

inline bool spin(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

class Server {
public:
    // The server with no limit a benchmark of the relay's own cost would
    // meet: frames as long as the wire takes, and any rate.
    static QStringList unlimited() {
        return {QStringLiteral("--max-relay"), QString::number(Wire::maxFrameLength), QStringLiteral("--max-relay-rate"),
                QString::number(qint64(1) << 40)};
    }
    explicit Server(const QStringList& extra = {}) {
        // The server's log of every connection is not read; left in a pipe it
        // would fill it and stall the server.
        process.setStandardErrorFile(qEnvironmentVariableIsSet("BRIMHOLT_BENCH_SERVER_LOG")
                                         ? qEnvironmentVariable("BRIMHOLT_BENCH_SERVER_LOG")
                                         : QProcess::nullDevice());
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/brimholt-server"),
                      QStringList{QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                  QStringLiteral("0"),
                                  // Every client of a benchmark comes from one address.
                                  QStringLiteral("--max-connections-per-address"), QStringLiteral("1000")} +
                          extra);
        process.waitForStarted(5000);
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(5000)) line += process.readAllStandardOutput();
        port = uint16_t(line.mid(line.lastIndexOf("port ") + 5).trimmed().toUInt());
    }
    ~Server() {
        process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    uint16_t port = 0;
};

// The resident and the peak memory of a process, in MB, from /proc.
struct Memory {
    double residentMB = 0, peakMB = 0;
};
inline Memory memoryOf(qint64 pid) {
    Memory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kB = [&] { return line.simplified().split(' ').value(1).toDouble() / 1024.0; };
        if (line.startsWith("VmRSS:")) m.residentMB = kB();
        if (line.startsWith("VmHWM:")) m.peakMB = kB();
    }
    return m;
}

// The seconds a process's main thread has run on a processor, from /proc:
// unlike the time on the clock, it does not grow while others run.
inline double cpuSecondsOf(qint64 pid) {
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly)) return 0;
    return schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
}

class Client {
public:
    // Connects at once, or with wait false starts connecting and returns;
    // from the loopback address given, if one is.
    explicit Client(uint16_t port, bool wait = true, const QHostAddress& from = QHostAddress()) {
        QObject::connect(&socket, &QTcpSocket::connected, [this] {
            // Only a socket that exists takes the option.
            socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            received += bytes.size();
            reader.append(bytes);
            while (auto f = reader.next()) {
                if (f->kind == SM::hello) helloSeen = true;
                onFrame(*f);
            }
        });
        if (!from.isNull()) socket.bind(from);
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (wait) socket.waitForConnected(5000);
    }
    // Reads nothing more from the network, and lets the system hold little
    // for it, so what is sent to it waits in the server.
    void stopReading() {
        QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket.setReadBufferSize(1);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
    void send(int kind, const QByteArray& body) {
        socket.write(Wire::encodeFrame(kind, body));
        socket.flush();
    }
    void logIn(const QByteArray& name) {
        std::optional<QByteArray> id;
        spin([&] { return helloSeen; });
        onFrame = [&](const Wire::Frame& f) {
            if (f.kind == SM::logInConfirmed) id = Wire::decodeLogInConfirmed(f.body).serverID;
        };
        send(SM::logIn, Wire::encodeLogIn({Wire::applicationID, name}));
        spin([&] { return id.has_value(); });
        serverID = id.value_or(QByteArray());
        onFrame = [](const Wire::Frame&) {};
    }
    std::function<void(const Wire::Frame&)> onFrame = [](const Wire::Frame&) {};
    QTcpSocket socket;
    Wire::FrameReader reader;
    QByteArray serverID;
    bool helloSeen = false;
    qint64 received = 0; // bytes read in all
};

} // namespace NetBench
