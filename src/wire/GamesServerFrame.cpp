#include "wire/GamesServerFrame.h"

#include "wire/BrimholtError.h"
#include "wire/MessageFields.h"

#include <QtEndian>
#include <algorithm>
#include <utility>

namespace Wire {

QByteArray kindDigits(int kind) {
    brimholtCheck(kind >= 10 && kind <= 99, "a message kind outside 10 to 99");
    return MessageFields::numberText(kind);
}

int decodeKind(const char* two) {
    const std::optional<int> kind = MessageFields::digits(QByteArray::fromRawData(two, kindBytes), kindBytes);
    if (!kind || *kind < 10) throw ReadError("a message kind that is not two digits from 10 to 99");
    return *kind;
}

QByteArray frameHead(int kind, int64_t bodyBytes) {
    const int64_t n = kindBytes + bodyBytes;
    brimholtCheck(n <= maxFrameLength, "a message too long for a frame");
    char length[lengthBytes];
    qToBigEndian<int32_t>(int32_t(n), length);
    return QByteArray(length, lengthBytes) + kindDigits(kind);
}

QByteArray encodeFrame(int kind, const QByteArray& body) {
    QByteArray frame;
    frame.reserve(lengthBytes + kindBytes + body.size());
    frame.append(frameHead(kind, body.size()));
    frame.append(body);
    return frame;
}

int64_t FrameReader::largeFrameEnd() const {
    // The whole head stays in the buffer, where its kind is judged as soon
    // as it has come: nothing waits apart before it.
    if (buffer.size() - start < lengthBytes + kindBytes) return -1;
    const int64_t n = qFromBigEndian<int32_t>(buffer.constData() + start);
    return n > largeFrame && n <= maxLength ? start + lengthBytes + n : -1;
}

void FrameReader::append(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    // A large frame under way takes its bytes only into its room: until then
    // they wait as they came, uncopied.
    if (!waiting.empty() || largeFrameEnd() > buffer.size()) {
        if (bytes.size() < smallPiece && !waiting.empty() && waiting.back().size() < smallPiece) {
            QByteArray& last = waiting.back();
            waitingHeld -= last.capacity();
            last.append(bytes);
            waitingHeld += last.capacity();
        } else {
            waiting.push_back(bytes);
            waitingHeld += bytes.capacity();
        }
        waitingBytes += bytes.size();
        fill();
        return;
    }
    // Drop what has been handed out before the buffer grows again, so a long
    // session holds no more than one frame's bytes.
    if (start > 0 && (start >= buffer.size() / 2 || start > (1 << 20))) {
        buffer.remove(0, start);
        start = 0;
    }
    buffer.append(bytes);
}

void FrameReader::fill() {
    const int64_t end = largeFrameEnd();
    if (end < 0 || end <= buffer.size()) return;
    if (!roomTaken) {
        // The room is taken whole, so that it never grows (each step of
        // growing would copy all it holds), but only once half the frame has
        // come: a head alone, which claims up to the largest length, reserves
        // nothing.
        const int64_t frameBytes = end - start;
        if (2 * (buffer.size() - start + waitingBytes) < frameBytes) return;
        QByteArray room;
        room.reserve(qsizetype(frameBytes));
        room.append(buffer.constData() + start, buffer.size() - start);
        buffer = std::move(room);
        start = 0;
        roomTaken = true;
    }
    const int64_t frameEnd = start + lengthBytes + qFromBigEndian<int32_t>(buffer.constData() + start);
    while (!waiting.empty() && buffer.size() < frameEnd) {
        const QByteArray& piece = waiting.front();
        const qsizetype fits = qsizetype(std::min<int64_t>(piece.size() - frontTaken, frameEnd - buffer.size()));
        buffer.append(piece.constData() + frontTaken, fits);
        waitingBytes -= fits;
        frontTaken += fits;
        if (frontTaken == piece.size()) {
            waitingHeld -= piece.capacity();
            waiting.pop_front();
            frontTaken = 0;
        }
    }
}

std::optional<Frame> FrameReader::next() {
    if (failed) throw ReadError("a broken connection was read further");
    const int64_t have = buffer.size() - start;
    if (have < lengthBytes) return std::nullopt;
    const char* head = buffer.constData() + start;
    const int64_t n = qFromBigEndian<int32_t>(head);
    if (n < kindBytes || n > maxLength) {
        failed = true;
        throw ReadError(n < kindBytes ? "a frame shorter than its kind" : "a frame longer than any message");
    }
    // The kind is judged as soon as it is here, so a bad one is refused
    // without waiting for a body that may never come.
    if (have >= lengthBytes + kindBytes) {
        try {
            decodeKind(head + lengthBytes);
        } catch (const ReadError&) {
            failed = true;
            throw;
        }
    }
    if (have < lengthBytes + n) return std::nullopt;
    Frame frame;
    frame.kind = decodeKind(head + lengthBytes);
    const int64_t end = start + lengthBytes + n;
    // A large body is not copied: the buffer becomes the body, and what
    // follows it starts the buffer anew. Cutting off the front of a byte
    // array moves its start, not its bytes. Where more follows in the buffer
    // than the body holds, the body is the smaller copy.
    if (n > largeFrame && buffer.size() - end <= n) {
        QByteArray rest = buffer.mid(end);
        frame.body = std::move(buffer);
        frame.body.truncate(end);
        frame.body.remove(0, start + lengthBytes + kindBytes);
        buffer = std::move(rest);
        start = 0;
        roomTaken = false;
        // What waited behind the frame is read as if it came now.
        std::deque<QByteArray> behind = std::exchange(waiting, {});
        const qsizetype taken = std::exchange(frontTaken, 0);
        waitingBytes = 0;
        waitingHeld = 0;
        if (taken > 0) {
            // The piece the frame ended in keeps only what follows the frame,
            // in memory of its size where that is much less than the piece's.
            QByteArray& front = behind.front();
            if (front.size() - taken <= front.capacity() / 2) front = QByteArray(front.constData() + taken, front.size() - taken);
            else front.remove(0, taken);
        }
        for (const QByteArray& piece : behind) append(piece);
        return frame;
    }
    frame.body = buffer.mid(start + lengthBytes + kindBytes, n - kindBytes);
    start = end;
    if (start == buffer.size()) {
        buffer.clear();
        start = 0;
    } else if (!roomTaken && buffer.capacity() > smallPiece && buffer.capacity() > 2 * (buffer.size() - start)) {
        // Frames gathered while their sender was held give their memory back
        // as they are taken, not only once the last is: a partial frame left
        // behind them keeps no more than twice its bytes.
        buffer = buffer.mid(start);
        start = 0;
    }
    return frame;
}

} // namespace Wire
