/*
 * Encodes and decodes the envelope of a relayed game message. The envelope is the recipient and
 * sender server ids, then the two-digit kind, then a two-byte big-endian iteration for game-action
 * kinds only, then the body. relayAddress reads just the addresses and the flags from the kind's
 * table row, without refusing an unknown kind. decodeRelayEnvelope builds on it and refuses any
 * kind with no row. Acknowledgement bodies carry a kind and its iteration in the same layout,
 * without addresses.
 */
#include "wire/RelayEnvelope.h"

#include "wire/BrimholtError.h"
#include "wire/GameMessages.h"
#include "wire/GamesServerFrame.h"
#include "wire/MessageFields.h"

#include <QtEndian>

namespace Wire {

namespace {

constexpr int maxServerIDLength = 10;

// The kind at the front of bytes, which must be a game-message kind.
int gameKindAt(const QByteArray& bytes, qsizetype at) {
    if (bytes.size() - at < kindBytes) throw ReadError("a game message without its kind");
    const int kind = decodeKind(bytes.constData() + at);
    if (!messageKind(kind)) throw ReadError("a game message of a kind that does not exist");
    return kind;
}

std::optional<uint16_t> iterationAt(const QByteArray& bytes, qsizetype at, int kind) {
    // Only game-action kinds carry an iteration; for the others nothing is read and the caller's
    // offset stays put.
    if (!messageKind(kind)->gameAction) return std::nullopt;
    if (bytes.size() - at < 2) throw ReadError("a game action without its iteration");
    return qFromBigEndian<uint16_t>(bytes.constData() + at);
}

void appendIteration(QByteArray& out, int kind, std::optional<uint16_t> iteration) {
    const bool carries = messageKind(kind)->gameAction;
    brimholtCheck(carries == iteration.has_value(), "an iteration given for a kind that does not carry one, or missing");
    if (!carries) return;
    char two[2];
    qToBigEndian<uint16_t>(*iteration, two);
    out.append(two, 2);
}

} // namespace

bool validServerID(const QByteArray& id) { return MessageFields::isDigits(id, maxServerIDLength); }

RelayAddress relayAddress(const QByteArray& bytes) {
    const qsizetype first = bytes.indexOf(',');
    const qsizetype second = first < 0 ? -1 : bytes.indexOf(',', first + 1);
    // Both commas must be present; "12,7" alone, or a body with no comma, throws before any id is
    // checked.
    if (second < 0) throw ReadError("a relayed message without its two addresses");
    RelayAddress address{bytes.left(first), bytes.mid(first + 1, second - first - 1)};
    if (!validServerID(address.recipient) || !validServerID(address.sender))
        throw ReadError("a relayed message addressed with a malformed server id");
    // The kind is read here without throwing: an unknown or malformed kind leaves every flag
    // false, and only the full decode refuses it.
    const std::optional<int> kind = MessageFields::digits(bytes.mid(second + 1, kindBytes), kindBytes);
    const MessageKind* row = kind ? messageKind(*kind) : nullptr;
    address.answer = row && row->answers;
    // ack implies answer: it is set only when the row answers and is the ack kind.
    address.ack = address.answer && row->kind == GM::ack;
    address.asksAck = row && !row->answers && row->acked;
    address.asksReply = row && row->asksReply;
    return address;
}

QByteArray encodeRelayEnvelope(const RelayEnvelope& e) {
    brimholtCheck(messageKind(e.kind) != nullptr, "a game message of no kind");
    QByteArray out;
    // The 6 covers two commas, two kind digits and at most two iteration bytes. For recipient
    // "12", sender "7" and a game action with iteration 258, the output is "12,7,", the kind
    // digits, bytes 0x01 0x02, then the body.
    out.reserve(e.recipient.size() + e.sender.size() + 6 + e.body.size());
    out.append(e.recipient).append(',').append(e.sender).append(',').append(kindDigits(e.kind));
    appendIteration(out, e.kind, e.iteration);
    out.append(e.body);
    return out;
}

RelayEnvelope decodeRelayEnvelope(const QByteArray& bytes) {
    const RelayAddress address = relayAddress(bytes);
    RelayEnvelope e;
    e.recipient = address.recipient;
    e.sender = address.sender;
    // The kind starts after both ids and their two commas: with "12" and "7" it starts at byte 5.
    qsizetype at = address.recipient.size() + address.sender.size() + 2;
    e.kind = gameKindAt(bytes, at);
    at += kindBytes;
    e.iteration = iterationAt(bytes, at, e.kind);
    if (e.iteration) at += 2;
    // Whatever follows is the body, which may be empty and is not checked here.
    e.body = bytes.mid(at);
    return e;
}

QByteArray encodeAckBody(const AckBody& ack) {
    QByteArray out = kindDigits(ack.kind);
    appendIteration(out, ack.kind, ack.iteration);
    return out;
}

AckBody decodeAckBody(const QByteArray& bytes) {
    AckBody ack;
    ack.kind = gameKindAt(bytes, 0);
    ack.iteration = iterationAt(bytes, kindBytes, ack.kind);
    // The body must be exactly the kind plus, for a game action, its iteration: 2 or 4 bytes. Any
    // trailing byte is refused.
    if (bytes.size() != kindBytes + (ack.iteration ? 2 : 0)) throw ReadError("an acknowledgement of the wrong length");
    return ack;
}

} // namespace Wire
