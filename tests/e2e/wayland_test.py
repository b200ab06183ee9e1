#!/usr/bin/env python3
"""The player on a Wayland desktop, through Xwayland (scripts/with-test-world
--wayland: Weston drawn in a bare Xvfb, the X programs on Weston's Xwayland).

First the world is shown working with known clients, so that a broken Weston
never passes for a broken player nor the other way round: xdpyinfo reaches
Xwayland, an xmessage box on it is pressed through Weston (the pointer moved
and pressed on the Xvfb) and ends with its button's code, and a tone played
with pacat is heard at the null sink. Then the player, at 96 dpi and at 192:
its window comes up on Xwayland with the client area of that scale, shows on
Weston's screen, Start pressed through Weston plays the channel's tone, and
the window's close box ends the player with code 0."""

import os
import subprocess
import time

from e2e import (BAR_COLOUR, CLIENT_SIZE, SPECTRUM, START, Player, Recorder, Window, check,
                 log, make_tone, play_tone, pointer, run_test, screenshot, start_proxy,
                 start_test_station, top_level, wait_for, wait_window, window_info, x_windows)

TONE = 430.66
KNOWN_TONE = 1000
PROOF_CODE = 7


def host_env():
    return dict(os.environ, DISPLAY=os.environ["RADIO_VL_HOST_DISPLAY"])


def host_xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=host_env(), check=True,
                   timeout=20)


def wayland_size():
    w, h = os.environ["RADIO_VL_WAYLAND_SIZE"].split("x")
    return int(w), int(h)


def press_through_weston(wid, x, y):
    """Presses the left button at (x, y), a point of window `wid` on
    Xwayland's screen, the way a hand does on Weston: the pointer moves and
    presses on the Xvfb Weston is drawn in (its screen starts at the Xvfb's
    top left corner), and Weston passes both on to Xwayland.

    Weston's x11 backend takes the pointer's place when the pointer enters
    its window, and from then on moves its own pointer by each motion's
    distance: so the pointer leaves the window and comes back in at (x, y).
    The press is made once Xwayland has the pointer there, over the window.
    A window Xwayland has just mapped may not be on Weston's screen yet, and
    Weston gives a window the pointer only when the pointer moves: the
    pointer comes in again each second until the window has it."""
    w, h = wayland_size()
    check(0 <= x < w and 0 <= y < h, "(%d, %d) is off Weston's %dx%d screen" % (x, y, w, h))
    # xdotool names the client window under the pointer, or Weston's frame
    # around it when the pointer is on the frame.
    over = {(x, y, wid), (x, y, top_level(wid))}
    last_move = [0.0]

    def there():
        if pointer() in over:
            return True
        if time.monotonic() - last_move[0] > 1:
            host_xdo("mousemove", w + 10, h + 10)
            host_xdo("mousemove", x, y)
            last_move[0] = time.monotonic()
        return False
    wait_for(there, 30, "Xwayland's pointer at %d,%d over window %#x" % (x, y, wid),
             interval=0.05)
    host_xdo("click", 1)


class WaylandWindow(Window):
    """The player's window on Xwayland, pressed through Weston."""

    def __init__(self, wid, scale):
        super().__init__(wid)
        self.scale = scale

    def click(self, cx, cy, button=1):
        check(button == 1, "only the left button is pressed through Weston")
        press_through_weston(self.id, self.x + cx, self.y + cy)

    def place(self, rect):
        """A control's rectangle at the window's scale."""
        return tuple(round(v * self.scale) for v in rect)

    def seen(self, rect):
        """What Weston shows of a part of the client area: its screen is the
        Xvfb's top left corner (Xwayland's own root cannot be photographed)."""
        x, y, w, h = self.place(rect)
        return screenshot(self.x + x, self.y + y, w, h, env=host_env())

    def close_box(self):
        """Presses the close box of Weston's frame: the rightmost button of
        the title bar, right above the client area's right end; its middle
        is the middle of its dark pixels (its outline and cross)."""
        w, h = 24, 26
        left, top = self.x + self.w - w, self.y - h
        img = screenshot(left, top, w, h, env=host_env())
        dark = [(x, y) for y in range(img.h) for x in range(img.w)
                if sum(img.pixel(x, y)) < 3 * 96]
        check(len(dark) > 20, "no close box above the window's right end")
        press_through_weston(self.id, left + sum(x for x, _ in dark) // len(dark),
                             top + sum(y for _, y in dark) // len(dark))


def prove_world(s, rec):
    """The Wayland world works with known clients: X programs reach Xwayland,
    presses on the Xvfb reach them through Weston, sound reaches the sink."""
    check(os.path.exists(os.path.join(os.environ["XDG_RUNTIME_DIR"],
                                      os.environ["WAYLAND_DISPLAY"])),
          "Weston's socket is missing")
    with open(os.path.join(os.environ["RADIO_VL_WORLD"], "weston.log"), encoding="utf-8") as f:
        weston_log = f.read()
    check("xserver listening on display %s" % os.environ["DISPLAY"] in weston_log,
          "DISPLAY is not Weston's Xwayland")
    info = subprocess.run(["xdpyinfo"], capture_output=True, timeout=20)
    check(info.returncode == 0 and b"The X.Org Foundation" in info.stdout,
          "xdpyinfo cannot reach Xwayland at %s" % os.environ["DISPLAY"])

    box = s.start(["xmessage", "-buttons", "proof:%d" % PROOF_CODE, "Weston passes presses on"],
                  name="xmessage")
    wid = wait_window("xmessage", 30)
    frame = window_info(wid)
    parts = [w for w in x_windows() if w["id"] != wid and not w["name"]
             and frame["x"] <= w["x"] and w["x"] + w["w"] <= frame["x"] + frame["w"]
             and frame["y"] <= w["y"] and w["y"] + w["h"] <= frame["y"] + frame["h"]
             and w["h"] < frame["h"] // 2]
    check(parts, "xmessage shows no button")
    # Its one button stands below its text.
    button = max(parts, key=lambda w: w["y"])
    press_through_weston(wid, button["x"] + button["w"] // 2, button["y"] + button["h"] // 2)
    try:
        code = box.wait(30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == PROOF_CODE, "xmessage did not take the press through Weston (code %s)" % code)
    log("world: xmessage pressed through Weston")

    play_tone(s, rec, KNOWN_TONE)
    log("world: pacat heard")


def player_at(s, rec, proxy, dpi):
    """The player at `dpi`: its window, Start and the tone, the close box.
    96 dpi is a fresh session's, with Xft.dpi unset; another is set as a
    desktop's scaling sets it."""
    scale = dpi / 96
    if dpi == 96:
        r = subprocess.run(["xrdb", "-query"], capture_output=True, check=True, timeout=20)
        check(b"Xft.dpi" not in r.stdout, "Xft.dpi is already set on Xwayland: %r" % r.stdout)
    else:
        subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: %d\n" % dpi, check=True,
                       timeout=20)
    player = Player(s, http_proxy=proxy)
    player.start()
    win = WaylandWindow(player.main_window().id, scale)
    want = [round(v * scale) for v in CLIENT_SIZE]
    check(abs(win.w - want[0]) <= 1 and abs(win.h - want[1]) <= 1,
          "at %d dpi the client area is %dx%d, not %dx%d" % (dpi, win.w, win.h, *want))
    w, h = wayland_size()
    check(0 <= win.x and win.x + win.w <= w and 0 <= win.y and win.y + win.h <= h,
          "the window (%dx%d+%d+%d) is not all on Weston's screen" % (win.w, win.h, win.x, win.y))
    log("%d dpi: client area %dx%d at %d,%d" % (dpi, win.w, win.h, win.x, win.y))

    rec.wait_silence(timeout=20)
    win.click_control(win.place(START))
    rec.wait_tone(TONE, [TONE, KNOWN_TONE])
    # Weston shows what the player draws: the spectrum's bars.
    wait_for(lambda: win.seen(SPECTRUM).count(BAR_COLOUR) > 0, 20,
             "the spectrum's bars on Weston's screen")
    log("%d dpi: Start pressed through Weston, tone heard, bars seen" % dpi)
    if dpi == 96:
        # Keys reach the player through Weston too: from the pressed Start,
        # Tab moves to Stop and Space presses it.
        host_xdo("key", "Tab", "space")
        rec.wait_silence()
        log("Tab and Space through Weston: Stop pressed, silence")

    win.close_box()
    code = player.wait_exit()
    check(code == 0, "radio-vl ended with code %s" % code)
    rec.wait_silence()


def body(s):
    for need in ("RADIO_VL_HOST_DISPLAY", "WAYLAND_DISPLAY", "RADIO_VL_WAYLAND_SIZE"):
        check(os.environ.get(need), "%s is not set: run under scripts/with-test-world --wayland"
              % need)
    rec = Recorder(s)
    prove_world(s, rec)

    tone = s.path("tone.mp3")
    make_tone(s, tone, TONE)
    _, ports = start_test_station(s, [tone])
    proxy = start_proxy(s, {0: "http://127.0.0.1:%d/128" % ports[0]})
    for dpi in (96, 192):
        player_at(s, rec, proxy, dpi)


if __name__ == "__main__":
    run_test("wayland", body)
