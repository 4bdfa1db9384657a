#!/usr/bin/env bash
# The Snakemake workflow on the sample BIDS dataset, run locally and on a single-node Slurm cluster that
# this test starts (munged, slurmctld and slurmd of Debian's packages, with a generated slurm.conf naming
# this host, on free ports and folders of its own) and stops: every scan must have run as a Slurm job, and
# both runs' derivatives must be the BIDS app's, byte for byte (run records and stage times aside).
# Needs root (as CI runs) and scripts/install-dependencies.sh.
set -euo pipefail
: "${TESSALOID_SOURCE_DIR:?}" "${TESSALOID_BINARY_DIR:?}"
for program in snakemake munged slurmctld slurmd sbatch scontrol; do
  command -v "$program" >/dev/null || { echo "$program missing: run scripts/install-dependencies.sh --tests" >&2; exit 1; }
done
[[ $(id -u) -eq 0 ]] || { echo "this test starts Slurm daemons and must run as root" >&2; exit 1; }

work=$(mktemp -d /tmp/tessaloid-slurm-XXXXXX)
chmod 755 "$work"
daemons=()
stop_daemons() {
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_daemons EXIT

python=/usr/bin/python3
app="$TESSALOID_BINARY_DIR/tessaloid-bids"
snakefile="$TESSALOID_SOURCE_DIR/workflow/Snakefile"
"$python" "$TESSALOID_SOURCE_DIR/scripts/sample_bids.py" "$work/bids" --cache "$TESSALOID_BINARY_DIR/sample-data" >/dev/null

echo "== the BIDS app"
"$app" "$work/bids" "$work/app" participant -j 2 >/dev/null
"$app" "$work/bids" "$work/app" group >/dev/null

echo "== Snakemake, local"
(cd "$work" && snakemake -s "$snakefile" --cores 2 --quiet \
  --config bids_dir="$work/bids" output_dir="$work/local" bids_app="$app" >"$work/local.log" 2>&1) ||
  { cat "$work/local.log"; exit 1; }

echo "== Slurm: munged, slurmctld, slurmd"
free_port() { "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
host=$(hostname -s)
mkdir -p "$work/munge" "$work/slurm/state" "$work/slurm/spool"
chmod 700 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 600 "$work/munge/munge.key"
munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" --seed-file="$work/munge/seed"
for _ in $(seq 50); do [[ -s "$work/munge/munged.pid" ]] && break; sleep 0.1; done
daemons+=("$(cat "$work/munge/munged.pid")")
cpus=$(nproc)
cat >"$work/slurm/slurm.conf" <<CONF
ClusterName=tessaloidtest
SlurmctldHost=$host
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
ReturnToService=2
MinJobAge=3600
NodeName=$host CPUs=$cpus RealMemory=4000 State=UNKNOWN
PartitionName=cohort Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm/slurm.conf"
slurmctld -f "$SLURM_CONF" -i
for _ in $(seq 100); do [[ -s "$work/slurm/slurmctld.pid" ]] && break; sleep 0.1; done
daemons+=("$(cat "$work/slurm/slurmctld.pid")")
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do [[ -s "$work/slurm/slurmd.pid" ]] && break; sleep 0.1; done
daemons+=("$(cat "$work/slurm/slurmd.pid")")
for _ in $(seq 150); do
  sinfo -h -o %T 2>/dev/null | grep -qE '^idle' && break
  sleep 0.2
done
sinfo -h -o "%P %D %T" | grep -q idle || { cat "$work/slurm/slurmctld.log" "$work/slurm/slurmd.log"; exit 1; }

on_slurm() {  # OUTPUT_FOLDER LOG [snakemake options]: the workflow on the test cluster
  local output=$1 log=$2
  shift 2
  (cd "$work" && snakemake -s "$snakefile" --jobs 4 --quiet --latency-wait 10 "$@" \
    --cluster "sbatch --parsable --job-name=tessaloid-{rule} --cpus-per-task={threads} --mem={resources.mem_mb} --output=$work/slurm/job-%j.out" \
    --cluster-status "$TESSALOID_SOURCE_DIR/workflow/slurm_status.py" --max-status-checks-per-second 5 \
    --config bids_dir="$work/bids" output_dir="$output" bids_app="$app" >"$log" 2>&1)
}

echo "== Snakemake on Slurm"
on_slurm "$work/slurm-run" "$work/slurm.log" || { cat "$work/slurm.log" "$work/slurm/slurmctld.log"; exit 1; }

echo "== every scan a completed Slurm job"
scans=$(find "$work/bids" -name '*_T1w.nii.gz' | wc -l)
jobs=0
for log in "$work"/slurm-run/logs/*_job.txt; do
  id=$(head -n 1 "$log")
  [[ $id =~ ^[0-9]+$ ]] || { echo "$log: ran outside Slurm ($id)" >&2; exit 1; }
  scontrol show job -o "$id" | grep -q 'JobState=COMPLETED' || { echo "Slurm job $id did not complete" >&2; exit 1; }
  jobs=$((jobs + 1))
done
[[ $jobs -eq $scans ]] || { echo "$jobs Slurm jobs for $scans scans" >&2; exit 1; }
for log in "$work"/local/logs/*_job.txt; do [[ $(head -n 1 "$log") == local ]]; done

echo "== a Slurm job cancelled while it runs, then a rerun"
on_slurm "$work/cancelled" "$work/cancelled.log" &
workflow=$!
cancelled=""
for _ in $(seq 1200); do
  cancelled=$(squeue -h -t RUNNING -o %i | head -n 1)
  [[ -n $cancelled ]] && { scancel "$cancelled"; break; }
  sleep 0.1
done
[[ -n $cancelled ]] || { echo "no Slurm job ran to be cancelled" >&2; exit 1; }
if wait "$workflow"; then
  echo "the workflow ended well although Slurm job $cancelled was cancelled" >&2
  exit 1
fi
on_slurm "$work/cancelled" "$work/rerun.log" --rerun-incomplete ||
  { cat "$work/cancelled.log" "$work/rerun.log"; exit 1; }

echo "== the same derivatives"
"$python" "$TESSALOID_SOURCE_DIR/tests/cohort/compare_derivatives.py" "$work/app" "$work/local" "$work/slurm-run" \
  "$work/cancelled"
echo "$scans scans: the BIDS app, Snakemake locally and Snakemake on Slurm wrote the same derivatives"
