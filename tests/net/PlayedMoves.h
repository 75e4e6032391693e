#pragma once
// Two copies' moves as their partners took them, for the tests that play a
// game beside an attack: how many went, which came and in what order, the
// longest any took, and the acknowledgements that came back.
#include "net/LargeRelays.h"
#include "net/LoopbackServer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

struct PlayedMoves {
    size_t sent = 0;
    std::vector<int> numbers; // in the order they came
    qint64 worstMs = 0;
    int acknowledged = 0;
    bool allInOrder() const {
        if (numbers.size() != sent) return false;
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != int(i)) return false;
        return true;
    }
    // Moves that never came.
    size_t lost() const { return sent - std::min(sent, numbers.size()); }
    std::string describe() const {
        std::string s;
        for (int n : numbers) s += std::to_string(n) + " ";
        return s + "of " + std::to_string(sent);
    }
};

// Once both have stopped moving, waits for the last moves to arrive (one
// later than the bound given fails anyway) and reads what came. A move
// still on its way counts as late as it is.
inline PlayedMoves playedMoves(const PlayingCopy& from, const PlayingCopy& to, qint64 boundMs) {
    using Clock = std::chrono::steady_clock;
    const auto all = [&] {
        return to.movesReceived().size() >= from.movesSent().size() && from.movesAcknowledged() >= int(from.movesSent().size());
    };
    waitFor([&] { return all() || from.closed() || to.closed(); }, int(boundMs) + 1000);
    const auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count(); };
    PlayedMoves played;
    const auto sent = from.movesSent();
    played.sent = sent.size();
    for (const PlayingCopy::Arrival& a : to.movesReceived()) {
        played.numbers.push_back(a.number);
        if (a.number >= 0 && size_t(a.number) < sent.size()) played.worstMs = std::max(played.worstMs, qint64(ms(sent[a.number], a.at)));
    }
    if (played.numbers.size() < sent.size()) played.worstMs = std::max(played.worstMs, qint64(ms(sent[played.numbers.size()], Clock::now())));
    played.acknowledged = from.movesAcknowledged();
    return played;
}
