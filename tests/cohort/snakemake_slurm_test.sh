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
# shellcheck source=tests/cohort/test_slurm.sh
source "$TESSALOID_SOURCE_DIR/tests/cohort/test_slurm.sh"
stop_daemons() {
  stop_test_slurm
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
start_test_slurm "$work"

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
# Without accounting, slurmctld keeps a finished job's state for MinJobAge seconds (an hour here).
state=$(scontrol show job -o "$cancelled" | grep -o 'JobState=[A-Z_]*' || true)
[[ $state == JobState=CANCELLED ]] ||
  { echo "Slurm job $cancelled ended with ${state:-no state}, not CANCELLED" >&2; exit 1; }
echo "== what the cancelled run left: whole scans only"
"$python" "$TESSALOID_SOURCE_DIR/tests/cohort/compare_derivatives.py" --whole-scans "$work/app" "$work/cancelled"
on_slurm "$work/cancelled" "$work/rerun.log" --rerun-incomplete ||
  { cat "$work/cancelled.log" "$work/rerun.log"; exit 1; }

echo "== the same derivatives"
"$python" "$TESSALOID_SOURCE_DIR/tests/cohort/compare_derivatives.py" "$work/app" "$work/local" "$work/slurm-run" \
  "$work/cancelled"
echo "$scans scans: the BIDS app, Snakemake locally and Snakemake on Slurm wrote the same derivatives"
