#!/usr/bin/python3
"""What a screen reader says of the player: Orca, headless on the world's
accessibility bus (scripts/with-test-world --a11y), speaking through
speech-dispatcher's dummy module; every utterance is a line
"SPEECH OUTPUT: '...'" in Orca's debug file. Orca writes that file through a
buffer unless it is a terminal, so the file is a pseudo-terminal the test
reads line by line.

Orca is started first and shown to speak ("Screen reader on."), so a broken
reader never passes for a silent player. Then the player: Orca says the
window's name when it is shown, "Старт" and its role when Tab reaches
Start, each new title the station sends (the title box is a polite live
region), and the error box's caption and text when a channel whose station
is down is picked; once the box is closed, the window again."""

import fcntl
import os
import re
import signal
import subprocess
import tempfile
import threading
import time

from e2e import (Player, activate, check, dead_port, log, make_tone, press_ok, run_test,
                 running, start_proxy, start_test_station, wait_for, wait_window)

TONE = 430.66
# The utterance, then Orca's note on the voice.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?:\{.*\})?$")


class Orca:
    def __init__(self, s):
        self.s = s
        home = s.path("orca-home")
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        os.makedirs(os.path.join(home, "speechd-log"))
        # Speech goes to speech-dispatcher's dummy module: nothing is heard,
        # everything is in Orca's debug file.
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write('LogLevel 3\nLogDir "%s"\nDefaultModule dummy\nAddModule "dummy" "sd_dummy" ""\n'
                    % os.path.join(home, "speechd-log"))
        self.master, self.terminal = os.openpty()
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        # Orca refuses to start while another Orca of this user runs, on
        # whatever bus (and --replace would end them all by name): the
        # test's Orcas take turns, and any other must end first.
        self.turn = open(os.path.join(tempfile.gettempdir(), "radio-vl-orca-%d.lock"
                                      % os.getuid()), "w")
        s.cleanups.append(self.turn.close)
        wait_for(self._take_turn, 200, "the other Orca tests of this user to end")
        wait_for(lambda: not other_orcas(), 60,
                 "the other Orca of this user to end (Orca starts only alone)")
        self.p = s.start(["orca", "--debug-file=" + os.ttyname(self.terminal)], env=env,
                         name="orca")
        s.cleanups.append(self._stop_speech)

    def _take_turn(self):
        try:
            fcntl.flock(self.turn, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False

    def _stop_speech(self):
        """Orca starts speech-dispatcher, which would end by itself a few
        seconds after Orca, and leaves it running now and then: every
        speech-dispatcher process of this world (its id file may not be
        written yet) and its modules are stopped by their ids."""
        world = "XDG_RUNTIME_DIR=%s" % os.environ["XDG_RUNTIME_DIR"]
        ours = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/comm" % entry) as f:
                    name = f.read().strip()
                if name != "speech-dispatch" and not name.startswith("sd_"):
                    continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if world.encode() not in f.read().split(b"\0"):
                        continue
                os.kill(int(entry), signal.SIGTERM)
                ours.append(int(entry))
            except (FileNotFoundError, ProcessLookupError, PermissionError):
                pass
        end = time.monotonic() + 10
        while time.monotonic() < end and any(map(running, ours)):
            time.sleep(0.05)

    def _read(self):
        rest = b""
        with open(self.s.path("orca-debug.log"), "wb") as copy:
            while True:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                copy.write(chunk)
                copy.flush()
                *lines, rest = (rest + chunk.replace(b"\r", b"")).split(b"\n")
                with self.lock:
                    self.lines += [l.decode("utf-8", "replace") for l in lines]

    def said(self):
        with self.lock:
            return [m.group(1) for m in map(SPOKEN.search, self.lines) if m]

    def wait_said(self, predicate, what, after=0, timeout=30):
        """Waits for an utterance after the first `after` that `predicate`
        accepts; returns it."""
        def found():
            check(self.p.poll() is None, "Orca ended with code %s" % self.p.returncode)
            return next((u for u in self.said()[after:] if predicate(u)), None)
        return wait_for(found, timeout, "Orca to say %s (it said %s)" % (what, self.said()[after:]))


def other_orcas():
    """Ids of this user's Orcas (found the way Orca finds them)."""
    r = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                       timeout=20)
    return r.stdout.split()


def body(s):
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "no session bus: run with --a11y")
    orca = Orca(s)
    orca.wait_said(lambda u: u.startswith("Screen reader on"), "that it is on", timeout=60)
    log("Orca speaks")

    tone = s.path("tone.mp3")
    make_tone(s, tone, TONE)
    _, ports = start_test_station(s, [tone], ["--title", "Song {n}", "--title-interval-ms",
                                              "4000"])
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0],
                            1: "http://127.0.0.1:%d/128" % dead_port()})
    player = Player(s, http_proxy=proxy)
    start = len(orca.said())
    player.start()
    win = player.main_window()
    activate(win.id)
    said = orca.wait_said(lambda u: "Радио VL" in u, "the window's name", after=start)
    log("window shown: %r" % said)

    # The focus starts on the slider; Tab passes the number, which takes no
    # focus, and reaches Start.
    start = len(orca.said())
    win.key("Tab")
    said = orca.wait_said(lambda u: "Старт" in u and "button" in u, "Старт and its role",
                          after=start)
    log("Tab: %r" % said)

    # Space presses Start: the stream plays and its titles come.
    start = len(orca.said())
    win.key("space")
    said = orca.wait_said(lambda u: "Song " in u, "a new title", after=start, timeout=40)
    log("new title: %r" % said)

    # A channel whose station is down: its error box is spoken, caption and
    # text; closed, the window is spoken again.
    start = len(orca.said())
    win.pick_channel(1)
    said = orca.wait_said(lambda u: "Ошибка" in u, "the error box's caption", after=start)
    text = orca.wait_said(lambda u: re.search(r"Ошибка № \d+", u), "the error box's text",
                          after=start)
    log("error box: %r, %r" % (said, text))
    start = len(orca.said())
    press_ok(wait_window("Ошибка", 30))
    said = orca.wait_said(lambda u: "Радио VL" in u, "the window's name again", after=start)
    log("box closed: %r" % said)
    check(player.close(win) == 0, "radio-vl did not end cleanly")
    s.stop(orca.p)


if __name__ == "__main__":
    run_test("orca", body)
