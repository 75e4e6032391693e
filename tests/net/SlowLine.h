#pragma once
// A slow line between a copy of the program and the games server: it takes
// the copy's connections on a loopback port of its own and carries what the
// server sends at most bytesPerSecond, with little held on the way, as a
// slow line does (the server's own socket buffers it as it would); what the
// copy sends goes at once.
#include "net/LargeRelays.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class SlowLine {
public:
    SlowLine(uint16_t serverPort, qint64 bytesPerSecond) : serverPort(serverPort), rate(bytesPerSecond) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof here;
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&here), sizeof here) != 0 || ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&here), &length) != 0)
            return;
        linePort = ntohs(here.sin_port);
        accepter = std::thread([this] { accept(); });
    }
    ~SlowLine() {
        stopping = true;
        ::shutdown(listener, SHUT_RDWR);
        {
            const std::lock_guard<std::mutex> lock(fdsLock);
            for (int fd : fds) ::shutdown(fd, SHUT_RDWR);
        }
        if (accepter.joinable()) accepter.join();
        for (std::thread& t : threads) t.join();
        for (int fd : fds) ::close(fd);
        ::close(listener);
    }
    SlowLine(const SlowLine&) = delete;
    SlowLine& operator=(const SlowLine&) = delete;

    // The port the copy connects to; 0 when the line could not be laid.
    uint16_t port() const { return linePort; }

private:
    // What the line holds on its way, each side.
    static constexpr int held = 16 * 1024;

    void accept() {
        while (!stopping) {
            const int copy = ::accept(listener, nullptr, nullptr);
            if (copy < 0) return;
            ::setsockopt(copy, SOL_SOCKET, SO_SNDBUF, &held, sizeof held);
            const int server = BlockingUser::connectTo(serverPort, held);
            const std::lock_guard<std::mutex> lock(fdsLock);
            fds.push_back(copy);
            if (server < 0) {
                ::shutdown(copy, SHUT_RDWR);
                continue;
            }
            fds.push_back(server);
            threads.emplace_back([this, copy, server] { carry(copy, server, 0); });
            threads.emplace_back([this, copy, server] { carry(server, copy, rate); });
        }
    }

    // Carries what comes from one end to the other, at most perSecond bytes
    // a second (0: as fast as it comes), until either end closes.
    void carry(int from, int to, qint64 perSecond) {
        const auto start = std::chrono::steady_clock::now();
        qint64 carried = 0;
        std::vector<char> buffer(4096);
        while (!stopping) {
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || !BlockingUser::sendAll(to, buffer.data(), n)) break;
            carried += n;
            if (perSecond > 0) {
                const auto due = start + std::chrono::microseconds(carried * 1'000'000 / perSecond);
                while (!stopping && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        ::shutdown(from, SHUT_RDWR);
        ::shutdown(to, SHUT_RDWR);
    }

    uint16_t serverPort;
    qint64 rate;
    int listener = -1;
    uint16_t linePort = 0;
    std::atomic<bool> stopping{false};
    std::mutex fdsLock;
    std::vector<int> fds;
    std::thread accepter;
    std::vector<std::thread> threads; // started by the accepter alone, joined once it has ended
};
