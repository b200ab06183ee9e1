#!/usr/bin/env python3
"""The whole player against a real Icecast 2 server: four mounts fed frame
by frame as live encoders feed them, a different tone each, titles changing every two seconds
(Cyrillic, an apostrophe, an ampersand among them), reached through the
forward proxy by http_proxy. A listener's session: Start, every channel,
the volume, Stop, Search, Alt+F4; then the log, the sound and the screen."""

import os
import subprocess
import urllib.parse

from e2e import (SEARCH, SPECTRUM, START, STOP, BAR_COLOUR, PEAK_COLOUR,
                 Player, Recorder, check, log, run_test, wait_for)

TONES = [1000, 1500, 2000, 3000]  # the world's tones of /ch1../ch4
SEARCH_PREFIX = "https://yandex.ru/search/?text="
SEARCH_SUFFIX = "&lr=55"


def titles_by_mount(world):
    """mount -> the titles set on it, in order, from the feeder's log."""
    found = {}
    with open(os.path.join(world, "titles.log"), encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3:
                found.setdefault(parts[1], []).append(parts[2])
    return found


def body(s):
    rec = Recorder(s)
    world = s.path("world")
    script = os.path.join(s.source, "tools", "world", "icecast-world")
    env = dict(os.environ, RADIO_VL_TOOLS=s.build, ICECAST_WORLD_TITLE_INTERVAL="2",
               ICECAST_WORLD_LIMIT="300")
    s.cleanups.append(lambda: subprocess.run([script, "stop", world], env=env, timeout=120,
                                             capture_output=True))
    r = subprocess.run([script, "start", world], env=env, capture_output=True, timeout=180)
    check(r.returncode == 0, "icecast-world did not start: %s" % r.stderr.decode()[-2000:])
    proxy = [l.split("=", 1)[1] for l in r.stdout.decode().splitlines()
             if l.startswith("export http_proxy=")][0]
    log("Icecast world up, proxy %s" % proxy)

    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()
    log("main window at %d,%d" % (win.x, win.y))

    # Start-up opened channel 1 and logged its title, but nothing plays yet.
    lines = wait_for(player.log_lines, 10, "the first title in the log")
    check(len(lines) == 1, "one title logged at start-up, got %r" % lines)
    check(lines[0] in titles_by_mount(world)["/ch1"],
          "the start-up title %r is not one of /ch1's" % lines[0])
    rec.wait_silence(timeout=10)

    win.click_control(START)
    rec.wait_tone(TONES[0], TONES)
    log("channel 1 plays")
    wait_for(lambda: win.shot(SPECTRUM).count(BAR_COLOUR) > 100, 20, "bars in the spectrum box")
    # The box shows the title the log ended with (both may move on meanwhile).
    wait_for(lambda: win.title_text() == (player.log_lines() or [None])[-1], 20,
             "the title box to show the last logged title")

    # Every channel: the sound follows the pick, the log grows with a title of
    # the mount now playing.
    for index in (1, 2, 3, 0):
        count = len(player.log_lines())
        win.pick_channel(index)
        rec.wait_tone(TONES[index], TONES)
        mount = "/ch%d" % (index + 1)

        def follows():
            lines = player.log_lines()
            return len(lines) > count and lines[-1] == titles_by_mount(world)[mount][-1]
        wait_for(follows, 20, "the log to end with the current title of %s" % mount)
        log("channel %d plays, log has %d lines" % (index + 1, len(player.log_lines())))

    # Titles change while channel 1 plays: wait for each kind of text.
    def kinds():
        lines = player.log_lines()
        return (any(any("\u0400" <= c <= "\u04ff" for c in l) for l in lines)
                and any("'" in l for l in lines) and any("&" in l for l in lines))
    wait_for(kinds, 40, "Cyrillic, apostrophe and ampersand titles in the log")

    rec.wait_sound(seconds=1.0)
    full = rec.level()
    check(full > 0.1, "the level at volume 100 is only %.3f" % full)
    win.volume_to_50()

    def halved():
        ratio = rec.level(0.5) / full
        return 0.42 < ratio < 0.58
    wait_for(halved, 15, "the level to halve at volume 50")
    log("volume 50 halves the level")

    win.click_control(STOP)
    rec.wait_silence()
    wait_for(lambda: win.shot(SPECTRUM).count(BAR_COLOUR) == 0, 10,
             "the spectrum box to clear after Stop")
    check(win.shot(SPECTRUM).count(PEAK_COLOUR) == 0, "peak markers left after Stop")
    log("stopped: silence, empty spectrum")

    # Search opens the percent-encoded title. The title is read before and
    # after the click so that a late title change cannot confuse the check.
    def searched():
        before = win.title_text()
        done = len(player.opened())
        win.click_control(SEARCH)
        wait_for(lambda: len(player.opened()) > done, 15, "xdg-open to be called")
        after = win.title_text()
        return before == after and (before, player.opened()[-1])
    title, url = wait_for(searched, 60, "a search with a steady title", interval=0)
    check(title, "the title box is empty")
    expected = SEARCH_PREFIX + urllib.parse.quote(title, safe="") + SEARCH_SUFFIX
    check(url == expected, "search opened %r, expected %r" % (url, expected))
    log("search opened %s" % url)

    code = player.close(win)
    check(code == 0, "radio-vl ended with code %s" % code)

    # The whole log: CR LF lines, each a title the server sent.
    sent = set(t for ts in titles_by_mount(world).values() for t in ts)
    lines = player.log_lines()
    for l in lines:
        check(l in sent, "logged title %r was never sent" % l)
    check(len(lines) >= 6, "only %d titles logged" % len(lines))
    log("log: %d titles" % len(lines))


if __name__ == "__main__":
    run_test("icecast", body)
