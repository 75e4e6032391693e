/*
 * Writes and reads the game-info block field by field in the order the header lays out, the reader
 * throwing ReadError at the first value no host writes. readGameInfo reads the title and two
 * strict flags, then player records until the block ends, checking each server id, power and
 * stacking preference as it goes, before it requires at least one player.
 */
#include "game/GameInfoBlock.h"

#include "core/BrimholtError.h"
#include "core/BrimholtGlobals.h"
#include "core/NiceMemoryBlock.h"
#include "game/SetupMessages.h"
#include "wire/RelayEnvelope.h"

void writeGameInfo(NiceMemoryBlock& out, const GameInfoBlock& info) {
    out.writePString(info.title);
    out.writeBoolean(info.dontLimitComplexes);
    out.writeBoolean(info.noEconVictory);
    for (const GameInfoPlayer& p : info.players) {
        out.writePString(p.serverID);
        // The count goes out as its bound, one less: a player with no powers writes -1, one with
        // two powers writes 1.
        out.writeShort(int(p.countries.size()) - 1);
        for (int power : p.countries) out.writeShort(power);
        out.writeShort(p.autoStackPref);
    }
}

namespace {

bool readStrictBoolean(NiceMemoryBlock& in) {
    const QByteArray b = in.readData(1);
    // Any byte but 0 or 1 is refused, so a flag reads back only as a writer wrote it.
    if (b[0] != 0 && b[0] != 1) throw ReadError("a game-info flag that is neither true nor false");
    return b[0] == 1;
}

} // namespace

GameInfoBlock readGameInfo(NiceMemoryBlock& in) {
    GameInfoBlock info;
    info.title = in.readPString();
    // The title a host announces by the one rule of titles.
    if (SetupMessages::cleanTitle(info.title) != info.title) throw ReadError("a game-info title no host writes");
    info.dontLimitComplexes = readStrictBoolean(in);
    info.noEconVictory = readStrictBoolean(in);
    // One mark per playable power, shared across all records, so a power that a second player also
    // claims is caught.
    bool taken[Powers::playable] = {};
    while (!in.atEnd()) {
        if (info.players.size() == Powers::playable) throw ReadError("a game with more players than powers");
        GameInfoPlayer p;
        p.serverID = in.readPString();
        if (!Wire::validServerID(p.serverID.toUtf8())) throw ReadError("a game-info player with a malformed server id");
        for (const GameInfoPlayer& before : info.players)
            if (before.serverID == p.serverID) throw ReadError("a game that lists one player twice");
        const int bound = in.readShort();
        // Bound -1 reads no powers, 0 reads one, and the largest allowed bound lets one player
        // hold every playable power.
        if (bound < -1 || bound >= Powers::playable) throw ReadError("a game-info player holding too many powers");
        for (int i = 0; i <= bound; ++i) {
            const int power = in.readShort();
            if (power < 0 || power >= Powers::playable) throw ReadError("a game-info power that does not play");
            if (taken[power]) throw ReadError("a game that gives one power to two players");
            taken[power] = true;
            p.countries.append(power);
        }
        p.autoStackPref = in.readShort();
        if (p.autoStackPref < AutoStack::never || p.autoStackPref > AutoStack::territoryWide)
            throw ReadError("a game-info stacking preference out of range");
        info.players.append(p);
    }
    // The host's record comes first, so a block with no records has lost it.
    if (info.players.isEmpty()) throw ReadError("a game without its host");
    return info;
}
