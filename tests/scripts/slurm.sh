#!/usr/bin/env bash
# Checks the Slurm job-array script without a cluster: its syntax (bash -n),
# and the export command each array task runs, with a stand-in cadence in
# PATH that prints its arguments, and the list of parts that "join" hands to
# a stand-in ffmpeg.
#   tests/scripts/slurm.sh SLURM_SCRIPT
set -euo pipefail
script=$(realpath "$1")
bash -n "$script"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "$@"\n' >"$work/bin/cadence"
printf '#!/bin/sh\ncat "$9"\n' >"$work/bin/ffmpeg"  # -loglevel error -y -f concat -safe 0 -i LIST
chmod +x "$work/bin/cadence" "$work/bin/ffmpeg"
cd "$work"
export PATH="$work/bin:$PATH" PRODUCTION=demo OUT=parts

fail() {
  echo "slurm: $*" >&2
  exit 1
}

for task in "0:--from 0 --to 33 parts/part-000.mp4" "3:--from 99 --to 132 parts/part-003.mp4" \
  "11:--from 363 --to 396 parts/part-011.mp4"; do
  index=${task%%:*}
  ran=$(SLURM_ARRAY_TASK_ID=$index bash "$script")
  expected="export demo --size 1280x720 --fps 30 ${task#*:}"
  [ "$ran" = "$expected" ] || fail "task $index ran \"$ran\", expected \"$expected\""
done
ran=$(SLURM_ARRAY_TASK_ID=1 BEATS_PER_PART=16 SIZE=640x360 FPS=24 bash "$script")
[ "$ran" = "export demo --size 640x360 --fps 24 --from 16 --to 32 parts/part-001.mp4" ] ||
  fail "the settings from the environment were not used: $ran"
if bash "$script" >/dev/null 2>&1; then fail "it runs outside a job array"; fi

touch parts/part-010.mp4 parts/part-002.mp4 parts/part-000.mp4
listed=$(bash "$script" join | tr '\n' ' ')
[ "$listed" = "file 'part-000.mp4' file 'part-002.mp4' file 'part-010.mp4' " ] ||
  fail "join lists the parts out of order: $listed"
