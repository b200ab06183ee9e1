#!/bin/bash
# Starts the Icecast world, fetches a few KB of each channel's /128 through
# the forward proxy as the player would (http_proxy, Icy-MetaData: 1), checks
# the icy-metaint header and a title the feeder set, and stops the world.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
world_script="$here/../../tools/world/icecast-world"
host=${RADIO_VL_STATION_HOST:-radio.velmora.fm}

dir=$(mktemp -d /tmp/radio-vl-world-test.XXXXXX)
cleanup() {
    "$world_script" stop "$dir" >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT
export ICECAST_WORLD_LIMIT=240

eval "$("$world_script" start "$dir")"
[ -n "${http_proxy:-}" ] && [ -n "${ICECAST_PORT:-}" ] || { echo "no env lines printed"; exit 1; }

fail=0
for n in 1 2 3 4; do
    # 40 000 bytes hold two metadata blocks at Icecast's usual metaint of 16 000.
    curl -s -m 20 -H 'Icy-MetaData: 1' -D "$dir/head$n" \
        "http://$host:805$n/128" | head -c 40000 >"$dir/body$n" || true
    metaint=$(tr -d '\r' <"$dir/head$n" | awk -F': *' 'tolower($1)=="icy-metaint"{print $2}')
    if [ -z "$metaint" ]; then
        echo "channel $n: no icy-metaint header"; cat "$dir/head$n"; fail=1; continue
    fi
    title=$(grep -ao "StreamTitle='[^;]*';" "$dir/body$n" | head -1 | sed "s/^StreamTitle='//; s/';\$//")
    if [ -z "$title" ]; then
        echo "channel $n: no title in $(stat -c %s "$dir/body$n") bytes"; fail=1; continue
    fi
    # The title must be one the feeder set on this channel's mount.
    if ! cut -f2- "$dir/titles.log" | grep -qxF "/ch$n	$title"; then
        echo "channel $n: title '$title' was never set on /ch$n"; cat "$dir/titles.log"; fail=1
    fi
    echo "channel $n: metaint $metaint, title '$title'"
done

# Cyrillic titles must arrive as UTF-8, not as character references.
if grep -aqE "StreamTitle='[^']*&#[0-9]+;" "$dir"/body*; then
    echo "titles arrived as HTML character references"; fail=1
fi
# A URL no route matches is refused by the proxy.
code=$(curl -s -m 10 -o /dev/null -w '%{http_code}' "http://$host:8055/128" || true)
[ "$code" = 502 ] || { echo "unrouted URL gave $code, not 502"; fail=1; }

"$world_script" stop "$dir"
for pid in $(cat "$dir/pids" 2>/dev/null); do
    echo "pid $pid left in the pid file after stop"; fail=1
done
exit $fail
