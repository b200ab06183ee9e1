#!/bin/bash
# Starts the light station world, fetches each channel's /128 through the
# forward proxy as the player would, checks the metadata and that each
# channel plays its own audio, and stops the world.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
world_script="$here/../../tools/world/station-world"
host=${RADIO_VL_STATION_HOST:-radio.velmora.fm}

dir=$(mktemp -d /tmp/radio-vl-station-world-test.XXXXXX)
cleanup() {
    "$world_script" stop "$dir" >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT
export STATION_WORLD_LIMIT=120

eval "$("$world_script" start "$dir" --metaint 8000)"
[ -n "${http_proxy:-}" ] || { echo "no env lines printed"; exit 1; }

fail=0
for n in 1 2 3 4; do
    curl -s -m 20 -H 'Icy-MetaData: 1' -D "$dir/head$n" "http://$host:805$n/128" |
        head -c 20000 >"$dir/body$n" || true
    metaint=$(tr -d '\r' <"$dir/head$n" | awk -F': *' 'tolower($1)=="icy-metaint"{print $2}')
    title=$(grep -ao "StreamTitle='[^;]*';" "$dir/body$n" | head -1 || true)
    if [ "$metaint" != 8000 ] || [ "$title" != "StreamTitle='Кино - Группа крови';" ]; then
        echo "channel $n: metaint '$metaint', title '$title'"; fail=1
    fi
    # Each answers as the station's own server (Icecast 2) does: the title
    # alone, no Shoutcast StreamUrl after it.
    grep -aq "StreamUrl=" "$dir/body$n" && { echo "channel $n sends a StreamUrl"; fail=1; }
    # The first 8000 bytes are the start of the channel's own file (lame
    # writes no tag before the first frame).
    if ! cmp -s -n 8000 "$dir/body$n" "$dir/ch$n.mp3"; then
        echo "channel $n: audio is not this channel's tone"; fail=1
    fi
done
cmp -s -n 8000 "$dir/body1" "$dir/body2" && { echo "channels 1 and 2 send the same audio"; fail=1; }

"$world_script" stop "$dir"
[ -s "$dir/pids" ] && { echo "pids left after stop"; fail=1; }
exit $fail
