#pragma once
// Bytes on their way through one buffer of the relay simulation: the
// server's buffer of a connection, the system between it and its peer, a
// client's socket. The arrays written are kept as they are and cut without a
// copy, so the longest relay costs a pointer each time it moves on.
#include <QByteArray>
#include <cstdint>
#include <deque>

class VirtualPipe {
public:
    int64_t size() const { return total; }
    bool empty() const { return total == 0; }
    void push(const QByteArray& bytes) { push(bytes, 0, bytes.size()); }
    // Of the array, the bytes from begin up to end.
    void push(const QByteArray& bytes, qsizetype begin, qsizetype end);
    // Moves up to n bytes from the front of this pipe to the back of the
    // other; how many moved.
    int64_t moveTo(VirtualPipe& to, int64_t n);
    // The first n bytes (at most size()) taken out as one array, shared with
    // the writer when they are one whole array.
    QByteArray take(int64_t n);
    // The first n bytes (at most size()) as one array, left in the pipe.
    QByteArray peek(int64_t n) const;
    // Drops up to n bytes from the front; how many went.
    int64_t drop(int64_t n);
    void clear();

private:
    struct Piece {
        QByteArray bytes;
        qsizetype begin, end;
    };
    std::deque<Piece> pieces;
    int64_t total = 0;
};
