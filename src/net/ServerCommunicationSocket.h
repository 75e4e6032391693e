#pragma once
// The one connection to the games server. It frames every message, sends
// game messages to other users in relay envelopes and waits for their
// acknowledgements, answers the ones it receives, and hands server messages
// to its owner.
//
// Everything read goes through the wire's checking codecs: a bad frame from
// the server closes the connection (connectionBroken); a malformed relay
// envelope from another user is dropped whole.
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QVector>
#include <memory>
#include <optional>

class GamerProfile;

class ServerCommunicationSocket : public QTcpSocket {
    Q_OBJECT
public:
    using Profile = std::shared_ptr<GamerProfile>;

    explicit ServerCommunicationSocket(QObject* parent = nullptr);

    // Sends one game message to one user; for a kind that is acknowledged,
    // waits for the recipient's acknowledgement of this very message. True
    // when it came; false for a kind without one.
    bool sendGamerMsg(const Profile& recipient, int kind, const QByteArray& body);
    // Sends one game message to each user, in the order given, and only then,
    // for a kind that is acknowledged, waits for every recipient's
    // acknowledgement of it: an answer one recipient sends at once cannot
    // reach another ahead of the message it answers. The recipients whose
    // acknowledgement came; none for a kind without one.
    QVector<Profile> sendGamerMsgToEach(const QVector<Profile>& recipients, int kind, const QByteArray& body);
    // One server message, no wait.
    void sendServerMsg(int kind, const QByteArray& body);
    // Pings the server and waits for the answer; without one the connection
    // is closed and false comes back.
    bool getPingResponse();

    // The wait for an acknowledgement or a ping answer: 15 seconds. A copy
    // whose event loop is held (its map window opening on a busy machine was
    // measured holding it over 4 seconds, once over 5) answers late but
    // answers; a copy whose program has ended is let go as soon as the
    // server's list of users drops it, so only one that hangs with its
    // connection open is waited for this long. Only time this copy was free
    // to listen counts: its own hold meanwhile does not eat the recipient's.
    static constexpr int responseWaitDefaultMs = Wire::answerWaitMs;
    static inline int responseWaitMs = responseWaitDefaultMs;
    // How often the wait counts the time it has listened: 100 ms. A longer
    // gap between two counts is a hold of this copy's own and counts as two.
    static constexpr int listenTickMs = 100;
    // A frame coming in, more of it at each count, ahead of the answer is
    // the line busy with what was sent before the answer, which is not the
    // recipient's time: the wait does not count it, up to this long, what
    // the longest relay takes on the slowest line the games server keeps
    // (1 MiB at 32 KiB a second), and some.
    static constexpr qint64 frameComingMostMs = 40'000;
    // How long the wait first reads on without sleeping: 1 ms.
    static inline qint64 eagerWaitNs = 1'000'000;
    // The most taken from the system in one turn of the event loop: however
    // fast a peer writes, this copy reads in steps between which its windows,
    // timers and waits get their turn, holds no more than this unread, and
    // keeps taking what comes, so the server never finds it not reading.
    static constexpr qint64 readChunk = 256 * 1024;

    // Set when the awaited acknowledgement or ping answer came.
    bool msgAcknowledged = false;

Q_SIGNALS:
    // A server message for the owner (every kind but relay and ping reply).
    void serverMessage(int kind, const QByteArray& body);
    // The server sent a frame no server sends; the connection is closed.
    void connectionBroken(const QString& why);
    // The awaited acknowledgement or ping answer came.
    void acknowledged();

protected:
    void Event_DataAvailable();
    // Reads and handles every whole frame that has come in, including what
    // the system still holds for the connection.
    void readWhatHasCome();
    void prehandleGamerMsg(const QByteArray& envelope);
    void messageReceived(int kind, const QByteArray& body);
    // Waits for the awaited answers; also stops when every recipient still
    // owing one has left, or, for a game message, when its game has.
    bool pollForResponse(int kind);
    // Writes one frame; without flush it waits in the socket's buffer for
    // the frames written after it, to leave with them.
    void send(int kind, const QByteArray& body, bool flushNow = true);

private:
    struct Awaited {
        QVector<Profile> owing;           // the recipients yet to answer; none for a ping
        std::optional<Wire::AckBody> ack; // none: a ping
    };
    bool worthWaiting(int kind) const;

    Wire::FrameReader reader;
    int64_t bytesTaken = 0; // from the system, in all
    std::optional<Awaited> awaited;
};
