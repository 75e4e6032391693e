#pragma once
// The game-info block: the binary description of a game in set-up that the
// host sends a joining player (the body of GM::joinReply). Integers are
// signed 16-bit big-endian, booleans one byte, texts a length byte and UTF-8.
//
//   title, dontLimitComplexes, noEconVictory, then to the end of the block
//   one record per player, the host first:
//     server id, power bound (count - 1, -1 for none), each power, auto-stack
//
// One checking codec: the reader refuses a block whose any field is out of
// range, a title no host writes (SetupMessages::cleanTitle), a record cut
// short, or two players holding one power.
#include <QString>
#include <QVector>

class NiceMemoryBlock;

struct GameInfoPlayer {
    QString serverID;
    QVector<int> countries;
    int autoStackPref = 0;
};

struct GameInfoBlock {
    QString title;
    bool dontLimitComplexes = false;
    bool noEconVictory = false;
    QVector<GameInfoPlayer> players;
};

void writeGameInfo(NiceMemoryBlock& out, const GameInfoBlock& info);
// ReadError for a block no host writes.
GameInfoBlock readGameInfo(NiceMemoryBlock& in);
