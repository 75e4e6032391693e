/*
 * Keeps a pipe as a queue of pieces, each a written array with a begin and end window into it.
 * Moves, takes and drops all eat from the front piece, advancing its begin or popping it once it
 * is used up. Every method keeps total equal to the sum of end minus begin over all pieces, so
 * size() never walks the queue.
 */
#include "VirtualPipe.h"

#include <algorithm>

void VirtualPipe::push(const QByteArray& bytes, qsizetype begin, qsizetype end) {
    // An empty or reversed range adds no piece, so no piece in the queue is ever empty.
    if (end <= begin) return;
    pieces.push_back({bytes, begin, end});
    total += end - begin;
}

int64_t VirtualPipe::moveTo(VirtualPipe& to, int64_t n) {
    int64_t moved = 0;
    while (moved < n && !pieces.empty()) {
        Piece& p = pieces.front();
        // For example, with n of 10 and 4 bytes left in the front piece, part is 4 and the piece
        // goes whole; a next piece of 20 gives part 6.
        const int64_t part = std::min<int64_t>(n - moved, p.end - p.begin);
        moved += part;
        // The rest of a piece goes whole, its array moved rather than shared
        // and let go of.
        if (p.begin + qsizetype(part) == p.end) {
            to.pieces.push_back(std::move(p));
            pieces.pop_front();
            continue;
        }
        // Only part of this piece goes: a new piece over the same array takes it, and this one
        // keeps the rest.
        to.pieces.push_back({p.bytes, p.begin, p.begin + qsizetype(part)});
        p.begin += qsizetype(part);
    }
    total -= moved;
    to.total += moved;
    return moved;
}

QByteArray VirtualPipe::take(int64_t n) {
    n = std::min(n, total);
    if (n <= 0) return {};
    // When the front piece is one whole array of exactly n bytes, that array is handed out with no
    // copy.
    if (Piece& p = pieces.front(); p.begin == 0 && p.end == p.bytes.size() && p.end == n) {
        QByteArray whole = std::move(p.bytes);
        pieces.pop_front();
        total -= n;
        return whole;
    }
    QByteArray out;
    out.reserve(qsizetype(n));
    // Since n was cut to total, the pieces never run out before n bytes are copied.
    while (out.size() < n) {
        Piece& p = pieces.front();
        const qsizetype part = qsizetype(std::min<int64_t>(n - out.size(), p.end - p.begin));
        out.append(p.bytes.constData() + p.begin, part);
        p.begin += part;
        if (p.begin == p.end) pieces.pop_front();
    }
    total -= n;
    return out;
}

QByteArray VirtualPipe::peek(int64_t n) const {
    n = std::min(n, total);
    QByteArray out;
    out.reserve(qsizetype(n));
    // The loop has no end check on the queue: n is cut to total, so it stops before passing the
    // last piece.
    for (auto p = pieces.begin(); out.size() < n; ++p)
        out.append(p->bytes.constData() + p->begin, qsizetype(std::min<int64_t>(n - out.size(), p->end - p->begin)));
    return out;
}

int64_t VirtualPipe::drop(int64_t n) {
    int64_t dropped = 0;
    while (dropped < n && !pieces.empty()) {
        Piece& p = pieces.front();
        const int64_t part = std::min<int64_t>(n - dropped, p.end - p.begin);
        p.begin += qsizetype(part);
        dropped += part;
        if (p.begin == p.end) pieces.pop_front();
    }
    total -= dropped;
    return dropped;
}

void VirtualPipe::clear() {
    pieces.clear();
    total = 0;
}
