#!/usr/bin/env bash
# Runs the README's render-farm recipe on this machine: GNU parallel exports
# the bundled production in four parts by beats, two at a time, and ffmpeg's
# concat demuxer joins them without encoding again. The joined video must hold
# every frame of the movie exactly once, in order, and the music for as long as
# its frames last. Small and slow (64x36 at 2 frames a second) to stay quick.
#   tests/scripts/render-farm.sh BUILD_BIN_FOLDER PRODUCTION_FOLDER
set -euo pipefail
bin=$1
production=$2
fps=2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export PATH="$bin:$PATH"
# As on a server: no display, no sound device.
unset DISPLAY WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0

fail() {
  echo "render-farm: $*" >&2
  exit 1
}

parallel -j2 cadence export "$production" --size 64x36 --fps "$fps" \
  --from {} --to '$(({} + 33))' part-{}.mp4 ::: 0 33 66 99 >parallel.log 2>&1 ||
  fail "a part failed: $(cat parallel.log)"
for part in 0 33 66 99; do echo "file 'part-$part.mp4'"; done >parts.txt
ffmpeg -loglevel error -f concat -safe 0 -i parts.txt -c copy demo.mp4

# The movie's tempo and length, as the export logged them.
loaded=$(sed -n 's/.*Production loaded: .* \([0-9.]*\) beats at \([0-9.]*\) BPM.*/\1 \2/p' parallel.log)
[ -n "$loaded" ] || fail "no \"Production loaded\" line in the parts' logs: $(cat parallel.log)"
read -r beats bpm <<<"$loaded"
. "$(dirname "$(realpath "$0")")/joined-video.sh"
joined=$(check_joined_video demo.mp4 "$beats" "$bpm" "$fps") || fail "the joined video is wrong"
echo "render-farm: four parts joined: $joined"
