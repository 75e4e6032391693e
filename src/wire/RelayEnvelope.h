#pragma once
// The relay envelope: the body of every SM::relay frame, which carries one
// game message from one user to another through the games server.
//
//   recipient's server id ","  sender's server id ","  kind (two digits)
//   [iteration: 2 bytes, big-endian, only for kinds that carry it]  body
//
// The server reads only the two ids (relayAddress); the receiving copy reads
// every field (decodeRelayEnvelope) and refuses a malformed one whole.
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace Wire {

// A server id: 1 to 10 ASCII digits without a leading zero, as the server
// gives them.
bool validServerID(const QByteArray& id);

// The iteration as it travels: the low 16 bits of the game's count, so both
// sides wrap it the same way however long the game runs.
inline uint16_t wireIteration(int iteration) { return uint16_t(uint32_t(iteration) & 0xFFFFu); }

struct RelayEnvelope {
    QByteArray recipient;
    QByteArray sender;
    int kind = 0;
    // Present exactly for the kinds that carry the game's iteration.
    std::optional<uint16_t> iteration;
    QByteArray body;
};

// The envelope's bytes. The iteration is written when the kind carries one.
QByteArray encodeRelayEnvelope(const RelayEnvelope& envelope);
// Every field read and checked: both ids valid, the kind one of the game's
// message kinds, the iteration's two bytes there when the kind carries it.
// ReadError otherwise.
RelayEnvelope decodeRelayEnvelope(const QByteArray& bytes);

struct RelayAddress {
    QByteArray recipient;
    QByteArray sender;
    // The kind is one of a copy's automatic answers (MessageKind::answers),
    // and which: an acknowledgement, or else a join's reply; or it asks its
    // recipient's copy for them. The server reads no further: a kind that is
    // not a game's counts as no answer and asks for none, and the copy
    // refuses the envelope.
    bool answer = false;
    bool ack = false;
    bool asksAck = false, asksReply = false;
};
// The two ids, and whether it is an answer, for the server; ReadError when
// the ids are not there.
RelayAddress relayAddress(const QByteArray& bytes);

// How long a copy waits for the acknowledgement of a message it sent (or
// for a ping's answer) before it gives up on it: the games server lets an
// answer count against the one who asked for it only within this wait.
inline constexpr int answerWaitMs = 15'000;

// GM::ack answers one message: its body names the kind it answers and, for
// a kind that carries it, the iteration, so an acknowledgement counts only
// for the message it was sent for.
struct AckBody {
    int kind = 0;
    std::optional<uint16_t> iteration;
    bool operator==(const AckBody&) const = default;
};
QByteArray encodeAckBody(const AckBody& ack);
AckBody decodeAckBody(const QByteArray& bytes);

} // namespace Wire
