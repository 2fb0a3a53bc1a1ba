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

# The movie's frames, from the tempo and length the export logged:
# frame i at i / fps seconds, up to and including the movie's length.
loaded=$(sed -n 's/.*Production loaded: .* \([0-9.]*\) beats at \([0-9.]*\) BPM.*/\1 \2/p' parallel.log)
[ -n "$loaded" ] || fail "no \"Production loaded\" line in the parts' logs: $(cat parallel.log)"
read -r beats bpm <<<"$loaded"
frames=$(python3 -c "import math; print(math.floor($beats * 60 / $bpm * $fps + 1e-9) + 1)")

# Every frame once: the video's timestamps step by exactly 1/fps, with no gap
# and no repeat at a join. The join may start them all a few milliseconds late
# (the first part's AAC priming).
ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 demo.mp4 |
  sort -g >timestamps.txt
python3 - "$frames" "$fps" timestamps.txt <<'PY' || fail "the joined video's frames are wrong"
import sys
frames, fps = int(sys.argv[1]), int(sys.argv[2])
times = [float(line) for line in open(sys.argv[3]) if line.strip()]
if len(times) != frames:
    sys.exit(f"{len(times)} frames, expected {frames}")
if not 0 <= times[0] < 0.05:
    sys.exit(f"the first frame at {times[0]} s")
for index, time in enumerate(times):
    if abs(time - times[0] - index / fps) > 0.001:
        sys.exit(f"frame {index} at {time} s, expected {times[0] + index / fps} s")
PY

# The music, as long as the frames last (it is cut there; the file is longer).
audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 demo.mp4)
python3 - "$audio" "$frames" "$fps" <<'PY' || fail "the joined video's music lasts $audio s"
import sys
audio, frames, fps = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
# AAC adds a few milliseconds of silence at each of the three joins.
if abs(audio - frames / fps) > 0.2:
    sys.exit(f"music of {audio} s in a video of {frames / fps} s")
PY
echo "render-farm: $frames frames in four parts joined, music $audio s"
