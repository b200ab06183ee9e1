#!/usr/bin/env python3
"""The player when things go wrong, and its one command-line switch.

  failures_test.py station-down     no server behind the channel URLs at start
  failures_test.py server-dies      the playing channel's server is killed
  failures_test.py no-sound-server  PULSE_SERVER names a dead socket
  failures_test.py switch           "/ih" and arguments that only look like it
  failures_test.py slow-open-close  Alt+F4 while a pick waits for a server that
                                    never answers: once the open has failed and
                                    its error box is closed, the player ends
"""

import os
import socket
import subprocess
import sys
import threading

from e2e import (CLOCK, COMBO, HELP, MAIN_TITLE, START, Player, Recorder, TestFailure,
                 activate, check, dead_port, log, make_tone, press_ok, run_test, start_proxy,
                 start_test_station, viewable_named, wait_for, wait_window, window_info,
                 x_windows, xdo)

TONES = [440, 1000]


def combo_text(win):
    win.click_control(COMBO, dx=20)
    xdo("key", "--clearmodifiers", "ctrl+a", "ctrl+c")
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=10)
    return r.stdout.decode("utf-8", "replace")


def wait_clock_ticking(win):
    """The clock label's pixels change: it shows the time, not "99:99:99"."""
    first = win.shot(CLOCK).data
    wait_for(lambda: win.shot(CLOCK).data != first, 10, "the clock to change")


def check_no_box_after_start(win):
    """Start on no stream shows nothing: a Help click behind it brings the
    about box, and no error box came first."""
    win.click_control(START)
    win.click_control(HELP)
    about = wait_window("Справка", 60)
    check(not viewable_named("Ошибка"), "an error box after Start with no stream")
    press_ok(about)


def station_down(s):
    # The proxy answers, but nothing listens behind the channel URLs.
    dead = "http://127.0.0.1:%d/128" % dead_port()
    proxy = start_proxy(s, {i: dead for i in range(4)})
    player = Player(s, http_proxy=proxy)
    player.start()
    box = wait_window("Ошибка", 60)
    # The box comes before the main window, which is not even mapped.
    check(not viewable_named(MAIN_TITLE), "the main window shows while the error box is up")
    log("error box up, no main window")
    player.check_running()
    check(not viewable_named(MAIN_TITLE), "the main window shows while the error box is up")
    press_ok(box)
    win = player.main_window(20)
    wait_clock_ticking(win)
    check(combo_text(win) == "Основной", "the channel field does not show the first channel")
    log("main window: clock running, first channel shown")
    check_no_box_after_start(win)
    # A pick reopens and fails the same way, and the program goes on.
    win.pick_channel(2)
    press_ok(wait_window("Ошибка", 60))
    code = player.close(win)
    check(code == 0, "radio-vl ended with code %s" % code)


def server_dies(s):
    rec = Recorder(s)
    tones = []
    for f in TONES:
        path = s.path("tone%d.mp3" % f)
        make_tone(s, path, f)
        tones.append(path)
    first, ports1 = start_test_station(s, [tones[0]], name="station1")
    _, ports2 = start_test_station(s, [tones[1]], name="station2")
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports1[0],
                            1: "http://127.0.0.1:%d/128" % ports2[0]})
    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()
    win.click_control(START)
    rec.wait_tone(TONES[0], TONES)
    s.stop(first)
    log("channel 1's server killed while playing")
    # The stream runs dry: silence, and the program carries on.
    rec.wait_silence(timeout=60)
    player.check_running()
    win.click_control(HELP)
    press_ok(wait_window("Справка", 60))
    # Another channel still plays.
    win.pick_channel(1)
    try:
        rec.wait_tone(TONES[1], TONES, timeout=60)
    except TestFailure:
        for box in viewable_named("Ошибка"):
            raise TestFailure("picking a live channel after a dead one showed an error box")
        raise
    log("channel 2 plays")
    code = player.close(win)
    check(code == 0, "radio-vl ended with code %s" % code)


def no_sound_server(s):
    tone = s.path("tone.mp3")
    make_tone(s, tone, TONES[0])
    _, ports = start_test_station(s, [tone])
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0]})
    dead = s.path("no-pulse", "native")
    os.makedirs(os.path.dirname(dead))
    player = Player(s, http_proxy=proxy, env_changes={"PULSE_SERVER": "unix:" + dead})
    # A log that a load would rewrite (its last line has no CR LF).
    os.makedirs(os.path.dirname(player.log_path))
    old = "Кино - Группа крови\r\nlast line without a break".encode()
    with open(player.log_path, "wb") as f:
        f.write(old)
    os.utime(player.log_path, (1_000_000_000, 1_000_000_000))
    player.start()
    box = wait_window("Ошибка", 60)
    check(not viewable_named(MAIN_TITLE), "the main window shows while the error box is up")
    press_ok(box)
    win = player.main_window(20)
    check_no_box_after_start(win)
    code = player.close(win)
    check(code == 0, "radio-vl ended with code %s" % code)
    with open(player.log_path, "rb") as f:
        check(f.read() == old, "the log was rewritten without a sound server")
    check(os.stat(player.log_path).st_mtime == 1_000_000_000, "the log was touched")


def switch(s):
    tone = s.path("tone.mp3")
    make_tone(s, tone, TONES[0])
    _, ports = start_test_station(s, [tone])
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0]})
    # "/ih": only the notice, and the program ends when it is closed.
    player = Player(s, http_proxy=proxy, args=["/ih"])
    player.start()
    box = wait_window("Info", 60)
    check([w for w in x_windows() if w["name"] == MAIN_TITLE] == [],
          "a main window exists beside the /ih notice")
    press_ok(box)
    code = player.wait_exit()
    check(code == 0, "radio-vl /ih ended with code %s" % code)
    check(player.log_lines() is None, "radio-vl /ih wrote a log")
    log("/ih: notice only, exit 0")
    # Anything else starts the player; later arguments are ignored.
    for args in (["/IH"], ["/ihx"], ["ih"], ["/ih "], ["", "/ih"]):
        player = Player(s, http_proxy=proxy, args=args)
        player.start()
        win = player.main_window(60)
        check(not viewable_named("Info"), "%r showed the notice" % args)
        code = player.close(win)
        check(code == 0, "radio-vl %r ended with code %s" % (args, code))
        log("%r: normal start" % args)


def silent_server(s):
    """A loopback server that takes every connection and never answers;
    returns (port, a function giving the number taken so far)."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    sock.listen(8)
    taken = []

    def serve():
        while True:
            try:
                taken.append(sock.accept()[0])
            except OSError:
                return

    def stop():
        sock.close()
        for c in taken:
            c.close()
    s.cleanups.append(stop)
    threading.Thread(target=serve, daemon=True).start()
    return sock.getsockname()[1], lambda: len(taken)


def slow_open_close(s):
    # Channel 1 fails at once (no server), channel 2 is a server that never
    # answers: its open blocks the window until the open's time runs out.
    port, taken = silent_server(s)
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % dead_port(),
                            1: "http://127.0.0.1:%d/128" % port})
    player = Player(s, http_proxy=proxy)
    player.start()
    press_ok(wait_window("Ошибка", 60))
    win = player.main_window(20)
    win.pick_channel(1)
    wait_for(taken, 30, "the player to ask the silent server")
    # The window cannot answer now; the close waits in the display's queue.
    win.key("alt+F4")
    log("Alt+F4 while the open waits")
    box = wait_window("Ошибка", 60)
    check(player.p.poll() is None, "the player ended before its error box was closed")
    press_ok(box)
    code = player.wait_exit()
    check(code == 0, "radio-vl ended with code %s" % code)


CASES = {"station-down": station_down, "server-dies": server_dies,
         "no-sound-server": no_sound_server, "switch": switch,
         "slow-open-close": slow_open_close}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    run_test(sys.argv[1], CASES[sys.argv[1]])
