# shellcheck shell=bash
# A one-node Slurm cluster for a test, sourced by its script: munge with a key
# of its own, slurmctld and slurmd with a slurm.conf generated in a temporary
# folder, on free ports, describing this machine's real CPUs and memory.
# Everything the daemons write stays in that folder; no system-wide file is
# read or changed and no daemon outlives the test. Needs root (slurmd starts
# the jobs as their users) and Debian's slurmctld, slurmd, slurm-client and
# munge (scripts/setup installs them).
#
#   . slurm-cluster.sh
#   start_slurm_cluster   # exports SLURM_CONF; returns once the node is idle
#   ...
#   stop_slurm_cluster    # cancels what is left, stops the daemons by pid, removes the folder
#
# start_slurm_cluster sets a trap on EXIT, INT and TERM that stops the cluster,
# then runs the function cleanup_after_cluster if the test defines one.

slurm_cluster_folder=
slurm_cluster_pids=()

slurm_cluster_fail() {
  echo "slurm-cluster: $*" >&2
  exit 1
}

# Two ports nobody listens on, asked of the kernel.
free_ports() {
  python3 - <<'PY'
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in sockets))
PY
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

node_is_idle() {
  [ "$(sinfo -h -N -o '%T' 2>/dev/null)" = idle ]
}

queue_is_empty() {
  local jobs
  jobs=$(squeue -h -o '%i' 2>/dev/null) && [ -z "$jobs" ]
}

start_slurm_cluster() {
  [ "$(id -u)" -eq 0 ] || slurm_cluster_fail "the daemons run as root: run this test as root"
  local program
  for program in munged slurmctld slurmd sinfo sbatch; do
    command -v "$program" >/dev/null ||
      slurm_cluster_fail "$program is missing: scripts/setup installs Slurm and munge"
  done
  local folder
  folder=$(mktemp -d)
  slurm_cluster_folder=$folder
  trap 'stop_slurm_cluster; if declare -F cleanup_after_cluster >/dev/null; then cleanup_after_cluster; fi' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mkdir -p "$folder/munge" "$folder/state" "$folder/spool"
  # munge refuses a key others can read, and a socket in a folder others
  # cannot pass through (its clients may be any user).
  chmod 711 "$folder" "$folder/munge"
  head -c 1024 /dev/urandom >"$folder/munge/munge.key"
  chmod 400 "$folder/munge/munge.key"
  # The daemons carry a marker that lets the last check find one that got away.
  SLURM_CLUSTER_MARK=$folder munged -F --key-file="$folder/munge/munge.key" --socket="$folder/munge/munge.socket" \
    --pid-file="$folder/munge/munged.pid" --log-file="$folder/munge/munged.log" \
    --seed-file="$folder/munge/munged.seed" >"$folder/munge/munged.out" 2>&1 &
  slurm_cluster_pids+=($!)
  wait_until 10 test -S "$folder/munge/munge.socket" ||
    slurm_cluster_fail "munged did not start: $(cat "$folder/munge/munged.log" "$folder/munge/munged.out" 2>&1)"

  local ports host node
  read -r -a ports <<<"$(free_ports)"
  host=$(hostname -s)
  # slurmd -C reads the machine as slurmd will check it: CPUs, cores, memory.
  node=$(slurmd -C | head -n 1)
  [[ $node == NodeName=* ]] || slurm_cluster_fail "slurmd -C did not describe this machine: $node"
  cat >"$folder/slurm.conf" <<CONF
ClusterName=cadence-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$folder/munge/munge.socket
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/slurmctld.log
SlurmdLogFile=$folder/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
PlugStackConfig=$folder/plugstack.conf
ReturnToService=2
KillWait=5
SchedulerParameters=sched_interval=1
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  : >"$folder/plugstack.conf"
  export SLURM_CONF=$folder/slurm.conf

  SLURM_CLUSTER_MARK=$folder slurmctld -D -i -f "$SLURM_CONF" >"$folder/slurmctld.out" 2>&1 &
  slurm_cluster_pids+=($!)
  SLURM_CLUSTER_MARK=$folder slurmd -D -f "$SLURM_CONF" >"$folder/slurmd.out" 2>&1 &
  slurm_cluster_pids+=($!)
  wait_until 30 node_is_idle || slurm_cluster_fail "the node is not idle after 30 s: $(sinfo 2>&1)
$(tail -n 20 "$folder/slurmctld.log" "$folder/slurmd.log" 2>&1)"
}

stop_slurm_cluster() {
  [ -n "$slurm_cluster_folder" ] || return 0
  # Jobs first, while the daemons that end them still run.
  if [ ${#slurm_cluster_pids[@]} -eq 3 ] && squeue -h >/dev/null 2>&1; then
    scancel --full --quiet --user=root 2>/dev/null || true
    wait_until 15 queue_is_empty || echo "slurm-cluster: jobs still queued: $(squeue 2>&1)" >&2
  fi
  local pid
  for pid in "${slurm_cluster_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${slurm_cluster_pids[@]}"; do
    wait_until 10 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # A step daemon or a job the daemons could not end carries the marker or
  # this cluster's configuration (this shell's own exports are not in its
  # /proc environment, which is the one it started with).
  local environment
  for environment in $(grep -lzxF -e "SLURM_CLUSTER_MARK=$slurm_cluster_folder" \
    -e "SLURM_CONF=$slurm_cluster_folder/slurm.conf" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environment#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] || continue
    echo "slurm-cluster: stopping stray process $pid: $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)" >&2
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$slurm_cluster_folder"
  slurm_cluster_pids=()
  slurm_cluster_folder=
}
