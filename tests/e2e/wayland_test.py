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

from e2e import (BAR_COLOUR, CLIENT_SIZE, SPECTRUM, START, Player, Recorder, TestFailure,
                 Window, check, log, make_tone, play_tone, pointer, run_test, screenshot,
                 start_proxy, start_test_station, top_level, wait_for, wait_window,
                 window_info, x_windows)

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


def press_through_weston(wid, where):
    """Presses the left button at where(), a point of window `wid` on
    Xwayland's screen, the way a hand does on Weston: the pointer moves and
    presses on the Xvfb Weston is drawn in (its screen starts at the Xvfb's
    top left corner), and Weston passes both on to Xwayland.

    Weston's x11 backend takes the pointer's place when the pointer enters
    its window, and from then on moves its own pointer by each motion's
    distance: so the pointer leaves the window and comes back in at the
    point. The press is made once Xwayland has the pointer there, over the
    window. A window Xwayland has just mapped may not be on Weston's screen
    yet, nor at its place (Weston's window manager moves it there once the
    shell has placed it), and Weston gives a window the pointer only when
    the pointer moves: so the point is asked for again until the pointer is
    there, and the pointer comes in again each second, or at once when the
    point has moved."""
    w, h = wayland_size()
    top = top_level(wid)
    moved = dict(to=None, at=0.0)

    def there():
        x, y = where()
        # xdotool names the client window under the pointer, or Weston's
        # frame around it when the pointer is on the frame.
        if moved["to"] == (x, y) and pointer() in {(x, y, wid), (x, y, top)}:
            return True
        if (moved["to"] != (x, y) or time.monotonic() - moved["at"] > 1) and \
                0 <= x < w and 0 <= y < h:
            host_xdo("mousemove", w + 10, h + 10)
            host_xdo("mousemove", x, y)
            moved.update(to=(x, y), at=time.monotonic())
        return False
    try:
        wait_for(there, 30, "Xwayland's pointer over window %#x" % wid, interval=0.05)
    except TestFailure as e:
        raise TestFailure("%s (the pointer last moved to %s, the point now %s, Weston's "
                          "screen %dx%d)" % (e, moved["to"], where(), w, h))
    host_xdo("click", 1)


class WaylandWindow(Window):
    """The player's window on Xwayland, pressed through Weston."""

    def __init__(self, wid, scale):
        super().__init__(wid)
        self.scale = scale

    def origin(self):
        """The client area's place now (see press_through_weston)."""
        info = window_info(self.id)
        check(info is not None, "window %#x vanished" % self.id)
        self.x, self.y = info["x"], info["y"]
        return self.x, self.y

    def click(self, cx, cy, button=1):
        check(button == 1, "only the left button is pressed through Weston")

        def where():
            x, y = self.origin()
            return x + cx, y + cy
        press_through_weston(self.id, where)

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
        img = screenshot(self.x + self.w - w, self.y - h, w, h, env=host_env())
        dark = [(x, y) for y in range(img.h) for x in range(img.w)
                if sum(img.pixel(x, y)) < 3 * 96]
        check(len(dark) > 20, "no close box above the window's right end")
        self.click(self.w - w + sum(x for x, _ in dark) // len(dark),
                   -h + sum(y for _, y in dark) // len(dark))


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
    # Its one button stands below its text; its middle is pressed, wherever
    # Weston puts the box.
    button = max(parts, key=lambda w: w["y"])
    dx = button["x"] + button["w"] // 2 - frame["x"]
    dy = button["y"] + button["h"] // 2 - frame["y"]

    def where():
        info = window_info(wid)
        return info["x"] + dx, info["y"] + dy
    press_through_weston(wid, where)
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
    log("%d dpi: client area %dx%d" % (dpi, win.w, win.h))

    rec.wait_silence(timeout=20)
    win.click_control(win.place(START))
    rec.wait_tone(TONE, [TONE, KNOWN_TONE])
    # Placed by Weston's shell by now (the press found it).
    w, h = wayland_size()
    x, y = win.origin()
    check(0 <= x and x + win.w <= w and 0 <= y and y + win.h <= h,
          "the window (%dx%d+%d+%d) is not all on Weston's screen" % (win.w, win.h, x, y))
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
