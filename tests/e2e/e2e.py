"""Shared helpers of the end-to-end tests: the built player under a private
X display and PulseAudio server (scripts/with-test-world), driven with xdotool,
heard through the null sink's monitor and seen through screenshots.

Every process a test starts is registered with its Session and stopped by pid
when the test ends, whatever happened. Every wait polls a condition with a
generous bound: these tests must hold on a loaded two-core machine.
"""

import array
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

MAIN_TITLE = "Радио VL"
FAKE_XDG_OPEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "bin")
RATE = 44100

# Client-area places of the controls (the window's control table).
START = (10, 35, 90, 20)
STOP = (10, 60, 90, 20)
HELP = (10, 85, 90, 20)
SEARCH = (10, 110, 90, 20)
COMBO = (10, 140, 90, 21)
TITLE_BOX = (10, 165, 280, 20)
VOLUME_BAR = (15, 10, 290, 20)
VOLUME_MORE_ARROW = (VOLUME_BAR[0] + VOLUME_BAR[2] - 10, VOLUME_BAR[1] + VOLUME_BAR[3] // 2)
SPECTRUM = (110, 40, 225, 120)
CLOCK = (295, 165, 46, 17)
CLIENT_SIZE = (344, 196)

BAR_COLOUR = (0x2D, 0x2D, 0x2D)
PEAK_COLOUR = (0xFD, 0x00, 0x00)


class TestFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(predicate, timeout, what, interval=0.1):
    """Polls predicate until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TestFailure("timed out after %gs waiting for %s" % (timeout, what))
        time.sleep(interval)


def running(pid):
    """Whether process `pid` runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def log(message):
    print("[%7.2f] %s" % (time.monotonic() - _T0, message), flush=True)


_T0 = time.monotonic()


class Session:
    """One test's scratch folder and the processes it started."""

    def __init__(self, name):
        self.build = os.environ.get("RADIO_VL_BUILD") or os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
        self.build = os.path.abspath(self.build)
        self.source = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
        self.dir = tempfile.mkdtemp(prefix="radio-vl-e2e-%s." % name)
        self.procs = []
        self.cleanups = []
        for need in ("DISPLAY", "PULSE_SERVER", "RADIO_VL_SINK"):
            check(os.environ.get(need), "%s is not set: run under scripts/with-test-world" % need)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def tool(self, name):
        return os.path.join(self.build, name)

    def start(self, argv, env=None, stdout=None, stderr=None, name=None):
        name = name or os.path.basename(argv[0])
        out = open(stdout or self.path(name + ".out"), "wb")
        err = open(stderr or self.path(name + ".err"), "wb")
        p = subprocess.Popen(argv, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        out.close()
        err.close()
        p.label = name
        self.procs.append(p)
        return p

    def stop(self, p, timeout=10):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(10)

    def close(self, failed):
        for p in reversed(self.procs):
            self.stop(p)
        for fn in reversed(self.cleanups):
            try:
                fn()
            except Exception as e:  # a cleanup failure must not hide the test's result
                print("cleanup: %s" % e, file=sys.stderr)
        if failed:
            # The tools' and the player's own output helps find the cause.
            for f in sorted(os.listdir(self.dir)):
                full = self.path(f)
                if f.endswith((".out", ".err", ".log")) and os.path.isfile(full):
                    with open(full, "rb") as fh:
                        tail = fh.read()[-3000:].decode("utf-8", "replace")
                    if tail.strip():
                        print("---- %s ----\n%s" % (f, tail), file=sys.stderr)
        shutil.rmtree(self.dir, ignore_errors=True)


def keep_screen(name):
    """On failure, the whole screen is kept where RADIO_VL_E2E_ARTIFACTS
    points (ctest's output folder by default) to show what went wrong. In a
    Wayland world that is Weston's screen, on the display it is drawn in."""
    folder = os.environ.get("RADIO_VL_E2E_ARTIFACTS")
    if not folder:
        return
    try:
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "%s-%d.png" % (name, int(time.time())))
        env = dict(os.environ, DISPLAY=os.environ.get("RADIO_VL_HOST_DISPLAY") or
                   os.environ.get("DISPLAY", ""))
        subprocess.run(["import", "-silent", "-window", "root", path], timeout=30, env=env)
        print("screen kept in %s" % path, file=sys.stderr)
    except Exception as e:
        print("could not keep the screen: %s" % e, file=sys.stderr)


def run_test(name, body):
    """Runs body(session) and exits with 0 on success, 1 on failure."""
    s = Session(name)
    failed = True
    try:
        body(s)
        failed = False
    except TestFailure as e:
        print("FAIL: %s" % e, file=sys.stderr)
        keep_screen(name)
    except Exception:
        traceback.print_exc()
        keep_screen(name)
    finally:
        s.close(failed)
    if not failed:
        log("PASS")
    sys.exit(1 if failed else 0)


# ---------------------------------------------------------------- stations


def make_tone(s, out, freq, seconds=10):
    subprocess.run([os.path.join(s.source, "tools", "test-station", "make-audio.sh"), out,
                    str(freq), str(seconds)], check=True)


def station_host():
    return os.environ.get("RADIO_VL_STATION_HOST", "radio.velmora.fm")


def read_listening(path, count, timeout=30):
    def ports():
        try:
            with open(path) as f:
                found = [int(l.split()[1]) for l in f if l.startswith("listening ")]
        except FileNotFoundError:
            return None
        return found if len(found) >= count else None
    return wait_for(ports, timeout, "%d 'listening' lines in %s" % (count, path))


def start_test_station(s, audio_files, extra=(), name="test-station", duration=300):
    """The test station with one channel per audio file; returns (proc, ports)."""
    argv = [s.tool("test-station"), "--duration", str(duration), "--log", s.path(name + ".log")]
    for a in audio_files:
        argv += ["--port", "0", "--audio", a]
    argv += list(extra)
    p = s.start(argv, name=name)
    return p, read_listening(s.path(name + ".out"), len(audio_files))


def start_proxy(s, routes, duration=300):
    """The forward proxy routing each channel index (0..3) to a loopback URL;
    returns the http_proxy value."""
    argv = [s.tool("forward-proxy"), "--port", "0", "--duration", str(duration)]
    for index, target in routes.items():
        argv += ["--route", "http://%s:%d/128=%s" % (station_host(), 8051 + index, target)]
    s.start(argv, name="forward-proxy")
    port = read_listening(s.path("forward-proxy.out"), 1)[0]
    return "http://127.0.0.1:%d" % port


def dead_port():
    """A loopback port nobody listens on (bound, then released)."""
    import socket
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


# ---------------------------------------------------------------- X display


WINDOW_LINE = re.compile(
    r'^\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*?\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)'
    r'\s+\+(-?\d+)\+(-?\d+)')


def x_windows():
    """Every window of the display: dicts with id, name, w, h, x, y (absolute)."""
    # A window that goes away while xwininfo walks the tree makes it fail:
    # ask again.
    for _ in range(10):
        r = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True)
        if r.returncode == 0:
            break
        time.sleep(0.05)
    check(r.returncode == 0, "xwininfo -root -tree failed: %s" % r.stderr.decode()[-500:])
    out = r.stdout
    found = []
    for line in out.decode("utf-8", "replace").splitlines():
        m = WINDOW_LINE.match(line)
        if m:
            found.append(dict(id=int(m.group(1), 16), name=m.group(2), w=int(m.group(3)),
                              h=int(m.group(4)), x=int(m.group(7)), y=int(m.group(8)),
                              top=line.startswith("     0x")))
    return found


def window_info(wid):
    """Absolute client origin, size and map state of one window, or None."""
    r = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True)
    if r.returncode != 0:
        return None
    text = r.stdout.decode("utf-8", "replace")

    def field(name):
        return re.search(r"%s:\s+(\S+)" % re.escape(name), text).group(1)
    return dict(x=int(field("Absolute upper-left X")), y=int(field("Absolute upper-left Y")),
                w=int(field("Width")), h=int(field("Height")),
                viewable=field("Map State") == "IsViewable")


def viewable_named(name):
    """Ids of the viewable windows whose name is exactly `name`."""
    ids = []
    for w in x_windows():
        if w["name"] == name:
            info = window_info(w["id"])
            if info and info["viewable"]:
                ids.append(w["id"])
    return ids


def wait_window(name, timeout=60):
    ids = wait_for(lambda: viewable_named(name), timeout, "a viewable window named %r" % name)
    return ids[0]


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def activate(wid):
    # Openbox gives focus on activation; --sync waits until it has.
    subprocess.run(["xdotool", "windowactivate", "--sync", str(wid)], timeout=20)


def press_ok(box):
    """Closes a message box with its default button."""
    activate(box)
    xdo("key", "Return")

    def closed():
        info = window_info(box)
        return info is None or not info["viewable"]
    wait_for(closed, 20, "the box to close")


def top_level(wid):
    """The child of the root that holds window `wid`: the window manager's
    frame of a managed window, the window itself for a menu."""
    while True:
        r = subprocess.run(["xwininfo", "-tree", "-id", str(wid)], capture_output=True,
                           timeout=20)
        text = r.stdout.decode("utf-8", "replace")
        root = re.search(r"Root window id: (0x[0-9a-f]+)", text)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", text)
        check(r.returncode == 0 and root and parent, "window %#x vanished" % wid)
        if parent.group(1) == root.group(1):
            return wid
        wid = int(parent.group(1), 16)


def pointer():
    """(x, y, top-level window) of the pointer, the window being the one the
    X server would give a press now, as it stacks the windows this moment."""
    r = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True,
                       timeout=20)
    found = dict(re.findall(r"^(X|Y|WINDOW)=(\d+)$", r.stdout.decode(), re.M))
    if len(found) != 3:
        return None
    return int(found["X"]), int(found["Y"]), int(found["WINDOW"])


def point_at(wid, x, y, timeout=60):
    """Moves the pointer to (x, y), a point of window `wid`, and waits until
    that window is the one under it. A box that has just closed can leave the
    window manager's frame on screen for a while on a loaded machine, and a
    press made meanwhile lands on that frame, never reaching the window
    meant. (No "--sync": it waits 15 s when the pointer is already there.)"""
    top = top_level(wid)
    xdo("mousemove", x, y)
    wait_for(lambda: pointer() == (x, y, top), timeout,
             "window %#x under the pointer at %d,%d" % (wid, x, y), interval=0.05)


class Window:
    """The player's main window: clicks and keys at client coordinates."""

    def __init__(self, wid):
        self.id = wid
        info = window_info(wid)
        check(info is not None, "window %#x vanished" % wid)
        self.x, self.y, self.w, self.h = info["x"], info["y"], info["w"], info["h"]

    def click(self, cx, cy, button=1):
        point_at(self.id, self.x + cx, self.y + cy)
        xdo("click", button)

    def click_control(self, place, dx=None, dy=None):
        x, y, w, h = place
        self.click(x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))

    def key(self, *keys):
        activate(self.id)
        xdo("key", "--clearmodifiers", *keys)

    def shot(self, place=None):
        x, y, w, h = place or (0, 0, self.w, self.h)
        return screenshot(self.x + x, self.y + y, w, h)

    def pick_channel(self, index):
        """Picks item `index` of the channel combo box the way a hand does it
        in one stroke: press on the drop-down button, move onto the item once
        the list shows, release. (A quick click leaves the list open only if
        FLTK still counts it a click, which a loaded machine can spoil.)"""
        activate(self.id)  # as a hand's pick does: the window has the focus first
        before = {w["id"] for w in x_windows()}
        x, y, w, h = COMBO
        point_at(self.id, self.x + x + w - 8, self.y + y + h // 2)
        xdo("mousedown", 1)
        try:
            def menu():
                for win in x_windows():
                    if win["top"] and win["id"] not in before and win["w"] > 20 and win["h"] > 40:
                        info = window_info(win["id"])
                        if info and info["viewable"]:
                            return dict(info, id=win["id"])
                return None
            m = wait_for(menu, 60, "the channel list to drop down")
            item_y = m["y"] + 3 + (m["h"] - 6) * (2 * index + 1) // 8
            point_at(m["id"], m["x"] + m["w"] // 2, item_y)
        finally:
            xdo("mouseup", 1)

    def volume_to_50(self):
        """From 100: a click on the right arrow (which stays at 100 however
        long the press lasts) gives the slider focus, then five Page Up keys."""
        self.click(*VOLUME_MORE_ARROW)
        xdo("key", "Prior", "Prior", "Prior", "Prior", "Prior")

    def title_text(self):
        """The title box's text, as select-all and copy give it."""
        self.click_control(TITLE_BOX)
        xdo("key", "--clearmodifiers", "ctrl+c")
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                           timeout=10)
        return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


class Image:
    def __init__(self, w, h, data):
        self.w, self.h, self.data = w, h, data

    def pixel(self, x, y):
        i = 3 * (y * self.w + x)
        return tuple(self.data[i:i + 3])

    def count(self, colour, x0=0, y0=0, x1=None, y1=None):
        x1 = self.w if x1 is None else x1
        y1 = self.h if y1 is None else y1
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if self.pixel(x, y) == colour)

    def column_top(self, x, colour):
        """Highest row of column x that has `colour`, or None."""
        for y in range(self.h):
            if self.pixel(x, y) == colour:
                return y
        return None

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.w, self.h) + self.data)


def screenshot(x, y, w, h, env=None):
    """A part of the screen of DISPLAY (of `env`'s when given)."""
    ppm = subprocess.run(["import", "-silent", "-window", "root", "-crop",
                          "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "ppm:-"],
                         capture_output=True, check=True, timeout=30, env=env).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
    check(m is not None, "screenshot is not a PPM")
    width, height = int(m.group(1)), int(m.group(2))
    return Image(width, height, ppm[m.end():m.end() + 3 * width * height])


# ---------------------------------------------------------------- sound


class Recorder:
    """Records the null sink's monitor for the whole test. Samples are read
    back as a mono mix (left + right) / 2 scaled to [-1, 1]."""

    def __init__(self, s):
        sink = os.environ["RADIO_VL_SINK"]
        self.raw = array.array("h")
        self.lock = threading.Lock()
        err = open(s.path("parec.err"), "wb")
        self.p = subprocess.Popen(["parec", "-d", sink + ".monitor", "--raw", "--format=s16le",
                                   "--rate=%d" % RATE, "--channels=2", "--latency-msec=20"],
                                  stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
        err.close()
        self.p.label = "parec"
        s.procs.append(self.p)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        wait_for(lambda: self.mark() > RATE // 10, 30, "parec to deliver audio")

    def _read(self):
        rest = b""
        while True:
            chunk = self.p.stdout.read1(65536)
            if not chunk:
                return
            chunk = rest + chunk
            usable = len(chunk) - len(chunk) % 4
            rest = chunk[usable:]
            with self.lock:
                self.raw.frombytes(chunk[:usable])

    def mark(self):
        """The number of frames recorded so far."""
        with self.lock:
            return len(self.raw) // 2

    def between(self, start, end):
        with self.lock:
            part = self.raw[2 * start:2 * end]
        return [(part[i] + part[i + 1]) / 65536.0 for i in range(0, len(part) - 1, 2)]

    def last(self, seconds):
        n = int(seconds * RATE)
        end = self.mark()
        return self.between(end - n, end) if end >= n else None

    def level(self, seconds=1.0):
        """The level of a steady tone over the last `seconds`: the RMS of its
        loudest 50 ms piece, since a playback dropout can only lower a piece."""
        tail = self.last(seconds)
        if not tail:
            return 0.0
        n = RATE // 20
        return max(rms(tail[i:i + n]) for i in range(0, len(tail) - n + 1, n))

    def wait_sound(self, timeout=30, seconds=0.3, level=0.05):
        """Waits until the last `seconds` are loud all through; returns them."""
        return wait_for(lambda: loud(self.last(seconds), level), timeout, "sound at the sink")

    def wait_silence(self, timeout=30, seconds=0.5):
        def quiet():
            tail = self.last(seconds)
            return tail is not None and max(abs(v) for v in tail) < 1e-3
        wait_for(quiet, timeout, "silence at the sink")

    def wait_tone(self, freq, candidates, timeout=30, seconds=0.3):
        """Waits until `freq` is the strongest of the candidate tones."""
        def strongest():
            tail = loud(self.last(seconds), 0.02)
            return tail and dominant(tail, candidates) == freq
        wait_for(strongest, timeout, "the %g Hz tone at the sink" % freq)


def play_tone(s, rec, freq, seconds=5):
    """Shows the world's sound working with a known client: a tone played
    with pacat into the default sink is heard at its monitor. pacat is
    stopped once it is heard."""
    path = s.path("known-tone.raw")
    frames = array.array("h")
    for i in range(int(seconds * RATE)):
        v = int(0.5 * 32767 * math.sin(2 * math.pi * freq * i / RATE))
        frames.extend((v, v))
    with open(path, "wb") as f:
        frames.tofile(f)
    p = s.start(["pacat", "--raw", "--format=s16le", "--rate=%d" % RATE, "--channels=2", path],
                name="pacat")
    try:
        rec.wait_tone(freq, [freq, freq * 0.75, freq * 1.5], timeout=30)
    finally:
        s.stop(p)


def loud(samples, level):
    """The samples when each quarter of them is louder than `level`, else None."""
    if not samples:
        return None
    q = len(samples) // 4
    return samples if all(rms(samples[i * q:(i + 1) * q]) > level for i in range(4)) else None


def rms(samples):
    return math.sqrt(sum(v * v for v in samples) / len(samples)) if samples else 0.0


def goertzel(samples, freq):
    """Power of one frequency in the samples."""
    k = 2.0 * math.cos(2.0 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for v in samples:
        s1, s2 = v + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


def dominant(samples, candidates):
    return max(candidates, key=lambda f: goertzel(samples, f))


# ---------------------------------------------------------------- the player


class Player:
    def __init__(self, s, http_proxy=None, args=(), env_changes=None, wrapper=()):
        self.s = s
        self.data_home = s.path("data")
        self.log_path = os.path.join(self.data_home, "radio-vl", "list.txt")
        self.opened_path = s.path("xdg-open.calls")
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = self.data_home
        # The browser stand-in the unit tests use too: it records each
        # address it is given, one a line.
        env["PATH"] = FAKE_XDG_OPEN_DIR + os.pathsep + env.get("PATH", "")
        env["FAKE_XDG_OPEN_LOG"] = self.opened_path
        env.pop("FAKE_XDG_OPEN_COUNT", None)
        for k in ("http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"):
            env.pop(k, None)
        if http_proxy:
            env["http_proxy"] = http_proxy
        for k, v in (env_changes or {}).items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        self.env = env
        self.args = list(args)
        # A command the player runs under (strace, for a slow disk); its exit
        # code is the player's.
        self.wrapper = list(wrapper)
        self.p = None

    def start(self):
        self.p = self.s.start(self.wrapper + [self.s.tool("radio-vl")] + self.args,
                              env=self.env, name="radio-vl")
        return self.p

    def pid(self):
        """The player's own process id, under a wrapper too."""
        if not self.wrapper:
            return self.p.pid

        def child():
            # The wrapper may start short-lived children of its own first
            # (strace probes seccomp with one): the player is the one that
            # runs radio-vl.
            self.check_running()
            try:
                with open("/proc/%d/task/%d/children" % (self.p.pid, self.p.pid)) as f:
                    found = [int(c) for c in f.read().split()]
                for c in found:
                    with open("/proc/%d/comm" % c) as f:
                        if f.read().strip() == "radio-vl":
                            return c
            except (FileNotFoundError, ProcessLookupError):
                pass
            return None
        return wait_for(child, 30, "the player under %s" % self.wrapper[0])

    def main_window(self, timeout=60):
        wid = wait_for(lambda: self.check_running() and viewable_named(MAIN_TITLE), timeout,
                       "the main window")[0]
        return Window(wid)

    def check_running(self):
        check(self.p.poll() is None, "radio-vl ended early with code %s" % self.p.returncode)
        return True

    def wait_exit(self, timeout=30):
        try:
            return self.p.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("radio-vl did not end within %ds" % timeout)

    def log_lines(self):
        """The title log split at CR LF; None when there is no file."""
        try:
            with open(self.log_path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return None
        check(data == b"" or data.endswith(b"\r\n"), "the log does not end with CR LF: %r"
              % data[-40:])
        return [l.decode("utf-8") for l in data.split(b"\r\n")[:-1]]

    def opened(self):
        try:
            with open(self.opened_path, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def close(self, win, timeout=30):
        """Alt+F4 on the main window; returns the exit code."""
        win.key("alt+F4")
        return self.wait_exit(timeout)


# ---------------------------------------------------------------- the desktop (session bus)


def playerctl(*args, player="radio_vl"):
    r = subprocess.run(["playerctl", "--player=" + player] + list(args), capture_output=True,
                       timeout=20)
    return r.stdout.decode("utf-8", "replace").strip() if r.returncode == 0 else None


def players():
    """The players playerctl finds on the bus."""
    r = subprocess.run(["playerctl", "--list-all"], capture_output=True, timeout=20)
    return r.stdout.decode("utf-8", "replace").split() if r.returncode == 0 else []


def call_root(method, name="org.mpris.MediaPlayer2.radio_vl"):
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + name,
                        "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2." + method],
                       capture_output=True, timeout=20)
    check(r.returncode == 0, "%s failed: %s" % (method, r.stderr.decode()))


class Notices:
    """The lines notify-listener printed: (replaces, id, app, icon, summary,
    body, desktop entry) each."""

    def __init__(self, s):
        self.s = s
        self.p = s.start([s.tool("notify-listener"), "--duration", "280"], name="notify-listener")
        wait_for(lambda: "listening" in self._text(), 30, "the notification server")

    def _text(self):
        with open(self.s.path("notify-listener.out"), encoding="utf-8") as f:
            return f.read()

    def all(self):
        return [tuple(l.split("\t")[1:]) for l in self._text().splitlines()
                if l.startswith("notify\t")]

    def closed(self):
        """The ids of the notices the player closed, in order (as text)."""
        return [l.split("\t")[1] for l in self._text().splitlines() if l.startswith("close\t")]
