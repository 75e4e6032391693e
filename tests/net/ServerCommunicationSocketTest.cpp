// The connection's own reading, against a bare server in this process.
#include "net/LoopbackServer.h"
#include "net/ServerCommunicationSocket.h"
#include "wire/ServerMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>

TEST(ServerCommunicationSocket, AFrameThatComesWhileTheHandlerOfTheOneBeforeRunsANestedLoopIsRead) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ServerCommunicationSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState && server.hasPendingConnections(); }));
    QTcpSocket* far = server.nextPendingConnection();
    const auto sendFrame = [far](int kind) {
        far->write(Wire::frameHead(kind, 0));
        far->flush();
    };
    QList<int> heard;
    QObject::connect(&socket, &ServerCommunicationSocket::serverMessage, [&](int kind, const QByteArray&) {
        heard << kind;
        if (heard.size() > 1) return;
        // The first message opens a modal window, say, which the next one
        // closes: its loop ends the moment that one is in, and the handler
        // returns with it still unread.
        sendFrame(SM::userList);
        while (socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    sendFrame(SM::hello);
    // Nothing more comes: the second is read all the same.
    EXPECT_TRUE(waitFor([&] { return heard.size() == 2; }, 3000));
    EXPECT_EQ(heard, QList<int>({SM::hello, SM::userList}));
}
