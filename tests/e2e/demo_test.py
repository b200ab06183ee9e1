#!/usr/bin/env python3
"""scripts/demo: the player comes up routed to the local test station, plays
a channel and logs its titles in the demo's own data folder; when the player
is closed the script ends with its code and the station and proxy are gone.
A HUP to the script (its terminal closed) ends the player, the station and
the proxy alike."""

import os
import re
import signal
import socket
import subprocess

from e2e import (START, MAIN_TITLE, Recorder, TestFailure, Window, check, log, run_test,
                 running, viewable_named, wait_for)


def accepts(port):
    with socket.socket() as sock:
        sock.settimeout(2)
        return sock.connect_ex(("127.0.0.1", port)) == 0


def start_demo(s, name):
    """scripts/demo up to its main window; returns (process, window, the
    station's and proxy's ports)."""
    env = dict(os.environ, RADIO_VL_BUILD=s.build, RADIO_VL_DEMO_DATA=s.path("demo-data"),
               STATION_WORLD_TITLE_INTERVAL_MS="1000")
    demo = s.start([os.path.join(s.source, "scripts", "demo")], env=env, name=name)

    def window():
        check(demo.poll() is None, "scripts/demo ended early with code %s" % demo.returncode)
        return viewable_named(MAIN_TITLE)
    win = Window(wait_for(window, 120, "the demo's main window")[0])
    with open(s.path(name + ".out"), encoding="utf-8") as f:
        out = f.read()
    m = re.search(r"ports ([0-9 ]+)\), proxy http://127\.0\.0\.1:(\d+)", out)
    check(m is not None, "the demo did not say where its station runs: %r" % out)
    ports = [int(p) for p in m.group(1).split()] + [int(m.group(2))]
    check(len(ports) == 5 and all(accepts(p) for p in ports), "station or proxy not listening")
    return demo, win, ports


def wait_end(demo):
    try:
        return demo.wait(30)
    except subprocess.TimeoutExpired:
        raise TestFailure("scripts/demo did not end")


def body(s):
    rec = Recorder(s)
    data = s.path("demo-data")
    demo, win, ports = start_demo(s, "demo")

    win.click_control(START)
    rec.wait_sound()
    log_path = os.path.join(data, "radio-vl", "list.txt")
    wait_for(lambda: os.path.exists(log_path) and open(log_path, "rb").read().count(b"\r\n") >= 2,
             30, "two titles in the demo's log")
    # The first channel's titles read as the station's own will: its server
    # sends the title alone, so nothing of a StreamUrl is left after the cut.
    with open(log_path, "rb") as f:
        logged = f.read().decode("utf-8", "replace")
    check("StreamUrl" not in logged and "';" not in logged,
          "the first channel's titles carry a Shoutcast tail: %r" % logged[:200])
    log("demo plays and logs")

    win.key("alt+F4")
    code = wait_end(demo)
    check(code == 0, "scripts/demo ended with code %s" % code)
    wait_for(lambda: not any(accepts(p) for p in ports), 20, "the station and proxy to stop")
    log("closed: station and proxy stopped")

    # Its terminal goes away: the player goes with the station and the proxy.
    demo, win, ports = start_demo(s, "demo-hup")
    player = wait_for(lambda: children_named(demo.pid, "radio-vl"), 30, "the demo's player")[0]
    demo.send_signal(signal.SIGHUP)
    code = wait_end(demo)
    wait_for(lambda: not running(player), 30, "the player to end")
    wait_for(lambda: not any(accepts(p) for p in ports), 20, "the station and proxy to stop")
    check(code == 128 + signal.SIGHUP, "scripts/demo ended with code %s after HUP" % code)
    log("HUP: player, station and proxy ended")


def children_named(pid, name):
    """Ids of the child processes of `pid` that run `name`."""
    found = []
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            for c in f.read().split():
                with open("/proc/%s/comm" % c) as comm:
                    if comm.read().strip() == name:
                        found.append(int(c))
    except (FileNotFoundError, ProcessLookupError):
        pass
    return found


if __name__ == "__main__":
    run_test("demo", body)
