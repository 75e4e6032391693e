#include "wire/GamesServerFrame.h"

#include "wire/BrimholtError.h"
#include "wire/MessageFields.h"

#include <QtEndian>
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
    if (buffer.size() - start < lengthBytes) return -1;
    const int64_t n = qFromBigEndian<int32_t>(buffer.constData() + start);
    return n > largeFrame && n <= maxLength ? start + lengthBytes + n : -1;
}

void FrameReader::append(const QByteArray& bytes) {
    if (!following.isEmpty()) {
        following.append(bytes);
        return;
    }
    // Drop what has been handed out before the buffer grows again, so a long
    // session holds no more than one frame's bytes.
    if (start > 0 && (start >= buffer.size() / 2 || start > (1 << 20))) {
        buffer.remove(0, start);
        start = 0;
    }
    // A large frame under way takes only its own bytes; the rest waits.
    const int64_t end = largeFrameEnd();
    if (end > buffer.size() && end < buffer.size() + bytes.size()) {
        const qsizetype fits = qsizetype(end - buffer.size());
        buffer.append(bytes.constData(), fits);
        following = bytes.mid(fits);
        return;
    }
    buffer.append(bytes);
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
    if (have < lengthBytes + n) {
        // A large frame gets its whole room at once: grown piece by piece,
        // each step would copy all it holds into memory new to the process.
        if (n > largeFrame && buffer.capacity() < start + lengthBytes + n) buffer.reserve(start + lengthBytes + n);
        return std::nullopt;
    }
    Frame frame;
    frame.kind = decodeKind(head + lengthBytes);
    const int64_t end = start + lengthBytes + n;
    if (n > largeFrame) {
        // A large body is not copied: the buffer becomes the body, and what
        // follows it starts the buffer anew. Cutting off the front of a byte
        // array moves its start, not its bytes.
        QByteArray rest = buffer.mid(end);
        frame.body = std::move(buffer);
        frame.body.truncate(end);
        frame.body.remove(0, start + lengthBytes + kindBytes);
        buffer = rest.isEmpty() ? std::exchange(following, QByteArray()) : rest + std::exchange(following, QByteArray());
        start = 0;
        return frame;
    }
    frame.body = buffer.mid(start + lengthBytes + kindBytes, n - kindBytes);
    start = end;
    if (start == buffer.size()) {
        buffer.clear();
        start = 0;
    }
    return frame;
}

} // namespace Wire
