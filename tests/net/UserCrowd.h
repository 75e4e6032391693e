#pragma once
// A crowd in the lobby of the games server, all on one thread of its own:
// each member connects from a loopback address of its own
// (BlockingUser::loopback), logs in under a name of the longest length,
// hosts a game of the longest title, and then changes its title at a rate,
// or leaves after a while and comes back at once under a new name, or both.
// Every member reads all it is sent and throws it away, so the server
// writes each of them every list and change it would write a copy.
#include "net/LargeRelays.h"
#include "wire/GamesServerFrame.h"
#include "wire/ServerMessages.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class UserCrowd {
public:
    using Clock = std::chrono::steady_clock;
    struct Options {
        int users = 0;
        // Members use the loopback addresses from this one on.
        int firstAddress = 0;
        // Each member's title changes a second (0: never).
        int titleChangesPerSecond = 0;
        // Each member leaves this long after its log-in and comes back at
        // once (0: it stays).
        int stayMs = 0;
        // Each member relays a chat of a byte to this user (a server id)
        // that many times a second while it is online (0: never).
        QByteArray relaysTo = {};
        int relaysPerSecond = 0;
        // Once every member is online, each relays a chat of a byte to
        // every other member, once.
        bool greetsEveryone = false;
    };

    UserCrowd(uint16_t port, const Options& options) : port(port), options(options), members(size_t(options.users)) {
        thread = std::thread([this] { run(); });
    }
    ~UserCrowd() {
        stopping = true;
        thread.join();
        for (Member& m : members)
            if (m.fd >= 0) ::close(m.fd);
    }
    UserCrowd(const UserCrowd&) = delete;
    UserCrowd& operator=(const UserCrowd&) = delete;

    // Members logged in now; log-ins, title changes and bytes read in all;
    // connections the server closed (refused at once, or dropped).
    int online() const { return onlineNow; }
    qint64 logIns() const { return logInCount; }
    qint64 titleChanges() const { return changeCount; }
    qint64 bytesRead() const { return readCount; }
    qint64 closedByServer() const { return closedCount; }
    // Members that have sent their greetings to every other.
    int greeted() const { return greetedCount; }

private:
    enum class State { away, connecting, loggingIn, online };
    struct Member {
        int fd = -1;
        State state = State::away;
        int round = 0;
        int changes = 0;
        Clock::time_point due{};       // away: back then; online: leaves then
        Clock::time_point changeDue{}; // online: the next title change
        Clock::time_point relayDue{};  // online: the next relay
        Wire::FrameReader reader;      // until the log-in is confirmed
        QByteArray unsent;
        QByteArray serverID;
    };

    QByteArray nameOf(int i, int round) const {
        return ("Crowd " + QByteArray::number(i) + " round " + QByteArray::number(round) + " ").leftJustified(Wire::maxUserNameBytes, 'x');
    }
    QByteArray titleOf(int i, int change) const {
        return ("Game " + QByteArray::number(i) + " take " + QByteArray::number(change) + " ").leftJustified(Wire::maxTitleBytes, 't');
    }

    void open(int i, Member& m, Clock::time_point now) {
        m.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in here{};
        here.sin_family = AF_INET;
        inet_pton(AF_INET, BlockingUser::loopback(options.firstAddress + i).c_str(), &here.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m.fd < 0 || ::bind(m.fd, reinterpret_cast<const sockaddr*>(&here), sizeof here) != 0 ||
            (::connect(m.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
            leave(m, now + std::chrono::milliseconds(100));
            return;
        }
        m.state = State::connecting;
    }

    // The log-in and the title go together: the server takes the title once
    // the log-in is taken, however long that waits for its address's turn.
    void connected(int i, Member& m) {
        m.state = State::loggingIn;
        m.reader = Wire::FrameReader();
        queue(m, Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, nameOf(i, m.round)})) +
                     Wire::encodeFrame(SM::gameStatus, titleOf(i, m.changes)));
    }

    void queue(Member& m, const QByteArray& bytes) {
        m.unsent += bytes;
        const ssize_t n = ::send(m.fd, m.unsent.constData(), size_t(m.unsent.size()), MSG_NOSIGNAL);
        if (n > 0) m.unsent.remove(0, n);
    }

    void leave(Member& m, Clock::time_point back) {
        if (m.fd >= 0) ::close(m.fd);
        if (m.state == State::online) --onlineNow;
        m.fd = -1;
        m.state = State::away;
        m.unsent.clear();
        m.due = back;
        ++m.round;
    }

    // Reads all that waits; false once the server has closed the connection.
    bool read(Member& m, Clock::time_point now) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(m.fd, buffer, sizeof buffer, 0);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            readCount += n;
            if (m.state != State::loggingIn) continue;
            m.reader.append(QByteArray(buffer, int(n)));
            while (auto frame = m.reader.next()) {
                if (frame->kind != SM::logInConfirmed) continue;
                m.serverID = Wire::decodeLogInConfirmed(frame->body).serverID;
                m.state = State::online;
                ++onlineNow;
                ++logInCount;
                if (options.stayMs > 0) m.due = now + std::chrono::milliseconds(options.stayMs);
                if (options.titleChangesPerSecond > 0) {
                    // Each at a phase of its own, so the changes come steadily.
                    std::uniform_int_distribution<int> phase(0, 1000 / options.titleChangesPerSecond);
                    m.changeDue = now + std::chrono::milliseconds(phase(random));
                }
                if (options.relaysPerSecond > 0) {
                    std::uniform_int_distribution<int> phase(0, 1000 / options.relaysPerSecond);
                    m.relayDue = now + std::chrono::milliseconds(phase(random));
                }
                break;
            }
        }
    }

    void run() {
        std::vector<pollfd> polled;
        std::vector<int> who;
        while (!stopping) {
            const auto now = Clock::now();
            polled.clear();
            who.clear();
            for (int i = 0; i < int(members.size()); ++i) {
                Member& m = members[size_t(i)];
                if (m.state == State::away && now >= m.due) open(i, m, now);
                if (m.state == State::online && options.stayMs > 0 && now >= m.due) leave(m, now);
                if (m.state == State::online && options.titleChangesPerSecond > 0 && now >= m.changeDue) {
                    m.changeDue += std::chrono::milliseconds(1000 / options.titleChangesPerSecond);
                    // A member whose sending the server holds back loses its
                    // changes meanwhile, as a copy's are replaced by its next.
                    if (m.unsent.isEmpty()) {
                        queue(m, Wire::encodeFrame(SM::gameStatus, titleOf(i, ++m.changes)));
                        ++changeCount;
                    }
                }
                if (m.state == State::online && options.relaysPerSecond > 0 && now >= m.relayDue) {
                    m.relayDue += std::chrono::milliseconds(1000 / options.relaysPerSecond);
                    if (m.unsent.isEmpty())
                        queue(m, Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({options.relaysTo, m.serverID, GM::chat, std::nullopt, "1"})));
                }
                if (m.fd < 0) continue;
                short events = POLLIN;
                if (m.state == State::connecting || !m.unsent.isEmpty()) events |= POLLOUT;
                polled.push_back({m.fd, events, 0});
                who.push_back(i);
            }
            if (options.greetsEveryone && greetedCount == 0 && onlineNow == options.users) greetEveryone();
            if (::poll(polled.data(), polled.size(), 5) <= 0) continue;
            const auto then = Clock::now();
            for (size_t k = 0; k < polled.size(); ++k) {
                if (polled[k].revents == 0) continue;
                const int i = who[k];
                Member& m = members[size_t(i)];
                if (m.state == State::connecting) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    if (getsockopt(m.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                        leave(m, then + std::chrono::milliseconds(100));
                        continue;
                    }
                    connected(i, m);
                    continue;
                }
                if ((polled[k].revents & POLLOUT) && !m.unsent.isEmpty()) queue(m, QByteArray());
                if ((polled[k].revents & (POLLIN | POLLHUP | POLLERR)) && !read(m, then)) {
                    ++closedCount;
                    leave(m, then + std::chrono::milliseconds(100));
                }
            }
        }
    }

    void greetEveryone() {
        for (Member& m : members) {
            QByteArray all;
            for (const Member& other : members)
                if (&other != &m) all += Wire::encodeFrame(SM::relay, Wire::encodeRelayEnvelope({other.serverID, m.serverID, GM::chat, std::nullopt, "1"}));
            queue(m, all);
            ++greetedCount;
        }
    }

    uint16_t port;
    Options options;
    std::vector<Member> members;
    std::mt19937 random{1844};
    std::atomic<bool> stopping{false};
    std::atomic<int> onlineNow{0};
    std::atomic<qint64> logInCount{0}, changeCount{0}, readCount{0}, closedCount{0};
    std::atomic<int> greetedCount{0};
    std::thread thread;
};
