#!/usr/bin/env bash
# Renders a production on a Slurm cluster as a job array, one part of the movie
# by beats per array task, and joins the parts once they are all done:
#
#   jobid=$(sbatch --parsable --array=0-3 tools/slurm-export.sh)
#   sbatch --dependency=afterok:"$jobid" tools/slurm-export.sh join
#
# Task i renders the frames from beat i * BEATS_PER_PART (inclusive) to
# (i + 1) * BEATS_PER_PART (exclusive) into OUT/part-iii.mp4, so parts share no
# frame and miss none; the last part may end past the movie and stops at its
# end. "join" lists the parts in order and joins them with ffmpeg's concat
# demuxer, without encoding again, into OUT/demo.mp4. Every node needs the same
# build of cadence in PATH and the same production folder (a shared file
# system, or the same path on each). Settings come from the environment:
#   PRODUCTION (production), OUT (out), BEATS_PER_PART (33), SIZE (1280x720), FPS (30)
#SBATCH --job-name=cadence-export
#SBATCH --cpus-per-task=4
#SBATCH --output=cadence-export-%A-%a.log
set -euo pipefail

production=${PRODUCTION:-production}
out=${OUT:-out}
beats_per_part=${BEATS_PER_PART:-33}
size=${SIZE:-1280x720}
fps=${FPS:-30}

if [ "${1:-}" = join ]; then
  parts=("$out"/part-*.mp4)
  [ -f "${parts[0]}" ] || { echo "slurm-export: no parts in $out" >&2; exit 1; }
  # The names sort in beat order: the index has three digits.
  for part in "${parts[@]}"; do echo "file '$(basename "$part")'"; done >"$out/parts.txt"
  exec ffmpeg -loglevel error -y -f concat -safe 0 -i "$out/parts.txt" -c copy "$out/demo.mp4"
fi

index=${SLURM_ARRAY_TASK_ID:?run as a job array: sbatch --array=0-3 tools/slurm-export.sh}
from=$((index * beats_per_part))
to=$((from + beats_per_part))
mkdir -p "$out"
exec cadence export "$production" --size "$size" --fps "$fps" --from "$from" --to "$to" \
  "$out/$(printf 'part-%03d.mp4' "$index")"
