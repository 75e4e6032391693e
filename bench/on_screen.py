#!/usr/bin/env python3
"""What a player sees and waits for, measured on a virtual display beside a
bare Qt window started in the same run.

    bench/on_screen.py BIN_DIR [--runs N] [--busy] [--clicks | --launch] [--saved FILE]

BIN_DIR holds brimholt, bench_bare_window, bench_savegame and, for
--launch, brimholt-server. Each run starts Xvfb afresh, with no window
manager (windows stand where the program puts them), and measures, with the
preferences set to the 100 % map:
  - the bare window: spawn to its first exposed window (the yardstick), and
    its memory with its window open;
  - the program's memory at the start window;
  - Start Game: the click to the map on screen, to the last change of the
    screen, and the longest black spell of the map's area; the memory then;
  - a saved game opened from the command line: spawn to the map on screen
    (the splash included); FILE, else the automatic save the same run's
    End Turns left;
  - a step of the scale slider, 100 % to 60 % and back: the click to the
    screen's last change;
  - a move's click (a tank's non-combat move, three times, undone between)
    and End Turn on the opening board: the click to the screen's first
    change, each beside the yardstick of a click answered by a bare window
    repainted whole, on a display of its own and clicked just before; End
    Turn also with the button held a while before its release, as a
    player's click is, from the release;
  - End Turn on a crowded board (the benchmarks' crowded late game, which
    bench_savegame writes, opened from the command line), the same way.
The screen is read every few milliseconds, a few rows of it at a time, and
compared with how it settled. --busy runs one busy process per core beside;
--clicks measures the clicks alone.

--launch measures a network game's launch alone: a games server on loopback
and two copies, each on a virtual display of its own, log in (the name from
their preferences), one hosts, the other joins, both take powers; from the
host's click on Launch Game to each copy's map on screen, the longest black
spell of each screen and its longest spell standing still before the map
(the click's own wait included), beside the bare window's start on the
host's display.
Medians over the runs are printed as a table, each time also as a multiple
of the bare window's start.
"""
import ctypes
import ctypes.util
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

ZPIXMAP = 2
WIDTH, HEIGHT = 1920, 1080
# The rows read each time: across the map's area of the game window.
ROWS = [200, 300, 400, 500, 600, 700]


class Screen:
    def __init__(self, name):
        self.display = None
        for _ in range(100):
            self.display = x11.XOpenDisplay(name.encode())
            if self.display:
                break
            time.sleep(0.05)
        if not self.display:
            raise RuntimeError("no display " + name)
        self.root = x11.XDefaultRootWindow(self.display)

    def rows(self):
        """The rows, each as bytes of 32-bit pixels."""
        out = []
        for y in ROWS:
            image = x11.XGetImage(self.display, self.root, 0, y, WIDTH, 1, 0xFFFFFFFF, ZPIXMAP)
            if not image:
                return None
            out.append(ctypes.string_at(image.contents.data, image.contents.bytes_per_line))
            x11.XDestroyImage(image)
        return b"".join(out)

    def click(self, x, y):
        """A click held 20 ms; the time the button went down."""
        xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        x11.XFlush(self.display)
        time.sleep(0.05)
        xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        x11.XFlush(self.display)
        pressed = time.monotonic()
        time.sleep(0.02)
        xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        x11.XFlush(self.display)
        return pressed

    def keys(self, *names):
        """The keys named (X keysym names) pressed in turn, then let go in
        the reverse order: a shortcut."""
        codes = [x11.XKeysymToKeycode(self.display, x11.XStringToKeysym(n.encode())) for n in names]
        for code in codes:
            xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        x11.XFlush(self.display)

    def first_change_after_click(self, x, y, held=0.0, seconds=5):
        """Milliseconds from a click to the first change of the rows: the
        pointer goes there first and the screen is let settle, then the
        button goes down and up at once. Held down `held` seconds instead,
        the time runs from its release and whatever the press itself
        repainted does not count: what the player waits for once the click
        is done."""
        xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        x11.XSync(self.display, 0)
        watch(self, 5, settle=0.5)
        before = self.rows()
        xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        if held:
            x11.XSync(self.display, 0)
            time.sleep(held)
            before = self.rows()
        xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        x11.XSync(self.display, 0)
        start = time.monotonic()
        while time.monotonic() - start < seconds:
            if self.rows() != before:
                return (time.monotonic() - start) * 1000
        return None

    def close(self):
        x11.XCloseDisplay(self.display)


def black_share(rows):
    pixels = struct.unpack("<%dI" % (len(rows) // 4), rows)
    return sum(1 for p in pixels[::7] if p & 0xFFFFFF == 0) / len(pixels[::7])


def until_start_window(screen, seconds=90):
    """Waits for the splash and then for the start window after it."""
    start = time.monotonic()
    while black_share(screen.rows()) > 0.99 and time.monotonic() - start < seconds:
        time.sleep(0.05)
    splash = watch(screen, seconds, settle=1.0)[-1][1]
    while screen.rows() == splash and time.monotonic() - start < seconds:
        time.sleep(0.05)
    watch(screen, seconds, settle=2.0)


def watch(screen, seconds, settle=1.5, since=None):
    """The screen's changes from now: a list of (time, rows), until it has not
    changed for `settle` seconds or `seconds` have passed. `since` is a
    (time.monotonic(), rows) read earlier, to count from instead of now."""
    start, first = since if since else (time.monotonic(), screen.rows())
    timeline = [(0.0, first)]
    while True:
        now = time.monotonic() - start
        rows = screen.rows()
        if rows != timeline[-1][1]:
            timeline.append((now, rows))
        elif now - timeline[-1][0] > settle or now > seconds:
            return timeline
        time.sleep(0.002)


def summary(timeline, shown_test):
    """Milliseconds to the first screen passing shown_test, to the last
    change, and the longest spell with the rows all black (a window standing
    on the black backdrop is not a black screen)."""
    shown = next((t for t, rows in timeline if shown_test(rows)), None)
    last = timeline[-1][0]
    longest, black_from = 0.0, None
    for (t, rows), nxt in zip(timeline, timeline[1:] + [(last, None)]):
        if black_share(rows) > 0.99:
            longest = max(longest, nxt[0] - t)
    return (None if shown is None else shown * 1000), last * 1000, longest * 1000


def longest_still(timeline, until_ms):
    """Milliseconds of the longest spell the screen stood still before
    until_ms (the first spell counted from the click)."""
    times = [t * 1000 for t, _ in timeline if t * 1000 <= until_ms] + [until_ms]
    return max((b - a for a, b in zip(times, times[1:])), default=0.0)


def memory(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("VmRSS", "VmHWM")):
                key, value = line.split(":")
                values[key] = int(value.split()[0]) / 1024
    return values


def prefs_at_full_size(home, name=""):
    folder = os.path.join(home, "Brimholt")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Brimholt Preferences"), "wb") as f:
        # The name the start window offers to log in with (a length byte and
        # its UTF-8 bytes), no chat box; style by colour, stacking 1, map
        # scale 3, animation 4, scroll rate 200, two flags off.
        name = name.encode()
        f.write(bytes([len(name)]) + name + b"\0" + struct.pack(">hhhhh", 0, 1, 3, 4, 200) + b"\0\0")


class Run:
    """A virtual display of its own and a home for the program's copy on it;
    a player's name and the games server ("host:port") for a network game."""

    def __init__(self, bins, player="", server=None):
        self.bins = bins
        self.home = tempfile.mkdtemp(prefix="on-screen-")
        self.runtime = os.path.join(self.home, "run")
        os.makedirs(self.runtime, mode=0o700)
        prefs_at_full_size(self.home, player)
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
                                      "-nolisten", "tcp"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.name = ":" + self.xvfb.stdout.readline().decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", XDG_DATA_HOME=self.home,
                        XDG_CONFIG_HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        USER="on-screen-%d" % os.getpid())
        self.env.pop("WAYLAND_DISPLAY", None)
        if server:
            self.env["BRIMHOLT_SERVER"] = server
        # No window manager: the windows stand where the program puts them.
        self.wm = subprocess.Popen(["sleep", "infinity"])
        self.screen = Screen(self.name)
        time.sleep(0.5)

    def bare_start_ms(self):
        start = time.monotonic()
        subprocess.run([os.path.join(self.bins, "bench_bare_window")], env=self.env, check=True)
        return (time.monotonic() - start) * 1000

    def bare_memory(self):
        p = subprocess.Popen([os.path.join(self.bins, "bench_bare_window"), "--stay"], env=self.env)
        time.sleep(1.5)
        m = memory(p.pid)
        p.terminate()
        p.wait()
        return m

    def program(self, *args):
        return subprocess.Popen([os.path.join(self.bins, "brimholt"), *args], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        self.screen.close()
        for p in (self.wm, self.xvfb):
            p.terminate()
            p.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class BareRepaint:
    """The yardstick of a click: a bare window that repaints itself whole at
    a click, standing on a display of its own beside the program's for the
    whole run, so that it is clicked just before each click it measures,
    under the same load."""

    def __init__(self, bins):
        self.run = Run(bins)
        self.window = subprocess.Popen([os.path.join(bins, "bench_bare_window"), "--repaint"], env=self.run.env)
        watch(self.run.screen, 10, settle=1.0)
        # The first clicks find its code and its buffers cold.
        for _ in range(2):
            self.click_ms()

    def click_ms(self):
        return self.run.screen.first_change_after_click(WIDTH // 2, HEIGHT // 2)

    def close(self):
        self.window.terminate()
        self.window.wait()
        self.run.close()


# Where the controls stand at 1920 × 1080: the start window's New Game, the
# new game window's Start Game, the scale slider's step buttons.
NEW_GAME = (861, 758)
START_GAME = (1114, 748)
SLIDER_LEFT = (1331, 1035)
SLIDER_RIGHT = (1466, 1035)


# In the game window at 100 % after Start Game: the Non-Combat Movement
# and End Turn buttons, a Soviet tank in the Caucasus and a spot in Russia.
NON_COMBAT = (190, 1010)
END_TURN = (190, 1056)
TANK = (1079, 582)
RUSSIA = (857, 422)


def measure_beside(bare, results, key, click):
    """One click measured, just after a click on the bare window: each
    figure has a yardstick taken under the same load."""
    results.setdefault("bare window repaint at a click", []).append(bare.click_ms())
    results.setdefault(key, []).append(click())


def clicks_run(bins, results):
    """A move's click and End Turn (four times, a power after another), each
    to the screen's first change, each beside a bare window repainted whole
    at a click just before it."""
    run = Run(bins)
    bare = None
    try:
        bare = BareRepaint(bins)
        program = run.program()
        until_start_window(run.screen)
        run.screen.click(*NEW_GAME)
        watch(run.screen, 20, settle=1.0)
        run.screen.click(*START_GAME)
        watch(run.screen, 30, settle=2.5)
        run.screen.click(*NON_COMBAT)
        watch(run.screen, 10, settle=1.0)
        # The tank's move, three times: each undone with Undo Last Action
        # before the next. The first is the first move of the program's run.
        for move in range(3):
            if move:
                run.screen.keys("Control_L", "Shift_L", "z")
                watch(run.screen, 10, settle=1.5)
            run.screen.click(*TANK)
            watch(run.screen, 10, settle=1.0)
            measure_beside(bare, results, "a move's click: first change",
                           lambda: run.screen.first_change_after_click(*RUSSIA))
            watch(run.screen, 10, settle=1.5)
        # The End Turn of each power but the last in turn: more samples.
        for _ in range(4):
            watch(run.screen, 10, settle=1.5)
            measure_beside(bare, results, "End Turn: first change",
                           lambda: run.screen.first_change_after_click(*END_TURN))
        for _ in range(2):
            watch(run.screen, 10, settle=1.5)
            measure_beside(bare, results, "End Turn held: first change",
                           lambda: run.screen.first_change_after_click(*END_TURN, held=0.1))
        program.terminate()
        program.wait()
        # The newest automatic save: the game a later run opens when none is given.
        folder = os.path.join(run.home, "Brimholt", "AutoSave Files")
        saves = sorted((os.path.join(folder, f) for f in os.listdir(folder)), key=os.path.getmtime) \
            if os.path.isdir(folder) else []
        if saves:
            kept = os.path.join(tempfile.gettempdir(), "on-screen-saved-%d.brhsg" % os.getpid())
            shutil.copyfile(saves[-1], kept)
            results.setdefault("_saved", []).append(kept)
    finally:
        if bare:
            bare.close()
        run.close()


def crowded_run(bins, results):
    """End Turn on the crowded board, four times, a power after another,
    each beside a bare window repainted whole at a click just before it."""
    run = Run(bins)
    bare = None
    try:
        bare = BareRepaint(bins)
        game = os.path.join(run.home, "crowded.brhsg")
        subprocess.run([os.path.join(bins, "bench_savegame"), "--write-crowded", game], env=run.env, check=True,
                       stdout=subprocess.DEVNULL)
        program = run.program(game)
        # The splash stands still for seconds before the game opens.
        watch(run.screen, 60, settle=5.0)
        for _ in range(4):
            watch(run.screen, 10, settle=1.5)
            measure_beside(bare, results, "End Turn, crowded: first change",
                           lambda: run.screen.first_change_after_click(*END_TURN))
        program.terminate()
        program.wait()
    finally:
        if bare:
            bare.close()
        run.close()


# The network lobby at 1920 × 1080: the start window's Connect, the lobby's
# New Game, the first joinable game, Join Game, Launch Game, and the first
# power's box of the set-up's first row; the next power's box stands
# POWER_STEP to the right, the next row's ROW_STEP below.
CONNECT = (1080, 590)
LOBBY_NEW_GAME = (962, 374)
FIRST_JOINABLE = (1100, 356)
JOIN_GAME = (1157, 500)
LAUNCH_GAME = (1227, 803)
FIRST_POWER_BOX = (1060, 648)
POWER_STEP, ROW_STEP = 50, 30


def watch_all(screens, seconds, settle=1.5, since=None):
    """watch() of several screens at once: a timeline for each, until none
    has changed for `settle` seconds or `seconds` have passed."""
    start = since[0] if since else time.monotonic()
    timelines = [[(0.0, rows)] for rows in (since[1] if since else [s.rows() for s in screens])]
    while True:
        now = time.monotonic() - start
        for screen, timeline in zip(screens, timelines):
            rows = screen.rows()
            if rows != timeline[-1][1]:
                timeline.append((time.monotonic() - start, rows))
        if now > seconds or all(now - t[-1][0] > settle for t in timelines):
            return timelines
        time.sleep(0.002)


def free_port_server(bins):
    """The games server on loopback at a free port, and its "host:port"."""
    log = tempfile.NamedTemporaryFile(prefix="on-screen-server-", suffix=".log", delete=False)
    server = subprocess.Popen([os.path.join(bins, "brimholt-server"), "--address", "127.0.0.1", "--port", "0"],
                              stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with open(log.name) as f:
            first = f.readline()
        if first.startswith("listening on") and first.endswith("\n"):
            return server, log.name, "127.0.0.1:" + first.split()[-1]
        if server.poll() is not None:
            break
        time.sleep(0.02)
    server.kill()
    server.wait()
    raise RuntimeError("the games server did not start: " + open(log.name).read())


def launch_run(bins, results):
    """A network game launched: the host and a joined player, each a copy on
    a display of its own, meet through the games server on loopback; the
    joined player takes the last power and the host the other four. From the
    host's click on Launch Game to each copy's map on screen, and the longest
    black spell on each, beside the bare window's start on the host's
    display."""
    server, server_log, address = free_port_server(bins)
    host = guest = None
    programs = []
    try:
        host = Run(bins, "Ann", address)
        guest = Run(bins, "Bob", address)
        bare = statistics.median(host.bare_start_ms() for _ in range(5))
        results.setdefault("bare window start", []).append(bare)
        for run in (host, guest):
            # One after the other: the wait for the start window is a wait
            # for the splash to give way to it.
            programs.append(run.program())
            until_start_window(run.screen)
            # The start window offers the name of the preferences.
            run.screen.click(*CONNECT)
            watch(run.screen, 20, settle=1.5)
        host.screen.click(*LOBBY_NEW_GAME)
        watch(host.screen, 20, settle=1.0)
        watch(guest.screen, 20, settle=1.0)
        guest.screen.click(*FIRST_JOINABLE)
        watch(guest.screen, 10, settle=0.5)
        guest.screen.click(*JOIN_GAME)
        watch_all([host.screen, guest.screen], 20, settle=1.0)
        guest.screen.click(FIRST_POWER_BOX[0] + 4 * POWER_STEP, FIRST_POWER_BOX[1] + ROW_STEP)
        watch_all([host.screen, guest.screen], 20, settle=1.0)
        for power in range(4):
            host.screen.click(FIRST_POWER_BOX[0] + power * POWER_STEP, FIRST_POWER_BOX[1])
            watch_all([host.screen, guest.screen], 20, settle=0.5)
        watch_all([host.screen, guest.screen], 20, settle=1.5)
        screens = [host.screen, guest.screen]
        before = [s.rows() for s in screens]
        timelines = watch_all(screens, 60, settle=2.5, since=(host.screen.click(*LAUNCH_GAME), before))
        for label, timeline in zip(("host", "joined"), timelines):
            final = timeline[-1][1]
            # No change at all: the launch never happened.
            shown, last, black = summary(timeline, lambda rows: rows == final) if len(timeline) > 1 else (None, None, None)
            results.setdefault("network launch: map shown (%s)" % label, []).append(shown)
            results.setdefault("network launch: longest black (%s)" % label, []).append(black)
            results.setdefault("network launch: longest still (%s)" % label, []).append(
                None if shown is None else longest_still(timeline, shown))
    finally:
        for p in programs:
            p.terminate()
            p.wait()
        for run in (host, guest):
            if run:
                run.close()
        server.terminate()
        server.wait()
        os.unlink(server_log)


def print_table(results, yardstick, runs, busy):
    bare = statistics.median(v for v in results[yardstick] if v is not None)
    labels = {key: key + ("" if "MB" in key else " (ms)") for key in results if not key.startswith("_")}
    width = max([36] + [len(label) for label in labels.values()])
    print("%-*s %10s %10s" % (width, "what (median of %d runs%s)" % (runs, ", busy" if busy else ""), "value", "x bare"))
    for key, label in labels.items():
        values = [v for v in results[key] if v is not None]
        if not values:
            print("%-*s %10s" % (width, label, "never"))
            continue
        v = statistics.median(values)
        ratio = "" if "MB" in key else "%.2f" % (v / bare)
        print(("%-*s %10.0f %10s" if v >= 100 else "%-*s %10.1f %10s") % (width, label, v, ratio))


def one_run(bins, saved_game, results):
    run = Run(bins)
    try:
        bare = statistics.median(run.bare_start_ms() for _ in range(5))
        results.setdefault("bare window start", []).append(bare)
        results.setdefault("bare window memory (MB)", []).append(run.bare_memory()["VmRSS"])

        program = run.program()
        until_start_window(run.screen)
        m = memory(program.pid)
        results.setdefault("start window memory (MB)", []).append(m["VmRSS"])
        run.screen.click(*NEW_GAME)
        watch(run.screen, 20, settle=1.0)
        run.screen.click(*START_GAME)
        timeline = watch(run.screen, 30, settle=2.5)
        final = timeline[-1][1]
        shown, last, black = summary(timeline, lambda rows: rows == final)
        results.setdefault("Start Game: map shown", []).append(shown)
        results.setdefault("Start Game: longest black", []).append(black)
        m = memory(program.pid)
        results.setdefault("game memory 100 % (MB)", []).append(m["VmRSS"])
        results.setdefault("game peak memory 100 % (MB)", []).append(m["VmHWM"])
        for label, at in (("scale step 100 -> 60 %", SLIDER_LEFT), ("scale step 60 -> 100 %", SLIDER_RIGHT)):
            # The slider's step buttons act as they go down, unlike the
            # program's buttons, which act as they come up.
            before = run.screen.rows()
            timeline = watch(run.screen, 30, settle=2.0, since=(run.screen.click(*at), before))
            final = timeline[-1][1]
            shown, last, black = summary(timeline, lambda rows: rows == final)
            results.setdefault(label, []).append(shown)
        m = memory(program.pid)
        results.setdefault("game memory after the steps (MB)", []).append(m["VmRSS"])
        results.setdefault("game peak memory after the steps (MB)", []).append(m["VmHWM"])
        program.terminate()
        program.wait()

        if saved_game:
            program = run.program(saved_game)
            # The splash stands still for seconds before the game opens.
            timeline = watch(run.screen, 30, settle=5.0)
            final = timeline[-1][1]
            shown, last, black = summary(timeline, lambda rows: rows == final)
            results.setdefault("saved game opened: map shown", []).append(shown)
            results.setdefault("saved game: longest black", []).append(black)
            program.terminate()
            program.wait()
    finally:
        run.close()


def main():
    args = sys.argv[1:]
    bins = args[0]
    runs = int(args[args.index("--runs") + 1]) if "--runs" in args else 3
    saved = args[args.index("--saved") + 1] if "--saved" in args else None
    busy = []
    if "--busy" in args:
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count())]
    results, clicks = {}, {}
    try:
        for _ in range(runs):
            if "--launch" in args:
                launch_run(bins, results)
                continue
            clicks_run(bins, clicks)
            crowded_run(bins, clicks)
            if "--clicks" not in args:
                one_run(bins, saved or (clicks.get("_saved") or [None])[-1], results)
    finally:
        for p in busy:
            p.send_signal(signal.SIGTERM)
            p.wait()
    if results:
        print_table(results, "bare window start", runs, busy)
    if clicks:
        print()
        print_table(clicks, "bare window repaint at a click", runs, busy)


if __name__ == "__main__":
    main()
