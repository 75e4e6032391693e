#include "SimLine.h"

#include <algorithm>

void SimLine::deliver(int64_t now) {
    const int64_t n = std::min(sent.size(), freeSpace());
    if (n > 0) {
        sent.moveTo(inBuffer, n);
        delivered += n;
        lastAck = now;
    }
    // A window of less than a segment is no window: it closes, and the
    // server probes it from now on.
    if (freeSpace() < segment && !closed) {
        closed = true;
        probeGapMs = firstProbeMs;
        probeAt = now + probeGapMs;
    }
    answer(now);
}

void SimLine::answer(int64_t now) {
    lastAnswer = now;
    advertised = closed ? 0 : freeSpace();
}

void SimLine::advance(int64_t now) {
    if (goneAt >= 0) {
        // What waits for a vanished peer is resent, or its window probed,
        // and no answer comes.
        if (!sent.empty() && unansweredAt < 0) unansweredAt = closed ? std::max(probeAt, now) : now + firstProbeMs;
        return;
    }
    if (!closed) {
        if (now >= nextAckAt && !sent.empty()) {
            nextAckAt = now + plan.ackEveryMs;
            deliver(now);
        }
        return;
    }
    // A probe goes only while there is something to send: the wait for the
    // window begins with the first byte that finds it closed.
    if (sent.empty()) {
        probeGapMs = firstProbeMs;
        probeAt = std::max(probeAt, now + probeGapMs);
        return;
    }
    if (now < probeAt) return;
    if (freeSpace() >= buffer / 2) {
        closed = false;
        nextAckAt = now + plan.ackEveryMs;
        deliver(now);
        return;
    }
    // The peer answers the probe: its window is still shut.
    answer(now);
    probeGapMs = std::min(2 * probeGapMs, longestProbeGapMs);
    probeAt = now + probeGapMs;
}

void SimLine::freed(int64_t now) {
    // The reader took a quarter of its buffer or more within a measure: the
    // system finds it keeping pace and doubles the buffer.
    if (now >= measureAt + growthMeasureMs) {
        const int64_t read = delivered - inBuffer.size();
        if (read - readAtMeasure >= buffer / 4 && buffer < plan.growsTo) buffer = std::min(plan.growsTo, 2 * buffer);
        readAtMeasure = read;
        measureAt = now;
    }
    if (closed && plan.tellsOfWindow && freeSpace() >= buffer / 2 && goneAt < 0) {
        closed = false;
        nextAckAt = now + plan.ackEveryMs;
        deliver(now);
    }
}

void SimLine::clear() {
    sent.clear();
    inBuffer.clear();
    closed = false;
    unansweredAt = -1;
}
