#!/usr/bin/python3
"""A screen reader's view of the player, through a real AT-SPI client
(pyatspi) on the world's accessibility bus (scripts/with-test-world --a11y,
which sets the flags a screen reader sets).

A GTK program (zenity) is listed first with its controls, so a broken bus
never passes for a silent player. The player loads nothing of ATK while the
flags are off, and comes onto the bus when a screen reader turns them on.
Then: its tree (application,
frame, the controls in the window's order with their roles, names,
descriptions, states and places on the screen, the channel box's items and
selection, the title box's live-region attribute); Start pressed through its
action gives the tone; the slider's value set to half gives half the level
and moves the number; the title box tells each new title with a text-changed
event; Tab moves the focus and a focus event follows. The message boxes
come into the tree as a desktop's own boxes: the about box a dialog, the
error box of a channel that cannot be opened an alert, each named by its
caption with its text and its OK, whose action closes it, and the focus
goes back to the window. With the flags off it leaves the bus, and comes
back when they are on again. A player whose station is down at its start
shows the error box before its window: it is there for the reader too.

Run with Debian's /usr/bin/python3, which has pyatspi."""

import os
import re
import subprocess

import pyatspi
from gi.repository import GLib

from e2e import (CLIENT_SIZE, COMBO, START, TITLE_BOX, VOLUME_BAR, Player, Recorder, check,
                 dead_port, log, make_tone, run_test, start_proxy, start_test_station, wait_for,
                 window_info)

TONE = 430.66
CHANNELS = ["Основной", "БЕЗ ведущих", "Trance", "Rock"]
NAME = "Радио VL"
# The window's controls in their order: role, name, description.
CONTROLS = [
    ("slider", "Установка уровня громкости", "Установка уровня громкости"),
    ("label", "100", ""),
    ("push button", "Старт", "Запускает поток"),
    ("push button", "Стоп", "Останавливает поток"),
    ("text", "", ""),
    ("animation", "Спектр", ""),
    ("push button", "Справка", "Справка"),
    ("label", None, "Текущее время"),  # the time: whatever it is now
    ("combo box", CHANNELS[0], ""),
    ("push button", "Поиск", "Ищет песню по названию в интернете"),
]


def pump():
    """Delivers the events pyatspi has received."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def application(name):
    pump()
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def walk(obj):
    yield obj
    for i in range(obj.childCount):
        yield from walk(obj.getChildAtIndex(i))


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


class Events:
    """The events of some types the bus delivers, as (type, source name,
    source role, detail1, any_data)."""

    def __init__(self, *types):
        self.seen = []
        self.types = types
        for t in types:
            pyatspi.Registry.registerEventListener(self._heard, t)

    def _heard(self, e):
        try:
            self.seen.append((e.type, e.source.name, e.source.getRoleName(), e.detail1,
                              e.any_data))
        except Exception as error:  # a source already gone
            self.seen.append((e.type, None, None, e.detail1, repr(error)))

    def all(self):
        pump()
        return list(self.seen)

    def close(self):
        for t in self.types:
            pyatspi.Registry.deregisterEventListener(self._heard, t)


def check_box(app, role, caption, text):
    """The box open beside the frame, read as the desktop's own box reads:
    `role` named `caption`, its text (matching the pattern `text`) as a
    label, its one button OK with the action "click", which has the focus.
    Returns the box and its button."""
    box = wait_for(lambda: app.childCount == 2 and app.getChildAtIndex(1), 30,
                   "the %s box in the tree" % caption)
    check((box.getRoleName(), box.name) == (role, caption),
          "the box is %r" % ((box.getRoleName(), box.name),))
    parts = [(c.getRoleName(), c.name) for c in (box.getChildAtIndex(i)
                                                 for i in range(box.childCount))]
    check(len(parts) == 2 and parts[0][0] == "label" and re.fullmatch(text, parts[0][1], re.S)
          and parts[1] == ("push button", "OK"), "the %s box holds %s" % (caption, parts))
    label, ok = box.getChildAtIndex(0), box.getChildAtIndex(1)
    check(label.queryText().getText(0, -1) == parts[0][1], "the box's text as text")
    action = ok.queryAction()
    check([action.getName(i) for i in range(action.nActions)] == ["click"],
          "OK's actions %s" % [action.getName(i) for i in range(action.nActions)])
    wait_for(lambda: {"active", "modal", "showing"} <= states(box), 20,
             "the %s box active (it is %s)" % (caption, sorted(states(box))))
    wait_for(lambda: "focused" in states(ok), 20, "the focus on OK")
    return box, ok


def set_flags(on):
    """The accessibility flags, set as a screen reader sets them."""
    for flag in ("ScreenReaderEnabled", "IsEnabled"):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                            "string:org.a11y.Status", "string:" + flag,
                            "variant:boolean:" + ("true" if on else "false")],
                           capture_output=True, timeout=20)
        check(r.returncode == 0, "setting %s: %s" % (flag, r.stderr.decode()))


def atk_loaded(pid):
    with open("/proc/%d/maps" % pid) as f:
        return "libatk-1.0" in f.read()


def zenity_is_listed(s):
    """The bus works: a GTK program's dialog and its button are there."""
    z = s.start(["zenity", "--info", "--text=Проверка"], name="zenity")
    app = wait_for(lambda: application("zenity"), 60, "zenity on the accessibility bus")
    buttons = wait_for(lambda: [o.name for o in walk(app) if o.getRoleName() == "push button"],
                       30, "zenity's button")
    log("zenity listed with its buttons %s" % buttons)
    s.stop(z)


def body(s):
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "no session bus: run with --a11y")
    zenity_is_listed(s)

    rec = Recorder(s)
    tone = s.path("tone.mp3")
    make_tone(s, tone, TONE)
    _, ports = start_test_station(s, [tone], ["--title", "Song {n}", "--title-interval-ms",
                                              "3000"])
    url = "http://127.0.0.1:%d/128" % ports[0]
    dead = "http://127.0.0.1:%d/128" % dead_port()
    proxy = start_proxy(s, {0: url, 1: url, 2: dead})
    # No screen reader: nothing of ATK in the player, nothing on the bus,
    # while the first titles come.
    set_flags(False)
    player = Player(s, http_proxy=proxy)
    player.start()
    win = player.main_window()
    mark = rec.mark()
    while rec.mark() < mark + 2 * 44100:
        check(not atk_loaded(player.pid()), "ATK loaded with accessibility off")
        check(application(NAME) is None, "the player on the bus with accessibility off")
        wait_for(lambda: rec.mark() > mark, 10, "more recording")
    log("accessibility off: nothing loaded")
    set_flags(True)
    app = wait_for(lambda: application(NAME), 60, "the player on the accessibility bus")
    check(atk_loaded(player.pid()), "on the bus without ATK?")
    check(app.getRoleName() == "application", "the application's role is %r" % app.getRoleName())

    # The tree.
    check(app.childCount == 1, "the application has %d children" % app.childCount)
    frame = app.getChildAtIndex(0)
    check((frame.getRoleName(), frame.name) == ("frame", NAME),
          "the frame is %r" % ((frame.getRoleName(), frame.name),))
    # The first channel is shown once the start-up chain has picked it.
    combo_name = lambda: frame.getChildAtIndex(8).name == CHANNELS[0]
    wait_for(combo_name, 30, "the channel box to show %s" % CHANNELS[0])
    got = [(c.getRoleName(), c.name, c.description) for c in
           (frame.getChildAtIndex(i) for i in range(frame.childCount))]
    want = [(r, got[i][1] if n is None else n, d) for i, (r, n, d) in enumerate(CONTROLS)]
    check(got == want, "the frame's controls:\n  %s\nwanted\n  %s" % (got, want))
    slider, start, title, combo = (frame.getChildAtIndex(i) for i in (0, 2, 4, 8))
    check(got[7][1].count(":") == 2, "the clock's name %r" % got[7][1])
    log("tree: %d controls in order" % len(got))

    # States and places on the screen.
    client = window_info(win.id)
    ext = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check((ext.x, ext.y, ext.width, ext.height) ==
          (client["x"], client["y"], client["w"], client["h"]),
          "the frame at %s, the window's client area at %s" % (ext, client))
    check((client["w"], client["h"]) == CLIENT_SIZE, "client area %s" % client)
    for obj, place in ((start, START), (slider, VOLUME_BAR), (title, TITLE_BOX), (combo, COMBO)):
        e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        wanted = (client["x"] + place[0], client["y"] + place[1], place[2], place[3])
        check((e.x, e.y, e.width, e.height) == wanted,
              "%s at %s, wanted %s" % (obj.name or obj.getRoleName(), e, wanted))
        check({"enabled", "sensitive", "showing", "visible", "focusable"} <= states(obj),
              "%s's states %s" % (obj.name, sorted(states(obj))))
    check({"read only", "single line"} <= states(title), "the title box's states %s"
          % sorted(states(title)))
    check("container-live:polite" in title.getAttributes(),
          "the title box's attributes %s" % title.getAttributes())
    menu = combo.getChildAtIndex(0)
    check([menu.getChildAtIndex(i).name for i in range(menu.childCount)] == CHANNELS,
          "the channel list %s" % [menu.getChildAtIndex(i).name for i in range(menu.childCount)])
    selection = combo.querySelection()
    check(selection.nSelectedChildren == 1 and
          selection.getSelectedChild(0).name == CHANNELS[0],
          "the selected channel is not %s" % CHANNELS[0])
    action = start.queryAction()
    check([action.getName(i) for i in range(action.nActions)] == ["click"],
          "Start's actions %s" % [action.getName(i) for i in range(action.nActions)])
    log("states, places, items and the action are right")

    # Start, pressed through its action.
    rec.wait_silence(timeout=10)
    # The events a reader follows, listened to from here on (a listener
    # that comes later may miss the first events after it: the player
    # learns of it on the bus in its own time).
    events = Events("object:text-changed", "object:state-changed:focused",
                    "object:property-change", "object:selection-changed", "window:activate",
                    "object:children-changed")
    check(action.doAction(0), "Start's action refused")
    rec.wait_sound()
    rec.wait_tone(TONE, [TONE, 1000])
    log("Start's action: the tone")

    # The slider set to half: the level halves, the number follows.
    rec.wait_sound(seconds=1.0)
    full = rec.level()
    value = slider.queryValue()
    check((value.minimumValue, value.maximumValue, value.currentValue) == (0, 100, 100),
          "the slider's range and value %s" % ((value.minimumValue, value.maximumValue,
                                                value.currentValue),))
    value.currentValue = 50

    def half():
        r = rec.level(0.5) / full
        return 0.45 < r < 0.55 and r
    log("value 50: level ratio %.3f" % wait_for(half, 20, "the level to halve"))
    check(value.currentValue == 50, "the slider reads %s" % value.currentValue)
    wait_for(lambda: frame.getChildAtIndex(1).name == "50", 10, "the number to read 50")
    wait_for(lambda: [e for e in events.all() if e[0].endswith("accessible-value")], 10,
             "an event for the slider's value")

    # Each new title is told, with its text.
    def titles():
        return [e[4] for e in events.all()
                if e[0] == "object:text-changed:insert" and e[2] == "text"]
    told = wait_for(lambda: len(titles()) >= 2 and titles(), 30, "two titles told")
    check(all(t.startswith("Song ") for t in told), "titles told %s" % told)
    text = title.queryText()
    wait_for(lambda: text.getText(0, -1) == titles()[-1], 10,
             "the title box to read the last title told %r" % titles()[-1])
    # And shown in the box's notice, for readers that speak notices.
    notice = title.getChildAtIndex(0)
    check(notice.getRoleName() == "notification" and notice.name == text.getText(0, -1),
          "the title box's notice: %r %r" % (notice.getRoleName(), notice.name))
    log("titles told: %s" % told)

    # Tab moves the focus, and the reader hears of it.
    focus_events = lambda: [e for e in events.all() if e[0] == "object:state-changed:focused"
                            and e[3] == 1]
    before = len(focus_events())
    win.key("Tab")
    moved = wait_for(lambda: focus_events()[before:], 20, "a focus event after Tab")
    focused = [c for c in (frame.getChildAtIndex(i) for i in range(frame.childCount))
               if "focused" in states(c)]
    check(len(focused) == 1 and (moved[-1][1], moved[-1][2]) ==
          (focused[0].name, focused[0].getRoleName()),
          "focus event %s, focused %s" % (moved[-1], [(c.name, c.getRoleName()) for c in focused]))
    log("Tab: focus on %r (%s), told" % (moved[-1][1], moved[-1][2]))

    # A channel picked through the channel box's selection, as a hand picks
    # it: the box shows it, tells of it, and the slider goes back to 100.
    check(combo.querySelection().selectChild(1), "the channel box refused the selection")
    wait_for(lambda: combo.name == CHANNELS[1], 20, "the channel box to show %s" % CHANNELS[1])
    wait_for(lambda: selection.nSelectedChildren == 1 and
             selection.getSelectedChild(0).name == CHANNELS[1], 10, "the selection to follow")
    wait_for(lambda: [e for e in events.all() if e[0] == "object:selection-changed"
                      and e[1] == CHANNELS[1]], 10, "the channel box's selection event")
    wait_for(lambda: value.currentValue == 100, 20, "the slider back at 100")
    rec.wait_tone(TONE, [TONE, 1000])
    log("selection: %s picked, told, playing" % CHANNELS[1])

    # The clock and the number change without a word: no event from a label.
    from_labels = [e for e in events.all() if e[2] == "label"]
    check(not from_labels, "events from labels: %s" % from_labels[:5])

    # The boxes: the about box (Help pressed through its action), then the
    # error box of a channel whose station cannot be reached. Each opens
    # active with the focus on its OK, as the reader is told; OK's action
    # closes it, it leaves the tree, and the focus is back in the window.
    help_button = frame.getChildAtIndex(6)
    boxes = (("dialog", "Справка", r"Радио VL v .*",
              lambda: help_button.queryAction().doAction(0)),
             ("alert", "Ошибка", r"Ошибка № \d+", lambda: selection.selectChild(2)))
    for role, caption, text, open_box in boxes:
        before = len(events.all())
        check(open_box(), "opening the %s box refused" % caption)
        box, ok = check_box(app, role, caption, text)
        seen = lambda: [e[:3] for e in events.all()[before:]]
        wait_for(lambda: ("window:activate", caption, role) in seen() and
                 ("object:state-changed:focused", "OK", "push button") in seen(), 20,
                 "the %s box's activation and OK's focus told (told: %s)" % (caption, seen()))
        before = len(events.all())
        check(ok.queryAction().doAction(0), "OK's action refused")
        wait_for(lambda: app.childCount == 1, 20, "the %s box out of the tree" % caption)
        wait_for(lambda: [e for e in seen() if e[0] == "window:activate" and e[1] == NAME], 20,
                 "the window active again (told: %s)" % seen())
        back = wait_for(lambda: [c.name for c in (frame.getChildAtIndex(i)
                                                  for i in range(frame.childCount))
                                 if "focused" in states(c)], 20, "a control focused again")
        log("%s box: %s, OK's action closed it, focus back on %s" % (caption, role, back))
    events.close()

    # Off: it leaves the bus; on again: it is back, whole.
    set_flags(False)
    wait_for(lambda: application(NAME) is None, 30, "the player to leave the bus")
    set_flags(True)
    app = wait_for(lambda: application(NAME), 30, "the player back on the bus")
    wait_for(lambda: app.getChildAtIndex(0).childCount == len(CONTROLS), 10, "its controls back")
    log("off: gone from the bus; on again: back")

    check(player.close(win) == 0, "radio-vl did not end cleanly")

    # A station down at the start: the error box comes before the window,
    # and the reader finds it as it is.
    player = Player(s, http_proxy=start_proxy(s, {i: dead for i in range(4)}))
    player.start()
    app = wait_for(lambda: (lambda a: a is not None and a.childCount == 2 and a)(
        application(NAME)), 60, "the second player on the bus with its box")
    _, ok = check_box(app, "alert", "Ошибка", r"Ошибка № \d+")
    check(ok.queryAction().doAction(0), "OK's action refused")
    win = player.main_window(30)
    log("the error box at the start: in the tree, its OK's action closed it")
    check(player.close(win) == 0, "the second radio-vl did not end cleanly")


if __name__ == "__main__":
    run_test("access", body)
