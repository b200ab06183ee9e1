#!/bin/bash
# Builds a test MP3 at test time: a stereo sine tone, 44.1 kHz, CBR 128 kbps.
# Usage: make-audio.sh OUT.mp3 [FREQ_HZ (1000)] [SECONDS (5)]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 OUT.mp3 [FREQ_HZ] [SECONDS]" >&2
    exit 2
fi
out=$1
freq=${2:-1000}
seconds=${3:-5}
case "$freq$seconds" in
*[!0-9.]*) echo "make-audio.sh: FREQ_HZ and SECONDS must be numbers" >&2; exit 2 ;;
esac
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -q -n -r 44100 -c 2 -b 16 "$tmp/tone.wav" synth "$seconds" sine "$freq" vol 0.5
lame --quiet --cbr -b 128 "$tmp/tone.wav" "$tmp/tone.mp3"
mv "$tmp/tone.mp3" "$out"
