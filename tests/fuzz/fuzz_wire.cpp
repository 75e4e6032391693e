// Feeds arbitrary bytes to the games server's frame reader and to every
// decoder of a body that arrives over the network: the relay envelope, the
// acknowledgement, the log-in (and the key the server compares its name
// by), its confirmation and its refusal, the user list, the game status, the
// players a copy names for its game, the
// chat text and the game-info block.
//
// Properties checked on every input: nothing crashes or reads out of bounds;
// a reader that refused a frame refuses everything after it; the same bytes
// split at any point give the same frames; every body a decoder accepts
// encodes back to the same bytes (a user list whose titles hold no ",", and
// any user list to bytes that read back to the same users).
#include "core/BrimholtError.h"
#include "core/NiceMemoryBlock.h"
#include "fuzz/SanitizerOptions.h"
#include "game/ChatText.h"
#include "game/GameInfoBlock.h"
#include "wire/GamesServerFrame.h"
#include "wire/RelayEnvelope.h"
#include "wire/ServerMessages.h"
#include "wire/UserName.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_wire: %s\n", what);
    std::abort();
}

struct Read {
    QList<Wire::Frame> frames;
    bool refused = false;
};

Read readAll(const QByteArray& bytes, qsizetype cut) {
    Read r;
    Wire::FrameReader reader;
    try {
        reader.append(bytes.left(cut));
        while (auto f = reader.next()) r.frames.append(*f);
        reader.append(bytes.mid(cut));
        while (auto f = reader.next()) r.frames.append(*f);
    } catch (const ReadError&) {
        r.refused = true;
        if (!reader.broken()) fail("a refused frame left the reader usable");
    }
    return r;
}

template <typename F>
void decodes(F&& f) {
    try {
        f();
    } catch (const ReadError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Read whole = readAll(bytes, bytes.size());
    const Read split = readAll(bytes, bytes.size() / 3);
    if (whole.refused != split.refused) fail("splitting changed whether the stream was refused");
    if (whole.frames.size() != split.frames.size()) fail("splitting changed the frames");
    for (qsizetype i = 0; i < whole.frames.size(); ++i)
        if (whole.frames[i].kind != split.frames[i].kind || whole.frames[i].body != split.frames[i].body)
            fail("splitting changed a frame");

    decodes([&] {
        const Wire::RelayEnvelope e = Wire::decodeRelayEnvelope(bytes);
        if (Wire::encodeRelayEnvelope(e) != bytes) fail("an envelope did not encode back to its bytes");
    });
    decodes([&] {
        const Wire::AckBody a = Wire::decodeAckBody(bytes);
        if (Wire::encodeAckBody(a) != bytes) fail("an acknowledgement did not encode back");
    });
    decodes([&] { (void)UserName::key(QString::fromUtf8(Wire::decodeLogIn(bytes).userName)); });
    decodes([&] { (void)Wire::decodeLogInConfirmed(bytes); });
    decodes([&] {
        if (Wire::encodeLogInRefused(Wire::decodeLogInRefused(bytes)) != bytes) fail("a refused log-in did not encode back");
    });
    decodes([&] {
        // A title holding "," is read up to its first: the rest of its line
        // is dropped, and only such a list encodes to other bytes.
        const auto users = Wire::decodeUserList(bytes);
        const QByteArray again = Wire::encodeUserList(users);
        if (Wire::decodeUserList(again) != users) fail("a user list did not read back from its own bytes");
        bool titleWithComma = false;
        for (const QByteArray& line : bytes.split('\n')) titleWithComma = titleWithComma || line.count(',') > 3;
        if (!titleWithComma && again != bytes) fail("a user list did not encode back");
    });
    decodes([&] {
        // Applied to a list read from the same bytes, changes leave a list
        // that reads back from its own bytes.
        const auto changes = Wire::decodeUserChanges(bytes);
        QList<Wire::ListedUser> users;
        for (const Wire::UserChange& c : changes)
            if (c.online) users.append(*c.online);
        Wire::applyUserChanges(users, changes);
        if (Wire::decodeUserList(Wire::encodeUserList(users)) != users) fail("changed users did not read back as a list");
        const auto again = Wire::decodeUserChanges(Wire::encodeUserChanges(changes));
        if (again != changes) fail("user changes did not read back from their own bytes");
    });
    decodes([&] { (void)Wire::decodeGameStatus(bytes); });
    decodes([&] {
        const auto players = Wire::decodeGamePlayers(bytes);
        if (players && Wire::decodeGamePlayers(Wire::encodeGamePlayers(*players)) != players)
            fail("a game's players did not read back from their own bytes");
    });
    decodes([&] { (void)ChatText::decode(bytes); });
    decodes([&] {
        NiceMemoryBlock in(bytes);
        (void)readGameInfo(in);
    });
    return 0;
}
