"""Prints the comparison table from the raw figures of bench/program/compare:
one row per player, median [min-max] of every run, then the ratios of our
player's figures to mpg123's and to the lightest GUI peer's."""

import statistics
import sys
from collections import defaultdict

path, window, idle_window, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

figures = defaultdict(lambda: defaultdict(list))
with open(path, encoding="utf-8") as f:
    for line in f:
        player, metric, value = line.rstrip("\n").split("\t")
        figures[player][metric].append(float(value))

columns = [
    ("cpu", "CPU s/min", "{:.2f}"),
    ("rss", "peak RSS MB", "{:.1f}"),
    ("window", "start->window ms", "{:.0f}"),
    ("sound", "to sound ms", "{:.0f}"),
    ("pick", "pick->sound ms", "{:.0f}"),
    ("title", "meta->title ms", "{:.0f}"),
    ("gaps", "gaps/min", "{:.1f}"),
]
order = ["ours", "ours-idle", "mpg123", "gst", "audacious", "audacious-idle", "mpv", "ffplay"]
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
if lightest:
    rows.append(ratio_row("ours / " + lightest, lightest))
    idle = ratio_row("ours-idle / " + lightest + "-idle", lightest + "-idle", "ours-idle")
    rows.append([idle[0], idle[1]] + ["-"] * (len(columns) - 1))

widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
print(
    "CPU over {} s of playback ({} s idle), {} runs; medians [min-max].".format(
        window, idle_window, runs
    )
)
print("to sound: ours from the Start click, peers from process start. gaps/min: drops to silence\nheard at the sink; every player hears about one per 10 s loop of the test files (6/min).")
for n, row in enumerate(rows):
    print("  ".join(c.ljust(widths[i]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(row)))
    if n == 0:
        print("  ".join("-" * w for w in widths))
