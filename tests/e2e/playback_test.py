#!/usr/bin/env python3
"""Playback heard and seen, against the local test station: channel 1 is a
430.66 Hz tone (FFT bin 10 at 44.1 kHz, so bar 5 of the spectrum), channel 2
a 1000 Hz tone, both with titles changing every 50 ms. Start gives sound,
Stop silence, Start again resumes; the slider at 50 halves the level; the
tallest bar is bar 5, dark grey, and when channel 2 takes over, bar 5 falls
and leaves its red peak marker above it; the window closes with code 0 while
titles keep coming."""

from e2e import (SPECTRUM, START, STOP, BAR_COLOUR, PEAK_COLOUR, Player, Recorder,
                 check, log, make_tone, run_test, start_proxy, start_test_station,
                 wait_for)

LOW, HIGH = 430.66, 1000
BASELINE = SPECTRUM[3] - 2  # bars stand on row 118 of the box
BAR_WIDTH = 5
VISIBLE_BARS = 38  # bars 0..37 reach into the 225-pixel box


def bar_heights(img):
    """Height of each visible bar, read from its middle column."""
    heights = []
    for i in range(VISIBLE_BARS):
        x = min(i * (BAR_WIDTH + 1) + 2, img.w - 1)
        top = img.column_top(x, BAR_COLOUR)
        heights.append(0 if top is None else BASELINE - top)
    return heights


def bar5_is_tallest(win):
    img = win.shot(SPECTRUM)
    heights = bar_heights(img)
    if max(heights) == 0 or heights.index(max(heights)) != 5 or heights.count(max(heights)) > 1:
        return None
    return img, heights


def marker_above_bar5(win):
    """(marker row, bar top row) when bar 5 has a red marker above it."""
    img = win.shot(SPECTRUM)
    for y in range(BASELINE):
        row = [img.pixel(x, y) for x in range(30, 35)]
        if all(p == PEAK_COLOUR for p in row):
            top = img.column_top(32, BAR_COLOUR)
            if top is None or top > y:
                return img, y, top
    return None


def body(s):
    rec = Recorder(s)
    low, high = s.path("low.mp3"), s.path("high.mp3")
    make_tone(s, low, LOW)
    make_tone(s, high, HIGH)
    # Titles change every 50 ms: the title chain runs all the time, also
    # while the window closes.
    _, ports = start_test_station(s, [low, high], ["--title", "Tone {port} A", "--title",
                                                    "Tone {port} B", "--title-interval-ms", "50",
                                                    "--metaint", "2048"])
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0],
                            1: "http://127.0.0.1:%d/128" % ports[1]})
    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()

    # Opened at start-up, silent and not drawn until Start.
    rec.wait_silence(timeout=10)
    check(win.shot(SPECTRUM).count(BAR_COLOUR) == 0, "bars drawn before Start")

    win.click_control(START)
    rec.wait_sound()
    rec.wait_tone(LOW, [LOW, HIGH])

    img, heights = wait_for(lambda: bar5_is_tallest(win), 20, "bar 5 to be the tallest bar")
    check(heights[5] == 100, "bar 5 of a half-scale tone should be clipped at 100, is %d"
          % heights[5])
    for x in range(30, 35):
        check(img.column_top(x, BAR_COLOUR) == BASELINE - 100, "bar 5 column %d is not full" % x)
    check(img.count(BAR_COLOUR, 35, 0, 36, img.h) == 0, "the gap after bar 5 is painted")
    # A steady bar covers its own peak marker.
    check(img.count(PEAK_COLOUR, 30, 0, 35, img.h) == 0, "a marker shows above a steady bar")
    log("bar 5 is the tallest: %s" % heights[:10])
    rec.wait_sound(seconds=1.0)
    full = rec.level()
    log("Start: sound, level %.3f" % full)

    win.volume_to_50()

    def ratio():
        r = rec.level(0.5) / full
        return 0.45 < r < 0.55 and r
    log("volume 50: level ratio %.3f" % wait_for(ratio, 15, "the level to halve"))
    # The spectrum shows the stream, not the volume.
    check(bar5_is_tallest(win) and bar_heights(win.shot(SPECTRUM))[5] == 100,
          "bar 5 changed with the volume")

    win.click_control(STOP)
    rec.wait_silence()
    wait_for(lambda: win.shot(SPECTRUM).count(BAR_COLOUR) == 0, 10, "an empty box after Stop")
    log("Stop: silence, empty box")

    # Start again resumes the same stream, at the volume it had.
    win.click_control(START)
    rec.wait_sound(seconds=1.0)
    level = rec.level()
    check(0.45 < level / full < 0.55, "resumed at level ratio %.3f, not 0.5" % (level / full))
    log("Start again: resumed at half level")

    # Channel 2 plays 1000 Hz: bar 5 drops by 3 a frame, its peak marker by 1,
    # so the marker stands above the bar for about three seconds.
    win.pick_channel(1)
    img, marker, top = wait_for(lambda: marker_above_bar5(win), 20,
                                "a red peak marker above bar 5")
    log("marker at row %d, bar top %s" % (marker, top))
    rec.wait_tone(HIGH, [LOW, HIGH])
    count = len(player.log_lines())
    wait_for(lambda: len(player.log_lines()) > count + 5, 20, "titles to keep coming")
    code = player.close(win)
    check(code == 0, "radio-vl ended with code %s" % code)


if __name__ == "__main__":
    run_test("playback", body)
