#!/usr/bin/env bash
# Runs the Slurm recipe on a real one-node Slurm cluster that the test starts
# and stops itself (slurm-cluster.sh), as a user would, and the failures the
# scheduler must surface:
# - "submit" puts the bundled production's parts and their join on the queue;
#   the joined video holds every frame once, evenly spaced, with the music;
# - with a broken demo.vtr, the job array typed by hand fails, the join is
#   cancelled by its dependency and every part's log names the fault;
# - a task stopped while it renders (what the time limit does: SIGTERM, then
#   SIGKILL) leaves no part, and the join refuses to run without it.
# Small (64x36 at 2 frames a second) to stay quick.
#   tests/scripts/slurm.sh BUILD_BIN_FOLDER PRODUCTION_FOLDER SLURM_SCRIPT
set -euo pipefail
bin=$(realpath "$1")
production=$(realpath "$2")
recipe=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
. "$here/slurm-cluster.sh"
. "$here/joined-video.sh"

fail() {
  echo "slurm: $*" >&2
  exit 1
}

work=$(mktemp -d)
cleanup_after_cluster() { rm -rf "$work"; }
start_slurm_cluster
cd "$work"
# The jobs get this environment: the built cadence first in PATH, no display,
# no sound device.
export PATH="$bin:$PATH"
unset DISPLAY WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
export PRODUCTION=$production SIZE=64x36 FPS=2

# The states of a job's tasks (one line each), from the controller.
job_states() {
  scontrol -o show job "$1" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p'
}

jobs_have_ended() {
  local job
  for job; do
    if job_states "$job" | grep -qvE '^(COMPLETED|FAILED|CANCELLED|TIMEOUT|OUT_OF_MEMORY|NODE_FAIL)$'; then
      return 1
    fi
  done
}

# Waits, through the scheduler, for the jobs to end: at most two minutes.
wait_for_jobs() {
  wait_until 120 jobs_have_ended "$@" || fail "jobs $* have not ended after two minutes: $(squeue 2>&1)"
}

# The job's tasks all ended in the state.
expect_states() {
  local job=$1 state=$2 states
  states=$(job_states "$job" | sort -u)
  [ "$states" = "$state" ] || fail "job $job ended $(tr '\n' ' ' <<<"$states"), expected $state: $(scontrol show job "$job")"
}

# The movie's length and tempo, as "cadence info" gives them.
read -r beats bpm < <(cadence info "$production/demo.vtr" |
  sed -n 's/^Movie: \([0-9.]*\) beats, .* at \([0-9.]*\) BPM$/\1 \2/p')
[ -n "${bpm:-}" ] || fail "cadence info gives no movie length for $production/demo.vtr"

# The recipe asks for no more CPUs than the node has, so nothing waits forever.
node_cpus=$(sinfo -h -N -o %c)
lines=$(CPUS_PER_TASK=$((node_cpus + 1)) "$recipe" submit --dry-run 2>/dev/null)
[[ $lines == *"--cpus-per-task=$node_cpus "* ]] ||
  fail "submit asks for more CPUs than the node's $node_cpus: $lines"

# The whole movie, submitted as a user would, joined by the scheduler.
ids=$(OUT=movie CPUS_PER_TASK=1 "$recipe" submit)
parts=$(sed -n 's/^parts \([0-9]*\)$/\1/p' <<<"$ids")
join=$(sed -n 's/^join \([0-9]*\)$/\1/p' <<<"$ids")
[ -n "$parts" ] && [ -n "$join" ] || fail "submit printed no job ids: $ids"
wait_for_jobs "$parts" "$join"
expect_states "$parts" COMPLETED
[ "$(job_states "$parts" | wc -l)" -eq 4 ] || fail "the movie's 128 beats did not make 4 parts of 33"
expect_states "$join" COMPLETED
joined=$(check_joined_video movie/demo.mp4 "$beats" "$bpm" "$FPS") ||
  fail "the joined video is wrong; the parts' logs: $(cat movie/*.log)"
ls movie/unfinished-* 2>/dev/null && fail "finished parts left temporary files behind"

# A broken production: each task fails, naming the fault in its log, and the
# join never runs.
cp -r "$production" broken
echo '{ "nodes": [' >broken/demo.vtr
parts=$(PRODUCTION=$work/broken OUT=broken-out sbatch --parsable --array=0-3 "$recipe")
join=$(PRODUCTION=$work/broken OUT=broken-out sbatch --parsable --dependency=afterok:"$parts" "$recipe" join)
wait_for_jobs "$parts" "$join"
expect_states "$parts" FAILED
expect_states "$join" CANCELLED
for task in 0 1 2 3; do
  log=cadence-export-$parts-$task.log
  grep -q "broken/demo.vtr:[0-9]*:[0-9]*: error" "$log" || fail "$log does not name the fault: $(cat "$log")"
done
ls broken-out/part-* 2>/dev/null && fail "failed tasks left parts behind"
# Submitting it is refused at once, for the same reason, and queues nothing.
if refusal=$(PRODUCTION=$work/broken OUT=broken-out "$recipe" submit 2>&1); then
  fail "submit took a broken production: $refusal"
fi
[[ $refusal =~ broken/demo.vtr:[0-9]+:[0-9]+:\ error ]] || fail "submit's refusal does not name the fault: $refusal"

# A task stopped while it writes its part (larger, so that it is still
# rendering then): no part, and the join refuses.
ids=$(OUT=stopped SIZE=320x180 FPS=10 BEATS_PER_PART=64 "$recipe" submit)
parts=$(sed -n 's/^parts \([0-9]*\)$/\1/p' <<<"$ids")
join=$(sed -n 's/^join \([0-9]*\)$/\1/p' <<<"$ids")
wait_until 60 test -e stopped/unfinished-part-000.mp4.part ||
  fail "the first part was never written: $(cat stopped/part-000.log)"
scancel "$parts"
wait_for_jobs "$parts" "$join"
expect_states "$parts" CANCELLED
expect_states "$join" CANCELLED
ls stopped/part-*.mp4 2>/dev/null && fail "a stopped task left a part behind"
if refusal=$(OUT=stopped BEATS_PER_PART=64 "$recipe" join 2>&1); then fail "join ran without its parts: $refusal"; fi
[[ $refusal == *"lacks part-000.mp4 part-001.mp4 of the movie's 2 parts"* ]] ||
  fail "join does not say which parts it lacks: $refusal"
[ ! -e stopped/demo.mp4 ] || fail "join wrote a video without its parts"

echo "slurm: the movie in 4 parts through the scheduler: $joined; a failed and a stopped array surfaced"
