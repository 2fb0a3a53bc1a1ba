# shellcheck shell=bash
# Checks a video joined from parts, sourced by the tests of the render-farm
# recipes: it must hold every frame of the movie exactly once, evenly spaced,
# and the music for as long as its frames last.
#
#   check_joined_video VIDEO BEATS BPM FPS
#
# Prints the frame count and the music's length; on a fault, says which and
# returns 1.
check_joined_video() {
  local video=$1 beats=$2 bpm=$3 fps=$4
  # The movie's frames: frame i at i / fps seconds, up to and including the movie's length.
  local frames
  frames=$(python3 -c "import math; print(math.floor($beats * 60 / $bpm * $fps + 1e-9) + 1)")

  # Every frame once: the video's timestamps step by exactly 1/fps, with no
  # gap and no repeat at a join. The join may start them all a few
  # milliseconds late (the first part's AAC priming).
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$video" |
    python3 -c '
import sys
frames, fps = int(sys.argv[1]), int(sys.argv[2])
times = sorted(float(line) for line in sys.stdin if line.strip())
if len(times) != frames:
    sys.exit(f"{len(times)} frames, expected {frames}")
if not 0 <= times[0] < 0.05:
    sys.exit(f"the first frame at {times[0]} s")
for index, time in enumerate(times):
    if abs(time - times[0] - index / fps) > 0.001:
        sys.exit(f"frame {index} at {time} s, expected {times[0] + index / fps} s")
' "$frames" "$fps" || {
    echo "$video: the joined frames are wrong" >&2
    return 1
  }

  # The music, as long as the frames last (it is cut there; the file is longer).
  # AAC adds a few milliseconds of silence at each join.
  local audio
  audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$video")
  python3 -c '
import sys
audio, frames, fps = float(sys.argv[1] or "nan"), int(sys.argv[2]), int(sys.argv[3])
if not abs(audio - frames / fps) <= 0.2:
    sys.exit(f"music of {audio} s in a video of {frames / fps} s")
' "$audio" "$frames" "$fps" || {
    echo "$video: the joined music is wrong" >&2
    return 1
  }
  echo "$frames frames, music $audio s"
}
