#!/usr/bin/env python3
"""The desktop drives the player through MPRIS on a private session bus
(scripts/with-test-world --dbus), with real clients: playerctl, dbus-send,
dbus-monitor, and a notification server of our own (notify-listener).

Two channels of the local test station, routed as three of the four: channel
1 plays a 430.66 Hz tone, channels 2 and 4 a 1000 Hz tone, and nothing answers
behind channel 3; titles change every few seconds. playerctl finds the player; play gives sound, stop silence;
the metadata's title is the title box's; next and previous pick the next and
previous channel, wrapping round; volume 0.5 puts the slider at 50 and the
sound at half; PropertiesChanged carries each new title; pause stops and
play-pause toggles. A channel that cannot be opened reads Stopped, and so does
Play after it, which has nothing to play. While the window is
minimised, each new title is one notice, each replacing the one before; while
it is active, none. Without a notification server nothing shows. A second
copy takes the instance name; Raise brings a minimised window back; Quit
ends the player with code 0."""

import os
import subprocess

from e2e import (RATE, Notices, Player, Recorder, activate, call_root, check, dead_port, log,
                 make_tone, players, playerctl, press_ok, run_test, start_proxy,
                 start_test_station, viewable_named, wait_for, wait_window, window_info)

LOW, HIGH = 430.66, 1000
CHANNELS = ["Основной", "БЕЗ ведущих", "Trance", "Rock"]
TITLE_MS = 3000


def body(s):
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "no session bus: run with --dbus")
    rec = Recorder(s)
    low, high = s.path("low.mp3"), s.path("high.mp3")
    make_tone(s, low, LOW)
    make_tone(s, high, HIGH)
    _, ports = start_test_station(s, [low, high], [
        "--title", "Song {n} on {port}", "--title-interval-ms", str(TITLE_MS)])
    urls = ["http://127.0.0.1:%d/128" % p for p in ports]
    dead = "http://127.0.0.1:%d/128" % dead_port()
    proxy = start_proxy(s, {0: urls[0], 1: urls[1], 2: dead, 3: urls[1]})
    monitor = s.start(["dbus-monitor", "--session",
                       "type='signal',interface='org.freedesktop.DBus.Properties',"
                       "member='PropertiesChanged',path='/org/mpris/MediaPlayer2'"],
                      name="dbus-monitor")
    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()

    found = wait_for(players, 30, "playerctl to find the player")
    check(found == ["radio_vl"], "playerctl lists %r" % found)
    check(playerctl("status") == "Stopped", "status before Play: %r" % playerctl("status"))
    check(playerctl("metadata", "xesam:album") == CHANNELS[0], "album %r before Play"
          % playerctl("metadata", "xesam:album"))
    rec.wait_silence(timeout=10)

    playerctl("play")
    rec.wait_sound()
    rec.wait_tone(LOW, [LOW, HIGH])
    check(playerctl("status") == "Playing", "status after Play: %r" % playerctl("status"))
    log("play: the low tone")

    # The title the box shows (read from the box itself, which takes a
    # while) is the metadata's, asked just before or just after.
    def same_title():
        before = playerctl("metadata", "title")
        box = win.title_text()
        after = playerctl("metadata", "title")
        return box and box in (before, after) and box
    title = wait_for(same_title, 60, "the metadata's title to be the box's")
    check(title.startswith("Song ") and " on %d" % ports[0] in title, "title %r" % title)
    wait_for(lambda: 'string "%s"' % title in open(s.path("dbus-monitor.out")).read(), 20,
             "PropertiesChanged with %r" % title)
    log("title %r told and announced" % title)

    rec.wait_sound(seconds=1.0)
    full = rec.level()
    playerctl("volume", "0.5")

    def half():
        r = rec.level(0.5) / full
        return 0.45 < r < 0.55 and r
    log("volume 0.5: level ratio %.3f" % wait_for(half, 20, "the level to halve"))
    check(playerctl("volume") in ("0.500000", "0.5"), "the slider is not at 50: volume %r"
          % playerctl("volume"))

    # Next and previous pick channels as the channel box does, and wrap.
    for command, index, tone in (("next", 1, HIGH), ("previous", 0, LOW), ("previous", 3, HIGH)):
        playerctl(command)
        wait_for(lambda: playerctl("metadata", "xesam:album") == CHANNELS[index], 30,
                 "%s to pick %s" % (command, CHANNELS[index]))
        rec.wait_tone(tone, [LOW, HIGH], timeout=30)
        log("%s: channel %d, %g Hz" % (command, index + 1, tone))
    # A pick sets the slider back to 100, as it does by hand.
    wait_for(lambda: playerctl("volume") in ("1.000000", "1"), 10, "volume back to 1")

    # No notification server yet: a title goes by minimised, and nothing
    # happens but the title.
    xdotool_minimise(win.id)
    shown = playerctl("metadata", "title")
    wait_for(lambda: playerctl("metadata", "title") != shown, 20, "a new title")
    check(not viewable_named("Ошибка"), "an error box without a notification server")

    notices = Notices(s)
    seen = []

    def new_title():
        t = playerctl("metadata", "title")
        if t and (not seen or seen[-1] != t):
            seen.append(t)
        return len(seen) >= 3
    wait_for(new_title, 60, "three titles while minimised")
    # The last two titles came while the server was there: one notice each.
    wait_for(lambda: set(seen[-2:]) <= {n[4] for n in notices.all()}, 20,
             "notices for %s" % seen[-2:])
    got = notices.all()
    titles = [n[4] for n in got]
    check(len(titles) == len(set(titles)), "a title told twice: %s" % titles)
    check(all(t in seen for t in titles), "notices %s for titles %s" % (titles, seen))
    for replaces, nid, app, icon, summary, text, entry in got:
        check(app == "Радио VL" and text == CHANNELS[3] and entry == "radio-vl",
              "notice %r" % ((app, text, entry),))
        check(icon.startswith("file:///") and icon.endswith(".png") and
              os.path.isfile(icon[len("file://"):]), "notice icon %r" % icon)
    check(got[0][0] == "0" and all(n[0] == got[0][1] for n in got[1:]),
          "notices do not replace the first: %s" % [(n[0], n[1]) for n in got])
    log("minimised: %d notices for %s" % (len(got), titles))

    # Raise brings the window back; while it is active, titles are not told.
    call_root("Raise")
    wait_for(lambda: (window_info(win.id) or {}).get("viewable"), 20, "the window to show")
    activate(win.id)

    def next_title():
        before = playerctl("metadata", "title")
        wait_for(lambda: playerctl("metadata", "title") not in (before, None), 20, "a new title")
    next_title()  # the window has surely heard of its focus by now
    count = len(notices.all())
    next_title()
    next_title()
    check(len(notices.all()) == count, "notices while the window is active: %s"
          % notices.all()[count:])
    log("active: no notices over two titles")

    # A second copy is on the bus under the instance name.
    second = Player(s, http_proxy=proxy)
    second.start()
    name = "radio_vl.instance%d" % second.p.pid
    wait_for(lambda: name in players(), 30, "the second copy as %s" % name)
    call_root("Quit", name="org.mpris.MediaPlayer2." + name)
    check(second.wait_exit() == 0, "the second copy ended with code %s" % second.p.returncode)

    # A radio has no pause: Pause is Stop, PlayPause toggles.
    for command, sound, status in (("pause", False, "Stopped"), ("play-pause", True, "Playing"),
                                   ("stop", False, "Stopped")):
        playerctl(command)
        rec.wait_sound() if sound else rec.wait_silence()
        check(playerctl("status") == status, "status after %s: %r"
              % (command, playerctl("status")))
        log("%s: %s" % (command, "sound" if sound else "silence"))

    # A channel that cannot be opened: the error box, and nothing plays.
    playerctl("previous")
    box = wait_window("Ошибка", 60)
    wait_for(lambda: playerctl("status") == "Stopped", 20, "Stopped after a failed open")
    press_ok(box)
    # Play then has no stream to play; the volume press after it is run
    # after it, so once the slider has moved, Play has been pressed.
    playerctl("play")
    playerctl("volume", "0.3")
    wait_for(lambda: playerctl("volume") in ("0.300000", "0.3"), 20, "the slider at 30")
    check(playerctl("status") == "Stopped", "status after Play with no stream: %r"
          % playerctl("status"))
    # And the second that follows is heard as silence.
    mark = rec.mark()
    wait_for(lambda: rec.mark() >= mark + RATE, 20, "a second more of recording")
    check(max(abs(v) for v in rec.between(mark, mark + RATE)) < 1e-3, "sound after Play")
    log("failed open: Stopped, and Play after it too")
    call_root("Quit")
    check(player.wait_exit() == 0, "radio-vl ended with code %s" % player.p.returncode)
    s.stop(monitor)


def xdotool_minimise(wid):
    subprocess.run(["xdotool", "windowminimize", "--sync", str(wid)], timeout=20, check=True)


if __name__ == "__main__":
    run_test("mpris", body)
