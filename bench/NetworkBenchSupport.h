#pragma once
// What the network benchmarks share: the games server as a process on a free
// loopback port, and a bare client that speaks the wire protocol on the
// benchmark's event loop.
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    explicit Server(const QStringList& extra = {}) {
        // The server's log of every connection is not read; left in a pipe it
        // would fill it and stall the server.
        process.setStandardErrorFile(qEnvironmentVariableIsSet("BRIMHOLT_BENCH_SERVER_LOG")
                                         ? qEnvironmentVariable("BRIMHOLT_BENCH_SERVER_LOG")
                                         : QProcess::nullDevice());
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/brimholt-server"),
                      QStringList{QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                  QStringLiteral("0")} + extra);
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

class Client {
public:
    explicit Client(uint16_t port) {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            reader.append(socket.readAll());
            while (auto f = reader.next()) {
                if (f->kind == SM::hello) helloSeen = true;
                onFrame(*f);
            }
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.waitForConnected(5000);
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
};

} // namespace NetBench
