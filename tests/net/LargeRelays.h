#pragma once
// Senders that push the largest relays through the games server as fast as
// it takes them, each to a user of its own who never reads: the load beside
// which everyone else must still be served promptly. Each sender is a thread
// with a blocking socket of its own, so the load does not wait on the event
// loop of the test or benchmark that measures beside it. Loopback only; the
// senders stop when the object goes.
#include "wire/GameMessages.h"
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LargeRelays {
public:
    // One sender for each recipient (server ids of users who never read),
    // each relay's body bodyBytes long.
    LargeRelays(uint16_t port, const QList<QByteArray>& recipients, qint64 bodyBytes) {
        body = std::make_shared<const QByteArray>(bodyBytes, 'r');
        for (int i = 0; i < recipients.size(); ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
                if (fd >= 0) ::close(fd);
                continue;
            }
            fds.push_back(fd);
            threads.emplace_back([this, fd, i, recipient = recipients[i]] { push(fd, "Sender " + QByteArray::number(i), recipient); });
        }
    }
    ~LargeRelays() {
        stopping = true;
        for (int fd : fds) ::shutdown(fd, SHUT_RDWR); // a send blocked on a full server returns
        for (std::thread& t : threads) t.join();
        for (int fd : fds) ::close(fd);
    }
    LargeRelays(const LargeRelays&) = delete;
    LargeRelays& operator=(const LargeRelays&) = delete;

    // Senders logged in, and relays begun by all of them together.
    int loggedIn() const { return senders; }
    int begun() const { return relays; }

private:
    static bool sendAll(int fd, const char* data, qint64 size) {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= n;
        }
        return true;
    }
    static bool sendAll(int fd, const QByteArray& bytes) { return sendAll(fd, bytes.constData(), bytes.size()); }

    void push(int fd, const QByteArray& name, const QByteArray& recipient) {
        if (!sendAll(fd, Wire::encodeFrame(SM::logIn, Wire::encodeLogIn({Wire::applicationID, name})))) return;
        Wire::FrameReader reader;
        QByteArray serverID;
        char buffer[4096];
        while (serverID.isEmpty() && !stopping) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            reader.append(QByteArray(buffer, int(n)));
            while (auto frame = reader.next())
                if (frame->kind == SM::logInConfirmed) serverID = Wire::decodeLogInConfirmed(frame->body).serverID;
        }
        ++senders;
        // Every sender sends the one body after an envelope's head of its own.
        const QByteArray address = Wire::encodeRelayEnvelope({recipient, serverID, GM::chat, std::nullopt, QByteArray()});
        const QByteArray head = Wire::frameHead(SM::relay, address.size() + body->size()) + address;
        // What the server sends back (lists) is never read: a sender is as
        // deaf as its recipient.
        while (!stopping) {
            ++relays;
            if (!sendAll(fd, head) || !sendAll(fd, *body)) return;
        }
    }

    std::shared_ptr<const QByteArray> body;
    std::atomic<bool> stopping{false};
    std::atomic<int> senders{0};
    std::atomic<int> relays{0};
    std::vector<int> fds;
    std::vector<std::thread> threads;
};
