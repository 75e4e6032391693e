#pragma once
// Users of the games server on threads of their own, each with a blocking
// socket, so that the load they make or take does not wait on the event loop
// of the test or benchmark that measures beside them. Loopback only; their
// threads stop when the object goes.
//
// LargeRelays: senders that push relays through the server as fast as it
// takes them, each to a recipient of its own, and may come back under a new
// name whenever the server drops them.
// PacedUser: a user who reads what it is sent at a steady rate (or never),
// and may relay messages of its own, as fast as it can or at a rate.
// Answering: a player who answers every request it is sent at once, reads
// all it is sent and moves to its partner four times a second.
// PlayingCopy: a player's copy as the server sees it: it acknowledges what
// asks for it, answers join requests, moves to its partner every 100 to
// 250 ms, and notes what came and when.
#include "core/BrimholtGlobals.h"
#include "core/NiceMemoryBlock.h"
#include "game/GameInfoBlock.h"
#include "wire/GameMessages.h"
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace BlockingUser {

// A connection to the server on loopback, or -1. A receive buffer given
// (bytes) is set before connecting, so the system holds no more than that;
// a loopback address given is the one it connects from.
inline int connectTo(uint16_t port, int receiveBuffer = 0, const char* from = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (from) {
        sockaddr_in here{};
        here.sin_family = AF_INET;
        inet_pton(AF_INET, from, &here.sin_addr);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&here), sizeof here) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}
inline bool sendAll(int fd, const QByteArray& bytes) { return sendAll(fd, bytes.constData(), bytes.size()); }

// Logs in and reads up to the confirmation; the server id given, or empty.
inline QByteArray logIn(int fd, const QByteArray& name, Wire::FrameReader& reader) {
    if (!sendAll(fd, Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, name})))) return QByteArray();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return QByteArray();
        reader.append(QByteArray(buffer, int(n)));
        while (auto frame = reader.next())
            if (frame->kind == SM::logInConfirmed) return Wire::decodeLogInConfirmed(frame->body).serverID;
    }
}

// The frame of a relay's envelope with an empty body, for a body of the
// bytes given sent on its own behind it.
inline QByteArray relayHead(const QByteArray& to, const QByteArray& from, qint64 bodyBytes, int kind = GM::chat) {
    const QByteArray address = Wire::encodeRelayEnvelope({to, from, kind, std::nullopt, QByteArray()});
    return Wire::frameHead(SM::relay, address.size() + bodyBytes) + address;
}

// The body of a relay that fills a frame of the length given (N), for
// server ids of up to four digits.
inline qint64 bodyFilling(qint64 frameLength) {
    return frameLength - (relayHead("1000", "1000", 0).size() - Wire::lengthBytes);
}

// A move's body, of the bytes given, that carries its number first, so that
// its partner can tell which came, and in what order.
inline QByteArray numbered(int n, qint64 bytes) { return QByteArray::number(n).leftJustified(bytes, '.'); }
// The number a body begins with; -1 for none.
inline int numberOf(const QByteArray& body) {
    qsizetype digits = 0;
    while (digits < body.size() && digits < 9 && body[digits] >= '0' && body[digits] <= '9') ++digits;
    return digits == 0 ? -1 : body.left(digits).toInt();
}

// The n-th of many loopback addresses (from 0), in a block no other
// helper uses (127.2.0.1 on): the server throttles log-ins address by
// address, so a crowd that comes and goes needs an address for each.
inline std::string loopback(int n) { return "127.2." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250); }

} // namespace BlockingUser

struct FloodOptions {
    // Back under a new name, from the same address, whenever dropped.
    bool comeBack = false;
    const char* from = nullptr;
    // Leaves after this many sends and comes back under a new name (0:
    // stays), each time from the next of this many loopback addresses
    // (127.0.1.1 on; 0: from as given).
    int leaveAfter = 0;
    int addresses = 0;
    // The kind of every relay: a chat, or an acknowledgement no one asked for.
    int kind = GM::chat;
};

class LargeRelays {
public:
    using Options = FloodOptions;
    // One sender for each recipient (server ids), each relay's body
    // bodyBytes long.
    LargeRelays(uint16_t port, const QList<QByteArray>& recipients, qint64 bodyBytes, Options options = {})
        : port(port), options(options), fds(recipients.size()) {
        body = std::make_shared<const QByteArray>(bodyBytes, 'r');
        for (int i = 0; i < recipients.size(); ++i) {
            fds[i] = BlockingUser::connectTo(port, 0, nextAddress());
            if (fds[i] < 0) continue;
            threads.emplace_back([this, i, recipient = recipients[i]] {
                for (int round = 0; push(fds[i], "Sender " + QByteArray::number(i) + "." + QByteArray::number(round), recipient);
                     ++round) {
                    // Dropped: back at once under a new name.
                    const std::lock_guard<std::mutex> lock(fdsLock);
                    ::close(fds[i]);
                    fds[i] = stopping ? -1 : BlockingUser::connectTo(this->port, 0, nextAddress());
                    if (fds[i] < 0) return;
                    ++returns;
                }
            });
        }
    }
    ~LargeRelays() {
        stopping = true;
        {
            const std::lock_guard<std::mutex> lock(fdsLock);
            for (int fd : fds)
                if (fd >= 0) ::shutdown(fd, SHUT_RDWR); // a send blocked on a full server returns
        }
        for (std::thread& t : threads) t.join();
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    LargeRelays(const LargeRelays&) = delete;
    LargeRelays& operator=(const LargeRelays&) = delete;

    // Senders logged in, relays begun by all of them together, and the
    // times they came back after being dropped.
    int loggedIn() const { return senders; }
    int begun() const { return relays; }
    int cameBack() const { return returns; }

private:
    const char* nextAddress() {
        if (options.addresses <= 0) return options.from;
        const int n = connections++ % options.addresses;
        thread_local std::string address;
        address = "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
        return address.c_str();
    }
    // Whether it should come back: it was dropped, or left, and is to come back.
    bool push(int fd, const QByteArray& name, const QByteArray& recipient) {
        Wire::FrameReader reader;
        const QByteArray serverID = BlockingUser::logIn(fd, name, reader);
        if (serverID.isEmpty()) return options.comeBack && !stopping;
        ++senders;
        // Every sender sends the one body after an envelope's head of its own;
        // tiny relays go many to a send.
        const QByteArray head = BlockingUser::relayHead(recipient, serverID, body->size(), options.kind);
        const int batch = body->size() < 1024 ? int(64 * 1024 / (head.size() + body->size())) : 1;
        QByteArray relay = head + *body;
        if (batch > 1) relay = relay.repeated(batch);
        // What the server sends back (lists) is never read: a sender reads
        // nothing while it sends.
        for (int sends = 0; !stopping; ++sends) {
            if (options.leaveAfter > 0 && sends == options.leaveAfter) return true;
            relays += batch;
            if (batch > 1 ? !BlockingUser::sendAll(fd, relay) : !BlockingUser::sendAll(fd, head) || !BlockingUser::sendAll(fd, *body))
                return options.comeBack && !stopping;
        }
        return false;
    }

    uint16_t port;
    Options options;
    std::shared_ptr<const QByteArray> body;
    std::atomic<bool> stopping{false};
    std::atomic<int> senders{0};
    std::atomic<int> relays{0};
    std::atomic<int> returns{0};
    std::atomic<int> connections{0};
    std::mutex fdsLock;
    std::vector<int> fds;
    std::vector<std::thread> threads;
};

// A test user's blocking connection, served by threads of its own. Each
// kind of user calls stop() first thing in its destructor, while what its
// threads use is still there.
class ThreadedUser {
public:
    ThreadedUser() = default;
    ThreadedUser(const ThreadedUser&) = delete;
    ThreadedUser& operator=(const ThreadedUser&) = delete;

protected:
    ~ThreadedUser() = default;
    void stop() {
        stopping = true;
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        for (std::thread& t : threads) t.join();
        if (fd >= 0) ::close(fd);
    }

    // Reads what the server sends, at most step bytes at a time, counts them
    // (bytes) and hands each whole frame to the callback, then calls
    // afterRead before the next read; returns once the connection ends, with
    // ended set unless it was stopped.
    template <typename OnFrame, typename AfterRead>
    void readFrames(Wire::FrameReader& reader, qint64 step, OnFrame onFrame, AfterRead afterRead) {
        std::vector<char> buffer(static_cast<size_t>(step));
        while (!stopping) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ended = !stopping;
                return;
            }
            bytes += n;
            reader.append(QByteArray(buffer.data(), int(n)));
            while (auto frame = reader.next()) onFrame(*frame);
            afterRead();
        }
    }

    // Waits until the time given, or until it is stopped.
    void pauseUntil(std::chrono::steady_clock::time_point until) {
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - std::chrono::steady_clock::now(),
                                                                                       std::chrono::milliseconds(20)));
    }

    int fd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> ended{false};
    std::atomic<qint64> bytes{0};
    std::vector<std::thread> threads;
};

class PacedUser : public ThreadedUser {
public:
    static constexpr qint64 neverReads = 0;
    static constexpr qint64 asFastAsItCan = std::numeric_limits<qint64>::max();

    // Logs in as name and then reads at most bytesPerSecond; one that never
    // reads lets the system hold little for it, so what is sent to it waits
    // in the server. A receive buffer given (bytes) bounds what the system
    // holds for it, as a slow line's does; it reads at most step bytes at a
    // time, as a copy reads its connection. With the other players of a game
    // given, it names them to the server first (SM::gamePlayers).
    struct Reading {
        int receiveBuffer = 0;
        const char* from = nullptr;
        qint64 step = 64 * 1024;
        QList<QByteArray> gamePlayers;
        // Reads all it is sent as fast as it can for this long first: the
        // system grows its receive buffer meanwhile.
        int fastFirstMs = 0;
    };
    PacedUser(uint16_t port, const QByteArray& name, qint64 bytesPerSecond, int receiveBuffer = 0, const char* from = nullptr)
        : PacedUser(port, name, bytesPerSecond, Reading{receiveBuffer, from, 64 * 1024, {}}) {}
    PacedUser(uint16_t port, const QByteArray& name, qint64 bytesPerSecond, const Reading& how) {
        fd = BlockingUser::connectTo(port, bytesPerSecond == neverReads ? 4096 : how.receiveBuffer, how.from);
        if (fd < 0) return;
        Wire::FrameReader reader;
        id = BlockingUser::logIn(fd, name, reader);
        if (id.isEmpty()) return;
        if (!how.gamePlayers.isEmpty() && !BlockingUser::sendAll(fd, Wire::encodeFrame(SM::gamePlayers, Wire::encodeGamePlayers(how.gamePlayers)))) {
            id.clear();
            return;
        }
        if (bytesPerSecond == neverReads) return;
        threads.emplace_back([this, bytesPerSecond, step = how.step, fastFirstMs = how.fastFirstMs, reader = std::move(reader)]() mutable {
            read(bytesPerSecond, step, fastFirstMs, reader);
        });
    }
    ~PacedUser() { stop(); }

    // The server id given, or empty when the log-in failed.
    const QByteArray& serverID() const { return id; }
    // Sends count relays of bodyBytes each to the user, as fast as the server
    // takes them, on a thread of its own.
    void relay(const QByteArray& to, int count, qint64 bodyBytes) {
        threads.emplace_back([this, to, count, bodyBytes] {
            const QByteArray head = BlockingUser::relayHead(to, id, bodyBytes);
            const QByteArray body(bodyBytes, 'p');
            for (int i = 0; i < count && !stopping; ++i) {
                if (!BlockingUser::sendAll(fd, head) || !BlockingUser::sendAll(fd, body)) return;
                ++sent;
            }
        });
    }
    // Sends relays of the kind, of bodyBytes each, to the user at about the
    // bytes a second given, until it goes, on a thread of its own.
    void request(const QByteArray& to, int kind, qint64 bodyBytes, qint64 bytesPerSecond) {
        threads.emplace_back([this, to, kind, bodyBytes, bytesPerSecond] {
            const QByteArray one = Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({to, id, kind, std::nullopt, QByteArray(bodyBytes, 'q')}));
            // A hundredth of a second's worth at a time.
            const QByteArray burst = one.repeated(std::max<qint64>(1, bytesPerSecond / 100 / one.size()));
            const auto start = std::chrono::steady_clock::now();
            qint64 bytesSent = 0;
            while (!stopping) {
                if (!BlockingUser::sendAll(fd, burst)) return;
                bytesSent += burst.size();
                sent += int(burst.size() / one.size());
                std::this_thread::sleep_until(start + std::chrono::nanoseconds(bytesSent * 1'000'000'000 / bytesPerSecond));
            }
        });
    }
    // Sends the frames in turn, over and over, at about the frames a second
    // given, until it goes, on a thread of its own.
    void sendInTurn(const QList<QByteArray>& frames, qint64 framesPerSecond) {
        threads.emplace_back([this, frames, framesPerSecond] {
            // A hundredth of a second's worth at a time.
            const int batch = int(std::max<qint64>(1, framesPerSecond / 100));
            const auto start = std::chrono::steady_clock::now();
            for (qint64 n = 0; !stopping;) {
                QByteArray burst;
                for (int i = 0; i < batch; ++i, ++n) burst += frames[int(n % frames.size())];
                if (!BlockingUser::sendAll(fd, burst)) return;
                sent += batch;
                std::this_thread::sleep_until(start + std::chrono::nanoseconds(n * 1'000'000'000 / framesPerSecond));
            }
        });
    }
    // Sends the frames once, whole, however long the server takes to read
    // them.
    void sendOnce(const QList<QByteArray>& frames) {
        threads.emplace_back([this, frames] {
            for (const QByteArray& frame : frames) {
                if (stopping || !BlockingUser::sendAll(fd, frame)) return;
                ++sent;
            }
        });
    }
    // Notes the time each relay from the sender comes, from now on.
    void watch(const QByteArray& sender) {
        const std::lock_guard<std::mutex> lock(arrivalsLock);
        watched = sender;
    }
    std::vector<std::chrono::steady_clock::time_point> arrivals() const {
        const std::lock_guard<std::mutex> lock(arrivalsLock);
        return arrived;
    }
    // The bytes it had read when each of them came.
    std::vector<qint64> bytesAtArrivals() const {
        const std::lock_guard<std::mutex> lock(arrivalsLock);
        return arrivedAt;
    }
    // The number each of them began with (BlockingUser::numbered), or -1.
    std::vector<int> numbersOfArrivals() const {
        const std::lock_guard<std::mutex> lock(arrivalsLock);
        return arrivedNumbers;
    }
    int relaysSent() const { return sent; }
    int relaysReceived() const { return received; }
    qint64 bytesReceived() const { return bytes; }
    // The server closed the connection (found by a user that reads).
    bool closed() const { return ended; }

private:
    void read(qint64 bytesPerSecond, qint64 step, int fastFirstMs, Wire::FrameReader& reader) {
        auto start = std::chrono::steady_clock::now();
        const auto fastUntil = start + std::chrono::milliseconds(fastFirstMs);
        qint64 pacedFrom = fastFirstMs > 0 ? -1 : 0; // the bytes read when the pace began
        readFrames(
            reader, step,
            [&](const Wire::Frame& frame) {
                if (frame.kind != SM::relay) return;
                ++received;
                const std::lock_guard<std::mutex> lock(arrivalsLock);
                if (!watched.isEmpty() && Wire::relayAddress(frame.body).sender == watched) {
                    arrived.push_back(std::chrono::steady_clock::now());
                    arrivedAt.push_back(bytes);
                    arrivedNumbers.push_back(BlockingUser::numberOf(Wire::decodeRelayEnvelope(frame.body).body));
                }
            },
            [&] {
                // No faster than the rate: the next read waits until the bytes
                // read so far are due. A reader held up by a busy machine
                // catches up no more than a step, as a line delivers no
                // faster for having been left.
                if (bytesPerSecond == asFastAsItCan) return;
                if (pacedFrom < 0) {
                    if (std::chrono::steady_clock::now() < fastUntil) return;
                    pacedFrom = bytes;
                    start = std::chrono::steady_clock::now();
                }
                const auto due = [&] { return start + std::chrono::nanoseconds((bytes - pacedFrom) * 1'000'000'000 / bytesPerSecond); };
                const auto slack = std::chrono::nanoseconds(std::max<qint64>(step, 64 * 1024) * 1'000'000'000 / bytesPerSecond);
                if (const auto behind = std::chrono::steady_clock::now() - due(); behind > slack) start += behind - slack;
                pauseUntil(due());
            });
    }

    QByteArray id;
    std::atomic<int> sent{0};
    std::atomic<int> received{0};
    mutable std::mutex arrivalsLock;
    QByteArray watched;
    std::vector<std::chrono::steady_clock::time_point> arrived;
    std::vector<qint64> arrivedAt;
    std::vector<int> arrivedNumbers;
};

class Answering : public ThreadedUser {
public:
    // Logs in as name (from the loopback address given) and reads all it is
    // sent as fast as it can, answering each relay of the kind asked with a
    // relay of answerBody bytes at once, as a copy answers a join request.
    // With the other players of a game given, it names them to the server first.
    Answering(uint16_t port, const QByteArray& name, int asked, int answered, qint64 answerBody, const char* from = nullptr,
              const QList<QByteArray>& gamePlayers = {}) {
        fd = BlockingUser::connectTo(port, 0, from);
        if (fd < 0) return;
        Wire::FrameReader reader;
        id = BlockingUser::logIn(fd, name, reader);
        if (id.isEmpty()) return;
        if (!gamePlayers.isEmpty() && !send(Wire::encodeFrame(SM::gamePlayers, Wire::encodeGamePlayers(gamePlayers)))) {
            id.clear();
            return;
        }
        threads.emplace_back([this, asked, answered, answerBody, reader = std::move(reader)]() mutable {
            const QByteArray body(answerBody, 'a');
            // The answers to all that came in one read go in one send.
            QByteArray answers;
            readFrames(
                reader, 64 * 1024,
                [&](const Wire::Frame& frame) {
                    if (frame.kind != SM::relay) return;
                    const Wire::RelayAddress from = Wire::relayAddress(frame.body);
                    if (Wire::decodeRelayEnvelope(frame.body).kind != asked) return;
                    answers += Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({from.sender, id, answered, std::nullopt, body}));
                    ++answeredCount;
                },
                [&] {
                    if (!answers.isEmpty() && !send(std::exchange(answers, {}))) ::shutdown(fd, SHUT_RDWR);
                });
        });
    }
    ~Answering() { stop(); }

    const QByteArray& serverID() const { return id; }
    // Sends the relay whole, between the answers; false once the server has
    // closed the connection.
    bool send(const QByteArray& frame) {
        const std::lock_guard<std::mutex> lock(sending);
        return BlockingUser::sendAll(fd, frame);
    }
    int answers() const { return answeredCount; }
    bool closed() const { return ended; }

private:
    QByteArray id;
    std::mutex sending;
    std::atomic<int> answeredCount{0};
};

class PlayingCopy : public ThreadedUser {
public:
    using Clock = std::chrono::steady_clock;
    struct Setup {
        const char* from = nullptr;
        // The other players of its game, named to the server at once (none:
        // it is in the lobby).
        QList<QByteArray> gamePlayers;
        // What it answers a join request with, after acknowledging it: a
        // refusal (empty), or its game's set-up.
        QByteArray joinReply;
        // Its reading: at most that many bytes a second, a step at a time,
        // with the receive buffer given (0: the system's).
        qint64 bytesPerSecond = PacedUser::asFastAsItCan;
        qint64 step = 64 * 1024;
        int receiveBuffer = 0;
    };
    // A move as a real one comes: with its frame's and envelope's heads,
    // about 53 bytes.
    static constexpr qint64 moveBytes = 40;
    // The longest join reply a copy writes: the set-up of a game with the
    // longest title and a player for every power, each with the longest id.
    static QByteArray largestJoinReply() {
        GameInfoBlock info;
        info.title = QString(Wire::maxTitleBytes, QLatin1Char('T'));
        for (int power = 0; power < Powers::playable; ++power) info.players.append({QStringLiteral("4294967295"), {power}, 0});
        NiceMemoryBlock block;
        writeGameInfo(block, info);
        return block.allData();
    }

    PlayingCopy(uint16_t port, const QByteArray& name) : PlayingCopy(port, name, Setup{}) {}
    PlayingCopy(uint16_t port, const QByteArray& name, const Setup& setup) {
        fd = BlockingUser::connectTo(port, setup.receiveBuffer, setup.from);
        if (fd < 0) return;
        Wire::FrameReader reader;
        id = BlockingUser::logIn(fd, name, reader);
        if (id.isEmpty()) return;
        if (!setup.gamePlayers.isEmpty() && !namePlayers(setup.gamePlayers)) {
            id.clear();
            return;
        }
        threads.emplace_back([this, setup, reader = std::move(reader)]() mutable { read(setup, reader); });
    }
    ~PlayingCopy() { stop(); }

    // The server id given, or empty when the log-in failed.
    const QByteArray& serverID() const { return id; }
    // Sends the frame whole, between its answers and moves; false once the
    // server has closed the connection.
    bool send(const QByteArray& frame) {
        const std::lock_guard<std::mutex> lock(sending);
        return BlockingUser::sendAll(fd, frame);
    }
    bool namePlayers(const QList<QByteArray>& players) {
        return send(Wire::encodeFrame(SM::gamePlayers, Wire::encodeGamePlayers(players)));
    }
    bool ping() { return send(Wire::encodeFrame(SM::ping, QByteArray())); }
    // The user it moves to and hears moves from; everyone else's relays are
    // counted as others' (bytesFromOthers).
    void partnerWith(const QByteArray& partner) {
        const std::lock_guard<std::mutex> lock(noting);
        partnerID = partner;
    }
    // Moves to the partner every 100 to 250 ms, numbered from 0, until
    // stopMoving.
    void startMoving(qint64 bytes = moveBytes) {
        moving = true;
        moverDone = false;
        threads.emplace_back([this, bytes] {
            std::mt19937 random(uint32_t(id.toUInt()));
            std::uniform_int_distribution<int> gapMs(100, 250);
            for (int n = 0;; ++n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
                if (!moving || stopping) break;
                QByteArray frame;
                {
                    const std::lock_guard<std::mutex> lock(noting);
                    frame = Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({partnerID, id, GM::pieceMove, Wire::wireIteration(n),
                                                                                     BlockingUser::numbered(n, bytes)}));
                    sentAt.push_back(Clock::now());
                }
                if (!send(frame)) break;
            }
            moverDone = true;
        });
    }
    // Returns once the last move has gone.
    void stopMoving() {
        moving = false;
        while (!moverDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    struct Arrival {
        int number;
        Clock::time_point at;
    };
    // When each of its moves was sent, by number.
    std::vector<Clock::time_point> movesSent() const {
        const std::lock_guard<std::mutex> lock(noting);
        return sentAt;
    }
    // The partner's moves, in the order they came.
    std::vector<Arrival> movesReceived() const {
        const std::lock_guard<std::mutex> lock(noting);
        return received;
    }
    // The partner's acknowledgements of its moves, and when each came.
    int movesAcknowledged() const { return acks; }
    std::vector<Clock::time_point> acknowledgementsAt() const {
        const std::lock_guard<std::mutex> lock(noting);
        return ackedAt;
    }
    int answers() const { return answered; }
    // The bytes of relays that came from others than the partner, whole
    // frames, now and when each answer to its pings came.
    qint64 bytesFromOthers() const {
        const std::lock_guard<std::mutex> lock(noting);
        return othersBytes;
    }
    std::vector<qint64> bytesFromOthersAtPingReplies() const {
        const std::lock_guard<std::mutex> lock(noting);
        return othersAtPingReplies;
    }
    // The server closed the connection.
    bool closed() const { return ended; }
    // Bytes read from the server so far, lists and all.
    qint64 bytesReceived() const { return bytes; }

private:
    void read(const Setup& setup, Wire::FrameReader& reader) {
        const auto start = Clock::now();
        // The answers to all that came in one read go in one send.
        QByteArray answers;
        readFrames(
            reader, setup.step, [&](const Wire::Frame& frame) { take(frame, setup.joinReply, answers); },
            [&] {
                if (!answers.isEmpty() && !send(std::exchange(answers, {}))) ::shutdown(fd, SHUT_RDWR);
                if (setup.bytesPerSecond != PacedUser::asFastAsItCan)
                    pauseUntil(start + std::chrono::nanoseconds(bytes * 1'000'000'000 / setup.bytesPerSecond));
            });
    }

    void take(const Wire::Frame& frame, const QByteArray& joinReply, QByteArray& answers) {
        const std::lock_guard<std::mutex> lock(noting);
        if (frame.kind == SM::pingReply) othersAtPingReplies.push_back(othersBytes);
        if (frame.kind != SM::relay) return;
        const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(frame.body);
        const bool fromPartner = e.sender == partnerID;
        if (!fromPartner) othersBytes += Wire::lengthBytes + Wire::kindBytes + frame.body.size();
        if (e.kind == GM::ack) {
            if (fromPartner && Wire::decodeAckBody(e.body).kind == GM::pieceMove) {
                ++acks;
                ackedAt.push_back(Clock::now());
            }
            return;
        }
        // As a copy answers: the acknowledgement at once, then the reply.
        if (const MessageKind* row = messageKind(e.kind); row && row->acked) {
            const QByteArray ack = Wire::encodeAckBody({e.kind, e.iteration});
            answers += Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({e.sender, id, GM::ack, std::nullopt, ack}));
        }
        if (e.kind == GM::joinRequest) {
            answers += Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({e.sender, id, GM::joinReply, std::nullopt, joinReply}));
            ++answered;
        }
        if (e.kind == GM::pieceMove && fromPartner) received.push_back({BlockingUser::numberOf(e.body), Clock::now()});
    }

    QByteArray id;
    std::mutex sending;
    mutable std::mutex noting;
    QByteArray partnerID;
    std::atomic<bool> moving{false};
    std::atomic<bool> moverDone{true};
    std::atomic<int> acks{0};
    std::atomic<int> answered{0};
    std::vector<Clock::time_point> sentAt, ackedAt;
    std::vector<Arrival> received;
    qint64 othersBytes = 0;
    std::vector<qint64> othersAtPingReplies;
};
