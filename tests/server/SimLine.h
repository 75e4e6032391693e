#pragma once
// The system between the server's socket and one client of the relay
// simulation, as TCP carries it: the server's send buffer, which holds what
// the socket took until the peer acknowledges it, and the client's receive
// buffer, which holds what came until the client reads it.
//
// The client acknowledges in bursts (at most one acknowledgement each
// ackEveryMs). Its window, once closed (less than a segment free), opens
// again only when half of its buffer is free; the server learns of it at its
// next probe of the window (the first 0.2 s after the window closed, each
// next twice as late as the one before, at most two minutes apart), or at
// once from a client whose system tells of the window as it opens. Bytes in
// the receive buffer have reached the peer: they are acknowledged.
//
// The client's system may grow its receive buffer as it finds its reader
// keeping pace (the kernel's autotuning): each measure in which the reader
// took a quarter of the buffer or more doubles it, up to growsTo. It never
// shrinks, so a reader that slows down after a fast spell may hold
// megabytes it has acknowledged and not read, and reopens its window only
// once half of that is read.
//
// The server's system knows, as it tells the shell (GamesServer::lineOfSocket):
// the window the peer last advertised (none while it is shut: a receiver
// advertises nothing until half its buffer is free), when the peer last
// answered (an acknowledgement, an answer to a probe, a window update), and
// whether a probe or a resend waits for an answer. A peer whose host
// vanishes answers nothing from then on: the system resends what waits for
// it a first retransmission timeout (firstProbeMs) on, or probes its shut
// window when the next probe is due, and hears nothing back.
#include "VirtualPipe.h"

#include <algorithm>
#include <cstdint>

class SimLine {
public:
    static constexpr int64_t segment = 1448;
    static constexpr int64_t firstProbeMs = 200;
    // The longest wait between probes: the system's longest retransmission
    // timeout.
    static constexpr int64_t longestProbeGapMs = 120'000;
    static constexpr int64_t growthMeasureMs = 100;

    struct Plan {
        int64_t sendBuffer = 0;
        int64_t receiveBuffer = 0; // to begin with
        int64_t ackEveryMs = 0;
        bool tellsOfWindow = false; // sends a window update as the window opens again
        int64_t growsTo = 0;        // the most the receive buffer grows to; 0: it never grows
        // What the line lets a reader of that many bytes a second take, over
        // time, through a receive buffer of that many bytes: one whose window
        // is found by probes may wait for the next (at most twice as long
        // after the window closed as half the buffer takes to read, and a
        // first probe more) with all it had read.
        int64_t carries(int64_t readRate, int64_t buffer) const {
            if (tellsOfWindow || readRate <= 0) return readRate;
            return std::min(readRate, buffer * readRate / (buffer + readRate * firstProbeMs / 1000));
        }
        int64_t carries(int64_t readRate) const { return carries(readRate, receiveBuffer); }
    };
    SimLine() = default;
    explicit SimLine(const Plan& plan) : plan(plan), buffer(plan.receiveBuffer), advertised(plan.receiveBuffer) {}

    // What the server's socket may take now.
    int64_t room() const { return plan.sendBuffer - sent.size(); }
    // Moves up to n bytes of what the server wrote into the send buffer.
    int64_t take(VirtualPipe& from, int64_t n) { return from.moveTo(sent, n); }
    // What the system holds that the peer has not acknowledged (SIOCOUTQ).
    int64_t unacknowledged() const { return sent.size(); }
    // All the peer has acknowledged since the line began.
    int64_t acknowledgedTotal() const { return delivered; }
    // The client's receive buffer, which it reads; it calls freed() after.
    VirtualPipe& received() { return inBuffer; }
    const VirtualPipe& received() const { return inBuffer; }
    // The receive buffer as the system has grown it by now.
    int64_t receiveBuffer() const { return buffer; }
    // What the line lets a reader of that rate take through its buffer now.
    int64_t carries(int64_t readRate) const { return plan.carries(readRate, buffer); }
    void freed(int64_t now);
    // Acknowledgements and probes due by now.
    void advance(int64_t now);
    bool empty() const { return sent.empty() && inBuffer.empty(); }
    void clear();
    // When the peer last acknowledged anything.
    int64_t acknowledgedAt() const { return lastAck; }
    // The window the peer last advertised, and when it last answered.
    int64_t window() const { return advertised; }
    int64_t answeredAt() const { return lastAnswer; }
    // A probe or a resend waits for the peer's answer (only once it has gone).
    bool unanswered(int64_t now) const { return unansweredAt >= 0 && now >= unansweredAt; }
    // The first probe or resend that was never answered; -1 before one went.
    int64_t firstUnanswered() const { return unansweredAt; }
    // The peer's host vanishes: nothing reaches it, and nothing comes back.
    void vanish(int64_t now) {
        if (goneAt < 0) goneAt = now;
    }
    bool gone() const { return goneAt >= 0; }
    bool windowClosed() const { return closed; }
    const Plan& plans() const { return plan; }

private:
    int64_t freeSpace() const { return buffer - inBuffer.size(); }
    void deliver(int64_t now);
    void answer(int64_t now);

    Plan plan;
    int64_t buffer = 0;
    VirtualPipe sent, inBuffer;
    bool closed = false;
    int64_t probeAt = 0, probeGapMs = firstProbeMs;
    int64_t nextAckAt = 0;
    int64_t lastAck = 0;
    int64_t lastAnswer = 0, advertised = 0;
    int64_t goneAt = -1, unansweredAt = -1;
    int64_t delivered = 0;
    int64_t readAtMeasure = 0, measureAt = 0;
};
