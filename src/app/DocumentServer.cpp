#include "app/DocumentServer.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace {

// A program that answers on the socket is alive; a socket nobody answers was
// left by one that ended.
bool someoneListens(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool alive = probe.waitForConnected(1000);
    probe.abort();
    return alive;
}

} // namespace

DocumentServer::DocumentServer(const QString& name, std::function<void(const QString& file)> opened,
                               std::function<void()> activated, QObject* parent)
    : QObject(parent), server(new QLocalServer(this)), opened(std::move(opened)), activated(std::move(activated)) {
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A running program keeps its socket: asked first, since a listen with
    // access options replaces whatever socket file is there. What nobody
    // answers was left by a program that ended.
    if (!someoneListens(name)) {
        QLocalServer::removeServer(name);
        server->listen(name);
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > maxPathBytes) socket->abort();
                    return;
                }
                const QString file = QString::fromUtf8(socket->readLine(maxPathBytes + 1)).trimmed();
                socket->disconnectFromServer();
                // The path names a file for the program to read, nothing more;
                // an empty line is a launch without a file.
                if (!file.isEmpty() && this->opened) this->opened(file);
                else if (file.isEmpty() && this->activated) this->activated();
            });
        }
    });
}

bool DocumentServer::listening() const { return server->isListening(); }

bool DocumentServer::handOver(const QString& name, const QString& file) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000)) return false;
    socket.write((file.isEmpty() ? QByteArray() : QFileInfo(file).absoluteFilePath().toUtf8()) + '\n');
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
