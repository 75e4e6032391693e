// The connection's own reading, against a bare server in this process.
#include "net/LoopbackServer.h"
#include "net/ServerCommunicationSocket.h"
#include "wire/ServerMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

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

TEST(ServerCommunicationSocket, AWaitDoesNotCountALongFrameComingAheadOfItsAnswerButGivesUpOnOneThatStopped) {
    // The server is sending the copy a long frame when it pings: the frame
    // comes a piece at a time for longer than the wait, then the answer.
    // None of the time the frame was coming counts. A frame that stops
    // coming halfway counts as silence, and the copy gives up.
    struct Case {
        const char* what;
        bool frameEnds;
    };
    const Case cases[] = {{"the frame comes whole, then the answer", true}, {"the frame stops halfway", false}};
    ServerCommunicationSocket::responseWaitMs = 500;
    const QByteArray frame = Wire::encodeFrame(SM::userList, QByteArray(64 * 1024, 'x'));
    constexpr int piece = 2 * 1024;
    for (const Case& c : cases) {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost)) << c.what;
        ServerCommunicationSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState && server.hasPendingConnections(); })) << c.what;
        QTcpSocket* far = server.nextPendingConnection();
        // 1.3 s of pieces, well past the wait.
        int sent = 0;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            if (sent >= (c.frameEnds ? frame.size() : frame.size() / 2)) {
                if (c.frameEnds) far->write(Wire::encodeFrame(SM::pingReply, QByteArray()));
                trickle.stop();
                return;
            }
            far->write(frame.mid(sent, piece));
            far->flush();
            sent += piece;
        });
        trickle.start(40);
        QElapsedTimer clock;
        clock.start();
        const bool answered = socket.getPingResponse();
        EXPECT_EQ(answered, c.frameEnds) << c.what << " after " << clock.elapsed() << " ms";
        // One that stopped is given up within the wait of its silence.
        if (!c.frameEnds) {
            EXPECT_LT(clock.elapsed(), 5000) << c.what;
        }
    }
    ServerCommunicationSocket::responseWaitMs = ServerCommunicationSocket::responseWaitDefaultMs;
}
