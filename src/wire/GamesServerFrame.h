#pragma once
// The frame that carries every message between a copy of the game and the
// games server, in both directions:
//
//   4 bytes  N, the number of bytes that follow, signed 32-bit big-endian
//   2 bytes  the message kind as two ASCII decimal digits, "10" to "99"
//   N - 2    the body, raw bytes
//
// FrameReader takes the bytes as they come off a connection and hands out
// whole frames. A length below 2 or above maxFrameLength, or a kind that is
// not two digits, throws ReadError: the connection that sent it is broken
// and is closed, never read further.
#include <QByteArray>
#include <cstdint>
#include <deque>
#include <optional>

namespace Wire {

// The games server's TCP port, unless a setting says otherwise.
inline constexpr uint16_t defaultPort = 1844;
// How long the games server gives a connection it accepted to log in,
// unless set otherwise. A log-in past its address's allowance waits unread
// for the address's turn, up to this deadline, and is closed at it; so a copy
// waits for its log-in as long, and a little more.
inline constexpr int logInDeadlineMs = 10'000;
// The application id this program logs in with; users of other programs may
// share the server.
inline constexpr int applicationID = 2;
// The largest N accepted: a relayed whole saved game (launch, revert, undo)
// with room to spare.
inline constexpr int64_t maxFrameLength = 48LL * 1024 * 1024;
// The longest relay the games server takes unless set otherwise: the largest
// message a game sends (a saved game, under 50 KB after 100 rounds) with a
// wide margin, since each relay under way adds its length to every wait.
inline constexpr int64_t longestRelay = 1024 * 1024;
// Bytes of the length field and of the kind.
inline constexpr int lengthBytes = 4;
inline constexpr int kindBytes = 2;

struct Frame {
    int kind = 0;
    QByteArray body;
};

// One frame, ready to write. kind must be 10 to 99.
QByteArray encodeFrame(int kind, const QByteArray& body);
// The length and kind that go before a body of that many bytes, for a body
// written on its own.
QByteArray frameHead(int kind, int64_t bodyBytes);

// The two digits of a kind; ReadError for anything else.
int decodeKind(const char* twoBytes);
// The two digits written for a kind 10 to 99.
QByteArray kindDigits(int kind);

class FrameReader {
public:
    // Bytes as they arrived; partial frames wait for the rest.
    void append(const QByteArray& bytes);
    // The next whole frame, or none while it is incomplete. ReadError for a
    // frame no peer of ours sends; the reader is then of no further use.
    std::optional<Frame> next();
    // Bytes held that are not yet a whole frame.
    int64_t pending() const { return buffer.size() - start + waitingBytes; }
    // The memory those bytes take, the pieces they came in counted whole. It
    // grows with the bytes that came, never with the length a frame's head
    // claims: a frame's room is at most twice what of it has come.
    int64_t held() const { return buffer.capacity() + waitingHeld; }
    // A bad frame has been met; nothing more is read.
    bool broken() const { return failed; }
    // The largest N this reader takes: maxFrameLength unless lowered for a
    // peer that may only send short frames. A longer frame is refused as soon
    // as its length is read.
    void setMaxLength(int64_t n) { maxLength = n; }

private:
    // A frame longer than this hands its body out without a copy.
    static constexpr int64_t largeFrame = 256 * 1024;
    // Pieces shorter than this are gathered into one while they wait, so
    // that a trickle of tiny reads does not cost a piece's upkeep per byte.
    static constexpr qsizetype smallPiece = 4096;
    // Where the large frame whose head has come ends in the buffer, or -1.
    int64_t largeFrameEnd() const;
    // Gives the large frame under way its room once half of it has come, and
    // moves into the room what waits for it.
    void fill();
    QByteArray buffer;
    // What came behind the buffer while a large frame was under way, kept
    // apart: the frame's own bytes until it has its room (which then takes
    // each of them with one copy), and after that what follows the frame,
    // so the room never grows.
    std::deque<QByteArray> waiting;
    qsizetype frontTaken = 0; // bytes of the first waiting piece already in the room
    int64_t waitingBytes = 0; // not yet taken
    int64_t waitingHeld = 0;  // the waiting pieces' memory
    bool roomTaken = false;   // the buffer is the room of the large frame under way
    int64_t maxLength = maxFrameLength;
    int64_t start = 0;
    bool failed = false;
};

} // namespace Wire
