"""Prints the comparison table from the raw figures of bench/program/compare:
one row per player, median [min-max] of every run, then the ratios of our
player's figures to mpg123's and to the lightest GUI peer's, and our figures
against their targets."""

import statistics
import sys
from collections import defaultdict

path, window, idle_window, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
server = sys.argv[5] if len(sys.argv) > 5 else "pulseaudio"
load_window = sys.argv[6] if len(sys.argv) > 6 else "0"

figures = defaultdict(lambda: defaultdict(list))
with open(path, encoding="utf-8") as f:
    for line in f:
        player, metric, value = line.rstrip("\n").split("\t")
        figures[player][metric].append(float(value))

columns = [
    ("cpu", "CPU s/min", "{:.2f}"),
    ("server", "server", "{:.2f}"),
    ("xserver", "X", "{:.2f}"),
    ("machine", "machine", "{:.2f}"),
    ("rss", "peak RSS MB", "{:.1f}"),
    ("window", "start->window ms", "{:.0f}"),
    ("sound", "to sound ms", "{:.0f}"),
    ("pick", "pick->sound ms", "{:.0f}"),
    ("volume", "volume heard ms", "{:.0f}"),
    ("stop", "stop->silence ms", "{:.0f}"),
    ("title", "meta->title ms", "{:.0f}"),
    ("loadgaps", "gaps/min loaded", "{:.1f}"),
]
order = ["none", "ours", "ours-192dpi", "ours-min", "ours-stopped", "ours-idle", "base", "base-min",
         "base-stopped", "base-idle", "mpg123", "gst", "audacious", "audacious-idle", "mpv", "ffplay"]
gui_peers = ["audacious"]


def median(player, metric):
    values = figures.get(player, {}).get(metric)
    return statistics.median(values) if values else None


def cell(player, metric, fmt):
    values = figures.get(player, {}).get(metric)
    if not values:
        return "-"
    text = fmt.format(statistics.median(values))
    if len(values) > 1:
        text += " [" + fmt.format(min(values)) + "-" + fmt.format(max(values)) + "]"
    return text


rows = [["player"] + [title for _, title, _ in columns]]
for player in order:
    if player in figures:
        rows.append([player] + [cell(player, m, fmt) for m, _, fmt in columns])

lightest = None
present = [p for p in gui_peers if median(p, "rss") is not None]
if present:
    lightest = min(present, key=lambda p: median(p, "rss"))


def ratio_row(label, peer, player="ours"):
    row = [label]
    for metric, _, _ in columns:
        ours = median(player, metric)
        theirs = median(peer, metric) if peer else None
        if ours is None or not theirs:
            row.append("-")
        else:
            row.append("{:.2f}x".format(ours / theirs))
    return row


rows.append(ratio_row("ours / mpg123", "mpg123"))
for ours_row in ("ours", "ours-min", "ours-stopped", "ours-idle"):
    base_row = "base" + ours_row[len("ours"):]
    if ours_row in figures and base_row in figures:
        rows.append(ratio_row(ours_row + " / " + base_row, base_row, ours_row))
if "ours-192dpi" in figures:
    rows.append(ratio_row("ours-192dpi / ours", "ours", "ours-192dpi"))
if "ours-min" in figures:
    rows.append(ratio_row("ours-min / mpg123", "mpg123", "ours-min"))
if lightest:
    rows.append(ratio_row("ours / " + lightest, lightest))
    idle = ratio_row("ours-idle / " + lightest + "-idle", lightest + "-idle", "ours-idle")
    rows.append([idle[0], idle[1]] + ["-"] * (len(columns) - 1))

widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
print(
    "Sound server {}. CPU over {} s of playback ({} s idle), {} runs; medians [min-max].".format(
        server, window, idle_window, runs
    )
)
print("CPU in CPU s/min: the player's own process, the sound server, the X server, and their sum\n"
      "(machine). none: no player at all. ours-min: playing, window minimised; ours-stopped: after\n"
      "Stop, window shown; ours-idle: opened, never started. to sound: ours from the Start click,\n"
      "peers from process start. gaps/min loaded: drops to silence heard at the sink over {} s\n"
      "with six busy loops on the cores; every player hears about one per 10 s loop of the test\n"
      "files (6/min).".format(load_window))
for n, row in enumerate(rows):
    print("  ".join(c.ljust(widths[i]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(row)))
    if n == 0:
        print("  ".join("-" * w for w in widths))

# Our figures against their targets.
checks = []


def check(label, value, target, ok, fmt="{:.2f}"):
    if value is None:
        checks.append((label, "-", target, "not measured"))
    else:
        checks.append((label, fmt.format(value), target, "met" if ok(value) else "MISSED"))


def ratio(a, b):
    return a / b if a is not None and b else None


mpg = median("mpg123", "machine")
check("machine CPU playing, window shown / mpg123's", ratio(median("ours", "machine"), mpg),
      "<= 1.0", lambda v: v <= 1.0)
check("machine CPU playing, minimised / mpg123's", ratio(median("ours-min", "machine"), mpg),
      "<= 0.8", lambda v: v <= 0.8)
stopped, alone = median("ours-stopped", "machine"), median("none", "machine")
check("machine CPU stopped, shown, above no player (s/min)",
      stopped - alone if stopped is not None and alone is not None else None,
      "<= 0.05", lambda v: v <= 0.05)
rss = [v for p in ("ours", "ours-idle") for v in figures.get(p, {}).get("rss", [])]
check("peak RSS, MB (largest run)", max(rss) if rss else None, "<= 20", lambda v: v <= 20.0,
      "{:.1f}")
for metric, label, target in (("sound", "Start to first sound, ms", 100),
                              ("pick", "pick to sound, ms", 250),
                              ("volume", "volume change heard, ms", 50),
                              ("stop", "Stop to silence, ms", 50)):
    check(label, median("ours", metric), "<= %d" % target, lambda v, t=target: v <= t, "{:.0f}")
ours_gaps, mpg_gaps = median("ours", "loadgaps"), median("mpg123", "loadgaps")
check("gaps/min under load, ours - mpg123's",
      ours_gaps - mpg_gaps if ours_gaps is not None and mpg_gaps is not None else None,
      "<= 0", lambda v: v <= 0.0, "{:.1f}")
print()
print("Targets (medians):")
w = max(len(c[0]) for c in checks)
for label, value, target, verdict in checks:
    print("  {}  {:>7}  {:>7}  {}".format(label.ljust(w), value, target, verdict))
