#!/usr/bin/env bash
# Checks the Slurm recipe's arithmetic and file handling without a cluster,
# quickly: its syntax (bash -n); the part count and beat range of each array
# task for movies of several lengths; that a part appears under its name only
# once its export succeeded; the parts "join" hands to ffmpeg, and its refusal
# when one is missing; what "submit" asks of sbatch. Stand-ins in PATH:
# cadence (info prints a movie of MOVIE_BEATS beats, export prints its
# arguments and writes its output, then fails when EXPORT_FAILS is set),
# ffmpeg (prints the list of parts), sinfo (a node of 2 CPUs and 4000 MB)
# and sbatch (logs its arguments, prints job ids 41 and 42).
#   tests/scripts/slurm-recipe.sh SLURM_SCRIPT
set -euo pipefail
script=$(realpath "$1")
bash -n "$script"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/cadence" <<'EOF'
#!/bin/sh
if [ "$1" = info ]; then echo "Movie: ${MOVIE_BEATS:-128} beats, 64.00 s at 120 BPM"; exit 0; fi
echo "$@"
for output; do :; done
touch "$output"
# As an interrupted export does, it keeps the frames it wrote, and fails.
if [ -n "${EXPORT_FAILS:-}" ]; then exit 1; fi
EOF
printf '#!/bin/sh\nfor output; do :; done\ncat "$9"\ntouch "$output"\n' >"$work/bin/ffmpeg"  # ... -i LIST ... OUTPUT
printf '#!/bin/sh\ncase "$*" in *%%c*) echo 2 ;; *%%m*) echo 4000 ;; esac\n' >"$work/bin/sinfo"
cat >"$work/bin/sbatch" <<'EOF'
#!/bin/sh
echo "$*" >>sbatch.log
if [ -f sbatch.log.first ]; then echo "42;cluster"; else touch sbatch.log.first; echo 41; fi
EOF
chmod +x "$work/bin/"*
cd "$work"
export PATH="$work/bin:$PATH" PRODUCTION=demo OUT=parts

fail() {
  echo "slurm-recipe: $*" >&2
  exit 1
}

# Movie length : array task : settings : the export the task runs. The parts
# are 33 beats long; the last one runs to the movie's end, and is never
# shorter than half a part. The count submit hands on (PARTS) wins.
while IFS=: read -r beats index settings expected; do
  rm -rf parts
  ran=$(env MOVIE_BEATS="$beats" SLURM_ARRAY_TASK_ID="$index" $settings bash "$script")
  [ "$ran" = "$expected" ] || fail "task $index of $beats beats ran \"$ran\", expected \"$expected\""
  part=parts/$(printf 'part-%03d.mp4' "$index")
  [ -f "$part" ] && [ ! -e "parts/unfinished-${part#parts/}" ] ||
    fail "task $index did not rename its finished part: $(ls parts)"
done <<'CASES'
128:0::export demo --size 1280x720 --fps 30 --from 0 --to 33 parts/unfinished-part-000.mp4
128:2::export demo --size 1280x720 --fps 30 --from 66 --to 99 parts/unfinished-part-002.mp4
128:3::export demo --size 1280x720 --fps 30 --from 99 parts/unfinished-part-003.mp4
132:3::export demo --size 1280x720 --fps 30 --from 99 parts/unfinished-part-003.mp4
140:3::export demo --size 1280x720 --fps 30 --from 99 parts/unfinished-part-003.mp4
150:3::export demo --size 1280x720 --fps 30 --from 99 --to 132 parts/unfinished-part-003.mp4
150:4::export demo --size 1280x720 --fps 30 --from 132 parts/unfinished-part-004.mp4
10:0::export demo --size 1280x720 --fps 30 --from 0 parts/unfinished-part-000.mp4
128:1:BEATS_PER_PART=16 SIZE=640x360 FPS=24:export demo --size 640x360 --fps 24 --from 16 --to 32 parts/unfinished-part-001.mp4
128:1:PARTS=2:export demo --size 1280x720 --fps 30 --from 33 parts/unfinished-part-001.mp4
CASES
# Settings given as arguments, as submit gives them, take precedence.
rm -rf parts
ran=$(SLURM_ARRAY_TASK_ID=1 SIZE=1x1 bash "$script" SIZE=640x360 'OUT=my parts' BEATS_PER_PART=16)
[ "$ran" = "export demo --size 640x360 --fps 30 --from 16 --to 32 my parts/unfinished-part-001.mp4" ] ||
  fail "a task with settings as arguments ran \"$ran\""

# A task past the movie's parts, or an export that fails, leaves no part:
# not even one from an earlier run.
mkdir -p parts
touch parts/part-004.mp4 parts/part-001.mp4
if SLURM_ARRAY_TASK_ID=4 bash "$script" >/dev/null 2>task.err; then fail "task 4 of 4 parts ran"; fi
grep -q "task 4 has no part: the movie makes 4 parts of 33 beats" task.err ||
  fail "task 4 of 4 parts did not say why it failed: $(cat task.err)"
if EXPORT_FAILS=1 SLURM_ARRAY_TASK_ID=1 bash "$script" >/dev/null 2>task.err; then
  fail "a failed export passed"
fi
for left in parts/part-004.mp4 parts/part-001.mp4 parts/unfinished-part-001.mp4; do
  [ ! -e "$left" ] || fail "a failed task left $left"
done
grep -q "part 1 (beats --from 33 --to 66) failed: cadence export ended with status 1" task.err ||
  fail "a failed task did not say why: $(cat task.err)"

# The join takes the movie's parts in order, and only finished ones.
rm -rf parts && mkdir parts
touch parts/part-003.mp4 parts/part-000.mp4 parts/part-002.mp4 parts/unfinished-part-001.mp4 parts/part-010.mp4
if bash "$script" join >/dev/null 2>join.err; then fail "join ran without part 1"; fi
grep -q "parts lacks part-001.mp4 of the movie's 4 parts" join.err ||
  fail "join did not name the missing part: $(cat join.err)"
[ ! -e parts/demo.mp4 ] || fail "join wrote a video without part 1"
touch parts/part-001.mp4
listed=$(bash "$script" join | grep '^file ' | tr '\n' ' ')
[ "$listed" = "file 'part-000.mp4' file 'part-001.mp4' file 'part-002.mp4' file 'part-003.mp4' " ] ||
  fail "join lists the parts wrongly: $listed"
[ -f parts/demo.mp4 ] && [ ! -e parts/unfinished-demo.mp4 ] || fail "join did not rename the video"
listed=$(bash "$script" join PARTS=2 | grep -c '^file ')
[ "$listed" = 2 ] || fail "join given PARTS=2 joined $listed parts"

# Submitting: the parts counted from the movie, no more CPUs or memory than a
# node has, the join after all parts; the job ids printed.
ids=$(CPUS_PER_TASK=8 MEM_PER_TASK=8G MOVIE_BEATS=200 bash "$script" submit 2>/dev/null)
[ "$ids" = $'parts 41\njoin 42' ] || fail "submit printed \"$ids\""
settings="PRODUCTION=demo OUT=parts SIZE=1280x720 FPS=30 BEATS_PER_PART=33 PARTS=6"
expected="--parsable --array=0-5 --job-name=cadence-export --cpus-per-task=2 --mem=4000 --output=parts/part-%3a.log --kill-on-invalid-dep=yes $script $settings
--parsable --job-name=cadence-join --cpus-per-task=1 --mem=256 --output=parts/join.log --kill-on-invalid-dep=yes --dependency=afterok:41 $script join $settings"
[ "$(cat sbatch.log)" = "$expected" ] || fail "submit ran sbatch as $(cat sbatch.log)"
rm sbatch.log
lines=$(SLURM_CPUS_PER_TASK=1 PARTITION=render TIME_LIMIT=30 OUT="my parts" bash "$script" submit --dry-run 2>/dev/null)
quoted="PRODUCTION=demo 'OUT=my parts' SIZE=1280x720 FPS=30 BEATS_PER_PART=33 PARTS=4"
expected="sbatch --parsable --array=0-3 --job-name=cadence-export --cpus-per-task=1 --mem=1024 '--output=my parts/part-%3a.log' --kill-on-invalid-dep=yes --partition=render --time=30 $script $quoted
sbatch --parsable --job-name=cadence-join --cpus-per-task=1 --mem=256 '--output=my parts/join.log' --kill-on-invalid-dep=yes --partition=render --time=30 --dependency=afterok:\$jobid $script join $quoted"
[ "$lines" = "$expected" ] || fail "submit --dry-run printed $lines"
[ ! -e sbatch.log ] || fail "submit --dry-run ran sbatch"

# Settings and modes it refuses, and why.
while IFS="|" read -r settings arguments message; do
  if env $settings bash "$script" $arguments >/dev/null 2>refused.err; then
    fail "it ran with \"$settings\" \"$arguments\""
  fi
  grep -qF "$message" refused.err || fail "\"$settings\" \"$arguments\" said $(cat refused.err)"
done <<'CASES'
BEATS_PER_PART=0||BEATS_PER_PART is "0": expected a whole number of beats above 0
BEATS_PER_PART=1.5|submit|BEATS_PER_PART is "1.5"
CPUS_PER_TASK=two|submit|CPUS_PER_TASK is "two"
MEM_PER_TASK=lots|submit|MEM_PER_TASK is "lots"
|join OUT=parts WIDTH=3|unknown mode or setting "WIDTH=3"
|join PARTS=x|PARTS is "x"
PATH=/usr/bin:/bin|submit --dry-run|cannot read the movie's length
|submit --now|unknown option "--now"
|render|unknown mode or setting "render"
||run as a job array
CASES
echo "slurm-recipe: tasks, join and submit as expected"
