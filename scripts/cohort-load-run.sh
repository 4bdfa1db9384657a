#!/usr/bin/env bash
# A load run of the cohort path, not part of CI: 200 scans (the five bundled sample scans and 195 copies of
# them, five of the copies broken) through the BIDS app on all cores and through the Snakemake workflow on a
# single-node Slurm cluster that the script starts and stops. Checks that every good scan is done and every
# broken one reported, that nothing partial is left, that a rerun skips all the good scans, and that both
# engines wrote the same derivatives; prints wall time, CPU per scan and peak memory of each engine.
# Needs root (the Slurm daemons) and scripts/install-dependencies.sh --tests.
# Usage: bash scripts/cohort-load-run.sh [WORK_FOLDER]   (default work-data/load-run; the dataset is kept)
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$repository/work-data/load-run}")
build="$repository/build"
app="$build/tessaloid-bids"
python=/usr/bin/python3
scans=200
broken=(sub-copy10 sub-copy50 sub-copy90 sub-copy130 sub-copy170)
[[ $(id -u) -eq 0 ]] || { echo "the load run starts Slurm daemons and must run as root" >&2; exit 1; }
[[ -x $app ]] || { echo "build the project first (cmake -B build && cmake --build build)" >&2; exit 1; }

# shellcheck source=tests/cohort/test_slurm.sh
source "$repository/tests/cohort/test_slurm.sh"
trap stop_test_slurm EXIT

echo "== the dataset: $scans scans in $work/bids"
"$python" "$repository/scripts/sample_bids.py" "$work/bids" --copies $((scans - 5)) --cache "$build/sample-data" \
  >/dev/null
for subject in "${broken[@]:0:3}"; do  # truncated to a third
  file="$work/bids/$subject/anat/${subject}_T1w.nii.gz"
  head -c $(($(stat -c %s "$file") / 3)) "$file" >"$file.part" && mv "$file.part" "$file"
done
for subject in "${broken[@]:3}"; do  # not an image at all
  echo "not a volume" >"$work/bids/$subject/anat/${subject}_T1w.nii.gz"
done

# engine LABEL COMMAND...: runs the command under GNU time, prints its figures and keeps its output. CPU time
# and peak memory count the processes the command waited for: Slurm's jobs run under slurmd and are not
# counted there.
engine() {
  local label=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/$label.time" "$@" >"$work/$label.log" 2>&1 || true
  "$python" - "$label" "$scans" "$work/$label.time" <<'FIGURES'
import sys
label, scans, figures = sys.argv[1], int(sys.argv[2]), open(sys.argv[3]).read().split()[-4:]
wall, user, system, peak_kb = float(figures[0]), float(figures[1]), float(figures[2]), int(figures[3])
print(f"{label}: wall {wall:.0f} s ({wall / scans:.2f} s per scan), CPU {(user + system) / scans:.2f} s per scan, "
      f"largest process {peak_kb / 1024:.0f} MiB")
FIGURES
}

check_outputs() {  # OUTPUT_FOLDER: the good scans complete, the broken ones absent, no staging left
  local output=$1 good=0
  for subject in "${broken[@]}"; do
    [[ ! -e $output/$subject ]] || { echo "$output/$subject: derivatives of a broken scan" >&2; exit 1; }
  done
  good=$(find "$output" -name '*_from-T1w_to-ACPC_mode-image_xfm.txt' | wc -l)
  [[ $good -eq $((scans - ${#broken[@]})) ]] || { echo "$output: $good scans done" >&2; exit 1; }
  [[ $(ls -A "$output/.work") == locks ]] || { echo "$output/.work: staging left" >&2; exit 1; }
}

rm -rf "$work/app" "$work/slurm-run"
echo "== the BIDS app, -j $(nproc)"
engine app "$app" "$work/bids" "$work/app" participant -j "$(nproc)"
grep -q "$scans scans estimated, 0 already complete, ${#broken[@]} failed" "$work/app.log" ||
  { tail -n 20 "$work/app.log"; exit 1; }
for subject in "${broken[@]}"; do grep -q "^failed: $subject/" "$work/app.log"; done
check_outputs "$work/app"
"$app" "$work/bids" "$work/app" participant >"$work/rerun.log" 2>&1 || true
grep -q "${#broken[@]} scans estimated, $((scans - ${#broken[@]})) already complete, ${#broken[@]} failed" \
  "$work/rerun.log" || { tail -n 5 "$work/rerun.log"; exit 1; }
echo "rerun: $(grep 'scans estimated' "$work/rerun.log")"

echo "== Snakemake on Slurm"
start_test_slurm "$work"
engine slurm bash -c "cd '$work' && snakemake -s '$repository/workflow/Snakefile' --jobs $(nproc) --keep-going \
  --quiet --latency-wait 10 --cluster 'sbatch --parsable --cpus-per-task={threads} --mem={resources.mem_mb} \
  --output=$work/slurm/job-%j.out' --cluster-status '$repository/workflow/slurm_status.py' \
  --max-status-checks-per-second 5 --config bids_dir='$work/bids' output_dir='$work/slurm-run' bids_app='$app'"
check_outputs "$work/slurm-run"
"$app" "$work/bids" "$work/app" group >/dev/null 2>&1 || true
"$app" "$work/bids" "$work/slurm-run" group >/dev/null 2>&1 || true
"$python" "$repository/tests/cohort/compare_derivatives.py" "$work/app" "$work/slurm-run"
echo "the BIDS app and Snakemake on Slurm wrote the same derivatives for the $((scans - ${#broken[@]})) good scans"
