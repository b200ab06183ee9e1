#!/usr/bin/env python3
"""How long the player's notices live, and Quit while a box holds the window
(scripts/with-test-world --dbus, notify-listener as the notification server).

The title start-up shows, before the window opens, is never told; a title
that comes while the window is minimised is. Quit while the about box is
open closes the box and ends the player with code 0, and the player closes
its last notice as it ends, so none outlives it."""

import os
import subprocess

from e2e import (HELP, START, Notices, Player, activate, call_root, check, log, make_tone, run_test,
                 start_proxy, start_test_station, wait_for, wait_window, window_info)


def body(s):
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "no session bus: run with --dbus")
    notices = Notices(s)
    tone = s.path("tone.mp3")
    make_tone(s, tone, 1000)
    _, ports = start_test_station(s, [tone], ["--title", "Song {n}", "--title-interval-ms", "2000"])
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0]})
    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()
    # The start-up run logs the title it showed first of all.
    first = wait_for(player.log_lines, 30, "the start-up title in the log")[0]
    check(first.startswith("Song "), "start-up showed %r" % first)
    win.click_control(START)  # titles come while a stream plays

    subprocess.run(["xdotool", "windowminimize", "--sync", str(win.id)], timeout=20, check=True)
    told = wait_for(notices.all, 30, "a notice while the window is minimised")
    log("minimised: %r told" % told[-1][4])

    call_root("Raise")
    wait_for(lambda: (window_info(win.id) or {}).get("viewable"), 20, "the window to show")
    activate(win.id)
    win.click_control(HELP)
    wait_window("Справка", 60)
    call_root("Quit")
    code = player.wait_exit()
    check(code == 0, "radio-vl ended with code %s after Quit with the about box up" % code)
    log("Quit with the about box up: exit 0")

    got = notices.all()
    summaries = [n[4] for n in got]
    check(first not in summaries, "the start-up title %r was told: %s" % (first, summaries))
    # Every notice replaced the first, so one id stands for them all.
    last = got[-1][1]
    wait_for(lambda: notices.closed(), 10, "the player to close its notice")
    check(notices.closed() == [last], "closed %s; the last notice was %s"
          % (notices.closed(), last))
    log("start-up title %r not told; notice %s closed at exit" % (first, last))


if __name__ == "__main__":
    run_test("notices", body)
