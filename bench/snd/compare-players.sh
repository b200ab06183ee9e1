#!/bin/bash
# Plays one local 128 kbit/s stream (the test station, 1 kHz tone, titles
# every 5 s) with snd-probe and with the peer players that are installed
# (mpg123, mpv --no-video), one after the other for the same time, and
# prints CPU seconds per minute of playback and peak RSS, with ratios to
# mpg123. Run it inside the test world:
#   scripts/with-test-world bench/snd/compare-players.sh [BUILD_DIR] [SECONDS] [RUNS]
# Peers come from scripts/install-bench-deps; missing ones are skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
seconds=${2:-60}
runs=${3:-3}
work=$(mktemp -d /tmp/snd-compare.XXXXXX)
station_pid=
cleanup() {
    [ -n "$station_pid" ] && kill "$station_pid" 2>/dev/null && wait "$station_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$here/../../tools/test-station/make-audio.sh" "$work/tone.mp3" 1000 10
"$build/test-station" --port 0 --audio "$work/tone.mp3" --title "Bench A" --title "Bench B" \
    --title-interval-ms 5000 --duration $((seconds * runs * 4 + 60)) >"$work/station.out" \
    2>/dev/null &
station_pid=$!
for _ in $(seq 100); do grep -q listening "$work/station.out" && break; sleep 0.05; done
port=$(awk '/listening/{print $2; exit}' "$work/station.out")
[ -n "$port" ] || { echo "the test station did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/128"

# measure NAME CMD...: runs CMD for $seconds (it is stopped by timeout when
# it does not end by itself); prints "cpu_per_min rss_kb".
measure() {
    local name=$1
    shift
    /usr/bin/time -f "%U %S %M" -o "$work/time.$name" timeout -s INT "$((seconds + 10))" "$@" \
        >/dev/null 2>&1 || true
    # The last line: a killed command adds a status line before it.
    tail -n 1 "$work/time.$name" | awk -v s="$seconds" '{printf "%.3f %d\n", ($1 + $2) * 60 / s, $3}'
}

declare -A cpu rss
players=(snd-probe)
command -v mpg123 >/dev/null && players+=(mpg123)
command -v mpv >/dev/null && players+=(mpv)
for p in "${players[@]}"; do
    for r in $(seq "$runs"); do
        case $p in
        snd-probe) out=$(measure "$p" "$build/snd-probe" "$url" "$seconds") ;;
        mpg123) out=$(measure "$p" timeout "$seconds" mpg123 -q "$url") ;;
        mpv) out=$(measure "$p" timeout "$seconds" mpv --no-video --really-quiet "$url") ;;
        esac
        cpu[$p]+="${out%% *} "
        rss[$p]+="${out##* } "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
printf "%-10s %22s %16s\n" player "CPU s/min (median)" "peak RSS MB"
for p in "${players[@]}"; do
    c=$(echo "${cpu[$p]}" | median)
    m=$(echo "${rss[$p]}" | median)
    printf "%-10s %22s %16.1f   (runs: %s)\n" "$p" "$c" "$(echo "$m / 1024" | bc -l)" "${cpu[$p]}"
done
if [ -n "${cpu[mpg123]:-}" ]; then
    base_c=$(echo "${cpu[mpg123]}" | median)
    base_m=$(echo "${rss[mpg123]}" | median)
    for p in "${players[@]}"; do
        c=$(echo "${cpu[$p]}" | median)
        m=$(echo "${rss[$p]}" | median)
        printf "%-10s CPU %.2f x mpg123, RSS %.2f x mpg123\n" "$p" \
            "$(echo "$c / $base_c" | bc -l)" "$(echo "$m / $base_m" | bc -l)"
    done
else
    echo "mpg123 is not installed (scripts/install-bench-deps): no ratios"
fi
