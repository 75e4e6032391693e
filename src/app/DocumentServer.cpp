#include "app/DocumentServer.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

DocumentServer::DocumentServer(const QString& name, std::function<void(const QString& file)> opened, QObject* parent)
    : QObject(parent), server(new QLocalServer(this)), opened(std::move(opened)) {
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // Nobody answered handOver, so what is left is a dead program's socket.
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
                // The path names a file for the program to read, nothing more.
                if (!file.isEmpty() && this->opened) this->opened(file);
            });
        }
    });
}

bool DocumentServer::listening() const { return server->isListening(); }

bool DocumentServer::handOver(const QString& name, const QString& file) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(QFileInfo(file).absoluteFilePath().toUtf8() + '\n');
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
