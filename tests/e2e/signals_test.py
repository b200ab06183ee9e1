#!/usr/bin/env python3
"""The player ends as its close box ends it when the system asks: SIGTERM (a
logout, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went
away) run the close steps, and the program exits with 0.

  signals_test.py titles     SIGTERM right after a title shows, with the title
                             log's disk slowed on purpose, and again while it
                             closes: every title shown is in the log
  signals_test.py error-box  each signal while the start-up error box waits:
                             the box closes, the window never shows
"""

import os
import signal
import sys
import time

from e2e import (START, Player, check, dead_port, log, make_tone, run_test,
                 start_proxy, start_test_station, wait_for, wait_window)

TITLE = "Песня № {n}"
# Each fsync of the player waits this long (strace injects the delay): a
# save takes two, so titles that change faster queue up for the writer, as
# on a slow disk, and a close must wait for them.
FSYNC_DELAY_US = 300000


def logged_form(title):
    """The log line of a title: the cleaner's cut of the station's
    "StreamTitle='T';StreamUrl='';"."""
    text = "StreamTitle='%s';StreamUrl='';" % title
    return text[13:][:-2]


def titles(s):
    tone = s.path("tone.mp3")
    make_tone(s, tone, 1000)
    # A block about every eighth of a second carries every title.
    _, ports = start_test_station(s, [tone], ["--title", TITLE, "--title-interval-ms", "250",
                                              "--metaint", "2048"])
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0]})
    slow_disk = ["strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null", "-e", "trace=fsync",
                 "-e", "inject=fsync:delay_enter=%d" % FSYNC_DELAY_US]
    # LeakSanitizer cannot work in a process under a tracer (strace is
    # one): in a sanitizer build, this run leaves leaks to the other tests.
    env_changes = {}
    if "ASAN_OPTIONS" in os.environ:
        env_changes["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    player = Player(s, http_proxy=proxy, wrapper=slow_disk, env_changes=env_changes)
    player.start()
    pid = player.pid()
    log("the player is process %d under strace %d" % (pid, player.p.pid))
    win = player.main_window()
    win.click_control(START)
    wait_for(lambda: len(player.log_lines() or []) >= 4, 60, "titles in the log")

    shown = wait_for(win.title_text, 30, "the title box's text")
    os.kill(pid, signal.SIGTERM)
    log("SIGTERM right after %r showed" % shown)
    # Again while the program closes (its last saves wait for the slow
    # disk): spaced out, these are served by the loop or arrive after it.
    for pause in (0.05, 0.3):
        time.sleep(pause)
        try:
            os.kill(pid, signal.SIGTERM)
            log("SIGTERM again while closing")
        except ProcessLookupError:
            log("the player had ended before a second signal")
            break
    code = player.wait_exit(60)
    check(code == 0, "radio-vl ended with code %s after SIGTERM" % code)

    with open(s.path("test-station.log"), encoding="utf-8") as f:
        sent = [logged_form(t) for t in f.read().splitlines()]
    lines = player.log_lines() or []
    # The start-up run logs the title the open brought, or an empty line.
    if lines and lines[0] == "":
        lines = lines[1:]
    log("log: %d titles, the last %r" % (len(lines), lines[-1] if lines else None))
    check(shown in lines, "the title shown, %r, is not in the log (last: %r)"
          % (shown, lines[-3:]))
    for line in lines:
        check(line in sent, "logged title %r was never sent" % line)
    first = sent.index(lines[0])
    check(lines == sent[first:first + len(lines)],
          "the log is not the station's titles in order, without a gap: %r" % lines)


def error_box(s):
    # The proxy answers, but nothing listens behind the channel URLs: the
    # start-up open fails and its box waits before the window shows.
    dead = "http://127.0.0.1:%d/128" % dead_port()
    proxy = start_proxy(s, {i: dead for i in range(4)})
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        player = Player(s, http_proxy=proxy)
        player.start()
        wait_window("Ошибка", 60)
        player.p.send_signal(sig)
        # A box left open, or a window shown after it, would keep the loop
        # running: the program would never end.
        code = player.wait_exit(60)
        check(code == 0, "radio-vl ended with code %s after %s" % (code, sig.name))
        log("%s with the error box up: exit 0" % sig.name)


CASES = {"titles": titles, "error-box": error_box}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    run_test(sys.argv[1], CASES[sys.argv[1]])
