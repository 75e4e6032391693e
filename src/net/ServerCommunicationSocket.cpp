#include "net/ServerCommunicationSocket.h"

#include "core/BrimholtError.h"
#include "core/GameMessages.h"
#include "game/DropLog.h"
#include "game/EventMgmtTimer.h"
#include "game/GameInstance.h"
#include "game/GamerProfile.h"
#include "game/NetworkingGlobals.h"
#include "wire/PlainText.h"
#include "wire/ServerMessages.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <utility>

ServerCommunicationSocket::ServerCommunicationSocket(QObject* parent) : QTcpSocket(parent) {
    // The data handler runs just after Qt's announcement of new data, not
    // inside it: Qt announces nothing more until its announcement returns,
    // and a message applied in the handler may open a modal window that
    // waits for another player's answer (the lost fighter's alert) or run an
    // animation. Whatever window is in front and whatever handler is under
    // way, what comes in is read, acknowledged and answered at once.
    connect(this, &QTcpSocket::readyRead, this, &ServerCommunicationSocket::Event_DataAvailable, Qt::QueuedConnection);
    setReadBufferSize(readChunk);
    connect(this, &QTcpSocket::connected, this, [this] {
        // A new connection starts with nothing half-read. Small messages go
        // out at once: the option holds only on a socket that exists, so it
        // is set on each new connection.
        reader = Wire::FrameReader();
        setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
}

void ServerCommunicationSocket::send(int kind, const QByteArray& body, bool flushNow) {
    if (state() != QAbstractSocket::ConnectedState) return;
    // The body is written as it is, after its head: a large one is not
    // copied again.
    write(Wire::frameHead(kind, body.size()));
    write(body);
    if (flushNow) flush();
}

void ServerCommunicationSocket::sendServerMsg(int kind, const QByteArray& body) { send(kind, body); }

void ServerCommunicationSocket::readWhatHasCome() {
    // One pass of the loop lets the socket take what the system holds for
    // it; whole frames are then handled at once.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (bytesAvailable() > 0) Event_DataAvailable();
}

void ServerCommunicationSocket::Event_DataAvailable() {
    try {
        while (state() == QAbstractSocket::ConnectedState) {
            // What came in while the frame before was handled is taken too.
            const QByteArray bytes = readAll();
            bytesTaken += bytes.size();
            reader.append(bytes);
            std::optional<Wire::Frame> frame = reader.next();
            if (!frame) return;
            messageReceived(frame->kind, frame->body);
        }
    } catch (const ReadError& e) {
        const QString why = QString::fromUtf8(e.what());
        qWarning().noquote() << "games server:" << PlainText::forLog(e.what());
        abort();
        Q_EMIT connectionBroken(why);
    }
}

void ServerCommunicationSocket::messageReceived(int kind, const QByteArray& body) {
    switch (kind) {
    case SM::relay:
        prehandleGamerMsg(body);
        return;
    case SM::pingReply:
        // Ends a ping's wait, never an acknowledgement's.
        if (awaited && !awaited->ack) {
            msgAcknowledged = true;
            Q_EMIT acknowledged();
        }
        return;
    default:
        Q_EMIT serverMessage(kind, body);
    }
}

void ServerCommunicationSocket::prehandleGamerMsg(const QByteArray& bytes) {
    Wire::RelayEnvelope envelope;
    try {
        envelope = Wire::decodeRelayEnvelope(bytes);
    } catch (const ReadError& e) {
        if (DropLog::allowsUnnamed())
            qWarning().noquote() << "a relayed message was refused:" << PlainText::forLog(e.what());
        return;
    }
    const auto sender = NetworkingGlobals::getProfile(QString::fromLatin1(envelope.sender));
    if (!sender) return;
    const int kind = envelope.kind;
    if (kind == GM::ack) {
        Wire::AckBody ack;
        try {
            ack = Wire::decodeAckBody(envelope.body);
        } catch (const ReadError& e) {
            if (DropLog::allows(sender))
                qWarning().noquote() << "an acknowledgement was refused:" << PlainText::forLog(e.what());
            return;
        }
        // Only an awaited recipient's answer to the awaited message counts.
        if (awaited && awaited->ack && *awaited->ack == ack && awaited->owing.removeOne(sender) &&
            awaited->owing.isEmpty()) {
            msgAcknowledged = true;
            Q_EMIT acknowledged();
        }
        return;
    }
    // Only a message that fits the game here, or may yet, that its sender
    // may still have waiting here, and, from a user who plays no part in the
    // game here, within the strangers' share, is acknowledged.
    EventMgmtTimer* queue = NetworkingGlobals::eventManager;
    if (!queue || !queue->takesIn(sender, kind, envelope.iteration, envelope.body.size())) return;
    if (NetworkingGlobals::requiresAcknowledgement(kind))
        sendGamerMsg(sender, GM::ack, Wire::encodeAckBody({kind, envelope.iteration}));
    queue->queueGamerMsg(sender, kind, envelope.body, envelope.iteration);
}

bool ServerCommunicationSocket::sendGamerMsg(const Profile& recipient, int kind, const QByteArray& body) {
    return !sendGamerMsgToEach({recipient}, kind, body).isEmpty();
}

QVector<ServerCommunicationSocket::Profile> ServerCommunicationSocket::sendGamerMsgToEach(const QVector<Profile>& recipients,
                                                                                       int kind, const QByteArray& body) {
    const auto& user = NetworkingGlobals::user;
    if (!user) return {};
    Wire::RelayEnvelope envelope;
    envelope.sender = user->serverID.toLatin1();
    envelope.kind = kind;
    if (NetworkingGlobals::isGameActionMsg(kind)) {
        // A game action outside a game is not sent: there is no iteration to carry.
        if (!BrimholtGlobals::game) return {};
        envelope.iteration = Wire::wireIteration(BrimholtGlobals::game->iteration);
    }
    envelope.body = body;
    QVector<Profile> sentTo;
    for (const Profile& recipient : recipients) {
        if (!recipient) continue;
        envelope.recipient = recipient->serverID.toLatin1();
        send(SM::relay, Wire::encodeRelayEnvelope(envelope), false);
        sentTo.append(recipient);
    }
    // All in one go: the server has every copy before anyone can answer one.
    flush();
    if (!NetworkingGlobals::requiresAcknowledgement(kind) || sentTo.isEmpty()) return {};
    // A wait begun inside this one (a message applied meanwhile that sends)
    // gives this one back its place when it ends.
    std::optional<Awaited> outer = std::exchange(awaited, Awaited{sentTo, Wire::AckBody{kind, envelope.iteration}});
    pollForResponse(kind);
    const QVector<Profile> owing = awaited ? awaited->owing : sentTo;
    awaited = std::move(outer);
    QVector<Profile> answered;
    for (const Profile& recipient : sentTo)
        if (!owing.contains(recipient)) answered.append(recipient);
    return answered;
}

bool ServerCommunicationSocket::worthWaiting(int kind) const {
    if (state() != QAbstractSocket::ConnectedState || !awaited) return false;
    if (!awaited->ack) return !msgAcknowledged; // a ping
    // A recipient who has left, or left the game, will not answer.
    return std::any_of(awaited->owing.begin(), awaited->owing.end(),
                       [kind](const Profile& recipient) { return NetworkingGlobals::canStillAnswer(recipient, kind); });
}

bool ServerCommunicationSocket::pollForResponse(int kind) {
    msgAcknowledged = false;
    // The window keeps painting, but no click or key acts, and no game
    // message runs until this action is done: they wait in the event queue.
    EventMgmtTimer* queue = NetworkingGlobals::eventManager;
    if (queue) queue->beginLocalAction();
    // The first moment of the wait reads on without sleeping: an answer
    // from this machine or a near network comes within it, and is taken at
    // once instead of after the system has woken this program twice (once
    // for the relayed message, once for the answer).
    if (worthWaiting(kind)) {
        QElapsedTimer eager;
        eager.start();
        do {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // What came is read now, not a pass of the loop later.
            if (bytesAvailable() > 0) Event_DataAvailable();
        } while (worthWaiting(kind) && eager.nsecsElapsed() < eagerWaitNs);
    }
    // Only a wait that goes on shows the wait cursor and sleeps until the
    // answer or the deadline. Whatever else ends it (a recipient gone, the
    // game interrupted) came in a message read just before: it is judged
    // each time the loop is about to sleep.
    if (worthWaiting(kind)) {
        const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (cursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QEventLoop loop;
        const auto judge = [&] {
            if (!worthWaiting(kind)) loop.quit();
        };
        // The deadline counts only the time this copy was free to listen: a
        // hold of its own (a long paint meanwhile) does not eat the time the
        // recipient has to answer, nor does a long frame still coming in
        // ahead of the answer (frameComingMostMs). Once it has passed, whatever came in
        // already is read and counted before the recipient is given up.
        QTimer listening;
        QElapsedTimer sinceTick;
        qint64 listenedMs = 0, comingMs = 0;
        int64_t takenAtTick = bytesTaken;
        connect(&listening, &QTimer::timeout, &loop, [&] {
            const qint64 ms = std::min(sinceTick.restart(), qint64(2 * listenTickMs));
            const bool frameComing = reader.pending() > 0 && bytesTaken > std::exchange(takenAtTick, bytesTaken);
            if (frameComing && comingMs < frameComingMostMs) comingMs += ms;
            else listenedMs += ms;
            if (listenedMs < responseWaitMs) return;
            readWhatHasCome();
            loop.quit();
        });
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, judge);
        connect(this, &ServerCommunicationSocket::acknowledged, &loop, judge);
        connect(this, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        sinceTick.start();
        listening.start(std::min(listenTickMs, responseWaitMs));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (cursor) QGuiApplication::restoreOverrideCursor();
    }
    if (queue) queue->endLocalAction();
    if (awaited && awaited->ack) msgAcknowledged = awaited->owing.isEmpty();
    return msgAcknowledged;
}

bool ServerCommunicationSocket::getPingResponse() {
    send(SM::ping, QByteArray());
    std::optional<Awaited> outer = std::exchange(awaited, Awaited{{}, std::nullopt});
    const bool answered = pollForResponse(0);
    awaited = std::move(outer);
    if (answered) return true;
    abort();
    return false;
}
