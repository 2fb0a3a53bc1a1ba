#!/usr/bin/env bash
# Renders a production on a Slurm cluster: a job array exports the movie in
# parts by beats, one part per array task, and a job that depends on all of
# them joins the parts into OUT/demo.mp4. Submitting is one command, which
# counts the parts from the movie's length and returns at once, printing the
# two job ids ("parts ID", then "join ID"):
#
#   tools/slurm-export.sh submit             # or: submit --dry-run, to see the two sbatch lines
#
# or, by hand, the same two jobs (a part count that does not match the
# movie's leaves parts out, and the join then refuses):
#
#   jobid=$(sbatch --parsable --array=0-3 tools/slurm-export.sh)
#   sbatch --dependency=afterok:"$jobid" tools/slurm-export.sh join
#
# The movie's length L (cadence info gives it) makes N = L / BEATS_PER_PART
# parts, rounded, at least one. Task i renders the frames from beat
# i * BEATS_PER_PART (inclusive) to (i + 1) * BEATS_PER_PART (exclusive) under
# a temporary name and renames the part to OUT/part-iii.mp4 only once it is
# complete: a task that fails, is cancelled or runs out of time leaves no part
# that the join could take. The last task renders to the movie's end, its last
# frame included, so it holds from half a part to one and a half. The join
# checks that all N parts are there and joins them with ffmpeg's concat
# demuxer, without encoding again. When a task fails, Slurm cancels the join
# (--kill-on-invalid-dep); the task's log says why.
#
# Every node needs the same build of cadence in PATH and the production and
# OUT at the same path (a shared folder, or copies at the same path). Settings
# come from the environment (defaults in brackets); a task or the join also
# takes the first six as NAME=VALUE arguments, as submit gives them:
#   PRODUCTION [production]  OUT [out]  SIZE [1280x720]  FPS [30]
#   BEATS_PER_PART [33]  the length of a part
#   PARTS [counted from the movie]  the part count, which submit hands to the jobs
#   CPUS_PER_TASK [4]    CPUs of a task (or SLURM_CPUS_PER_TASK, inside an
#                        allocation), never more than a node has; the renderer
#                        runs as many threads as the task got
#   MEM_PER_TASK [1024]  megabytes of a task (or 2G), never more than a node has:
#                        a task that asks for none may get a whole node's memory
#   PARTITION, TIME_LIMIT  sbatch's --partition and --time, when set
#SBATCH --job-name=cadence-export
#SBATCH --output=cadence-export-%A-%a.log
#SBATCH --kill-on-invalid-dep=yes
set -euo pipefail

fail() {
  echo "slurm-export: $*" >&2
  exit 1
}

mode=task
case ${1:-} in
  submit | join)
    mode=$1
    shift
    ;;
esac
# A task or the join may carry the settings as arguments (submit writes them
# so), which take precedence over the environment. Through the environment,
# sbatch --export=ALL,NAME=VALUE would do, but makes slurmd load the user's
# login environment for every job, which costs seconds and may time out.
if [ "$mode" != submit ]; then
  for setting; do
    case $setting in
      PRODUCTION=* | OUT=* | SIZE=* | FPS=* | BEATS_PER_PART=* | PARTS=*) export "${setting?}" ;;
      *) fail "unknown mode or setting \"$setting\": expected submit, join, or NAME=VALUE settings" ;;
    esac
  done
fi

production=${PRODUCTION:-production}
out=${OUT:-out}
size=${SIZE:-1280x720}
fps=${FPS:-30}
beats_per_part=${BEATS_PER_PART:-33}

[[ $beats_per_part =~ ^[1-9][0-9]*$ ]] ||
  fail "BEATS_PER_PART is \"$beats_per_part\": expected a whole number of beats above 0"

# The movie's length in beats, as the document gives it.
movie_beats() {
  local info beats
  info=$(cadence info "$production/demo.vtr" 2>&1) ||
    fail "cannot read the movie's length from $production/demo.vtr:"$'\n'"$info"
  beats=$(sed -n 's/^Movie: \([0-9.eE+-]*\) beats, .*/\1/p' <<<"$info")
  [ -n "$beats" ] || fail "$production/demo.vtr holds no movie to export:"$'\n'"$info"
  echo "$beats"
}

# Parts of BEATS_PER_PART beats, rounded: the last one, which runs to the end,
# is never shorter than half a part, so it always holds a frame.
part_count() {
  awk -v beats="$1" -v per="$beats_per_part" 'BEGIN { n = int(beats / per + 0.5); print (n < 1 ? 1 : n) }'
}

# The count submit made, so that the jobs agree with it even if the document
# changes meanwhile; counted from the movie when the jobs were typed by hand.
movie_part_count() {
  if [ -n "${PARTS:-}" ]; then
    [[ $PARTS =~ ^[1-9][0-9]*$ ]] || fail "PARTS is \"$PARTS\": expected a whole number above 0"
    echo "$PARTS"
  else
    part_count "$(movie_beats)"
  fi
}

part_name() { printf 'part-%03d.mp4' "$1"; }

# The largest node's figure of sinfo's field (%c CPUs, %m megabytes); empty
# when no controller answers.
largest_node() {
  { sinfo -h -N ${PARTITION:+--partition="$PARTITION"} -o "$1" 2>/dev/null || true; } |
    tr -dc '0-9\n' | sort -n | tail -n 1
}

# "2G", "1500M" or "1500" as megabytes.
megabytes() {
  case $1 in
    *[Gg]) [[ ${1%?} =~ ^[1-9][0-9]*$ ]] && echo $((${1%?} * 1024)) ;;
    *[Mm]) [[ ${1%?} =~ ^[1-9][0-9]*$ ]] && echo "${1%?}" ;;
    *) [[ $1 =~ ^[1-9][0-9]*$ ]] && echo "$1" ;;
  esac
}

# The words as a shell reads them back, quoted only where they must be.
shell_words() {
  local word quoted=()
  for word; do
    if [[ -z $word || $word == *[!A-Za-z0-9_./=:%,+@-]* ]]; then word="'${word//\'/\'\\\'\'}'"; fi
    quoted+=("$word")
  done
  echo "${quoted[*]}"
}

submit() {
  local dry_run=false
  case ${1:-} in
    --dry-run) dry_run=true ;;
    "") ;;
    *) fail "unknown option \"$1\" (usage: tools/slurm-export.sh submit [--dry-run])" ;;
  esac
  local beats count cpus memory node_cpus node_memory
  beats=$(movie_beats)
  count=$(part_count "$beats")
  cpus=${CPUS_PER_TASK:-${SLURM_CPUS_PER_TASK:-4}}
  [[ $cpus =~ ^[1-9][0-9]*$ ]] || fail "CPUS_PER_TASK is \"$cpus\": expected a whole number above 0"
  memory=$(megabytes "${MEM_PER_TASK:-1024}") ||
    fail "MEM_PER_TASK is \"$MEM_PER_TASK\": expected megabytes, or a size such as 2G"
  node_cpus=$(largest_node %c)
  node_memory=$(largest_node %m)
  if [ -z "$node_cpus" ]; then
    $dry_run || fail "no Slurm node answers${PARTITION:+ in partition $PARTITION}: $(sinfo 2>&1 | head -n 1)"
  else
    # A task that asks for more than any node has would wait forever.
    if [ "$cpus" -gt "$node_cpus" ]; then cpus=$node_cpus; fi
    if [ -n "$node_memory" ] && [ "$node_memory" -gt 0 ] && [ "$memory" -gt "$node_memory" ]; then
      memory=$node_memory
    fi
  fi

  local -a common=(--kill-on-invalid-dep=yes)
  [ -z "${PARTITION:-}" ] || common+=("--partition=$PARTITION")
  [ -z "${TIME_LIMIT:-}" ] || common+=("--time=$TIME_LIMIT")
  local -a settings=("PRODUCTION=$production" "OUT=$out" "SIZE=$size" "FPS=$fps"
    "BEATS_PER_PART=$beats_per_part" "PARTS=$count")
  local -a parts_command=(sbatch --parsable "--array=0-$((count - 1))" --job-name=cadence-export
    "--cpus-per-task=$cpus" "--mem=$memory" "--output=$out/part-%3a.log" "${common[@]}" "$0"
    "${settings[@]}")
  local -a join_command=(sbatch --parsable --job-name=cadence-join --cpus-per-task=1 --mem=256
    "--output=$out/join.log" "${common[@]}")
  echo "slurm-export: $count parts of $beats_per_part beats (the movie has $beats) at $size," \
    "$fps frames a second; a task gets $cpus CPU(s) and $memory MB; the joined video: $out/demo.mp4" >&2

  if $dry_run; then
    # The join's line names the parts' job as $jobid, the id the first prints.
    shell_words "${parts_command[@]}"
    # shellcheck disable=SC2016 # $jobid is for the reader's shell
    echo "$(shell_words "${join_command[@]}")" '--dependency=afterok:$jobid' \
      "$(shell_words "$0" join "${settings[@]}")"
    return
  fi
  # The logs are opened before the jobs run.
  mkdir -p "$out"
  local parts_job join_job
  parts_job=$("${parts_command[@]}")
  parts_job=${parts_job%%;*}
  join_job=$("${join_command[@]}" "--dependency=afterok:$parts_job" "$0" join "${settings[@]}") || {
    scancel "$parts_job" || true
    fail "the join could not be submitted; the parts (job $parts_job) were cancelled"
  }
  echo "parts ${parts_job}"
  echo "join ${join_job%%;*}"
}

join_parts() {
  local count index
  count=$(movie_part_count)
  local -a parts=() missing=()
  for ((index = 0; index < count; index++)); do
    parts+=("$(part_name "$index")")
    [ -f "$out/${parts[index]}" ] || missing+=("${parts[index]}")
  done
  [ ${#missing[@]} -eq 0 ] ||
    fail "$out lacks ${missing[*]} of the movie's $count parts: their tasks failed or were stopped (see their logs)"
  printf "file '%s'\n" "${parts[@]}" >"$out/parts.txt"
  ffmpeg -loglevel error -y -f concat -safe 0 -i "$out/parts.txt" -c copy "$out/unfinished-demo.mp4" || {
    rm -f "$out/unfinished-demo.mp4"
    fail "ffmpeg could not join the parts listed in $out/parts.txt"
  }
  mv -f "$out/unfinished-demo.mp4" "$out/demo.mp4"
  echo "slurm-export: joined $count parts into $out/demo.mp4"
}

export_part() {
  local index=$1 part unfinished
  part=$out/$(part_name "$index")
  unfinished=$out/unfinished-$(part_name "$index")
  mkdir -p "$out"
  # A part of an earlier run must not stand in for this one, should this one fail.
  rm -f "$part"
  local count
  count=$(movie_part_count)
  [ "$index" -lt "$count" ] || fail "task $index has no part: the movie makes $count parts of $beats_per_part beats"
  local -a range=(--from $((index * beats_per_part)))
  if [ $((index + 1)) -lt "$count" ]; then range+=(--to $(((index + 1) * beats_per_part))); fi
  # The renderer's threads: as many as the CPUs Slurm gave the task, not the node's.
  local cpus=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-}}
  if [ -n "$cpus" ]; then export LP_NUM_THREADS=$cpus; fi
  local status=0
  cadence export "$production" --size "$size" --fps "$fps" "${range[@]}" "$unfinished" || status=$?
  if [ "$status" -ne 0 ]; then
    rm -f "$unfinished"
    fail "part $index (beats ${range[*]}) failed: cadence export ended with status $status"
  fi
  mv -f "$unfinished" "$part"
}

case $mode in
  submit) submit "$@" ;;
  join) join_parts ;;
  task)
    index=${SLURM_ARRAY_TASK_ID:-}
    [ -n "$index" ] || fail "run as a job array (tools/slurm-export.sh submit), or give submit or join"
    export_part "$index"
    ;;
esac
