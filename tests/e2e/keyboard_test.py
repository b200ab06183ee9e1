#!/usr/bin/env python3
"""The player by keys alone, every press a real key (xdotool key), nothing
clicked. Channels 0, 1 and 2 play three tones, so each pick is heard; the
slider's keys are heard as the level; Help is seen as the about box and
Search as an address given to the (fake) browser.

  focus starts on the slider: one Tab reaches Start; Return does not press
  it, Space does
  the slider: Page Up and Page Down by 10, the arrows by 1, Home and End by
  one step, the level following each
  Tab walks Start, Stop, the title box, Help, the channel box, Search and
  back to the slider; Shift+Tab walks back
  Space presses the focused button; the about box closes by Escape, Return
  and Alt+F4
  the channel box: Down and Up pick the next and previous channel at once;
  Alt+Down drops the list with the shown channel highlighted, so Down Down
  Return there picks the one two below it
"""

import time

from e2e import (MAIN_TITLE, RATE, Player, Recorder, check, log, make_tone, rms, run_test,
                 start_proxy, start_test_station, viewable_named, wait_for, wait_window,
                 window_info, x_windows, xdo)

TONES = [500, 1000, 1600]
KEY_DELAY_MS = "60"


class Keys:
    """Presses keys in the player's window (activated first, as a hand's
    window is), and in whatever window has the focus for a box."""

    def __init__(self, wid):
        self.wid = wid

    def __call__(self, *keys):
        xdo("windowactivate", "--sync", self.wid)
        xdo("key", "--clearmodifiers", "--delay", KEY_DELAY_MS, *keys)

    def times(self, key, n):
        self(*([key] * n))


def body(s):
    rec = Recorder(s)
    files = []
    for i, f in enumerate(TONES):
        files.append(s.path("tone%d.mp3" % i))
        make_tone(s, files[-1], f)
    _, ports = start_test_station(s, files)
    proxy = start_proxy(s, {i: "http://127.0.0.1:%d/128" % p for i, p in enumerate(ports)})
    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()
    key = Keys(win.id)
    rec.wait_silence(timeout=20)

    def hear(channel):
        rec.wait_sound()
        rec.wait_tone(TONES[channel], TONES)
        log("heard channel %d (%d Hz)" % (channel, TONES[channel]))

    def quiet_for(seconds):
        """Nothing reached the sink for `seconds` after the keys."""
        time.sleep(seconds)
        tail = rec.last(seconds - 0.2)
        check(tail is not None and max(abs(v) for v in tail) < 1e-3,
              "sound after keys that should press nothing")

    # Focus starts on the slider: the first Tab reaches Start.
    key("Tab", "Return")
    quiet_for(2.0)
    log("Return on Start: nothing")
    key("space")
    hear(0)
    rec.wait_sound(seconds=1.0)
    full = rec.level()

    # Back to the slider; its keys, each heard as the level it sets.
    key("shift+Tab")

    def level_at(position, keys):
        """After the keys, the level settles at `position` percent of full:
        every 50 ms piece of the last half second there (a level passing by
        on its way elsewhere does not count)."""
        keys()
        want = position / 100.0

        def settled():
            tail = rec.last(0.5)
            if not tail:
                return None
            n = RATE // 20
            ratios = [rms(tail[i:i + n]) / full for i in range(0, len(tail) - n + 1, n)]
            return all(abs(r - want) < 0.015 for r in ratios) and sum(ratios) / len(ratios)
        log("volume %d: level ratio %.3f" % (position, wait_for(settled, 15, "the level of %d"
                                                                % position)))
    level_at(50, lambda: key.times("Prior", 5))   # Page Up: 100 - 5 x 10
    level_at(60, lambda: key.times("Right", 10))  # by 1
    level_at(40, lambda: key.times("Left", 20))
    level_at(30, lambda: key.times("Home", 10))   # Home: one step down
    level_at(40, lambda: key.times("End", 10))    # End: one step up
    level_at(70, lambda: key.times("Down", 30))   # Down: as Right
    level_at(50, lambda: key.times("Up", 20))     # Up: as Left
    level_at(100, lambda: key.times("Next", 6))   # Page Down, kept at 100

    # Tab on: Start (pressed already), Stop.
    key("Tab", "Tab", "space")
    rec.wait_silence()
    log("Stop: silence")

    def about_box_closes_by(*closing):
        key("space")
        box = wait_window("Справка", 30)
        # The keys go to the box once it has the focus (a window manager
        # gives a new window the focus in its own time).
        xdo("windowactivate", "--sync", box)
        xdo("key", "--clearmodifiers", *closing)

        def closed():
            info = window_info(box)
            return info is None or not info["viewable"]
        wait_for(closed, 20, "the about box to close by %s" % " ".join(closing))
        player.check_running()
        log("about box closed by %s" % " ".join(closing))

    # The title box, then Help.
    key("Tab", "Tab")
    about_box_closes_by("Escape")
    about_box_closes_by("Return")
    about_box_closes_by("alt+F4")
    check(viewable_named(MAIN_TITLE), "the main window went with the box")

    # The channel box: Down and Up pick at once, and play.
    key("Tab", "Down")
    hear(1)
    key("Up")
    hear(0)

    # Alt+Down: the list drops down with "Основной" highlighted; two Downs
    # and Return there take "Trance". (From no highlight they would take
    # "БЕЗ ведущих".)
    before = {w["id"] for w in x_windows()}
    key("alt+Down")

    def list_shown():
        for w in x_windows():
            if w["top"] and w["id"] not in before and w["w"] > 20 and w["h"] > 40:
                info = window_info(w["id"])
                if info and info["viewable"]:
                    return w["id"]
        return None
    wait_for(list_shown, 30, "the channel list to drop down")
    xdo("key", "--delay", KEY_DELAY_MS, "Down", "Down", "Return")
    hear(2)

    # Search, then round to the slider, which halves the level by Page Up.
    key("Tab", "space")
    wait_for(lambda: len(player.opened()) == 1, 20, "Search to open the browser")
    log("Search: %s" % player.opened()[0])
    rec.wait_sound(seconds=1.0)
    full = rec.level()
    key("Tab")
    level_at(50, lambda: key.times("Prior", 5))

    # Shift+Tab walks back: Search, the channel box, Help, the title box,
    # Stop, Start.
    key("shift+Tab", "space")
    wait_for(lambda: len(player.opened()) == 2, 20, "Search again")
    key("shift+Tab", "Up")
    hear(1)
    key("shift+Tab")
    about_box_closes_by("Escape")
    key("shift+Tab", "shift+Tab", "space")
    rec.wait_silence()
    key("shift+Tab", "space")
    hear(1)
    log("Shift+Tab: Search, channel box, Help, Stop, Start")

    code = player.close(win)
    check(code == 0, "radio-vl ended with code %s" % code)


if __name__ == "__main__":
    run_test("keyboard", body)
