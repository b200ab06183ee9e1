#!/usr/bin/env python3
"""No title lost: the real player, routed through the forward proxy to the
test station, which changes its title every second with a unique number in
each. After a few minutes the player's title log must hold exactly the
station's record of what it sent, each title once and in order (after the
start-up line), compared as a diff.

The log line for a title is what the title cleaner leaves of the station's
metadata text "StreamTitle='T';StreamUrl='';": that text without its first
13 and its last 2 characters.

Environment: RADIO_VL_BUILD (the build folder), NO_TITLE_LOST_SECONDS (how
long titles change, default 150)."""

import difflib
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from e2e import (START, Player, check, log, make_tone, run_test, start_proxy,  # noqa: E402
                 start_test_station, wait_for)

SECONDS = int(os.environ.get("NO_TITLE_LOST_SECONDS", "150"))
TITLE = "Песня № {n} - Исполнитель «VL» & Co"


def logged_form(title):
    text = "StreamTitle='%s';StreamUrl='';" % title
    return text[13:][:-2]


def station_titles(s):
    with open(s.path("test-station.log"), encoding="utf-8") as f:
        return f.read().splitlines()


def body(s):
    tone = s.path("tone.mp3")
    make_tone(s, tone, 1000)
    # A block every quarter second, so every one-second title is carried.
    station, ports = start_test_station(
        s, [tone], ["--title", TITLE, "--title-interval-ms", "1000", "--metaint", "4000"],
        duration=SECONDS + 300)
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0]}, duration=SECONDS + 300)
    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()
    win.click_control(START)
    log("Start pressed; titles change every second for %d s" % SECONDS)

    elapsed = 0
    while elapsed < SECONDS:
        step = min(30, SECONDS - elapsed)
        # Sleeping here is the test's subject (minutes of titles), not a wait
        # for a condition; the player must stay up all the while.
        time.sleep(step)
        player.check_running()
        elapsed += step
        log("%3d s: station sent %d titles, the log has %d lines"
            % (elapsed, len(station_titles(s)), len(player.log_lines() or [])))

    # The station ends; what it sent last is already on its way to the player.
    s.stop(station)
    sent = station_titles(s)
    check(len(sent) >= SECONDS // 2, "the station sent only %d titles" % len(sent))
    expected = [logged_form(t) for t in sent]

    def caught_up():
        lines = player.log_lines() or []
        return expected[-1] in lines
    try:
        wait_for(caught_up, 60, "the station's last title in the log")
    finally:
        lines = player.log_lines() or []
        # The start-up run logs the title the open brought, or an empty line
        # when the first metadata came after the open.
        if lines and lines[0] == "":
            lines = lines[1:]
        if lines != expected:
            diff = "\n".join(difflib.unified_diff(expected, lines, "station sent",
                                                  "player logged", lineterm="", n=1))
            log("the log differs from what the station sent:\n%s" % diff[:6000])
    check(lines == expected, "the log differs from what the station sent")
    code = player.close(win)
    check(code == 0, "radio-vl ended with code %s" % code)
    log("%d titles, each logged once and in order" % len(expected))


if __name__ == "__main__":
    run_test("no-title-lost", body)
