#!/usr/bin/env python3
"""How a player behind a really slow line fares when the strangers she
greeted send her all the join replies their greeting lets them.

    sudo bench/shaped_line.py BIN_DIR [--rate KIB_PER_S] [--strangers N] [--seconds S] [--queue-ms MS]

Needs root (a network namespace, tc) and the `ip` and `tc` tools; not run
by the tests. BIN_DIR holds brimholt-server, started on a free port.

Ann lives in a network namespace of her own, joined to this one by a veth
pair. What the server sends her crosses a line shaped on the pair's host
end: 20 ms of delay (netem), then a token bucket at --rate KiB/s (64) that
queues up to --queue-ms (200) of bytes and drops what comes past them, as a
modem's queue does; her own sends are delayed 20 ms and not slowed. On a
kernel without netem the bucket is there alone, with no delay but its
queue's. So the queue ahead of her is in the line and in the server's
system, not in her receive buffer: she reads all that comes as soon as it
comes, with the system's buffer, as a copy of the game does.

Pia, her partner, and the strangers are on loopback, ten strangers to an
address. Ann chats once to each stranger; each then sends her at once as
many join replies of a byte as a 4 KiB exchange takes (about 300). Ann and
Pia meanwhile move to each other every 0.25 s for --seconds (30), each
acknowledging the other's moves as soon as they come, as a copy does.

Printed: the join replies sent and those Ann read; the slowest and median
wait for the acknowledgement of Ann's moves, and the slowest and median
time of Pia's moves to reach Ann, over the play and over the moves sent
while the replies came; moves lost (none acknowledged or come 15 s after
the play); the most the server's system held for Ann at once (unsent, and
sent but not yet acknowledged, from `ss`) and the most in the line's queue;
what the line carried and dropped; whether Ann was closed, and the server
log's lines about her.
"""
import argparse
import ctypes
import os
import re
import signal
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

# The frames as the server's other by-hand bench writes and reads them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vanishing_peers  # noqa: E402
from vanishing_peers import frame  # noqa: E402

NS = "brimholt-shaped"
HOST_END, PEER_END = "bhs-host", "bhs-peer"
HOST_ADDRESS, ANN_ADDRESS = "10.207.0.1", "10.207.0.2"
DELAY_MS = 20

LOG_IN, LOG_IN_CONFIRMED, RELAY = 20, 25, 70
JOIN_REPLY, PIECE_MOVE, CHAT, ACK = 11, 26, 46, 47
# What a copy gives up waiting for an acknowledgement after (Wire::answerWaitMs).
ANSWER_WAIT = 15.0
# Bytes of one greeting's exchange that the one greeted may send back
# (RelayPolicy::askedExtra).
ASKED_EXTRA = 4 * 1024
MOVE_BYTES = 40
MOVE_GAP = 0.25


def relay(to, sender, kind, body, iteration=None):
    head = to + b"," + sender + b",%02d" % kind
    return frame(RELAY, head + (b"" if iteration is None else struct.pack(">H", iteration & 0xFFFF)) + body)


def read_frames(buffer):
    """Frames whole in buffer (a bytearray), taken off its front."""
    return vanishing_peers.read_frames(None, buffer)


def envelope(body):
    """Sender, kind and what follows the kind of a relay's envelope."""
    _, sender, rest = body.split(b",", 2)
    return sender, int(rest[:2]), rest[2:]


def socket_in_namespace():
    """A TCP socket of Ann's namespace: the thread steps in to make it and
    back out; the socket stays where it was made."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newnet = 0x40000000
    here = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
    there = os.open("/var/run/netns/" + NS, os.O_RDONLY)
    try:
        if libc.setns(there, clone_newnet) != 0:
            raise OSError(ctypes.get_errno(), "setns into " + NS)
        try:
            return socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        finally:
            if libc.setns(here, clone_newnet) != 0:
                raise OSError(ctypes.get_errno(), "setns back")
    finally:
        os.close(here)
        os.close(there)


class User:
    """A logged-in user on a blocking socket, read by a thread of its own
    as fast as frames come; on_relay(sender, kind, rest, at) sees each relay."""

    def __init__(self, sock, port, name, host="127.0.0.1"):
        self.sock = sock
        self.sock.connect((host, port))
        self.sock.sendall(frame(LOG_IN, b"2," + name))
        self.buffer = bytearray()
        self.id = None
        while self.id is None:
            data = self.sock.recv(65536)
            if not data:
                raise RuntimeError("%s closed before the log-in was confirmed" % name.decode())
            self.buffer += data
            for kind, body in read_frames(self.buffer):
                if kind == LOG_IN_CONFIRMED:
                    self.id = body.split(b",")[1]
        self.sending = threading.Lock()
        self.closed = False
        self.stopping = False
        self.bytes_read = 0
        self.reader = threading.Thread(target=self.read, daemon=True)

    def start(self):
        self.reader.start()

    def send(self, data):
        try:
            with self.sending:
                self.sock.sendall(data)
            return True
        except OSError:
            return False

    def read(self):
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                data = b""
            if not data:
                self.closed = not self.stopping
                return
            at = time.monotonic()
            self.bytes_read += len(data)
            self.buffer += data
            for kind, body in read_frames(self.buffer):
                if kind == RELAY:
                    sender, game_kind, rest = envelope(body)
                    self.on_relay(sender, game_kind, rest, at)

    def on_relay(self, sender, kind, rest, at):
        pass

    def stop(self):
        self.stopping = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Player(User):
    """Moves to its partner every MOVE_GAP, acknowledges the partner's
    moves at once, and notes when its moves were sent and acknowledged and
    when the partner's came."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.partner = None
        self.sent, self.acked, self.arrived = {}, {}, {}
        self.join_replies = 0
        self.join_reply_bytes = 0
        self.last_join_reply = None
        self.moving = threading.Event()

    def on_relay(self, sender, kind, rest, at):
        if kind == JOIN_REPLY:
            self.join_replies += 1
            self.last_join_reply = at
            # The whole frame: length, kind, both ids, the game kind, the body.
            self.join_reply_bytes += 6 + len(self.id) + 1 + len(sender) + 1 + 2 + len(rest)
        if sender != self.partner:
            return
        if kind == PIECE_MOVE:
            iteration = struct.unpack(">H", rest[:2])[0]
            number = int(re.match(rb"\d+", rest[2:]).group())
            self.arrived.setdefault(number, at)
            self.send(relay(self.partner, self.id, ACK, b"%02d" % PIECE_MOVE + struct.pack(">H", iteration)))
        elif kind == ACK and int(rest[:2]) == PIECE_MOVE:
            self.acked.setdefault(struct.unpack(">H", rest[2:4])[0], at)

    def move(self, first_at, until):
        n = 0
        while True:
            due = first_at + n * MOVE_GAP
            if due >= until:
                return
            time.sleep(max(0.0, due - time.monotonic()))
            self.sent[n] = time.monotonic()
            if not self.send(relay(self.partner, self.id, PIECE_MOVE, (b"%d" % n).ljust(MOVE_BYTES, b"."), n)):
                return
            n += 1


class Stranger(User):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.greeted = threading.Event()
        self.replies_sent = 0

    def on_relay(self, sender, kind, rest, at):
        if kind == CHAT:
            self.greeted.set()

    def send_replies(self, to):
        one = relay(to, self.id, JOIN_REPLY, b"1")
        for _ in range(ASKED_EXTRA // len(one)):
            if self.stopping or not self.send(one):
                return
            self.replies_sent += 1


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True)


def set_up(rate_kib, queue_ms):
    tear_down()
    run("ip", "netns", "add", NS)
    run("ip", "link", "add", HOST_END, "type", "veth", "peer", "name", PEER_END, "netns", NS)
    run("ip", "addr", "add", HOST_ADDRESS + "/24", "dev", HOST_END)
    run("ip", "link", "set", HOST_END, "up")
    run("ip", "-n", NS, "link", "set", "lo", "up")
    run("ip", "-n", NS, "addr", "add", ANN_ADDRESS + "/24", "dev", PEER_END)
    run("ip", "-n", NS, "link", "set", PEER_END, "up")
    rate_bits = rate_kib * 1024 * 8
    # Two full packets at least, and a hundredth of a second's bytes.
    burst = max(2 * 1514, rate_kib * 1024 // 100)
    bucket = ["tbf", "rate", "%dbit" % rate_bits, "burst", str(burst), "latency", "%dms" % queue_ms]
    delayed = run("tc", "qdisc", "add", "dev", HOST_END, "root", "handle", "1:", "netem", "delay", "%dms" % DELAY_MS,
                  check=False).returncode == 0
    if delayed:
        run("tc", "qdisc", "add", "dev", HOST_END, "parent", "1:1", "handle", "10:", *bucket)
        run("tc", "-n", NS, "qdisc", "add", "dev", PEER_END, "root", "netem", "delay", "%dms" % DELAY_MS)
    else:
        # A kernel without netem: the bucket alone, no delay but its queue's.
        run("tc", "qdisc", "add", "dev", HOST_END, "root", "handle", "10:", *bucket)
    shown = " | ".join(run("tc", "qdisc", "show", "dev", HOST_END).stdout.strip().splitlines())
    return shown + ("" if delayed else " (no netem in this kernel: no delay added)")


def tear_down():
    # The qdiscs go with the pair, the pair with the namespace.
    run("ip", "link", "del", HOST_END, check=False)
    run("ip", "netns", "del", NS, check=False)


class LineWatch:
    """Samples, every 0.1 s on a thread of its own, what the server's system
    holds for Ann (its socket's send queue: on the line or unsent, and of
    it unsent) and the line's own queue, and keeps the most of each."""

    def __init__(self):
        self.most = {"held": 0, "unsent": 0, "line": 0}
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.stopping.wait(0.1):
            socket_state = run("ss", "-tinH", "state", "established", "src", HOST_ADDRESS, check=False).stdout
            if m := re.match(r"\s*\d+\s+(\d+)", socket_state):
                self.note("held", int(m.group(1)))
            if m := re.search(r"notsent:(\d+)", socket_state):
                self.note("unsent", int(m.group(1)))
            if m := re.search(r"backlog (\d+)b", run("tc", "-s", "qdisc", "show", "dev", HOST_END, check=False).stdout):
                self.note("line", int(m.group(1)))

    def note(self, what, bytes_):
        self.most[what] = max(self.most[what], bytes_)

    def stop(self):
        self.stopping.set()
        self.thread.join()


def spread(waits):
    if not waits:
        return "none"
    return "slowest %.0f ms, median %.0f ms" % (1000 * max(waits), 1000 * statistics.median(waits))


def timed(sent, came, until=None):
    """The waits of the moves sent (before until, if given) that came, and
    how many did not."""
    sent = {n: at for n, at in sent.items() if until is None or at <= until}
    waits = [came[n] - at for n, at in sent.items() if n in came]
    return waits, len(sent) - len(waits)


def measure(args):
    log_path = "/tmp/brimholt-shaped-%d.log" % os.getpid()
    log = open(log_path, "w")
    server = subprocess.Popen([os.path.join(args.bin_dir, "brimholt-server"), "--port", "0"],
                              stdout=subprocess.PIPE, stderr=log, text=True)
    users = []
    try:
        print("Ann's line, server to Ann: " + set_up(args.rate, args.queue_ms), flush=True)
        with open("/proc/sys/net/ipv4/tcp_congestion_control") as f:
            print("the system's congestion control: " + f.read().strip(), flush=True)
        port = int(server.stdout.readline().split()[-1])
        ann_socket = socket_in_namespace()
        ann = Player(ann_socket, port, b"Ann", HOST_ADDRESS)
        users.append(ann)
        pia_socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        pia_socket.bind(("127.0.0.3", 0))
        pia = Player(pia_socket, port, b"Pia")
        users.append(pia)
        ann.partner, pia.partner = pia.id, ann.id
        strangers = []
        for i in range(args.strangers):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.7.%d.%d" % (i // 10 // 250, 1 + i // 10 % 250), 0))
            strangers.append(Stranger(s, port, b"Stranger %d" % i))
            users.append(strangers[-1])
        for u in users:
            u.start()
        for s in strangers:
            if not ann.send(relay(s.id, ann.id, CHAT, b"welcome")):
                raise RuntimeError("Ann was closed while greeting")
        deadline = time.monotonic() + 30
        for s in strangers:
            if not s.greeted.wait(max(0.0, deadline - time.monotonic())):
                raise RuntimeError("only %d of %d strangers were greeted in 30 s"
                                   % (sum(x.greeted.is_set() for x in strangers), len(strangers)))
        print("%d strangers greeted; playing for %d s" % (len(strangers), args.seconds), flush=True)

        watch = LineWatch()
        start = time.monotonic()
        until = start + args.seconds
        movers = [threading.Thread(target=ann.move, args=(start, until), daemon=True),
                  threading.Thread(target=pia.move, args=(start + MOVE_GAP / 2, until), daemon=True)]
        for t in movers:
            t.start()
        senders = [threading.Thread(target=s.send_replies, args=(ann.id,), daemon=True) for s in strangers]
        for t in senders:
            t.start()
        for t in movers:
            t.join()
        # What is under way may still come, within a copy's wait.
        settle = time.monotonic() + ANSWER_WAIT
        while time.monotonic() < settle and not ann.closed and (
                len(ann.acked) < len(ann.sent) or len(ann.arrived) < len(pia.sent)):
            time.sleep(0.1)
        watch.stop()

        replies = sum(s.replies_sent for s in strangers)
        acks, unacked = timed(ann.sent, ann.acked)
        to_ann, lost_to_ann = timed(pia.sent, ann.arrived)
        print("join replies: %d sent by %d strangers, %d read by Ann (%.1f KiB), the last %.1f s after they began; "
              "Ann read %.1f KiB in all"
              % (replies, len(strangers), ann.join_replies, ann.join_reply_bytes / 1024,
                 (ann.last_join_reply or start) - start, ann.bytes_read / 1024))
        print("Ann's %d moves, waits for Pia's acknowledgement: %s; %d never acknowledged"
              % (len(ann.sent), spread(acks), unacked))
        print("Pia's %d moves to Ann: %s; %d lost" % (len(pia.sent), spread(to_ann), lost_to_ann))
        if ann.last_join_reply:
            print("  of the moves sent while the replies came: Ann's acknowledged %s; Pia's came %s"
                  % (spread(timed(ann.sent, ann.acked, ann.last_join_reply)[0]),
                     spread(timed(pia.sent, ann.arrived, ann.last_join_reply)[0])))
        print("the most held for Ann at once: %.1f KiB by the server's system (%.1f KiB of it unsent), %.1f KiB in the line's queue"
              % (watch.most["held"] / 1024, watch.most["unsent"] / 1024, watch.most["line"] / 1024))
        log.flush()
        with open(log_path) as f:
            lines = f.read().splitlines()
        mine = "connection %s: " % ann.id.decode()
        about_ann = [l for l in lines if l.startswith(mine) and ": opened from " not in l and ": logged in as " not in l]
        closed_in_log = any(": closed" in l or ": closing" in l for l in about_ann)
        print("Ann %s" % ("closed (%s)" % ("the server's log says so" if closed_in_log else "her connection ended")
                          if ann.closed or closed_in_log else "stayed"))
        for l in about_ann:
            print("    " + l)
        stats = run("tc", "-s", "qdisc", "show", "dev", HOST_END).stdout
        if m := re.search(r"Sent (\d+) bytes (\d+) pkt \(dropped (\d+), overlimits (\d+)", stats):
            print("the line carried %.1f KiB to Ann and dropped %s packets" % (int(m.group(1)) / 1024, m.group(3)))
        print("server log: " + log_path)
        return 0
    finally:
        for u in users:
            u.stop()
        server.terminate()
        server.wait()
        tear_down()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bin_dir")
    parser.add_argument("--rate", type=int, default=64, help="KiB a second of the line to Ann")
    parser.add_argument("--strangers", type=int, default=60)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--queue-ms", type=int, default=200, help="the line's queue, in time at its rate")
    args = parser.parse_args()
    # Stopped from outside, it still tears down the line and the server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if args.rate <= 0 or args.strangers < 0 or args.seconds <= 0 or args.queue_ms <= 0:
        parser.error("--rate, --seconds and --queue-ms must be positive, --strangers not negative")
    return measure(args)


if __name__ == "__main__":
    sys.exit(main())
