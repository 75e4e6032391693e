#!/usr/bin/env python3
"""How long the games server keeps the places of clients whose host vanished
without a word: no FIN, no reset, its network simply gone.

    sudo bench/vanishing_peers.py BIN_DIR [--clients N] [--held senders|log-ins|readers]
                                  [--how down|delete] [--limit S]

Needs root (network namespaces) and the `ip` tool; not run by the tests.
BIN_DIR holds brimholt-server. The clients live in a network namespace of
their own, joined to this one by a veth pair, each from an address of its
own there, held back by the server when their host vanishes:

- senders (the default) log in and relay chat to a user on loopback who
  reads nothing, until the server holds them back (their budget is small,
  --max-waiting 64 KiB) and their own sockets take no more. The user who
  reads nothing is dropped by the server's rules after a while, which
  tells everyone, the vanished too, of its leaving: bytes under way to
  them, retried by the system.
- log-ins: each logs in once and leaves, then logs in again, which waits
  unread for its address's turn (one log-in a minute), and sends 80 KiB of
  pings behind it, more than the server takes in of a connection it does
  not read: the server sends them nothing, and hears of them only at its
  sweep of the sockets it does not read.
- readers: each logs in with a receive buffer of 128 KiB and reads all a
  sender on loopback relays it (the longest relays, as fast as the server
  takes them) for 1.5 s, megabytes; then its host vanishes. What it read
  excuses nothing.

Then their host vanishes: the namespace's end of the pair goes down (down)
or the pair is deleted (delete), while the client processes live on and
send nothing. The script reads the server's log and prints
when each vanished client's place was freed ("gone" or "closed"), from the
moment the host vanished, giving up after --limit seconds (120).
"""
import argparse
import os
import re
import socket
import struct
import subprocess
import sys
import time

NS = "brimholt-vanish"
HOST_END, PEER_END = "bhv-host", "bhv-peer"
HOST_ADDRESS = "10.201.0.1"


def frame(kind, body):
    return struct.pack(">i", len(body) + 2) + b"%02d" % kind + body


LOG_IN, LOG_IN_CONFIRMED, RELAY, CHAT, PING = 20, 25, 70, 46, 80


def read_frames(sock, buffer):
    """Frames whole in buffer (a bytearray), taken off its front."""
    frames = []
    while len(buffer) >= 6:
        n = struct.unpack(">i", bytes(buffer[:4]))[0]
        if len(buffer) < 4 + n:
            break
        frames.append((int(buffer[4:6]), bytes(buffer[6:4 + n])))
        del buffer[:4 + n]
    return frames


def log_in(sock, name):
    sock.sendall(frame(LOG_IN, b"2," + name))
    buffer = bytearray()
    while True:
        data = sock.recv(65536)
        if not data:
            raise RuntimeError("closed before the log-in was confirmed")
        buffer += data
        for kind, body in read_frames(sock, buffer):
            if kind == LOG_IN_CONFIRMED:
                return body.split(b",")[1]


def client_addresses(count):
    return ["10.201.%d.%d" % (1 + i // 250, 1 + i % 250) for i in range(count)]


def waiting_log_ins(port, count):
    """In the namespace: log in and leave, log in again, which waits, and
    send more behind it than the server takes in; say so, then wait."""
    socks = []
    for i, address in enumerate(client_addresses(count)):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((address, 0))
        s.connect((HOST_ADDRESS, port))
        log_in(s, b"Once %d" % i)
        s.close()
    # The server sees them leave before their addresses come again.
    time.sleep(1)
    pings = frame(PING, b"") * (80 * 1024 // 6)
    for i, address in enumerate(client_addresses(count)):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((address, 0))
        s.connect((HOST_ADDRESS, port))
        s.sendall(frame(LOG_IN, b"2,Waiting %d" % i) + pings)
        socks.append(s)
    print("%d log-ins waiting" % count, flush=True)
    sys.stdin.read()


def clients(port, recipient, count):
    """In the namespace: log in, relay until held, say so, then wait."""
    socks = []
    for i, address in enumerate(client_addresses(count)):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # Little of their own buffered, so they are held soon.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 32 * 1024)
        s.bind((address, 0))
        s.connect((HOST_ADDRESS, port))
        me = log_in(s, b"Vanishing %d" % i)
        s.setblocking(False)
        socks.append((s, frame(RELAY, recipient + b"," + me + b",%02d" % CHAT + b"x" * 4000)))
    # Relays until each has taken nothing for a second: held.
    last_taken = {s: time.monotonic() for s, _ in socks}
    unsent = {}
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        now = time.monotonic()
        for s, relay in socks:
            try:
                while True:
                    # A frame cut short by a full buffer goes on where it stopped.
                    rest = unsent.get(s) or relay
                    unsent[s] = rest[s.send(rest):]
                    last_taken[s] = now
            except BlockingIOError:
                pass
        if all(now - t >= 1.0 for t in last_taken.values()):
            break
        time.sleep(0.05)
    now = time.monotonic()
    print("held %d of %d" % (sum(now - t >= 1.0 for t in last_taken.values()), count), flush=True)
    # Live on, silent, until told to go.
    sys.stdin.read()


def fast_readers(port, count):
    """In the namespace: log in, say who they are, read all that comes for
    1.5 s once told to go, say how much, then wait."""
    import select
    socks = []
    for i, address in enumerate(client_addresses(count)):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
        s.bind((address, 0))
        s.connect((HOST_ADDRESS, port))
        socks.append((s, log_in(s, b"Reader %d" % i)))
    print("ids " + " ".join(me.decode() for _, me in socks), flush=True)
    sys.stdin.readline()
    read, until = 0, time.monotonic() + 1.5
    for s, _ in socks:
        s.setblocking(False)
    while time.monotonic() < until:
        ready, _, _ = select.select([s for s, _ in socks], [], [], 0.05)
        for s in ready:
            try:
                read += len(s.recv(1 << 20))
            except BlockingIOError:
                pass
    print("%d readers read %.1f MiB in 1.5 s" % (count, read / (1 << 20)), flush=True)
    sys.stdin.read()


def flood(port, recipient, stop):
    """On loopback: the longest relays to the recipient, as fast as the
    server takes them, until told to stop."""
    s = socket.create_connection(("127.0.0.1", port))
    me = log_in(s, b"Flood " + recipient)
    head = recipient + b"," + me + b",%02d" % CHAT
    relay = frame(RELAY, head + b"x" * (1024 * 1024 - 2 - len(head)))
    s.settimeout(0.5)
    while not stop.is_set():
        try:
            s.sendall(relay)
        except OSError:
            if stop.is_set():
                break


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True)


def set_up(count):
    tear_down()
    run("ip", "netns", "add", NS)
    run("ip", "link", "add", HOST_END, "type", "veth", "peer", "name", PEER_END, "netns", NS)
    run("ip", "addr", "add", HOST_ADDRESS + "/16", "dev", HOST_END)
    run("ip", "link", "set", HOST_END, "up")
    run("ip", "-n", NS, "link", "set", "lo", "up")
    for address in client_addresses(count):
        run("ip", "-n", NS, "addr", "add", address + "/16", "dev", PEER_END)
    run("ip", "-n", NS, "link", "set", PEER_END, "up")


def tear_down():
    run("ip", "link", "del", HOST_END, check=False)
    run("ip", "netns", "del", NS, check=False)


def measure(args):
    set_up(args.clients)
    log_path = "/tmp/brimholt-vanish-%d.log" % os.getpid()
    log = open(log_path, "w")
    settings = (["--max-waiting", "65536"] if args.held == "senders" else [] if args.held == "readers" else
                ["--max-connections-per-address", "1", "--log-ins-per-minute", "1", "--log-in-deadline", "600000"])
    server = subprocess.Popen([os.path.join(args.bin_dir, "brimholt-server"), "--port", "0"] + settings,
                              stdout=subprocess.PIPE, stderr=log, text=True)
    crowd = None
    floods, stop = [], None
    try:
        port = int(server.stdout.readline().split()[-1])
        sink = socket.create_connection(("127.0.0.1", port))
        sink.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sink_id = log_in(sink, b"Reads nothing")
        crowd = subprocess.Popen(
            ["ip", "netns", "exec", NS, sys.executable, os.path.abspath(__file__), "--in-namespace", args.held,
             str(port), sink_id.decode(), str(args.clients)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = crowd.stdout.readline().strip()
        if args.held == "readers" and ready.startswith("ids "):
            import threading
            stop = threading.Event()
            for reader_id in ready.split()[1:]:
                floods.append(threading.Thread(target=flood, args=(port, reader_id.encode(), stop), daemon=True))
                floods[-1].start()
            time.sleep(0.5)
            crowd.stdin.write("go\n")
            crowd.stdin.flush()
            ready = crowd.stdout.readline().strip()
        if not ready:
            print("the clients did not get ready")
            return 1
        print(ready, flush=True)
        if args.how == "down":
            run("ip", "-n", NS, "link", "set", PEER_END, "down")
        else:
            run("ip", "link", "del", HOST_END)
        vanished = time.monotonic()
        print("host vanished (%s); waiting for the server to free their places" % args.how, flush=True)

        opened = re.compile(r"^connection (\d+): opened from (::ffff:)?10\.201\.")
        ended = re.compile(r"^connection (\d+): (gone|closed.*)")
        ours, freed, why = set(), {}, set()
        with open(log_path) as reader:
            # The vanished clients' connections open as the host went: those
            # the log has seen open and not end by then.
            for line in reader.readlines():
                if m := opened.match(line):
                    ours.add(m.group(1))
                elif m := ended.match(line):
                    ours.discard(m.group(1))
            while time.monotonic() - vanished < args.limit:
                for line in reader.readlines():
                    if (m := ended.match(line)) and m.group(1) in ours and m.group(1) not in freed:
                        freed[m.group(1)] = time.monotonic() - vanished
                        why.add(m.group(2))
                if ours and len(freed) == len(ours):
                    break
                time.sleep(0.1)
        times = sorted(freed.values())
        if times:
            print("%d of %d places freed; first %.1f s, median %.1f s, last %.1f s after the host vanished"
                  % (len(times), len(ours), times[0], times[len(times) // 2], times[-1]))
            print("; ".join(sorted(why)))
        if len(times) < len(ours):
            print("%d still held after %d s" % (len(ours) - len(times), args.limit))
        print("server log: " + log_path)
        return 0 if ours and len(times) == len(ours) else 1
    finally:
        if stop:
            stop.set()
        if crowd:
            crowd.kill()
        server.terminate()
        server.wait()
        tear_down()


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--in-namespace":
        if sys.argv[2] == "senders":
            clients(int(sys.argv[3]), sys.argv[4].encode(), int(sys.argv[5]))
        elif sys.argv[2] == "readers":
            fast_readers(int(sys.argv[3]), int(sys.argv[5]))
        else:
            waiting_log_ins(int(sys.argv[3]), int(sys.argv[5]))
        return 0
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bin_dir")
    parser.add_argument("--clients", type=int, default=100)
    parser.add_argument("--held", choices=["senders", "log-ins", "readers"], default="senders")
    parser.add_argument("--how", choices=["down", "delete"], default="down")
    parser.add_argument("--limit", type=int, default=120)
    return measure(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
