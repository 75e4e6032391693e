#pragma once
// One unit split off a staged stack of infantry or tanks, the body of the
// split message: the staged entry's index in decimal and nothing else ("3"
// splits the fourth entry).
#include <QByteArray>

class GameInstance;

struct SplitRecord {
    int index = 0;

    QByteArray encode() const;
    // Reads a received body and checks it: the placement phase, and a staged
    // infantry or tank stack of two or more at the index. Anything else
    // throws ReadError; nothing has changed.
    static SplitRecord decode(const QByteArray& body, const GameInstance& game);
    bool allowed(const GameInstance& game) const;
    // Splits the power on turn's stack.
    void apply(const GameInstance& game) const;
};
