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
// next twice as late as the one before), or at once from a client whose
// system tells of the window as it opens. Bytes in the receive buffer have
// reached the peer: they are acknowledged.
#include "VirtualPipe.h"

#include <algorithm>
#include <cstdint>

class SimLine {
public:
    static constexpr int64_t segment = 1448;
    static constexpr int64_t firstProbeMs = 200;

    struct Plan {
        int64_t sendBuffer = 0;
        int64_t receiveBuffer = 0;
        int64_t ackEveryMs = 0;
        bool tellsOfWindow = false; // sends a window update as the window opens again
        // What the line lets a reader of that many bytes a second take, over
        // time: one whose window is found by probes may wait for the next
        // (at most twice as long after the window closed as half the buffer
        // takes to read, and a first probe more) with all it had read.
        int64_t carries(int64_t readRate) const {
            if (tellsOfWindow || readRate <= 0) return readRate;
            return std::min(readRate, receiveBuffer * readRate / (receiveBuffer + readRate * firstProbeMs / 1000));
        }
    };
    SimLine() = default;
    explicit SimLine(const Plan& plan) : plan(plan) {}

    // What the server's socket may take now.
    int64_t room() const { return plan.sendBuffer - sent.size(); }
    // Moves up to n bytes of what the server wrote into the send buffer.
    int64_t take(VirtualPipe& from, int64_t n) { return from.moveTo(sent, n); }
    // What the system holds that the peer has not acknowledged (SIOCOUTQ).
    int64_t unacknowledged() const { return sent.size(); }
    // The client's receive buffer, which it reads; it calls freed() after.
    VirtualPipe& received() { return inBuffer; }
    const VirtualPipe& received() const { return inBuffer; }
    void freed(int64_t now);
    // Acknowledgements and probes due by now.
    void advance(int64_t now);
    bool empty() const { return sent.empty() && inBuffer.empty(); }
    void clear();
    // When the peer last acknowledged anything.
    int64_t acknowledgedAt() const { return lastAck; }
    bool windowClosed() const { return closed; }
    const Plan& plans() const { return plan; }

private:
    int64_t freeSpace() const { return plan.receiveBuffer - inBuffer.size(); }
    void deliver(int64_t now);

    Plan plan;
    VirtualPipe sent, inBuffer;
    bool closed = false;
    int64_t probeAt = 0, probeGapMs = firstProbeMs;
    int64_t nextAckAt = 0;
    int64_t lastAck = 0;
};
